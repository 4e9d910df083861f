/*
 * ReportWindow is the shared base of the two report windows: a heading, print and HTML buttons, a
 * list model with a date column, and a total line. geral and personalizado are the entry points:
 * each reuses the open window of the kind through openWindow, clears it with limpar and fills it
 * through preencher from a Query. personalizado builds its query before touching any window, so a
 * failing filter leaves the report windows as they were. preencher writes the total line only
 * after the whole fill succeeds.
 */
#include "reports/frmrelatorio.h"

#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "output/listprintout.h"
#include "output/salvarhtml.h"

#include <QBoxLayout>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>

namespace zel::reports {

ReportWindow::ReportWindow(Kind kind, const char *name, const QString &caption, const QString &heading)
    : QWidget(nullptr, Qt::Window), m_kind(kind)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    loadBackground(this);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    LBLTIPO = named(new QLabel(heading, this), "LBLTIPO");
    QFont big = LBLTIPO->font();
    big.setBold(true);
    big.setPointSize(14);
    LBLTIPO->setFont(big);
    top->addWidget(LBLTIPO);
    top->addStretch();
    cmdimprimir = named(new QPushButton(QStringLiteral("Imprimir Relatório"), this), "cmdimprimir");
    cmdhtml = named(new QPushButton(QStringLiteral("Salvar em HTML"), this), "cmdhtml");
    top->addWidget(cmdimprimir);
    top->addWidget(cmdhtml);
    layout->addLayout(top);

    m_model = new ListModel(headings(kind), this);
    // The model treats column kDateColumn as a date column.
    m_model->setDateColumns({kDateColumn});
    lstlista = makeListView(this, "lstlista", m_model);
    layout->addWidget(lstlista, 1);

    lbltotal = named(new QLabel(this), "lbltotal");
    layout->addWidget(lbltotal);
    barraprogresso = named(new QProgressBar(this), "barraprogresso");
    barraprogresso->hide();
    layout->addWidget(barraprogresso);
    barrastatus = named(new QStatusBar(this), "barrastatus");
    barrastatus->setSizeGripEnabled(false);
    layout->addWidget(barrastatus);

    connect(cmdimprimir, &QPushButton::clicked, this, &ReportWindow::imprimir);
    connect(cmdhtml, &QPushButton::clicked, this, &ReportWindow::salvarHTML);
    // The bar is registered with m_relatorio once, so salvarHTML can report progress on it.
    m_relatorio.Progresbar(barraprogresso);
    resize(1000, 600);
}

void ReportWindow::limpar()
{
    m_model->clear();
    lbltotal->clear();
}

void ReportWindow::preencher(Query &query)
{
    try {
        // fill returns the number of rows read; after an exception the total line stays as limpar
        // left it, empty.
        const int rows = query.fill(*m_model);
        lbltotal->setText(totalText(m_kind, rows));
    } catch (const DbError &e) {
        showError(this, e.description());
    }
}

void ReportWindow::imprimir()
{
    printing::imprimirLista(this, lstlista, lbltotal,
                            m_kind == Kind::Media ? printing::ListKind::Media : printing::ListKind::Book);
}

void ReportWindow::salvarHTML()
{
    // The page layout follows the window's kind, matching the printout choice in imprimir.
    const HtmlPage page = m_kind == Kind::Media ? mediaListPage() : bookListPage();
    zel::reports::salvarHTML(this, page, lstlista, barraprogresso, m_relatorio);
}

namespace {

ReportWindow *showWindow(Kind kind)
{
    // openWindow returns the window of that type and shows it, reusing the one already open.
    if (kind == Kind::Media)
        return openWindow<fmrretcd>();
    return openWindow<frmretlivro>();
}

}  // namespace

void geral(Kind kind)
{
    ReportWindow *w = showWindow(kind);
    // The window is cleared before the connection check, so an unreadable catalogue leaves it
    // shown and empty.
    w->limpar();
    Connection *db = catalogueConnection();
    if (!db)
        return;  // the opening error has been told
    try {
        // Building the Query can throw DbError, which this handler catches; errors raised during
        // the fill are handled inside preencher.
        Query query(*db, kind);
        w->preencher(query);
    } catch (const DbError &e) {
        showError(w, e.description());
    }
}

void personalizado(Kind kind, const Filters &filters, QWidget *owner)
{
    Connection *db = catalogueConnection();
    if (!db)
        return;
    std::unique_ptr<Query> query;
    try {
        // The query is built first; if that fails, the error appears over owner and no report
        // window is opened or cleared.
        query = std::make_unique<Query>(*db, kind, filters);
    } catch (const DbError &e) {
        showError(owner, e.description());
        return;
    }
    ReportWindow *w = showWindow(kind);
    w->limpar();
    w->preencher(*query);
}

}  // namespace zel::reports

fmrretcd::fmrretcd()
    : ReportWindow(zel::reports::Kind::Media, "fmrretcd", QStringLiteral("Relatório de CD/DVD/VHS"),
                   QStringLiteral("RELATÓRIO DE CD/DVD/VHS"))
{
}

frmretlivro::frmretlivro()
    : ReportWindow(zel::reports::Kind::Books, "frmretlivro", QStringLiteral("Relatório de livros"),
                   QStringLiteral("RELATÓRIO DE LIVROS"))
{
}
