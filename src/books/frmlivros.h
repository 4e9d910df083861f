#pragma once

#include "common/catalogueui.h"
#include "output/c_relatorios.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QTreeView;

namespace zel {
class ListModel;
}

// "Controle de livros": every book of livros, sorted by the chosen option.
class frmlivros : public QWidget {
    Q_OBJECT
public:
    explicit frmlivros(QWidget *parent = nullptr);

    // Refills the list and the total label; a failure is shown and the rows read before it stay.
    void carregarDados();
    // Reloads the list as carregarDados does, for a caller that reports failures itself: a failed read
    // is thrown (DbError); false when the catalogue could not be opened (abrirbanco has said so).
    bool recarregar();

    // The buttons and their pop-up twins.
    void cadastrar();
    void editar();
    void remover();
    // "Imprimir lista": prints the list as it stands.
    void imprimir();
    // "Salvar em HTML": the list as shown, as an HTML page.
    void salvarHTML();

    zel::ListModel *model() const { return m_model; }

private:
    zel::catalogue::OrderChooser m_order;
    zel::ListModel *m_model = nullptr;
    QWidget *picorganizar = nullptr;
    QTreeView *lstlista = nullptr;
    QLabel *lbltotal = nullptr;
    QProgressBar *barraprogresso = nullptr;
    c_relatorios m_relatorio;  // drives barraprogresso while a page is saved
    // mnucadastrar ... mnusair, the pop-up menu mnupop and its submenu mnuorg.
    zel::catalogue::ListControls m_controls{};
};
