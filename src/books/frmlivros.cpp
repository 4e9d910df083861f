#include "books/frmlivros.h"

#include "app/dialogs.h"
#include "app/listmodel.h"
#include "app/windows.h"
#include "books/frmcadlivro.h"
#include "books/livros.h"
#include "data/catalog.h"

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
    lstlista->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lstlista, 1);

    lbltotal = named(new QLabel(this), "lbltotal");
    layout->addWidget(lbltotal);
    barraprogresso = named(new QProgressBar(this), "barraprogresso");
    barraprogresso->hide();
    layout->addWidget(barraprogresso);

    auto *buttons = new QHBoxLayout;
    mnucadastrar = makeButton(this, "mnucadastrar", QStringLiteral("Cadastrar novo"));
    mnueditar = makeButton(this, "mnueditar", QStringLiteral("Editar selecionado"));
    mnuremover = makeButton(this, "mnuremover", QStringLiteral("Remover selecionado"));
    mnuimprimir = makeButton(this, "mnuimprimir", QStringLiteral("Imprimir lista"));
    mnusalvarhtml = makeButton(this, "mnusalvarhtml", QStringLiteral("Salvar em HTML"));
    mnusair = makeButton(this, "mnusair", QStringLiteral("Sair"));
    for (QPushButton *b : {mnucadastrar, mnueditar, mnuremover, mnuimprimir, mnusalvarhtml, mnusair})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    mnupop = named(new QMenu(this), "mnupop");
    QAction *mnuadicionarpop = addMenuItem(mnupop, "mnuadicionarpop", QStringLiteral("Aicionar livro"));
    QAction *mnueditarpop = addMenuItem(mnupop, "mnueditarpop", QStringLiteral("Editar selecionado"));
    QAction *mnuremoverpop = addMenuItem(mnupop, "mnuremoverpop", QStringLiteral("Remover selecionado"));
    addSeparator(mnupop, "sp1");
    addMenuItem(mnupop, "mnuimpimirpop", QStringLiteral("Imprimir lista"));
    addMenuItem(mnupop, "mnuhtmlpop", QStringLiteral("Salvar em HTML"));
    addSeparator(mnupop, "sp2");
    mnuorg = named(mnupop->addMenu(QStringLiteral("Organizador por")), "mnuorg");
    m_order.addMenuItems(mnuorg);

    connect(mnucadastrar, &QPushButton::clicked, this, &frmlivros::cadastrar);
    connect(mnuadicionarpop, &QAction::triggered, this, &frmlivros::cadastrar);
    connect(mnueditar, &QPushButton::clicked, this, &frmlivros::editar);
    connect(mnueditarpop, &QAction::triggered, this, &frmlivros::editar);
    connect(mnuremover, &QPushButton::clicked, this, &frmlivros::remover);
    connect(mnuremoverpop, &QAction::triggered, this, &frmlivros::remover);
    connect(mnusair, &QPushButton::clicked, this, &QWidget::close);
    connect(lstlista, &QTreeView::doubleClicked, this, &frmlivros::editar);
    connect(lstlista, &QTreeView::customContextMenuRequested, this,
            [this](const QPoint &at) { mnupop->popup(lstlista->viewport()->mapToGlobal(at)); });

    carregarDados();
    resize(1000, 600);
}

void frmlivros::carregarDados()
{
    const OrderOption &order = m_order.current();
    m_model->clear();
    modcontrole::abrirbanco();
    try {
        const int rows = books::livros().load(*m_model, order);
        lbltotal->setText(books::totalText(rows));
    } catch (const DbError &e) {
        showError(this, e.description());
    }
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
    try {
        modcontrole::abrirbanco();
        const int row = selectedRow(lstlista);
        if (row < 0)
            throw DbError(noSelection());
        const QString title = m_model->text(row, books::kTitleColumn);
        if (!dialogs().question(this, QStringLiteral("Confirmar?"),
                                QStringLiteral("Tem certeza que deseja remover o livro ") + title +
                                    QStringLiteral(" do banco de dados?")))
            return;
        books::livros().remove(m_model->text(row, 0));
        info(this, QStringLiteral("Info"), QStringLiteral("Livro removido com sucesso do banco de dados!"));
        carregarDados();
    } catch (const DbError &e) {
        showError(this, e.description());
    }
}
