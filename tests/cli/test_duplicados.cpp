// zelmora-cli duplicados: the groups as tab-separated lines for a person (control characters shown on a
// terminal) and as CSV with the stored bytes, its help, a wrong argument and no catalogue.
#include "cli/cli.h"
#include "cli/clirun.h"
#include "support/testenv.h"

#include <QTextStream>

using namespace zel;
using namespace zel::test;

namespace {

// Each test adds rows to arquivos with insert, then runs the command in this process through run,
// which captures both output streams as text.
class CliDuplicados : public AppTest {
protected:
    // Only the name, disc title, path and size vary; the date, media type, data type and empty
    // comment are fixed, so these rows differ only in what grouping looks at.
    void insert(const QString &name, const QString &title, const QString &path, const QString &size)
    {
        exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
             "comentarios) values (?,?,?,?,?,?,?,?)",
             {name, title, path, size, "2011-05-02", "Arquivo TXT", "Misto", ""});
    }
    // outTerminal tells cli::run whether standard output is a terminal; the expected texts below
    // show that this decides whether control characters are escaped.
    CliResult run(const QStringList &args, bool outTerminal)
    {
        QString out, err;
        QTextStream o(&out), e(&err);
        const int status = cli::run(args, o, e, false, outTerminal);
        // QTextStream buffers its writes, so without these flushes out and err could come back
        // empty or cut short.
        o.flush();
        e.flush();
        return {status, out, err};
    }
};

TEST_F(CliDuplicados, LinesForAPersonAndCsv)
{
    createCatalogue();
    // Same size, and names that differ only in letter case, on two discs: these two form one
    // group.
    insert("ÁGUA.TXT", "Disco B", "/b/ÁGUA.TXT", "1,50 MB");
    insert("água.txt", "Disco A", "/a/água.txt", "1,50 MB");
    // The name has a comma, double quotes and a percent sign, so it tests CSV quoting and literal
    // matching together.
    insert("100%_it's, \"x\".doc", "Disco A", "/a/1/100%_it's, \"x\".doc", "3,25 MB");
    insert("100%_IT'S, \"X\".DOC", "Disco A", "/a/2/100%_IT'S, \"X\".DOC", "3,25 MB");
    // This differs from the two above only where a LIKE pattern's % would match any character; the
    // expected output leaves it out of their group.
    insert("100x_it's, \"x\".doc", "Disco B", "/b/100x_it's, \"x\".doc", "3,25 MB");
    // A tab in the title and an escape sequence in the name must appear as \t and \x1B on a
    // terminal.
    insert("sinal\x1b[2J.txt", "C\tDisco", "/c/sinal\x1b[2J.txt", "0,01 MB");
    insert("SINAL\x1b[2J.TXT", "D", "/d/SINAL\x1b[2J.TXT", "0,01 MB");

    const CliResult terminal = run({"duplicados"}, true);
    EXPECT_EQ(terminal.status, 0) << terminal.err.toStdString();
    EXPECT_EQ(terminal.err, QString());
    // Three groups of two give one extra copy each: 3,25 + 1,50 + 0,01 = 4,76 MB.
    EXPECT_EQ(terminal.out, QStringLiteral("100%_it's, \"x\".doc\t3,25 MB\t2\t3,25 MB\n"
                                           "\tDisco A\t/a/1/100%_it's, \"x\".doc\n"
                                           "\tDisco A\t/a/2/100%_IT'S, \"X\".DOC\n"
                                           "água.txt\t1,50 MB\t2\t1,50 MB\n"
                                           "\tDisco A\t/a/água.txt\n"
                                           "\tDisco B\t/b/ÁGUA.TXT\n"
                                           "sinal\\x1B[2J.txt\t0,01 MB\t2\t0,01 MB\n"
                                           "\tC\\tDisco\t/c/sinal\\x1B[2J.txt\n"
                                           "\tD\t/d/SINAL\\x1B[2J.TXT\n"
                                           "3 grupos de arquivos duplicados, 3 cópias extras ocupando 4,76 MB.\n"));
    // Into a pipe or a file the names go as stored.
    EXPECT_TRUE(run({"duplicados"}, false).out.contains(QStringLiteral("\t/d/SINAL\x1b[2J.TXT\n")));

    // The CSV keeps the stored bytes, ends lines with CRLF, quotes fields that hold a comma or a
    // quote and doubles the quotes inside them; the tab in "C\tDisco" is left unquoted.
    const CliResult csv = run({"duplicados", "--csv"}, true);
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, QStringLiteral("Grupo,Nome do arquivo,Tamanho,Cópias,Espaço das cópias extras,Título do CD,"
                                      "Local do arquivo\r\n"
                                      "1,\"100%_it's, \"\"x\"\".doc\",\"3,25 MB\",2,\"3,25 MB\",Disco A,"
                                      "\"/a/1/100%_it's, \"\"x\"\".doc\"\r\n"
                                      "1,\"100%_IT'S, \"\"X\"\".DOC\",\"3,25 MB\",2,\"3,25 MB\",Disco A,"
                                      "\"/a/2/100%_IT'S, \"\"X\"\".DOC\"\r\n"
                                      "2,água.txt,\"1,50 MB\",2,\"1,50 MB\",Disco A,/a/água.txt\r\n"
                                      "2,ÁGUA.TXT,\"1,50 MB\",2,\"1,50 MB\",Disco B,/b/ÁGUA.TXT\r\n"
                                      "3,sinal\x1b[2J.txt,\"0,01 MB\",2,\"0,01 MB\",C\tDisco,/c/sinal\x1b[2J.txt\r\n"
                                      "3,SINAL\x1b[2J.TXT,\"0,01 MB\",2,\"0,01 MB\",D,/d/SINAL\x1b[2J.TXT\r\n"));
}

TEST_F(CliDuplicados, NoneHelpWrongUseAndNoCatalogue)
{
    // Runs before any catalogue exists, so a missing file must give exit status 3.
    const CliResult missing = runCli({"duplicados", "--banco", folder() + "/nenhum.mde"});
    EXPECT_EQ(missing.status, 3);
    createCatalogue();
    const CliResult none = runCli({"duplicados"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, QStringLiteral("Nenhum arquivo duplicado foi encontrado.\n"));
    const CliResult noneCsv = runCli({"duplicados", "--csv"});
    EXPECT_EQ(noneCsv.status, 0);
    // With no duplicates, the CSV output is just the header line.
    EXPECT_EQ(noneCsv.out.count(QStringLiteral("\r\n")), 1);
    const CliResult help = runCli({"duplicados", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.section('\n', 0, 0), QStringLiteral("Uso: zelmora-cli duplicados [--csv]"));
    EXPECT_TRUE(help.out.contains(QStringLiteral("arquivos pequenos se agrupam só pelo nome")));
    EXPECT_TRUE(runCli({"--help"}).out.contains(QStringLiteral("  duplicados  ")));
    // An extra positional argument is a usage error, exit status 2.
    const CliResult extra = runCli({"duplicados", "demais"});
    EXPECT_EQ(extra.status, 2);
    EXPECT_TRUE(extra.err.contains(QStringLiteral("argumento inesperado: demais")));
}

}  // namespace
