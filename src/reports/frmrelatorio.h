#pragma once
// The two report windows, fmrretcd (items) and frmretlivro (books): a read-only
// list of the rows of the last report that filled them, its total line, and the
// commands that print the list and save it as HTML.

#include "output/c_relatorios.h"
#include "reports/relatorio.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeView;

namespace zel {
class ListModel;
}

namespace zel::reports {

class ReportWindow : public QWidget {
    Q_OBJECT
public:
    Kind kind() const { return m_kind; }
    ListModel *model() const { return m_model; }

    // Empties the list and the total line.
    void limpar();
    // Fills the list from a prepared query and writes the total line. A failure keeps the rows read so
    // far, leaves the total line empty and shows the general error message.
    void preencher(Query &query);

    // "Imprimir Relatório": the list printout of the kind. "Salvar em HTML": the list's page.
    void imprimir();
    void salvarHTML();

protected:
    ReportWindow(Kind kind, const char *name, const QString &caption, const QString &heading);

private:
    Kind m_kind;
    ListModel *m_model = nullptr;
    QPushButton *cmdimprimir = nullptr;
    QPushButton *cmdhtml = nullptr;
    QLabel *LBLTIPO = nullptr;
    QLabel *lbltotal = nullptr;
    QTreeView *lstlista = nullptr;
    QProgressBar *barraprogresso = nullptr;
    QStatusBar *barrastatus = nullptr;
    c_relatorios m_relatorio;  // drives barraprogresso while a page is saved
};

// Shows the report window of a kind (the open one is reused), empties it and fills it with every row of its
// table: the general reports (mnurettodoscd, mnurettodosliv).
void geral(Kind kind);
// Runs a personalised report: prepares its query and, when that works, shows the report window of the kind,
// empties it and fills it. A failure shows the general error message.
void personalizado(Kind kind, const Filters &filters, QWidget *owner);

}  // namespace zel::reports

// "Relatório de CD/DVD/VHS".
class fmrretcd final : public zel::reports::ReportWindow {
    Q_OBJECT
public:
    explicit fmrretcd();
};

// "Relatório de livros".
class frmretlivro final : public zel::reports::ReportWindow {
    Q_OBJECT
public:
    explicit frmretlivro();
};
