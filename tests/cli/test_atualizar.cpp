// zelmora-cli atualizar: the four counts, a dry run by default, the rows of a fresh catalogar once applied
// with --sim, and the exit statuses of catalogar (refused, wrong use, no catalogue, unreadable parts).
#include "cli/cli.h"
#include "cli/clirun.h"
#include "data/catalog.h"
#include "data/database.h"
#include "discs/archivefixture.h"
#include "discs/discfixture.h"
#include "discs/scan/discwalk.h"
#include "discs/store/discupdate.h"

#include <QDir>
#include <QFile>

using namespace zel;
using namespace zel::test;

namespace {

const QString kTitle = QStringLiteral("Cópia 100% d'_agosto");
const QString kTwin = QStringLiteral("Cópia 100X d'xagosto");

class CliUpdate : public DiscTest {
protected:
    void SetUp() override
    {
        DiscTest::SetUp();
        createCatalogue();
        drives.system = folder() + "/sistema";
        tree = folder() + "/disco";
        makeDisc(tree, folder() + "/fora.txt");
    }
    QStringList discRows(const QString &title)
    {
        return column("select nomearq || '|' || titulocd || '|' || LocalArq || '|' || tamanho || '|' || criacao || "
                      "'|' || tipomidia || '|' || tipodados || '|' || comentarios from arquivos where titulocd = ? "
                      "order by rowid",
                      {title});
    }
    void catalogar(const QString &title)
    {
        const CliResult r = runCli({"catalogar", title, tree, "--tipo", "Backup", "--comentario", "de 'agosto' & <>"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
    }
    // The rows a fresh catalogar of the tree gives under the disc's title.
    QStringList fresh(const QString &title)
    {
        catalogar(QStringLiteral("Fresca"));
        QStringList rows = discRows(QStringLiteral("Fresca"));
        exec("delete from arquivos where titulocd = 'Fresca'");
        for (QString &r : rows)
            r = r.section('|', 0, 0) + '|' + title + '|' + r.section('|', 2);
        return rows;
    }
    QString tree;
};

}  // namespace

TEST_F(CliUpdate, TableOfRuns)
{
    catalogar(kTitle);
    catalogar(kTwin);
    exec("update arquivos set criacao = '2024-02-29'");
    const QStringList twin = discRows(kTwin);
    writeFile(tree + "/alfa/novo.txt");
    QFile::remove(tree + "/ab");
    writeFile(tree + "/musica.mp3", 5 * 1048576);
    const QString notes = "Novos: 1\nRemovidos: 1\nAlterados: 1\nSem alteração: 13\n";
    const QStringList before = discRows(kTitle);

    struct Case {
        const char *what;
        QStringList args;
        int status;
        QString out, err;  // err: its beginning
        std::function<void()> before;
        bool changes = false;  // the disc is then that of a fresh catalogar
    } cases[] = {
        {"no path", {"atualizar", kTitle}, 2, "", "zelmora-cli: informe o TÍTULO e o CAMINHO\n", {}},
        {"an unknown option",
         {"atualizar", kTitle, tree, "--sin"},
         2,
         "",
         "zelmora-cli: opção desconhecida: --sin\n",
         {}},
        {"no such disc",
         {"atualizar", "Não existe", tree},
         1,
         "",
         "Nenhum cd/dvd com o título \"Não existe\" está cadastrado; nada foi alterado.\n",
         {}},
        {"a wildcard is no wildcard", {"atualizar", "Cópia 100%", tree}, 1, "", "Nenhum cd/dvd com o título", {}},
        {"the system drive", {"atualizar", kTitle, drives.system}, 1, "", "Não é possível catalogar", {}},
        {"a path that cannot be read", {"atualizar", kTitle, folder() + "/nada"}, 1, "", "Não foi possível ler", {}},
        {"no catalogue",
         {"atualizar", kTitle, tree, "--banco", folder() + "/nada.mde"},
         3,
         "",
         "Ocorreu o seguinte erro ao tentar abrir o banco de dados: ",
         {}},
        {"a dry run, letter case aside",
         {"atualizar", kTitle.toUpper(), tree},
         0,
         notes + "Nada foi alterado no banco de dados; use --sim para atualizar o cd/dvd.\n",
         "",
         {}},
        {"a failure in the middle",
         {"atualizar", kTitle, tree, "--sim"},
         1,
         notes,
         "Ocorreu o seguinte erro ao tentar atualizar o cd/dvd: disco cheio\nNada foi alterado no banco de "
         "dados.\n",
         [this] { refuseFileNamed("novo.txt"); }},
        {"applied",
         {"atualizar", kTitle, tree, "--sim"},
         0,
         notes + "O cd/dvd \"" + kTitle + "\" foi atualizado no banco de dados.\n",
         "",
         [this] { allowEveryFile(); },
         true},
        {"up to date",
         {"atualizar", kTitle, tree, "--sim"},
         0,
         "Novos: 0\nRemovidos: 0\nAlterados: 0\nSem alteração: 15\nO cd/dvd \"" + kTitle +
             "\" já está atualizado; nada foi alterado no banco de dados.\n",
         "",
         {},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before)
            c.before();
        const CliResult r = runCli(c.args);
        setLocationForThisRun({});  // --banco names the catalogue of one run only
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
        if (c.err.isEmpty())
            EXPECT_EQ(r.err, QString());
        else
            EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
        if (c.changes)
            EXPECT_EQ(discRows(kTitle), fresh(kTitle));
        else
            EXPECT_EQ(discRows(kTitle), before);
        EXPECT_EQ(discRows(kTwin), twin);
    }
}

// What could not be read is listed on the error stream and ends the run with status 4, applied or not.
TEST_F(CliUpdate, UnreadablePartsEndWithTheirOwnStatus)
{
    catalogar(kTitle);
    makeTooDeepLink(tree + "/Zeta");
    CliResult r = runCli({"atualizar", kTitle, tree});
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(r.out.startsWith("Novos: 1\nRemovidos: 0\nAlterados: 0\nSem alteração: 15\n")) << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith("1 pasta ou arquivo deste cd/dvd não pôde ser lido e ficou fora da lista:\n"))
        << r.err.toStdString();
    r = runCli({"atualizar", kTitle, tree, "--sim"});
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(r.out.endsWith("foi atualizado no banco de dados.\n"));
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = ?", {kTitle}), QStringList{"16"});
    removeTree(tree + "/Zeta");
}

// What could not be read keeps its stored rows: a folder catalogued when it could be read (its row put in
// by hand here: a folder no user can read, root included, is one whose path the system cannot take) is
// counted apart, never as removed, and stays through --sim.
TEST_F(CliUpdate, WhatCouldNotBeReadKeepsItsStoredRows)
{
    catalogar(kTitle);
    makeTooDeepLink(tree + "/Zeta");
    discs::DiscWalk walk(tree);
    ASSERT_TRUE(walk.walk({}, {}));
    ASSERT_EQ(walk.gaps().unreadable.size(), 1u);
    const QString unreadable = QString::fromStdString(walk.gaps().unreadable.front());
    exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios) "
         "select 'velho.txt', titulocd, ?, tamanho, criacao, tipomidia, tipodados, comentarios from arquivos "
         "where titulocd = ? and nomearq = 'z1.txt'",
         {unreadable + "/velho.txt", kTitle});
    CliResult r = runCli({"atualizar", kTitle, tree, "--sim"});
    EXPECT_EQ(r.status, 4) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Novos: 1\nRemovidos: 0\nAlterados: 0\nSem alteração: 15\n"
                                 "Não lidos (mantidos como estão): 1\n"))
        << r.out.toStdString();
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = ? and LocalArq = ?",
                     {kTitle, unreadable + "/velho.txt"}),
              QStringList{"1"});
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = ?", {kTitle}), QStringList{"17"});
    removeTree(tree + "/Zeta");
}

// Paths are compared within the disc: the same disc mounted elsewhere is the same disc; another disc is
// refused by --sim unless --forcar says so.
TEST_F(CliUpdate, TheSameDiscElsewhereAndAnotherDisc)
{
    catalogar(kTitle);
    const QString elsewhere = folder() + "/montado/em/outro";
    makeDisc(elsewhere, folder() + "/fora.txt");
    CliResult r = runCli({"atualizar", kTitle, elsewhere, "--sim"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Novos: 0\nRemovidos: 0\nAlterados: 0\nSem alteração: 15\nO cd/dvd \"" + kTitle +
                         "\" já está atualizado; nada foi alterado no banco de dados.\n");

    const QString other = folder() + "/outro";
    makeFolder(other);
    writeFile(other + "/unico.txt");
    const QStringList before = discRows(kTitle);
    const QString warning = QStringLiteral(
        "Atenção: só 0 dos 15 arquivos cadastrados deste cd/dvd continuam iguais; talvez este não "
        "seja o mesmo cd/dvd.");
    r = runCli({"atualizar", kTitle, other});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Novos: 1\nRemovidos: 15\nAlterados: 0\nSem alteração: 0\n" + warning +
                         "\nNada foi alterado no banco de dados; use --sim para atualizar o cd/dvd.\n");
    r = runCli({"atualizar", kTitle, other, "--sim"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, warning + " Nada foi alterado no banco de dados; use --forcar com --sim para atualizar assim "
                               "mesmo.\n");
    EXPECT_EQ(discRows(kTitle), before);
    r = runCli({"atualizar", kTitle, other, "--sim", "--forcar"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(column("select LocalArq from arquivos where titulocd = ?", {kTitle}), QStringList{other + "/unico.txt"});
}

// A disc catalogued with the contents of its archives is updated with them, unless told otherwise.
TEST_F(CliUpdate, ArchivesAreReadWhenTheDiscHoldsTheirEntries)
{
    const QString archived = folder() + "/compactados";
    makeArchiveTree(archived, folder() + "/preparo");
    ASSERT_EQ(runCli({"catalogar", "Com", archived, "--compactados"}).status, 4);  // two archives cannot be read
    ASSERT_EQ(runCli({"catalogar", "Sem", archived}).status, 0);
    const int with = column("select count(*) from arquivos where titulocd = 'Com'", {}).value(0).toInt();
    const int without = column("select count(*) from arquivos where titulocd = 'Sem'", {}).value(0).toInt();
    ASSERT_GT(with, without);
    CliResult r = runCli({"atualizar", "Com", archived, "--sim"});
    EXPECT_TRUE(r.out.contains(QStringLiteral("Removidos: 0\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Sem alteração: %1\n").arg(with))) << r.out.toStdString();
    r = runCli({"atualizar", "Sem", archived});
    EXPECT_TRUE(r.out.contains(QStringLiteral("Novos: 0\n"))) << r.out.toStdString();
    r = runCli({"atualizar", "Com", archived, "--sem-compactados"});
    EXPECT_TRUE(r.out.contains(QStringLiteral("Removidos: %1\n").arg(with - without))) << r.out.toStdString();
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = 'Com'", {}).value(0).toInt(), with);
}

// Titles that differ only in letter case (an older catalogue may hold them): a typed title that names more than
// one is refused, naming them; the exact one wins; atualizar and exportar agree.
TEST_F(CliUpdate, CaseTwinsAreNamedNotPicked)
{
    catalogar("Disco");
    exec("update arquivos set titulocd = 'DISCO' where rowid in (select rowid from arquivos where titulocd = 'Disco' "
         "order by rowid limit 5)");
    const QString named = QStringLiteral(
        "O título \"disco\" corresponde a mais de um cd/dvd cadastrado (diferem só nas "
        "letras maiúsculas e minúsculas); escreva-o exatamente como um destes:\n"
        "\"Disco\"\n\"DISCO\"\n");
    CliResult r = runCli({"atualizar", "disco", tree});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, named + "Nada foi alterado no banco de dados.\n");
    r = runCli({"exportar", "disco", "--txt", folder() + "/d.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, named + "Nada foi salvo.\n");
    EXPECT_FALSE(QFile::exists(folder() + "/d.txt"));
    r = runCli({"atualizar", "DISCO", tree});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Novos: 10\nRemovidos: 0\nAlterados: 0\nSem alteração: 5\n")) << r.out.toStdString();
    r = runCli({"exportar", "Disco", "--txt", folder() + "/d.txt"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
}

// A stop asked for before the command reaches its work (a signal while the catalogue opens) is not forgotten.
TEST_F(CliUpdate, AStopAskedEarlyIsAStop)
{
    catalogar(kTitle);
    writeFile(tree + "/novo.txt");
    const QStringList before = discRows(kTitle);
    cli::requestStop();
    CliResult r = runCli({"atualizar", kTitle, tree, "--sim"});
    cli::resetStop();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("cancelada")) << r.err.toStdString();
    EXPECT_EQ(discRows(kTitle), before);
    cli::requestStop();
    r = runCli({"catalogar", "Outro", tree});
    cli::resetStop();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("cancelada")) << r.err.toStdString();
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = 'Outro'", {}), QStringList{"0"});
}

// A catalogue that may only be read: the refusal says once that nothing was changed.
TEST_F(CliUpdate, ARefusalSaysOnceThatNothingChanged)
{
    for (const QString &why : {readOnlyDescription(), serverReadOnlyDescription()}) {
        const QString text = discs::texts::updateFailed(why, 0);
        EXPECT_EQ(text.count(QStringLiteral("ada foi alterado")), 1) << text.toStdString();
        EXPECT_TRUE(text.startsWith("Ocorreu o seguinte erro ao tentar atualizar o cd/dvd: " + why));
    }
}

TEST_F(CliUpdate, HelpInPortuguese)
{
    const CliResult r = runCli({"atualizar", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith(
        "Uso: zelmora-cli atualizar TÍTULO CAMINHO [--sim [--forcar]] [--compactados | --sem-compactados]\n"));
    EXPECT_TRUE(r.out.contains("  --compactados       lê também o conteúdo dos arquivos compactados"));
    EXPECT_FALSE(r.out.contains("contam como removidos"));
    EXPECT_TRUE(runCli({"--help"}).out.contains("  atualizar   compara um cd/dvd catalogado"));
}
