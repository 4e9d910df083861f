#pragma once

#include "common/catalogueui.h"
#include "output/c_relatorios.h"
#include "media/itemlist.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTreeView;

namespace zel {
class ListModel;
}

// "Controle de CD/DVD/VHS": every item of cadcd, ordered by the chosen
// option and narrowed by a begins-with filter on one column.
class frmcd : public QWidget {
    Q_OBJECT
public:
    explicit frmcd(QWidget *parent = nullptr);

    // Rebuilds the list and the total label from the store; reports nothing.
    void carregar();

    // The buttons and their pop-up twins.
    void cadastrar();
    void editar();
    void remover();
    // "Imprimir lista": prints the list as it stands.
    void imprimir();
    // "Salvar em HTML": the list as shown, as an HTML page.
    void salvarHTML();

    zel::ListModel *model() const { return m_model; }
    // Whether the last rebuild narrowed the previous read instead of reading the store (tests, benchmarks).
    bool lastLoadFromMemory() const { return m_items.lastFromMemory(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    zel::catalogue::OrderChooser m_order;
    zel::media::ItemList m_items;
    zel::ListModel *m_model = nullptr;
    QTreeView *lstlista = nullptr;
    QComboBox *cboLocalizar = nullptr;
    QLineEdit *txtFiltro = nullptr;
    QLabel *lbltotal = nullptr;
    QProgressBar *barraprogresso = nullptr;
    c_relatorios m_relatorio;  // drives barraprogresso while a page is saved
    // mnucadastrar ... mnusair, the pop-up menu mnupop and its submenu mnuorganizar.
    zel::catalogue::ListControls m_controls{};
};
