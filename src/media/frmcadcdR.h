#pragma once
// The media lookup lists: artists, distributors/record labels, genres/styles
// and directors, one panel each in the same place. The main menu chooses the
// panel, sets the caption and loads the list.

#include "common/lookuppanel.h"

class frmcadcdR final : public zel::LookupWindow {
    Q_OBJECT
public:
    explicit frmcadcdR(QWidget *parent = nullptr);

    void carregarartista();
    void carregarardist();
    void carregargenero();
    void carregardiretor();

    zel::LookupPanel *partistas = nullptr;
    zel::LookupPanel *pdist = nullptr;
    zel::LookupPanel *pgenero = nullptr;
    zel::LookupPanel *pdir = nullptr;
};
