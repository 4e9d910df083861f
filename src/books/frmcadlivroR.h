#pragma once
// The book lookup lists: authors, publishers and genres, one panel each in the
// same place. The main menu chooses the panel, sets the caption and loads the list.

#include "common/lookuppanel.h"

class frmcadlivroR final : public zel::LookupWindow {
    Q_OBJECT
public:
    explicit frmcadlivroR(QWidget *parent = nullptr);

    void carregarAutor();
    void carregarEditora();
    void carregargenero();

    zel::LookupPanel *frmautor = nullptr;
    zel::LookupPanel *peditora = nullptr;
    zel::LookupPanel *pgenero = nullptr;
};
