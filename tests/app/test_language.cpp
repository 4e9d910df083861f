// Qt's own texts are Portuguese whatever the system language; dates follow
// the system locale, and a system without one (C/POSIX) gets the Brazilian
// locale. Each case runs this test program again as a child process with its
// own LANG/LC_ALL, since the locale is read from the environment at start.

#include "app/language.h"
#include "common/dialogs.h"
#include "data/textrules.h"

#include "support/testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

QString withoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }

// Presses No on the message box once it is shown, after noting its buttons' texts.
void answerNoWhenShown(QStringList *buttons)
{
    QTimer::singleShot(10, [buttons] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            answerNoWhenShown(buttons);
            return;
        }
        for (QAbstractButton *b : box->buttons())
            *buttons << withoutMnemonic(b->text());
        box->button(QMessageBox::No)->click();
    });
}

}  // namespace

// Runs only as the child of Language.QtTextsArePortuguese (started with --gtest_also_run_disabled_tests).
TEST(LanguageChild, DISABLED_Report)
{
    // The test main sets the Brazilian locale; start from the system's, as the program does.
    QLocale::setDefault(QLocale::system());
    app::setUpLanguage();

    QStringList buttons;
    answerNoWhenShown(&buttons);
    const bool yes = zel::dialogs().question(nullptr, QStringLiteral("Pergunta"), QStringLiteral("Continuar?"));
    EXPECT_FALSE(yes);
    buttons.sort();

    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList menuTexts;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator())
            menuTexts << withoutMnemonic(a->text()).section(QLatin1Char('\t'), 0, 0);
    }

    std::printf("botoes=%s\nlocale=%s\ndata=%s\nmenu=%s\n", qPrintable(buttons.join(QLatin1Char('|'))),
                qPrintable(QLocale().name()), qPrintable(zel::shortDate(QDate(2026, 12, 13))),
                qPrintable(menuTexts.join(QLatin1Char('|'))));
    std::fflush(stdout);
}

namespace {

struct LanguageCase {
    const char *name;
    const char *lang;
    const char *lcAll;  // nullptr: unset
    const char *locale;
    const char *date;
};

class Language : public ::testing::TestWithParam<LanguageCase> {};

// The child's report, key=value per line.
QMap<QString, QString> runChild(const LanguageCase &c)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_TIME", "LC_NUMERIC", "LC_CTYPE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
    if (c.lcAll)
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.lcAll));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=LanguageChild.*")});
    QMap<QString, QString> report;
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return report;
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !line.startsWith(QLatin1Char('[')))
            report.insert(line.left(eq), line.mid(eq + 1));
    }
    report.insert(QStringLiteral("exit"), QString::number(child.exitCode()));
    if (child.exitCode() != 0)
        report.insert(QStringLiteral("saida"), out + QString::fromUtf8(child.readAllStandardError()));
    return report;
}

}  // namespace

TEST_P(Language, QtTextsArePortuguese)
{
    const LanguageCase c = GetParam();
    const auto report = runChild(c);
    ASSERT_EQ(report.value(QStringLiteral("exit")), QStringLiteral("0"))
        << report.value(QStringLiteral("saida")).toStdString();
    EXPECT_EQ(report.value(QStringLiteral("botoes")), QStringLiteral("Não|Sim"));
    EXPECT_EQ(report.value(QStringLiteral("locale")), QString::fromLatin1(c.locale));
    EXPECT_EQ(report.value(QStringLiteral("data")), QString::fromLatin1(c.date));
    const QStringList menu = report.value(QStringLiteral("menu")).split(QLatin1Char('|'));
    EXPECT_TRUE(menu.contains(QStringLiteral("Copiar"))) << report.value(QStringLiteral("menu")).toStdString();
    EXPECT_TRUE(menu.contains(QStringLiteral("Colar"))) << report.value(QStringLiteral("menu")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(SystemLanguages, Language,
                         ::testing::Values(LanguageCase{"LANG_C", "C", nullptr, "pt_BR", "13/12/2026"},
                                           LanguageCase{"LANG_C_UTF8", "C.UTF-8", nullptr, "pt_BR", "13/12/2026"},
                                           LanguageCase{"LC_ALL_POSIX", "en_US.UTF-8", "POSIX", "pt_BR", "13/12/2026"},
                                           LanguageCase{"LANG_en_US", "en_US.UTF-8", nullptr, "en_US", "12/13/26"}),
                         [](const auto &info) { return std::string(info.param.name); });
