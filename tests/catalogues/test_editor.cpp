// The editor of a catalogue (media or books, as the test program names it): the fresh editor and its lookup
// lists, add and edit round trips, blanks, the title check, failures, cancel, focus colours. What only one of
// them does is tested in its own folder.
#include "common/windows.h"
#include "support/catalogtraits.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

// Deletes objects waiting on deleteLater, so that a closed editor no longer exists when
// existingWindow looks for it or when the next openForEdit runs.
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Types into a text box or a drop-down's text as the tests of the editors fill them.
void fill(QWidget *editor, const Typed &typed)
{
    // A drop-down with that name gets the text as its edit text rather than as a chosen item. Any
    // other name must belong to a line edit.
    if (auto *combo = editor->findChild<QComboBox *>(typed.name))
        combo->setEditText(typed.text);
    else
        field<QLineEdit>(editor, typed.name)->setText(typed.text);
}

}  // namespace

template <typename C>
using Editor = CatalogueWindowsTest<C>;
// Every test below runs once for each catalogue in TestedCatalogues, and CatalogueName names each
// run. C supplies the window types and the texts and values expected for that catalogue.
TYPED_TEST_SUITE(Editor, TestedCatalogues, CatalogueName);

TYPED_TEST(Editor, FreshEditorAndLookupLists)
{
    using C = TypeParam;
    // The lookup rows are inserted before the editor opens, so that the drop-downs checked further
    // down can list them.
    for (const LookupCase &l : C::lookups()) {
        for (const QString &name : l.names)
            this->exec(QByteArray("insert into ").append(l.table).append(" values (?)").constData(), {name});
    }
    auto *w = C::openForAdd();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), C::addWindowTitle());
    EXPECT_EQ(field<QPushButton>(w, "cmdinserir")->text(), C::addCaption());
    EXPECT_EQ(field<QPushButton>(w, "cmdcancelar")->text(), QStringLiteral("Cancelar"));
    auto *code = field<QLineEdit>(w, "txtcodigo");
    EXPECT_EQ(code->text(), QStringLiteral("Automático"));
    EXPECT_TRUE(code->isReadOnly());
    // Only the horizontal-centre bit is compared: it must be set when kCodeCentred is true and
    // clear otherwise.
    EXPECT_EQ(code->alignment() & Qt::AlignHCenter, C::kCodeCentred ? Qt::AlignHCenter : Qt::Alignment());
    EXPECT_EQ(code->palette().color(QPalette::Base), QColor(224, 224, 224));
    auto *date = field<QDateEdit>(w, "cbodata");
    EXPECT_EQ(date->date(), QDate::currentDate());
    // The date picker shows the short date format of the current locale, whatever language that
    // locale uses.
    EXPECT_EQ(date->displayFormat(), QLocale().dateFormat(QLocale::ShortFormat));
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cboidioma")), C::languages());
    // The language list is filled, yet nothing is selected at the start.
    EXPECT_EQ(field<QComboBox>(w, "cboidioma")->currentText(), QString());
    // Lookup names in the store's order, duplicates and blanks as stored.
    for (const LookupCase &l : C::lookups()) {
        SCOPED_TRACE(l.combo);
        EXPECT_EQ(comboItems(field<QComboBox>(w, l.combo)), l.names);
        EXPECT_EQ(field<QComboBox>(w, l.combo)->currentText(), QString());
    }
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "fixed border";
    // A second openForAdd must return the same window instead of creating another one.
    EXPECT_EQ(C::openForAdd(), w) << "one editor, reused";
    EXPECT_TRUE(this->dialogs.calls().empty());
}

// Add a row (trimmed text plus one blank, the title trimmed), see it in the open list, edit it unchanged,
// remove it from the list.
TYPED_TEST(Editor, RoundTripThroughAddListEditAndRemove)
{
    using C = TypeParam;
    using Window = typename C::Editor;
    auto *list = openWindow<typename C::List>();
    auto *w = Window::openForAdd();
    field<QDateEdit>(w, "cbodata")->setDate(C::newDate());
    for (const Typed &typed : C::newFields())
        fill(w, typed);
    // Exactly one message box is expected, the success message, with no warning before it.
    field<QPushButton>(w, "cmdinserir")->click();
    ASSERT_EQ(this->dialogs.calls().size(), 1u);
    EXPECT_EQ(this->dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(this->dialogs.last().title, C::savedBoxTitle());
    EXPECT_EQ(this->dialogs.last().text, C::addedMessage());
    // The editor is only deleted once the deferred deletions run, so existingWindow is asked after
    // settle.
    settle();
    EXPECT_EQ(existingWindow<Window>(), nullptr) << "the editor closes";
    const QStringList stored = this->onTable("select \"código\" from $table");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(this->storedRow(stored[0]), QStringList{C::newStored()});
    EXPECT_EQ(codes(list->model()), stored) << "the open list shows the new row";
    // The name typed into the drop-down is not added to its lookup list.
    const LookupCase lookup = C::lookups().front();
    EXPECT_EQ(this->column(QByteArray("select count(*) from ").append(lookup.table).constData()), QStringList{"0"});

    // Unchanged edit: same values.
    w = Window::openForEdit(stored[0]);
    // On reopening, the drop-down shows the stored text again, as given by newShownAgain.
    EXPECT_EQ(field<QComboBox>(w, C::newShownAgain().name)->currentText(), C::newShownAgain().text);
    field<QPushButton>(w, "cmdinserir")->click();
    EXPECT_EQ(this->dialogs.last().text, C::editedMessage());
    EXPECT_EQ(this->storedRow(stored[0]), QStringList{C::newStored()});
    settle();

    // The removal asks for confirmation, so the answer is set to yes before the click.
    this->dialogs.answerYes();
    child<QPushButton>(list, "mnuremover")->click();
    EXPECT_EQ(this->onTable("select count(*) from $table"), QStringList{"0"});
    EXPECT_EQ(list->model()->count(), 0);
}

// The success message and the reload of the open list come in the order of the catalogue; the list then
// shows the new row.
TYPED_TEST(Editor, SuccessMessageAndTheListReload)
{
    using C = TypeParam;
    using List = typename C::List;
    this->addFixture();
    // The watcher calls this at every message box and keeps the list's row count, or -1 when no
    // list window is open. atMessage then holds one count per message.
    WatchingDialogs watching(this->dialogs, [] {
        const List *list = existingWindow<List>();
        return list ? list->model()->count() : -1;
    });
    setDialogs(&watching);
    auto *list = openWindow<List>();
    auto *w = C::Editor::openForAdd();
    field<QLineEdit>(w, "txtitulo")->setText("Novo");
    field<QPushButton>(w, "cmdinserir")->click();
    setDialogs(&this->dialogs);
    // The single count shows whether the open list had been reloaded before the success message
    // appeared, which would give kFixtureRows + 1, or only after it, which would give
    // kFixtureRows.
    EXPECT_EQ(watching.atMessage, QList<int>{C::kRowsListedAtAddedMessage});
    EXPECT_EQ(this->dialogs.messages(), QStringList{C::addedMessage()});
    EXPECT_EQ(list->model()->count(), C::kFixtureRows + 1);
}

TYPED_TEST(Editor, UnchangedEditKeepsValuesAndTouchesOnlyThatCode)
{
    using C = TypeParam;
    using Window = typename C::Editor;
    this->addFixture();
    // The codes are ordered, so that before and after line up row by row.
    const QStringList fixtureCodes = this->onTable("select \"código\" from $table order by \"código\"");
    ASSERT_EQ(fixtureCodes.size(), C::kFixtureRows);
    QStringList before;
    for (const QString &c : fixtureCodes)
        before << this->storedRow(c);
    auto *w = Window::openForEdit("1");
    EXPECT_EQ(field<QLineEdit>(w, "txtcodigo")->text(), "1");
    EXPECT_EQ(field<QComboBox>(w, C::shownForCodeOne().name)->currentText(), C::shownForCodeOne().text);
    EXPECT_EQ(field<QDateEdit>(w, "cbodata")->date(), C::dateOfCodeOne());
    // Saving with nothing changed must rewrite none of the stored values, including those of other
    // codes.
    field<QPushButton>(w, "cmdinserir")->click();
    EXPECT_EQ(this->dialogs.last().text, C::editedMessage());
    EXPECT_EQ(this->dialogs.last().title, C::savedBoxTitle());
    QStringList after;
    for (const QString &c : fixtureCodes)
        after << this->storedRow(c);
    EXPECT_EQ(after, before);
    // The closed editor is deleted first, so that openForEdit opens a fresh one.
    settle();

    // A change to code 1 leaves the others alone.
    w = Window::openForEdit("1");
    field<QLineEdit>(w, "txtitulo")->setText(C::newTitleOfCodeOne());
    field<QPushButton>(w, "cmdinserir")->click();
    // The titles come in code order, so only the entry for code 1 may differ from the fixture.
    EXPECT_EQ(this->onTable("select titulo from $table order by \"código\""), C::titlesAfterEditOfCodeOne());
}

TYPED_TEST(Editor, EmptyFieldsStoreOneBlank)
{
    using C = TypeParam;
    auto *w = C::Editor::openForAdd();
    // A fixed date makes the stored row predictable, unlike the default of today.
    field<QDateEdit>(w, "cbodata")->setDate(QDate(2020, 1, 2));
    field<QLineEdit>(w, "txtitulo")->setText("Só título");
    field<QPushButton>(w, "cmdinserir")->click();
    EXPECT_EQ(this->storedRow(this->onTable("select \"código\" from $table").value(0)),
              QStringList{C::titleOnlyStored()});
}

TYPED_TEST(Editor, BlankTitleIsRefused)
{
    using C = TypeParam;
    auto *w = C::Editor::openForAdd();
    field<QLineEdit>(w, "txtitulo")->setText("   ");
    field<QPushButton>(w, "cmdinserir")->click();
    ASSERT_EQ(this->dialogs.calls().size(), 1u);
    EXPECT_EQ(this->dialogs.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(this->dialogs.last().title, C::blankTitleBoxTitle());
    EXPECT_EQ(this->dialogs.last().text, C::blankTitleMessage());
    // After the refusal no row exists, and the editor stays open so the title can be corrected.
    EXPECT_EQ(this->onTable("select count(*) from $table"), QStringList{"0"});
    EXPECT_TRUE(w->isVisible());
}

TYPED_TEST(Editor, EditOfARemovedRowFails)
{
    using C = TypeParam;
    this->addFixture();
    // The row is deleted only after the editor has loaded it, so opening succeeds and the failure
    // comes from the save.
    auto *w = C::Editor::openForEdit("10");
    this->execOnTable("delete from $table where \"código\" = 10");
    field<QLineEdit>(w, "txtitulo")->setText("Outro");
    field<QPushButton>(w, "cmdinserir")->click();
    ASSERT_EQ(this->dialogs.calls().size(), 1u);
    EXPECT_EQ(this->dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(this->dialogs.last().title, "Erro");
    EXPECT_TRUE(this->dialogs.last().text.startsWith(C::editFailurePrefix()))
        << this->dialogs.last().text.toStdString();
    // The message must be longer than the prefix, so some error detail follows it.
    EXPECT_GT(this->dialogs.last().text.size(), C::editFailurePrefix().size());
    EXPECT_EQ(this->onTable("select count(*) from $table where titulo = 'Outro'"), QStringList{"0"});
    // Exactly one row is gone, the deleted one; the failed save neither inserted a row nor changed
    // any other.
    EXPECT_EQ(this->onTable("select count(*) from $table"), QStringList{QString::number(C::kFixtureRows - 1)});
    EXPECT_TRUE(w->isVisible());
}

TYPED_TEST(Editor, CancelStoresNothingAndOneEditorIsReused)
{
    using C = TypeParam;
    using Window = typename C::Editor;
    auto *w = Window::openForAdd();
    EXPECT_EQ(Window::openForAdd(), w);
    // The top-level widgets of the editor's type are counted, to show that the repeated openForAdd
    // did not leave a second window hidden somewhere.
    int editors = 0;
    for (QWidget *t : QApplication::topLevelWidgets())
        editors += qobject_cast<Window *>(t) != nullptr;
    EXPECT_EQ(editors, 1);
    field<QLineEdit>(w, "txtitulo")->setText("Nada");
    field<QPushButton>(w, "cmdcancelar")->click();
    // Cancel hides the editor without asking anything, and the typed title is not stored.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(this->onTable("select count(*) from $table"), QStringList{"0"});
    EXPECT_TRUE(this->dialogs.calls().empty());
}

TYPED_TEST(Editor, FocusColours)
{
    using C = TypeParam;
    auto *w = C::Editor::openForAdd();
    activate(w);
    auto *title = field<QLineEdit>(w, "txtitulo");
    auto *combo = field<QComboBox>(w, C::lookups().front().combo);
    title->setFocus();
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(255, 255, 192));
    combo->setFocus();
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(combo->lineEdit()->palette().color(QPalette::Base), QColor(255, 255, 192));
    EXPECT_EQ(field<QLineEdit>(w, "txtcodigo")->palette().color(QPalette::Base), QColor(224, 224, 224));

    // Exactly these fields turn pale yellow; the code box, the buttons (and the media options) keep their
    // colours.
    const QStringList coloured = C::coloured();
    // Each control is compared with its own colour from before it took the focus, so a field that
    // is not in the coloured list passes only if focusing it left its colour unchanged.
    for (const QString &name : C::focusedInTurn()) {
        SCOPED_TRACE(name.toStdString());
        QWidget *control = field(w, name.toLatin1().constData());
        const QColor before = control->palette().color(QPalette::Base);
        control->setFocus();
        const QColor now = control->palette().color(QPalette::Base);
        if (coloured.contains(name))
            EXPECT_EQ(now, QColor(255, 255, 192));
        else
            EXPECT_EQ(now, before);
    }
}
