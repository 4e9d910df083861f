#pragma once
// "Relatório personalizado": the filters of the personalised reports, one panel
// for items (piccd) and one for books (piclivro), one shown at a time. The
// drop-downs offer the names of the lookup lists, read when the window loads.

#include "reports/relatorio.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace zel::reports {
class DatePicker;
}

class frmconfigret final : public QWidget {
    Q_OBJECT
public:
    explicit frmconfigret(QWidget *parent = nullptr);

    // Shows the panel of books or of items alone, with its caption.
    void mostrarPainel(bool livros);
    // Shows the window (loading it the first time) with the panel of books or of items.
    static frmconfigret *abrir(bool livros);

    // The lookup names of each panel's drop-downs.
    void CARREGARCD();
    void carregarlivro();

    // "Visualizar na tela" of each panel.
    void cmdnatelacd_Click();
    void cmdnatelaliv_Click();

private:
    // A name filter: its check box and the drop-down it enables.
    struct NameFilter {
        QCheckBox *check = nullptr;
        QLabel *label = nullptr;
        QComboBox *combo = nullptr;
        const char *column = nullptr;
    };
    // One panel's controls.
    struct Panel {
        QFrame *frame = nullptr;
        QLabel *title = nullptr;
        QCheckBox *chkdata = nullptr;
        QLabel *lbldatas = nullptr;
        zel::reports::DatePicker *data1 = nullptr;
        zel::reports::DatePicker *data2 = nullptr;
        std::array<NameFilter, 3> names;
        QPushButton *cmdnatela = nullptr;
    };
    struct PanelNames;

    void buildPanel(Panel &panel, const PanelNames &names);
    void consultar(zel::reports::Kind kind, const Panel &panel);

    Panel m_cd;
    Panel m_livro;
};
