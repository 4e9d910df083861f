#include "books/frmlivros.h"

#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "reports/listprintout.h"
#include "reports/salvarhtml.h"
#include "books/frmcadlivro.h"
#include "books/livros.h"
#include "data/catalog.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

using namespace zel;
using namespace zel::catalogue;

frmlivros::frmlivros(QWidget *parent)
    : QWidget(parent, Qt::Window), m_order(books::orderOptions(), [this] { carregarDados(); })
{
    setObjectName(QStringLiteral("frmlivros"));
    setWindowTitle(QStringLiteral("Controle de livros"));
    loadBackground(this);

    auto *layout = new QVBoxLayout(this);

    // The ordering strip, pale yellow.
    picorganizar = named(new QWidget(this), "picorganizar");
    QPalette yellow = picorganizar->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 192));
    picorganizar->setPalette(yellow);
    picorganizar->setAutoFillBackground(true);
    auto *strip = new QHBoxLayout(picorganizar);
    strip->addWidget(new QLabel(QStringLiteral("Organizados por:"), picorganizar));
    m_order.addButtons(picorganizar, strip);
    strip->addStretch();
    layout->addWidget(picorganizar);

    m_model = new ListModel(books::listHeadings(), this);
    m_model->setDateColumns({books::kDateColumn});
    lstlista = makeListView(this, "lstlista", m_model);
    layout->addWidget(lstlista, 1);

    lbltotal = named(new QLabel(this), "lbltotal");
    layout->addWidget(lbltotal);
    barraprogresso = named(new QProgressBar(this), "barraprogresso");
    barraprogresso->hide();
    layout->addWidget(barraprogresso);

    const ListControls c = addListControls(
        this, layout, lstlista,
        {"mnuadicionarpop", "Aicionar livro", "mnuimpimirpop", "mnuhtmlpop", "mnuorg", "Organizador por"}, m_order,
        {[this] { cadastrar(); }, [this] { editar(); }, [this] { remover(); }});
    mnucadastrar = c.mnucadastrar;
    mnueditar = c.mnueditar;
    mnuremover = c.mnuremover;
    mnuimprimir = c.mnuimprimir;
    mnusalvarhtml = c.mnusalvarhtml;
    mnusair = c.mnusair;
    mnupop = c.mnupop;
    connect(mnuimprimir, &QPushButton::clicked, this, [this] { imprimir(); });
    if (QAction *pop = mnupop->findChild<QAction *>(QStringLiteral("mnuimpimirpop")))
        connect(pop, &QAction::triggered, this, [this] { imprimir(); });
    m_relatorio.Progresbar(barraprogresso);
    connect(mnusalvarhtml, &QPushButton::clicked, this, &frmlivros::salvarHTML);
    connect(mnupop->findChild<QAction *>(QStringLiteral("mnuhtmlpop")), &QAction::triggered, this, &frmlivros::salvarHTML);
    mnuorg = c.organize;

    carregarDados();
    resize(1000, 600);
}

void frmlivros::salvarHTML() { reports::salvarHTML(this, reports::bookListPage(), lstlista, barraprogresso, m_relatorio); }

void frmlivros::carregarDados()
{
    const OrderOption &order = m_order.current();
    m_model->clear();
    Connection *db = catalogueConnection();
    try {
        const int rows = books::livros().load(requireOpen(db), *m_model, order);
        lbltotal->setText(books::totalText(rows));
    } catch (const DbError &e) {
        showError(this, e.description());
    }
}

bool frmlivros::recarregar()
{
    const OrderOption &order = m_order.current();
    m_model->clear();
    Connection *db = catalogueConnection();
    if (!db)
        return false;
    const int rows = books::livros().load(*db, *m_model, order);
    lbltotal->setText(books::totalText(rows));
    return true;
}

void frmlivros::cadastrar() { frmcadlivro::openForAdd(); }

void frmlivros::editar()
{
    const int row = selectedRow(lstlista);
    if (row < 0)
        return;
    frmcadlivro::openForEdit(m_model->text(row, 0));
}

void frmlivros::remover()
{
    removeSelected(this, lstlista, *m_model, books::kTitleColumn, books::livros(), QStringLiteral("o livro "),
                   QStringLiteral("Livro removido com sucesso do banco de dados!"), [this] { carregarDados(); });
}

void frmlivros::imprimir() { printing::imprimirLista(this, lstlista, lbltotal, printing::ListKind::Book); }
