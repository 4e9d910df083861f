// The command lines of zelmora and zelmora-criar-banco: which forms answer with the help or the version,
// which start the program or create the catalogue, and which are refused, with what text and status.
#include "app/commandline.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace zel;
using zel::test::AppTest;

namespace {

struct Outcome {
    int status;
    QString out, err;
};

}  // namespace

TEST(CommandLine, WhatTheProgramsArgumentsAskFor)
{
    using app::Request;
    const struct Case {
        QStringList args;
        Request request;
    } cases[] = {
        {{}, Request::Start},
        {{"--help"}, Request::Help},
        {{"-h"}, Request::Help},
        {{"-?"}, Request::Help},
        {{"--version"}, Request::Version},
        {{"-v"}, Request::Version},
        // The help wins, whatever the order.
        {{"--version", "--help"}, Request::Help},
        {{"-h", "-v"}, Request::Help},
        // Anywhere: after other words, after "--", after the window system's own options.
        {{"arquivo", "-h"}, Request::Help},
        {{"--", "--help"}, Request::Help},
        {{"-platform", "offscreen", "-v"}, Request::Version},
        {{"-style", "-h"}, Request::Help},
        // Other words, and forms that only look alike, start the program.
        {{"--bogus"}, Request::Start},
        {{"-"}, Request::Start},
        {{"--"}, Request::Start},
        {{"--help=1"}, Request::Start},
        {{"--version=1"}, Request::Start},
        {{"-hv"}, Request::Start},
        {{"-hh"}, Request::Start},
        {{"-help"}, Request::Start},
        {{"---help"}, Request::Start},
        {{"-H"}, Request::Start},
        {{"--Help"}, Request::Start},
        {{"ajuda"}, Request::Start},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(app::commandLineRequest(c.args), c.request);
    }
}

// zelmora-criar-banco run as a user runs it, in a folder and a home of its own.
class CriarBanco : public AppTest {
protected:
    Outcome run(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), folder() + "/casa");
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder() + "/casa/.config");
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder() + "/casa/.local/share");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder());
        p.start(QCoreApplication::applicationDirPath() + "/zelmora-criar-banco", args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return Outcome{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                       QString::fromUtf8(p.readAllStandardError())};
    }
    bool exists(const QString &name) const { return QFileInfo::exists(folder() + "/" + name); }
};

TEST_F(CriarBanco, ArgumentFormsAcceptedAndRefused)
{
    const Outcome help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Uso: zelmora-criar-banco [--se-nao-existir] [arquivo | endereço do servidor]\n\n"
                                    "Cria um catálogo vazio"))
        << help.out.toStdString();
    EXPECT_EQ(help.err, "");
    const Outcome version = run({"--version"});
    ASSERT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith("zelmora-criar-banco ")) << version.out.toStdString();
    EXPECT_EQ(version.out.count('\n'), 1);

    const QString refused = QStringLiteral("Argumento inválido: %1\n\n") + help.out;
    const struct Case {
        QStringList args;
        int status;
        QString out, err;
        QStringList created = {};  // files there afterwards
        QStringList absent = {};  // files not there afterwards
    } cases[] = {
        {{"-h"}, 0, help.out, ""},
        {{"-v"}, 0, version.out, ""},
        // The first of the help and the version is answered, and nothing after it is read.
        {{"--help", "--version"}, 0, help.out, ""},
        {{"--version", "-h"}, 0, version.out, ""},
        {{"--help", "--bogus"}, 0, help.out, ""},
        {{"a.mde", "--help", "b.mde"}, 0, help.out, "", {}, {"a.mde", "b.mde"}},
        // Anything not read before them is refused first.
        {{"--bogus", "--help"}, 3, "", refused.arg("--bogus")},
        {{"a.mde", "b.mde", "--help"}, 3, "", refused.arg("b.mde"), {}, {"a.mde", "b.mde"}},
        // Unknown options and forms that only look alike.
        {{"--"}, 3, "", refused.arg("--")},
        {{"-"}, 3, "", refused.arg("-")},
        {{"-x"}, 3, "", refused.arg("-x")},
        {{"-hv"}, 3, "", refused.arg("-hv")},
        {{"-hh"}, 3, "", refused.arg("-hh")},
        {{"---help"}, 3, "", refused.arg("---help")},
        {{"--help=1"}, 3, "", refused.arg("--help=1")},
        {{"--se-nao-existir=1", "c.mde"}, 3, "", refused.arg("--se-nao-existir=1"), {}, {"c.mde"}},
        {{"-se-nao-existir", "c.mde"}, 3, "", refused.arg("-se-nao-existir"), {}, {"c.mde"}},
        {{"--", "c.mde"}, 3, "", refused.arg("--"), {}, {"c.mde"}},
        // One file at most; an empty one stands for none given.
        {{"c.mde"}, 0, "Banco de dados criado: c.mde\n", "", {"c.mde"}},
        {{"c.mde"}, 1, "", "O arquivo c.mde já existe; nada foi alterado.\n"},
        {{"c.mde", "--se-nao-existir"}, 0, "", ""},
        {{"--se-nao-existir", "c.mde"}, 0, "", ""},
        {{"--se-nao-existir", "--se-nao-existir", "d.mde"}, 0, "Banco de dados criado: d.mde\n", "", {"d.mde"}},
        {{"", "e.mde"}, 0, "Banco de dados criado: e.mde\n", "", {"e.mde"}},
        {{"f.mde", ""}, 3, "", refused.arg(""), {}, {"f.mde"}},
        {{"f.mde", "g.mde"}, 3, "", refused.arg("g.mde"), {}, {"f.mde", "g.mde"}},
        {{"-f.mde"}, 3, "", refused.arg("-f.mde"), {}, {"-f.mde"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        for (const QString &name : c.created)
            EXPECT_TRUE(exists(name)) << name.toStdString();
        for (const QString &name : c.absent)
            EXPECT_FALSE(exists(name)) << name.toStdString();
    }
}

// The program itself answers its help and version before any window is made.
using Program = AppTest;

TEST_F(Program, AnswersHelpAndVersion)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder() + "/casa");
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder() + "/casa/.config");
    p.setProcessEnvironment(env);
    const QString program = QCoreApplication::applicationDirPath() + "/zelmora";
    p.start(program, {"-v"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), app::versionText());
    p.start(program, {"-x", "--", "-?"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString help = app::helpText();
    const QString common = help.left(help.indexOf("\nCatálogo em uso: "));
    EXPECT_TRUE(out.startsWith(common + "\nCatálogo em uso: ")) << out.toStdString();
}

// The help names the catalogue in use; a server's address is named without the password it may hold.
TEST_F(Program, HelpNamesTheCatalogueWithoutAPassword)
{
    settings::setValue(QString::fromLatin1(settings::kEmRede), QStringLiteral("1"));
    settings::setValue(QString::fromLatin1(settings::kRedeLocal),
                       QStringLiteral("postgresql://zelmora:segredo-42@servidor:5432/catalogo"));
    const QString help = app::helpText();
    EXPECT_TRUE(help.endsWith("\nCatálogo em uso: postgresql://zelmora@servidor:5432/catalogo\n"))
        << help.toStdString();
    EXPECT_FALSE(help.contains("segredo-42"));
}

// With a server's address, the catalogue is made in the empty database it names; a database that already
// holds tables, or one whose letters do not compare as the catalogue needs, is refused and left alone.
TEST_F(CriarBanco, MakesTheCatalogueInAnEmptyServerDatabase)
{
    if (!test::onServer())
        GTEST_SKIP() << "needs the test cluster";
    const QString mine = test::serverTestLocation();
    Connection admin;
    admin.open(QString(mine).replace(QRegularExpression("^postgresql:///[^?]+"), "postgresql:///postgres"), {});
    admin.exec("DROP DATABASE IF EXISTS zelmora_criar");
    admin.exec("CREATE DATABASE zelmora_criar");
    admin.exec("DROP DATABASE IF EXISTS zelmora_criar_c");
    admin.exec("CREATE DATABASE zelmora_criar_c LOCALE_PROVIDER libc LOCALE 'C' TEMPLATE template0");
    const QString fresh = QString(mine).replace(QRegularExpression("^postgresql:///[^?]+"),
                                                "postgresql:///zelmora_criar");
    const QString plainC = QString(mine).replace(QRegularExpression("^postgresql:///[^?]+"),
                                                 "postgresql:///zelmora_criar_c");

    const Outcome made = run({fresh});
    EXPECT_EQ(made.status, 0) << made.err.toStdString();
    EXPECT_EQ(made.out, "Catálogo criado no servidor: " + fresh + "\n");
    Connection c;
    openCatalogue(c, fresh, {});
    EXPECT_TRUE(hasCatalogueTables(c));
    c.close();

    const Outcome again = run({fresh});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.contains("já contém tabelas")) << again.err.toStdString();
    EXPECT_EQ(run({"--se-nao-existir", fresh}).status, 0);

    const Outcome wrongRules = run({plainC});
    EXPECT_EQ(wrongRules.status, 2);
    EXPECT_TRUE(wrongRules.err.contains("LOCALE_PROVIDER icu")) << wrongRules.err.toStdString();
    Connection p;
    p.open(plainC, {});
    EXPECT_FALSE(hasCatalogueTables(p));
    p.close();

    const Outcome missing = run(
        {QString(mine).replace(QRegularExpression("^postgresql:///[^?]+"), "postgresql:///nao_existe")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.err.contains("não existe no servidor")) << missing.err.toStdString();
    admin.exec("DROP DATABASE zelmora_criar");
    admin.exec("DROP DATABASE zelmora_criar_c");
}
