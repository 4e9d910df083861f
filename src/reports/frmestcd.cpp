/*
 * Builds the statistics windows by category: a two-column list, a summary label, a hidden progress
 * bar and buttons to print, save as HTML and close. The derived windows differ only in the texts
 * they pass to the CategoryWindow constructor. A caller hands an entry to mostrar, which sets the
 * caption and the header of the first column, then fills the list from the catalogue. imprimir and
 * salvarHtml both work on whatever the list holds at that moment. The progress bar is passed to
 * m_relatorio once, at construction, so later saves can report progress on it.
 */
#include "reports/frmestcd.h"

#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "reports/estatisticas.h"
#include "reports/frmestlivro.h"
#include "output/listprintout.h"
#include "output/salvarhtml.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

namespace zel::reports {

CategoryWindow::CategoryWindow(const char *name, const QString &countHeader, const QString &firstLine,
                               const QString &counted, QWidget *parent)
    : QWidget(parent, Qt::Window), m_firstLine(firstLine), m_counted(counted)
{
    setObjectName(QString::fromLatin1(name));
    loadBackground(this);

    auto *layout = new QVBoxLayout(this);
    // The first column's header starts empty; mostrar fills it in for each entry from
    // entry.header.
    m_model = new ListModel({QString(), countHeader}, this);
    lstlista = makeListView(this, "lstlista", m_model);
    lstlista->setFont(QFont(QStringLiteral("Arial")));
    lstlista->header()->setDefaultSectionSize(300);
    layout->addWidget(lstlista, 1);

    lblgeral = named(new QLabel(this), "lblgeral");
    layout->addWidget(lblgeral);
    barraprogresso = named(new QProgressBar(this), "barraprogresso");
    barraprogresso->hide();
    layout->addWidget(barraprogresso);
    // The bar is registered with m_relatorio here, once, so each later salvarHtml call reports
    // progress through the same object.
    m_relatorio.Progresbar(barraprogresso);

    auto *buttons = new QHBoxLayout;
    cmdimprimir = named(new QPushButton(QStringLiteral("Imprimir lista"), this), "cmdimprimir");
    cmdhtml = named(new QPushButton(QStringLiteral("Salvar em HTML"), this), "cmdhtml");
    cmdsair = named(new QPushButton(QStringLiteral("Sair"), this), "cmdsair");
    buttons->addWidget(cmdimprimir);
    buttons->addWidget(cmdhtml);
    buttons->addStretch();
    buttons->addWidget(cmdsair);
    layout->addLayout(buttons);

    connect(cmdimprimir, &QPushButton::clicked, this, &CategoryWindow::imprimir);
    connect(cmdhtml, &QPushButton::clicked, this, &CategoryWindow::salvarHtml);
    connect(cmdsair, &QPushButton::clicked, this, &QWidget::close);
    resize(640, 480);
}

void CategoryWindow::mostrar(const CategoryEntry &entry)
{
    setWindowTitle(QString::fromUtf8(entry.caption));
    m_model->setHeader(0, QString::fromUtf8(entry.header));
    // The list is cleared before the connection is checked, so an unreadable catalogue leaves the
    // new caption and header over an empty list.
    m_model->clear();

    // A catalogue that cannot be opened has been reported: one failure, one box.
    Connection *db = catalogueConnection();
    if (!db)
        return;
    RowBatch rows;
    try {
        countByName(*db, entry, rows);
    } catch (const DbError &e) {
        // Rows that countByName collected before the exception are still appended, so partial
        // counts stay visible under the error box.
        m_model->append(std::move(rows));
        showError(this, e.description());
        return;
    }
    m_model->append(std::move(rows));
}

void CategoryWindow::imprimir() { printing::imprimirEstatisticas(this, m_firstLine, lstlista, lblgeral); }

void CategoryWindow::salvarHtml()
{
    // The page is titled from windowTitle(), so it carries the caption set by the most recent
    // mostrar call.
    salvarHTML(this, statisticsPage(windowTitle(), m_counted), lstlista, barraprogresso, m_relatorio);
}

}  // namespace zel::reports

frmestcd::frmestcd(QWidget *parent)
    : CategoryWindow("frmestcd", QStringLiteral("Qtde de CD/DVD/VHS"), QStringLiteral("ESTATÍSTICAS DE CD/DVD/VHS"),
                     QStringLiteral("De filmes"), parent)
{
}

frmestlivro::frmestlivro(QWidget *parent)
    : CategoryWindow("frmestlivro", QStringLiteral("Quantidade de livros"), QStringLiteral("ESTATÍSTICAS DE LIVROS"),
                     QStringLiteral("De livros"), parent)
{
}
