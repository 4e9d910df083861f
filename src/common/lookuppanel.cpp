/*
 * Builds the panel of one lookup list from its LookupTexts entry and runs its three actions
 * against the catalogue through a LookupTable. Each action checks its input, then hands the
 * statement to writeWaiting so that a lock held by another computer is waited out. On success it
 * shows a message and reloads the list from the table. A DbError raised inside an action's try
 * block is shown with showError, and the list keeps what it had. LookupWindow stacks all its
 * panels in one grid cell, hidden, and mostrarPainel shows only the one it is given.
 */
#include "common/lookuppanel.h"

#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/lockwait.h"
#include "common/textfield.h"
#include "common/windows.h"
#include "data/catalog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace zel {

// m_texts is kept as a reference, so the LookupTexts entry has to outlive the panel; m_table takes
// the table and column names from that same entry.
LookupPanel::LookupPanel(const LookupTexts &texts, QWidget *parent)
    : QWidget(parent), m_texts(texts), m_table(texts.table, texts.column)
{
    setObjectName(QString::fromLatin1(texts.panel));

    auto *fieldLabel = named(new QLabel(text(texts.fieldLabel), this), texts.fieldLabelName);
    txtnome = named(new QLineEdit(this), texts.textBox);
    keepOutControls(txtnome);
    cmdinserir = named(new QPushButton(QStringLiteral("Inserir"), this), texts.insertButton);
    auto *listLabel = named(new QLabel(text(texts.listLabel), this), texts.listLabelName);
    m_model = new ListModel({text(texts.header)}, this);
    lstnomes = makeListView(this, texts.listView, m_model);
    lstnomes->header()->setStretchLastSection(true);
    cmdeditar = named(new QPushButton(QStringLiteral("Editar selecionado"), this), texts.editButton);
    cmdremover = named(new QPushButton(QStringLiteral("Remover selecionado"), this), texts.removeButton);
    lblcadastros = named(new QLabel(QStringLiteral("0 cadastros"), this), texts.countLabel);
    lblcadastros->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(txtnome, 1);
    nameRow->addWidget(cmdinserir);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cmdeditar);
    bottom->addWidget(cmdremover);
    bottom->addStretch(1);
    bottom->addWidget(lblcadastros);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fieldLabel);
    layout->addLayout(nameRow);
    layout->addWidget(listLabel);
    layout->addWidget(lstnomes, 1);
    layout->addLayout(bottom);

    connect(cmdinserir, &QPushButton::clicked, this, &LookupPanel::inserir);
    connect(cmdeditar, &QPushButton::clicked, this, &LookupPanel::editar);
    connect(cmdremover, &QPushButton::clicked, this, &LookupPanel::remover);
    if (texts.doubleClickEdits)
        connect(lstnomes, &QTreeView::doubleClicked, this, &LookupPanel::editar);
}

LookupWindow::LookupWindow(std::span<const LookupTexts> lists, const char *name, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(title);
    resize(460, 420);
    for (const LookupTexts &texts : lists)
        m_panels.push_back(new LookupPanel(texts, this));
    // Every panel takes the same place.
    auto *layout = new QGridLayout(this);
    for (LookupPanel *p : m_panels) {
        layout->addWidget(p, 0, 0);
        // Hidden here, so no panel shows until the opener picks one with mostrarPainel.
        p->hide();
    }
}

void LookupWindow::mostrarPainel(LookupPanel *panel)
{
    // A panel that is not in m_panels leaves every panel hidden.
    for (LookupPanel *p : m_panels)
        p->setVisible(p == panel);
}

void LookupPanel::reload()
{
    // The rows are fetched before the model is cleared, so a failing query throws while the old
    // list is still shown; the count is taken before the move empties rows.
    std::vector<PackedRow> rows = m_table.rows(requireOpen(catalogueConnection()));
    const int count = int(rows.size());
    m_model->clear();
    m_model->append(std::move(rows));
    lblcadastros->setText(QString::number(count) + QStringLiteral(" cadastros"));
}

void LookupPanel::carregar()
{
    try {
        reload();
    } catch (const DbError &e) {
        showError(window(), e.description());
    }
}

void LookupPanel::inserir()
{
    try {
        Connection *db = catalogueConnection();
        // A name of only spaces counts as empty and never reaches the table, but an accepted name
        // is stored untrimmed: "  Rock " keeps its spaces.
        if (txtnome->text().trimmed().isEmpty()) {
            warn(window(), text(m_texts.warningTitle), text(m_texts.emptyWarning));
            txtnome->setFocus(Qt::OtherFocusReason);
            return;
        }
        Connection &open = requireOpen(db);
        const QString name = txtnome->text();
        // False means the person cancelled and writeWaiting has already said so, so the box keeps
        // its text and nothing is reloaded.
        if (!writeWaiting(window(), open, [&] { m_table.insert(open, name); }))
            return;
        txtnome->clear();
        info(window(), text(m_texts.insertTitle), text(m_texts.insertSuccess));
        reload();
    } catch (const DbError &e) {
        showError(window(), e.description());
    }
}

void LookupPanel::editar()
{
    const int row = selectedRow(lstnomes);
    if (row < 0)
        return;
    const QString oldName = m_model->text(row, 0);
    const QString newName = withoutControls(
        dialogs().input(window(), QStringLiteral("editar"), text(m_texts.editPrompt), oldName));
    // An empty result returns without writing anything.
    if (newName.isEmpty())
        return;
    try {
        Connection &db = requireOpen(catalogueConnection());
        // Another copy of the program may have removed or renamed the entry meanwhile.
        bool renamed = false;
        // rename matches oldName with LIKE, letter case aside, and changes only the first matching
        // row. renamed stays false when no row matches, and that is turned into a DbError so it is
        // reported like any other failure.
        if (!writeWaiting(window(), db, [&] { renamed = m_table.rename(db, oldName, newName); }))
            return;
        if (!renamed)
            throw DbError(QStringLiteral("o nome \"%1\" não está mais cadastrado.").arg(oldName));
        info(window(), text(m_texts.editTitle), text(m_texts.editSuccess));
        reload();
    } catch (const DbError &e) {
        showError(window(), e.description());
    }
}

void LookupPanel::remover()
{
    int row = selectedRow(lstnomes);
    if (row < 0)
        return;
    const QString question = text(m_texts.removeQuestion) + m_model->text(row, 0) +
                             QStringLiteral(" do banco de dados?");
    if (!dialogs().question(window(), QStringLiteral("Remover?"), question))
        return;
    try {
        Connection *db = catalogueConnection();
        // The selection is read again after the question, since events ran while it was open; if
        // nothing is selected any more, nothing is removed.
        row = selectedRow(lstnomes);
        if (row < 0)
            return;
        Connection &open = requireOpen(db);
        const QString name = m_model->text(row, 0);
        // remove deletes every row carrying this name, letter case aside, not only the selected
        // one; its count is not used here.
        if (!writeWaiting(window(), open, [&] { m_table.remove(open, name); }))
            return;
        info(window(), QStringLiteral("Info"), text(m_texts.removeSuccess));
        reload();
    } catch (const DbError &e) {
        showError(window(), e.description());
    }
}

}  // namespace zel
