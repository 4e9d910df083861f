// The media item editor: its options and their codes, the title check with the catalogue missing, the tab
// order, dates. Fields, add and edit round trips, blanks, messages and focus colours are the shared tests of
// tests/catalogues/test_editor.cpp.
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "media/frmcadcd.h"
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

// What the fresh editor of media has beyond the shared one (tests/catalogues/test_editor.cpp): its options.
TEST_F(MediaEditor, FreshEditorChoosesDvdAndShow)
{
    auto *w = frmcadcd::openForAdd();
    EXPECT_EQ(checkedIn(w, {"optdvd", "optcd", "optvhs"}), "optdvd");
    EXPECT_EQ(checkedIn(w, {"optshow", "optfilme", "optmusica", "optmisto"}), "optshow");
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

// Tab walks the fields from the code box; focus colours are a shared test (tests/catalogues/test_editor.cpp).
TEST_F(MediaEditor, TabOrder)
{
    auto *w = frmcadcd::openForAdd();
    activate(w);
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
