// The media item editor: fields, add and edit round trips, blanks, option codes, messages, focus.
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "media/frmcadcd.h"
#include "media/frmcd.h"
#include "mediafixture.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace zel;
using namespace zel::test;

namespace {

QString checkedIn(QWidget *w, std::initializer_list<const char *> names)
{
    QString out;
    for (const char *n : names) {
        if (child<QRadioButton>(w, n)->isChecked())
            out += QString::fromLatin1(n);
    }
    return out;
}

}  // namespace

class MediaEditor : public MediaTest {};

TEST_F(MediaEditor, SuccessMessageComesAfterTheListShowsTheNewItem)
{
    addFixture();
    WatchingDialogs watching(dialogs, [] {
        const frmcd *list = existingWindow<frmcd>();
        return list ? list->model()->count() : -1;
    });
    setDialogs(&watching);
    openWindow<frmcd>();
    auto *w = frmcadcd::openForAdd();
    field<QLineEdit>(w, "txtitulo")->setText("Novo");
    field<QPushButton>(w, "cmdinserir")->click();
    setDialogs(&dialogs);
    EXPECT_EQ(watching.atMessage, QList<int>{6});
    EXPECT_EQ(dialogs.messages(), QStringList{"Os dados foram cadastrados com sucesso no banco de dados!"});
}

TEST_F(MediaEditor, FreshEditorAndLookupLists)
{
    exec("insert into cdartista values (?), (?), (?)", {"Zeca ", "ana", "Zeca "});
    exec("insert into cddist values (?)", {"Sony"});
    exec("insert into cdgenero values (?), (?)", {"Samba", "Rock"});
    exec("insert into cddiretor values (?)", {"Glauber"});
    auto *w = frmcadcd::openForAdd();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Adicionar CD/DVD/VHS"));
    EXPECT_EQ(field<QPushButton>(w, "cmdinserir")->text(), QStringLiteral("Adicionar CD/DVD/VHS"));
    EXPECT_EQ(field<QPushButton>(w, "cmdcancelar")->text(), QStringLiteral("Cancelar"));
    auto *code = field<QLineEdit>(w, "txtcodigo");
    EXPECT_EQ(code->text(), QStringLiteral("Automático"));
    EXPECT_TRUE(code->isReadOnly());
    EXPECT_EQ(code->palette().color(QPalette::Base), QColor(224, 224, 224));
    auto *date = field<QDateEdit>(w, "cbodata");
    EXPECT_EQ(date->date(), QDate::currentDate());
    EXPECT_EQ(date->displayFormat(), QLocale().dateFormat(QLocale::ShortFormat));
    EXPECT_EQ(checkedIn(w, {"optdvd", "optcd", "optvhs"}), "optdvd");
    EXPECT_EQ(checkedIn(w, {"optshow", "optfilme", "optmusica", "optmisto"}), "optshow");
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cboidioma")), (QStringList{"Português", "Inglês", "Frances"}));
    EXPECT_EQ(field<QComboBox>(w, "cboidioma")->currentText(), QString());
    // Lookup names in the store's order, duplicates and blanks as stored.
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cboartista")), (QStringList{"Zeca ", "ana", "Zeca "}));
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cbodist")), QStringList{"Sony"});
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cbogenero")), (QStringList{"Samba", "Rock"}));
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cbodiretor")), QStringList{"Glauber"});
    EXPECT_EQ(field<QComboBox>(w, "cboartista")->currentText(), QString());
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "fixed border";
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(MediaEditor, OpensWithoutCatalogue)
{
    settings::setValue(settings::kRedeLocal, folder() + "/nada.mde");
    auto *w = frmcadcd::openForAdd();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(field<QComboBox>(w, "cboartista")->count(), 0);
    ASSERT_EQ(dialogs.calls().size(), 1u) << "only the opening error";
}

TEST_F(MediaEditor, AddStoresTrimmedTextPlusOneBlankAndReloadsTheList)
{
    auto *list = openWindow<frmcd>();
    auto *w = frmcadcd::openForAdd();
    field<QDateEdit>(w, "cbodata")->setDate(QDate(2024, 12, 1));
    field<QLineEdit>(w, "txtitulo")->setText("  O'Brien 100% _raro_  ");
    field<QComboBox>(w, "cboartista")->setEditText("  Tom Zé  ");
    field<QLineEdit>(w, "txtano")->setText("1998");
    field<QPushButton>(w, "cmdinserir")->click();

    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.last().title, "Cadastro");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Os dados foram cadastrados com sucesso no banco de dados!"));
    const QStringList codesStored = column("select \"código\" from cadcd");
    ASSERT_EQ(codesStored.size(), 1);
    EXPECT_EQ(item(codesStored[0]),
              QStringList{" |2024-12-01|O'Brien 100% _raro_|Tom Zé |DVD|SHOW| | | | |1998 | | | "});
    EXPECT_EQ(codes(list->model()), codesStored) << "the open list shows the new row";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(existingWindow<frmcadcd>(), nullptr) << "the editor closes";
}

TEST_F(MediaEditor, BlankTitleIsRefused)
{
    auto *w = frmcadcd::openForAdd();
    field<QLineEdit>(w, "txtitulo")->setText("   ");
    field<QPushButton>(w, "cmdinserir")->click();
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("O título do CD/DVD/VHS deve ser digitado!"));
    EXPECT_EQ(column("select count(*) from cadcd"), QStringList{"0"});
    EXPECT_TRUE(w->isVisible());
}

// The save opens the connection before it looks at the title: with the catalogue missing, the opening error
// comes first, then the title warning.
TEST_F(MediaEditor, TitleIsCheckedAfterOpeningTheConnection)
{
    auto *w = frmcadcd::openForAdd();
    settings::setValue(settings::kRedeLocal, folder() + "/nada.mde");
    field<QLineEdit>(w, "txtitulo")->setText("   ");
    field<QPushButton>(w, "cmdinserir")->click();
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_TRUE(dialogs.calls()[0].text.startsWith("Ocorreu o seguinte erro ao tentar abrir o banco de dados: "));
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("O título do CD/DVD/VHS deve ser digitado!"));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(MediaEditor, UnchangedEditKeepsValuesAndTouchesOnlyThatCode)
{
    addFixture();
    QStringList before;
    for (const char *c : {"1", "10", "21", "22", "30"})
        before << item(c);
    auto *w = frmcadcd::openForEdit("1");
    EXPECT_EQ(field<QLineEdit>(w, "txtcodigo")->text(), "1");
    EXPECT_EQ(field<QComboBox>(w, "cboartista")->currentText(), "Beatles ");
    EXPECT_EQ(field<QDateEdit>(w, "cbodata")->date(), QDate(2024, 3, 5));
    field<QPushButton>(w, "cmdinserir")->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Os dados foram editados com sucesso no banco de dados!"));
    EXPECT_EQ(dialogs.last().title, "Cadastro");
    QStringList after;
    for (const char *c : {"1", "10", "21", "22", "30"})
        after << item(c);
    EXPECT_EQ(after, before);

    // A change to item 1 leaves 10 and 21 alone.
    w = frmcadcd::openForEdit("1");
    field<QLineEdit>(w, "txtitulo")->setText("Let It Be");
    field<QPushButton>(w, "cmdinserir")->click();
    EXPECT_EQ(column("select titulo from cadcd order by \"código\""),
              (QStringList{"Let It Be", "Ópera do Malandro", "Tropa de Elite", "Sticky Fingers", "Emoções"}));
}

// Stored codes choose the options, compared in capitals; saving writes the codes back.
TEST_F(MediaEditor, OptionMapping)
{
    struct Case {
        const char *tipo, *conteudo, *tipoOption, *conteudoOption, *tipoStored, *conteudoStored;
    };
    const std::vector<Case> cases = {
        {"CD", "FILME", "optcd", "optfilme", "CD", "FILME"},
        {"dvd", "música", "optdvd", "optmusica", "DVD", "MÚSICA"},
        {"VHS", "Misto", "optvhs", "optmisto", "VHS", "MISTO"},
        {"Blu-ray", "SHOW", "optvhs", "optshow", "VHS", "SHOW"},
        {"cd", "Documentário", "optcd", "optshow", "CD", "SHOW"},
    };
    int code = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.conteudo);
        const QString k = QString::number(++code);
        addItem({k, " ", "2020-01-01", "T", " ", c.tipo, QString::fromUtf8(c.conteudo), " ", " ", " ", " ", " ", " ",
                 " ", " "});
        auto *w = frmcadcd::openForEdit(k);
        EXPECT_EQ(checkedIn(w, {"optdvd", "optcd", "optvhs"}), c.tipoOption);
        EXPECT_EQ(checkedIn(w, {"optshow", "optfilme", "optmusica", "optmisto"}), c.conteudoOption);
        field<QPushButton>(w, "cmdinserir")->click();
        EXPECT_EQ(column("select tipo || '/' || conteudo from cadcd where \"código\" = ?", {k}),
                  QStringList{QString::fromUtf8(c.tipoStored) + "/" + QString::fromUtf8(c.conteudoStored)});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MediaEditor, EditOfARemovedItemFails)
{
    addFixture();
    auto *w = frmcadcd::openForEdit("10");
    exec("delete from cadcd where \"código\" = 10");
    field<QLineEdit>(w, "txtitulo")->setText("Outro");
    field<QPushButton>(w, "cmdinserir")->click();
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_TRUE(dialogs.last().text.startsWith("Ocorreu o seguinte erro ao tentar editar os dados: "))
        << dialogs.last().text.toStdString();
    EXPECT_GT(dialogs.last().text.size(), QStringLiteral("Ocorreu o seguinte erro ao tentar editar os dados: ").size());
    EXPECT_EQ(column("select count(*) from cadcd where titulo = 'Outro'"), QStringList{"0"});
    EXPECT_EQ(column("select count(*) from cadcd"), QStringList{"4"});
    EXPECT_TRUE(w->isVisible());
}

TEST_F(MediaEditor, CancelStoresNothingAndOneEditorIsReused)
{
    auto *w = frmcadcd::openForAdd();
    EXPECT_EQ(frmcadcd::openForAdd(), w);
    int editors = 0;
    for (QWidget *t : QApplication::topLevelWidgets())
        editors += qobject_cast<frmcadcd *>(t) != nullptr;
    EXPECT_EQ(editors, 1);
    field<QLineEdit>(w, "txtitulo")->setText("Nada");
    field<QPushButton>(w, "cmdcancelar")->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(column("select count(*) from cadcd"), QStringList{"0"});
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(MediaEditor, FocusColoursAndTabOrder)
{
    auto *w = frmcadcd::openForAdd();
    activate(w);
    auto *title = field<QLineEdit>(w, "txtitulo");
    auto *artist = field<QComboBox>(w, "cboartista");
    title->setFocus();
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(255, 255, 192));
    artist->setFocus();
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(artist->lineEdit()->palette().color(QPalette::Base), QColor(255, 255, 192));
    EXPECT_EQ(field<QLineEdit>(w, "txtcodigo")->palette().color(QPalette::Base), QColor(224, 224, 224));

    // Exactly these fields turn pale yellow; the code box, the date picker, the options and the buttons keep
    // their colours.
    const QStringList coloured{"txtitulo",   "cboartista",       "txtnumerocd",   "cbogenero",
                               "cbodiretor", "txtclassificacao", "cboidioma",     "txtano",
                               "txtduracao", "cbodist",          "txtinformacoes"};
    for (const char *name : {"txtcodigo", "cbodata", "txtitulo", "cboartista", "cbodist", "cbodiretor", "cbogenero",
                             "cboidioma", "txtclassificacao", "txtduracao", "txtano", "txtinformacoes", "cmdinserir",
                             "cmdcancelar", "optdvd", "optshow", "txtnumerocd"}) {
        SCOPED_TRACE(name);
        QWidget *control = field(w, name);
        const QColor before = control->palette().color(QPalette::Base);
        control->setFocus();
        const QColor now = control->palette().color(QPalette::Base);
        if (coloured.contains(QLatin1String(name)))
            EXPECT_EQ(now, QColor(255, 255, 192));
        else
            EXPECT_EQ(now, before);
    }

    QStringList order;
    field(w, "txtcodigo")->setFocus();
    for (int i = 0; i < 18; ++i) {
        order << focusedName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order,
              (QStringList{"txtcodigo", "cbodata", "txtitulo", "cboartista", "cbodist", "cbodiretor", "cbogenero",
                           "cboidioma", "txtclassificacao", "txtduracao", "txtano", "txtinformacoes", "cmdinserir",
                           "cmdcancelar", "optdvd", "optshow", "txtnumerocd", "txtcodigo"}))
        << "Tab visits the chosen option of each group";
}

// In every locale the date picker writes and reads the year in four digits: a date picked in its calendar and
// one typed in the locale's order are stored in their own century.
TEST_F(MediaEditor, DatesPickedOrTypedKeepTheirCenturyInEveryLocale)
{
    struct Case {
        QLocale locale;
        QString typed;  // 2023-12-31 as a person types it: the digits in the locale's order (each full section
            // moves on to the next)
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "12312023"},
        {QLocale(QLocale::Portuguese, QLocale::Portugal), "31122023"},
        {QLocale(QLocale::German, QLocale::Germany), "31122023"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "31122023"},
    };
    struct Restore {
        QLocale saved;
        ~Restore() { QLocale::setDefault(saved); }
    } restore;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        exec("delete from cadcd");

        // Picked in the calendar, then the field left with Tab.
        auto *w = frmcadcd::openForAdd();
        activate(w);
        auto *date = field<QDateEdit>(w, "cbodata");
        date->setFocus();
        QCalendarWidget *calendar = date->calendarWidget();
        calendar->setSelectedDate(QDate(2024, 1, 31));
        QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Tab);
        field<QLineEdit>(w, "txtitulo")->setText("Escolhida");
        field<QPushButton>(w, "cmdinserir")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Typed after reaching the field with Tab, then left with Tab.
        w = frmcadcd::openForAdd();
        activate(w);
        date = field<QDateEdit>(w, "cbodata");
        field(w, "txtcodigo")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), date);
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(date->date(), QDate(2023, 12, 31));
        field<QLineEdit>(w, "txtitulo")->setText("Digitada");
        field<QPushButton>(w, "cmdinserir")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(column("select titulo || ' ' || data from cadcd order by titulo"),
                  (QStringList{"Digitada 2023-12-31", "Escolhida 2024-01-31"}));
    }
}
