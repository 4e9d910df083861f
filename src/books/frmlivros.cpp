/*
 * Builds the book list window: a pale-yellow ordering strip, a list backed by a ListModel, and a
 * footer of buttons, pop-up menu, total label and progress bar. The OrderChooser calls
 * carregarDados whenever the option changes. carregarDados and recarregar both clear the model and
 * reload it from livros in the current order, and differ only in how a failure comes out. Adding
 * and editing open frmcadlivro, which calls recarregar here after a save.
 */
#include "books/frmlivros.h"

#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "output/listprintout.h"
#include "output/salvarhtml.h"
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
    // Column 1 holds the registration date ("Data cad."), which the model treats as a date.
    m_model->setDateColumns({books::kDateColumn});
    lstlista = addList(this, layout, m_model);

    // The five callbacks are, in order, add, edit, remove, print and save as HTML.
    m_controls = addListFooter(
        this, layout, lstlista,
        {"mnuadicionarpop", "Aicionar livro", "mnuimpimirpop", "mnuhtmlpop", "mnuorg", "Organizador por"}, m_order,
        {[this] { cadastrar(); }, [this] { editar(); }, [this] { remover(); }, [this] { imprimir(); },
         [this] { salvarHTML(); }});
    lbltotal = m_controls.lbltotal;
    barraprogresso = m_controls.barraprogresso;
    // Binds the progress bar to the report helper that salvarHTML passes on.
    m_relatorio.Progresbar(barraprogresso);

    carregarDados();
    resize(1000, 600);
}

void frmlivros::salvarHTML()
{
    reports::salvarHTML(this, reports::bookListPage(), lstlista, barraprogresso, m_relatorio);
}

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
    // The model is already cleared, so on false the list is empty while the total label keeps its
    // old text.
    if (!db)
        return false;
    // No try here: a DbError goes to the caller, which in frmcadlivro::salvar shows it.
    const int rows = books::livros().load(*db, *m_model, order);
    lbltotal->setText(books::totalText(rows));
    return true;
}

void frmlivros::cadastrar() { frmcadlivro::openForAdd(); }

void frmlivros::editar()
{
    // The code of the selected row is handed to openForEdit.
    editSelected(lstlista, *m_model, [](const QString &code) { frmcadlivro::openForEdit(code); });
}

void frmlivros::remover()
{
    // After a removal the list is rebuilt through carregarDados.
    removeSelected(this, lstlista, *m_model, books::kTitleColumn, books::livros(), QStringLiteral("o livro "),
                   QStringLiteral("Livro removido com sucesso do banco de dados!"), [this] { carregarDados(); });
}

void frmlivros::imprimir() { printing::imprimirLista(this, lstlista, lbltotal, printing::ListKind::Book); }
