/*
 * Builds the widgets that the catalogue list windows and editors share, and wires them to
 * callbacks the caller passes in. A list window makes an OrderChooser, adds its option buttons,
 * then calls addList and addListFooter (or addListControls), which put the ordering submenu into
 * the pop-up and connect the buttons, pop-up items, double-click and right-click to the
 * ListActions. Editors build their controls with the make* helpers and describe them as Fields.
 * showRecord fills the controls from a Record, and storedValues reads them back in the same order
 * for a Table write. editSelected and removeSelected take a row's code from the model's first
 * column.
 */
#include "common/catalogueui.h"

#include "common/lockwait.h"
#include "data/catalog.h"

#include "common/listmodel.h"

#include "common/dialogs.h"
#include "common/textfield.h"

#include <QTreeView>

#include "data/database.h"
#include "data/datefield.h"
#include "data/textrules.h"

#include <QAction>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QGridLayout>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace zel::catalogue {

// m_options is only a view of the caller's array, so that array must outlive the chooser.
OrderChooser::OrderChooser(std::span<const OrderOption> options, std::function<void()> reload)
    : m_options(options), m_reload(std::move(reload))
{
}

void OrderChooser::addButtons(QWidget *owner, QBoxLayout *layout)
{
    // Buttons are pushed in option order, so a button's index in m_buttons is its option's index.
    // Only the first starts checked, so current() gives option 0 until another is chosen.
    for (size_t i = 0; i < m_options.size(); ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(m_options[i].caption), owner);
        b->setObjectName(QString::fromLatin1(m_options[i].option));
        b->setChecked(i == 0);
        // The lambda captures this, so the chooser must live as long as its buttons. clicked comes
        // only from the user, not from setChecked, so choose() does not run again when it checks a
        // button itself.
        QObject::connect(b, &QRadioButton::clicked, b, [this, i] { choose(int(i)); });
        layout->addWidget(b);
        m_buttons.push_back(b);
    }
}

void OrderChooser::addMenuItems(QMenu *submenu)
{
    for (size_t i = 0; i < m_options.size(); ++i) {
        QAction *a = addMenuItem(submenu, m_options[i].menu, QString::fromUtf8(m_options[i].menuCaption));
        // Menu items keep no check state of their own: they go through choose(), which checks the
        // matching button.
        QObject::connect(a, &QAction::triggered, submenu, [this, i] { choose(int(i)); });
    }
}

void OrderChooser::choose(int index)
{
    // The bound is the number of buttons, not of options, so before addButtons every choice, menu
    // items included, is ignored.
    if (index < 0 || size_t(index) >= m_buttons.size())
        return;
    // Checking one radio button unchecks its auto-exclusive siblings, so exactly one stays chosen.
    m_buttons[size_t(index)]->setChecked(true);
    // An option that does not reload only changes the order the next load uses.
    if (m_options[size_t(index)].reloads && m_reload)
        m_reload();
}

const OrderOption &OrderChooser::current() const
{
    // Stays -1 when no button is checked (before addButtons, say), and chosenOrder then falls back
    // to the last option.
    int chosen = -1;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i]->isChecked()) {
            chosen = int(i);
            break;
        }
    }
    return chosenOrder(m_options, chosen);
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Keeps the list window's buttons from becoming the default button that Enter presses.
    b->setAutoDefault(false);
    return b;
}

ListControls addListControls(QWidget *window, QBoxLayout *layout, QTreeView *list, const PopupNames &names,
                             OrderChooser &order, const ListActions &actions)
{
    // Value-initialised, so lbltotal and barraprogresso are null unless addListFooter sets them.
    ListControls c{};
    auto *buttons = new QHBoxLayout;
    c.mnucadastrar = makeButton(window, "mnucadastrar", QStringLiteral("Cadastrar novo"));
    c.mnueditar = makeButton(window, "mnueditar", QStringLiteral("Editar selecionado"));
    c.mnuremover = makeButton(window, "mnuremover", QStringLiteral("Remover selecionado"));
    c.mnuimprimir = makeButton(window, "mnuimprimir", QStringLiteral("Imprimir lista"));
    c.mnusalvarhtml = makeButton(window, "mnusalvarhtml", QStringLiteral("Salvar em HTML"));
    c.mnusair = makeButton(window, "mnusair", QStringLiteral("Sair"));
    for (QPushButton *b : {c.mnucadastrar, c.mnueditar, c.mnuremover, c.mnuimprimir, c.mnusalvarhtml, c.mnusair})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    c.mnupop = new QMenu(window);
    c.mnupop->setObjectName(QStringLiteral("mnupop"));
    QAction *add = addMenuItem(c.mnupop, names.add, QString::fromUtf8(names.addCaption));
    QAction *edit = addMenuItem(c.mnupop, "mnueditarpop", QStringLiteral("Editar selecionado"));
    QAction *remove = addMenuItem(c.mnupop, "mnuremoverpop", QStringLiteral("Remover selecionado"));
    addSeparator(c.mnupop, "sp1");
    QAction *print = addMenuItem(c.mnupop, names.print, QStringLiteral("Imprimir lista"));
    QAction *html = addMenuItem(c.mnupop, names.html, QStringLiteral("Salvar em HTML"));
    addSeparator(c.mnupop, "sp2");
    c.organize = c.mnupop->addMenu(QString::fromUtf8(names.organizeCaption));
    c.organize->setObjectName(QString::fromLatin1(names.organize));
    order.addMenuItems(c.organize);

    QObject::connect(c.mnucadastrar, &QPushButton::clicked, window, actions.add);
    QObject::connect(add, &QAction::triggered, window, actions.add);
    QObject::connect(c.mnueditar, &QPushButton::clicked, window, actions.edit);
    QObject::connect(edit, &QAction::triggered, window, actions.edit);
    QObject::connect(c.mnuremover, &QPushButton::clicked, window, actions.remove);
    QObject::connect(remove, &QAction::triggered, window, actions.remove);
    QObject::connect(c.mnusair, &QPushButton::clicked, window, &QWidget::close);
    // Calling an empty std::function throws std::bad_function_call, so print and HTML are
    // connected only when given; otherwise their button and item do nothing.
    if (actions.print) {
        QObject::connect(c.mnuimprimir, &QPushButton::clicked, window, actions.print);
        QObject::connect(print, &QAction::triggered, window, actions.print);
    }
    if (actions.saveHtml) {
        QObject::connect(c.mnusalvarhtml, &QPushButton::clicked, window, actions.saveHtml);
        QObject::connect(html, &QAction::triggered, window, actions.saveHtml);
    }
    // The clicked index is dropped: edit works on the current selection, which the double-click
    // has just set.
    QObject::connect(list, &QTreeView::doubleClicked, window, actions.edit);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QMenu *pop = c.mnupop;
    // The request's position is in the viewport's coordinates, hence the mapping through
    // viewport() before the menu pops up.
    QObject::connect(list, &QTreeView::customContextMenuRequested, window,
                     [list, pop](const QPoint &at) { pop->popup(list->viewport()->mapToGlobal(at)); });
    return c;
}

QTreeView *addList(QWidget *window, QBoxLayout *layout, ListModel *model)
{
    QTreeView *list = makeListView(window, "lstlista", model);
    // Stretch 1 gives the list all the height the other widgets leave.
    layout->addWidget(list, 1);
    return list;
}

ListControls addListFooter(QWidget *window, QBoxLayout *layout, QTreeView *list, const PopupNames &names,
                           OrderChooser &order, const ListActions &actions)
{
    auto *total = new QLabel(window);
    total->setObjectName(QStringLiteral("lbltotal"));
    layout->addWidget(total);
    auto *progress = new QProgressBar(window);
    progress->setObjectName(QStringLiteral("barraprogresso"));
    progress->hide();
    layout->addWidget(progress);
    // The label and the hidden progress bar come before the button row, so they sit between the
    // list and the buttons.
    ListControls c = addListControls(window, layout, list, names, order, actions);
    c.lbltotal = total;
    c.barraprogresso = progress;
    return c;
}

void editSelected(const QTreeView *list, const ListModel &model, const std::function<void(const QString &)> &open)
{
    const int row = selectedRow(list);
    // A row below 0 means no selection; editing then does nothing, with no message.
    if (row < 0)
        return;
    open(model.text(row, 0));
}

void removeSelected(QWidget *window, const QTreeView *list, const ListModel &model, int titleColumn, const Table &table,
                    const QString &what, const QString &done, const std::function<void()> &reload)
{
    try {
        Connection *db = catalogueConnection();
        const int row = selectedRow(list);
        // An empty selection is thrown as a DbError so it ends in the same error message as a
        // failed removal.
        if (row < 0)
            throw DbError(noSelection());
        const QString code = model.text(row, 0);
        const QString title = model.text(row, titleColumn);
        // Declining returns with no message and no reload.
        if (!dialogs().question(window, QStringLiteral("Confirmar?"),
                                QStringLiteral("Tem certeza que deseja remover ") + what + title +
                                    QStringLiteral(" do banco de dados?")))
            return;
        // The connection is checked only after the user has confirmed.
        Connection &open = requireOpen(db);
        // Removal is by code, so every row that has this code goes. A false result from
        // writeWaiting skips the message and the reload.
        if (!writeWaiting(window, open, [&] { table.remove(open, code); }))
            return;
        info(window, QStringLiteral("Info"), done);
        reload();
    } catch (const DbError &e) {
        showError(window, e.description());
    }
}

QAction *addMenuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    // The object name lets windows and tests find the item by name.
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

QAction *addSeparator(QMenu *menu, const char *name)
{
    QAction *a = menu->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

QVBoxLayout *labelled(QWidget *owner, const QString &label, QWidget *control)
{
    auto *box = new QVBoxLayout;
    // Spacing 2 keeps each label close to its control.
    box->setSpacing(2);
    box->addWidget(new QLabel(label, owner));
    box->addWidget(control);
    return box;
}

QLineEdit *makeTextBox(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    keepOutControls(e);
    return e;
}

QLineEdit *makeCodeBox(QWidget *parent, bool centred)
{
    QLineEdit *e = makeTextBox(parent, "txtcodigo");
    e->setReadOnly(true);
    // Shown until a stored row is loaded; a new row's code comes from the store on insert.
    e->setText(QStringLiteral("Automático"));
    QPalette p = e->palette();
    p.setColor(QPalette::Base, QColor(224, 224, 224));
    p.setColor(QPalette::Text, Qt::black);
    e->setPalette(p);
    if (centred)
        e->setAlignment(Qt::AlignCenter);
    return e;
}

namespace {

// Tab leaves the date picker as it leaves any other field, instead of walking its day, month and year.
class DateBox final : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    // Calling QWidget's version skips the date edit's own, which would move Tab between the day,
    // month and year sections.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

}  // namespace

QDateEdit *makeDateBox(QWidget *parent)
{
    auto *d = new DateBox(QDate::currentDate(), parent);
    d->setObjectName(QStringLiteral("cbodata"));
    // The format comes from dateFieldFormat(), so every date box shows the same layout.
    d->setDisplayFormat(dateFieldFormat());
    d->setCalendarPopup(true);
    // Month and day names in Portuguese like the rest of the window; the date format follows the system, with
    // a four-digit year.
    d->calendarWidget()->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return d;
}

QComboBox *makeComboBox(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    // NoInsert keeps text the user types (and Enter) from adding items.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    // No item is preselected: index -1 and an empty edit text, even when items were given.
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    typedAsIs(c);
    return c;
}

void fillLookup(QComboBox *combo, Connection *db, const char *table, const char *column)
{
    // Clearing empties the edit text, and adding items to an empty list selects the first one, so
    // the typed text is saved here and put back last.
    const QString typed = combo->currentText();
    combo->clear();
    QStringList names;
    try {
        // With no connection, names stays empty and the drop-down offers nothing.
        if (db)
            readNames(*db, table, column, names);
    } catch (const DbError &e) {
        // The editor opens in any case; the names read so far are offered.
        qCInfo(zelData).noquote() << "drop-down" << combo->objectName() << "offers" << names.size()
                                  << "names after a failed read:" << e.description();
    }
    combo->addItems(names);
    combo->setEditText(typed);
}

QString fieldText(const QWidget *field)
{
    // Only text boxes and drop-downs are read; any other widget gives an empty text.
    if (auto *e = qobject_cast<const QLineEdit *>(field))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(field))
        return c->currentText();
    return {};
}

void setFieldText(QWidget *field, const QString &text)
{
    // Any other widget type is left unchanged.
    if (auto *e = qobject_cast<QLineEdit *>(field))
        showText(e, text);
    else if (auto *c = qobject_cast<QComboBox *>(field))
        showText(c, text);
}

// For example "  Ana " is stored as "Ana " and an empty field as a single blank.
QString storedText(const QWidget *field) { return trimmedPlusBlank(fieldText(field)); }

void setTabChain(std::initializer_list<QWidget *> controls)
{
    QWidget *previous = nullptr;
    for (QWidget *w : controls) {
        // Each control follows the one before it: four controls make three setTabOrder calls,
        // while one or none makes no call.
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

EditorButtons makeEditorButtons(QWidget *editor, const QString &addCaption, const std::function<void()> &save)
{
    EditorButtons b{makeButton(editor, "cmdinserir", addCaption),
                    makeButton(editor, "cmdcancelar", QStringLiteral("Cancelar"))};
    // Both take Enter when they have the focus, unlike the list window's buttons.
    b.cmdinserir->setAutoDefault(true);
    b.cmdcancelar->setAutoDefault(true);
    QObject::connect(b.cmdinserir, &QPushButton::clicked, editor, save);
    QObject::connect(b.cmdcancelar, &QPushButton::clicked, editor, &QWidget::close);
    return b;
}

void finishEditorGrid(QGridLayout *grid, int row, int columns, int columnWidth, const EditorButtons &buttons)
{
    auto *line = new QHBoxLayout;
    line->addStretch();
    line->addWidget(buttons.cmdinserir);
    line->addWidget(buttons.cmdcancelar);
    grid->addLayout(line, row, 0, 1, columns);
    // SetFixedSize holds the editor at its layout's size hint, so it cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    for (int c = 0; c < columns; ++c)
        grid->setColumnMinimumWidth(c, columnWidth);
}

Field textField(const char *column, QWidget *control)
{
    return {column, [column, control](const Record &row) { setFieldText(control, row.text(column)); },
            [control] { return storedText(control); }};
}

Field titleField(const char *column, QLineEdit *control)
{
    // Unlike textField, the title is stored trimmed with no added blank.
    return {column, [column, control](const Record &row) { showText(control, row.text(column)); },
            [control] { return control->text().trimmed(); }};
}

Field dateField(const char *column, QDateEdit *control)
{
    return {column,
            [column, control](const Record &row) {
                // A date that is absent or unreadable leaves the picker as it was, today's date in
                // a new editor.
                if (const QDate d = row.date(column); d.isValid())
                    control->setDate(d);
            },
            [control] { return control->date(); }};
}

Field optionField(const char *column, std::vector<QRadioButton *> buttons, int fallback,
                  std::function<int(const QString &)> fromStored, std::function<QString(int)> code)
{
    return {column,
            [column, buttons, fromStored](const Record &row) {
                // at() throws std::out_of_range when fromStored gives an index outside the
                // buttons.
                buttons.at(size_t(fromStored(row.text(column))))->setChecked(true);
            },
            [buttons, fallback, code]() -> std::variant<QString, QDate> {
                // The first checked button wins; with none checked, the fallback's code is stored.
                for (size_t n = 0; n < buttons.size(); ++n) {
                    if (buttons[n]->isChecked())
                        return code(int(n));
                }
                return code(fallback);
            }};
}

void showRecord(const Fields &fields, const Record &row)
{
    for (const Field &f : fields)
        f.show(row);
}

Values storedValues(const Fields &fields)
{
    Values values;
    // One value per field, in the fields' order, so the columns written follow the table given.
    values.reserve(fields.size());
    for (const Field &f : fields)
        values.push_back({f.column, f.value()});
    return values;
}

}  // namespace zel::catalogue

namespace zel::catalogue {
// Exact caption match: any other caption, as after an editor changes it for editing, means edit
// mode.
bool addMode(const QPushButton *save, const QString &addCaption) { return save->text() == addCaption; }
}  // namespace zel::catalogue
