#pragma once
// The book lookup lists: authors, publishers and genres, one panel each in the
// same place. The main menu chooses the panel, sets the caption and loads the list.

#include <QWidget>

namespace zel {
class LookupPanel;
}

class frmcadlivroR final : public QWidget {
    Q_OBJECT
public:
    explicit frmcadlivroR(QWidget *parent = nullptr);

    void carregarAutor();
    void carregarEditora();
    void carregargenero();

    // Shows the given panel and hides the others.
    void mostrarPainel(zel::LookupPanel *panel);

    zel::LookupPanel *frmautor = nullptr;
    zel::LookupPanel *peditora = nullptr;
    zel::LookupPanel *pgenero = nullptr;
};
