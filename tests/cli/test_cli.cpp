// zelmora-cli: a table of runs on one catalogue (success, refusals, missing
// path, no catalogue, wrong password, searches with wildcards, CSV quoting),
// the rows it stores, and the installed program run as a user runs it.
#include "cli/cli.h"
#include "cli/clirun.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "discs/archivefixture.h"
#include "discs/imagefixture.h"
#include "support/permissionbits.h"
#include "support/smallvolume.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTextStream>

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace zel;
using namespace zel::test;

namespace {

using Result = CliResult;

const QString kOpenError = QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ");
const QString kIncluded = QStringLiteral("Todos os arquivos foram incluídos com sucesso no banco de dados\n");
// The same, with status 4: what could not be read was not included.
QString includedExcept(int unreadable)
{
    return unreadable == 1 ? QStringLiteral("Os arquivos foram incluídos no banco de dados, exceto 1 pasta ou arquivo "
                                            "que não pôde ser lido\n")
                           : QStringLiteral("Os arquivos foram incluídos no banco de dados, exceto %1 pastas ou "
                                            "arquivos que não puderam ser lidos\n")
                                 .arg(unreadable);
}

class Cli : public DiscTest {
protected:
    void SetUp() override
    {
        DiscTest::SetUp();
        drives.system = folder() + "/sistema";
    }
    void TearDown() override
    {
        removeRawNames(folder());
        DiscTest::TearDown();
    }
    // The environment of zelmora-cli run as a user runs it: a home of its own, whose settings name the
    // catalogue at dbPath.
    QProcessEnvironment userEnvironment(const QString &dbPath) { return cliUserEnvironment(folder(), dbPath); }
    // Runs zelmora-cli to its end.
    Result runProcess(const QStringList &args, const QProcessEnvironment &env)
    {
        auto p = startCli(args, env);
        EXPECT_TRUE(p->waitForFinished(120000));
        return Result{p->exitCode(), QString::fromUtf8(p->readAllStandardOutput()),
                      QString::fromUtf8(p->readAllStandardError())};
    }
    // Another computer in the middle of a read: a writer can write, but not commit, until it ends (COMMIT).
    // Another computer holds what a write of title waits for: a read of the file (no write commits
    // under it), or on a server the lock of the title (the only thing a disc's write waits for there).
    static void holdRead(Connection &reader, const QString &dbPath, const QString &title)
    {
        reader.open(dbPath, databaseKey());
        reader.exec("BEGIN");
        if (onServer()) {
            Statement lock(reader, "SELECT pg_advisory_xact_lock(hashtext(lower(?)))");
            lock.bind(1, title).run();
            return;
        }
        Statement st(reader, "select count(*) from arquivos");
        st.next();
    }
    void insertFile(const QString &title, const QString &name, const QString &size = QStringLiteral("0,00 MB"))
    {
        exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios) "
             "values (?, ?, ?, ?, '2024-02-29', 'Arquivo TXT', 'Misto', '')",
             {name, title, "/d/" + name, size});
    }
    // The stored rows of a disc (name, path with root as <raiz>, size, media type), in the order written.
    QStringList storedRows(const QString &title, const QString &root)
    {
        QStringList out;
        for (QString row : column("select nomearq || '|' || LocalArq || '|' || tamanho || '|' || tipomidia from "
                                  "arquivos where titulocd = ? order by rowid",
                                  {title}))
            out << row.replace(root + "/", QStringLiteral("<raiz>/"));
        return out;
    }
};

}  // namespace

TEST_F(Cli, TableOfRuns)
{
    const QString dbPath = createCatalogue();
    const QByteArray key = databaseKey();
    const QString cwd = QDir::currentPath();
    const QString tree = folder() + "/arvore";
    makeImageTree(tree, true);
    makeImage(tree, tree + ".iso", true);
    const QString iso = tree + ".iso";
    truncatedCopy(iso, folder() + "/cortada.iso", 50000);
    makeFolder(drives.system);
    writeFile(drives.system + "/sistema.txt");

    enum Check { Exact, StartsWith };
    struct Case {
        const char *what;
        std::function<void()> before;
        QStringList args;
        int status;
        QString out;
        QString err;
        Check errCheck = Exact;
    };
    const QString unreadable = QStringLiteral("Não foi possível ler está unidade de cd-rom/dvd-rom verifique se o "
                                              "cd-rom/dvd-rom está inserido na unidade e tente novamente!\n");
    const Case cases[] = {
        {"folder",
         {},
         {"catalogar", "Backup 1", tree, "--tipo", "Backup", "--comentario", "cópia, \"nova\""},
         0,
         kIncluded + "18 arquivos.\n",
         ""},
        {"image, options as --x=y",
         {},
         {"catalogar", "Imagem", iso, "--tipo=Misto"},
         0,
         kIncluded + "18 arquivos.\n",
         ""},
        {"title differing only in case",
         {},
         {"catalogar", "BACKUP 1", tree},
         1,
         "",
         "Já existe um cd-rom cadastrado com este nome, selecione outro nome!\n"},
        {"a wildcard in a title stands for itself",
         {},
         {"catalogar", "Imagem%", tree + "/Beta"},
         0,
         kIncluded + "1 arquivos.\n",
         ""},
        {"empty title", {}, {"catalogar", "", tree}, 1, "", "Digite um título para o cd-rom!\n"},
        {"system drive",
         {},
         {"catalogar", "Sistema", drives.system},
         1,
         "",
         "Não é possível catalogar os arquivos do HD, por favor selecione um drive como cd-rom, dvd-rom, etc.\n"},
        {"missing path", {}, {"catalogar", "Nada", folder() + "/nao-existe"}, 1, "", unreadable},
        {"truncated image",
         {},
         {"catalogar", "Cortada", folder() + "/cortada.iso"},
         1,
         "",
         "Não foi possível ler a imagem de cd/dvd " + folder() + "/cortada.iso: a imagem está incompleta (tem ",
         StartsWith},
        {"title and path missing",
         {},
         {"catalogar", "Só título"},
         2,
         "",
         "zelmora-cli: informe o TÍTULO e o CAMINHO\nUse \"zelmora-cli catalogar --help\" para ver como usar.\n"},
        {"unknown option",
         {},
         {"localizar", "--cor", "azul"},
         2,
         "",
         "zelmora-cli: opção desconhecida: --cor\nUse \"zelmora-cli localizar --help\" para ver como usar.\n"},
        {"option without its value",
         {},
         {"localizar", "--nome"},
         2,
         "",
         "zelmora-cli: a opção --nome precisa de um valor\nUse \"zelmora-cli localizar --help\" para ver como usar.\n"},
        {"unknown command",
         {},
         {"apagar"},
         2,
         "",
         "zelmora-cli: comando desconhecido: apagar\nUse \"zelmora-cli --help\" para ver os comandos.\n"},
        {"disc list", {}, {"discos"}, 0, "Backup 1\t18\nImagem\t18\nImagem%\t1\n", ""},
        {"search by name",
         {},
         {"localizar", "--nome", "NOTAS", "--titulo", "imag"},
         0,
         "Imagem\t" + iso + "/Documentos/2024/março/notas.txt\tnotas.txt\t0,00 MB\n",
         ""},
        {"nothing found",
         {},
         {"localizar", "--nome", "inexistente"},
         1,
         "",
         "Nenhum arquivo foi encontrado com os dados informados!\n"},
        {"export as HTML",
         {},
         {"exportar", "imagem", "--html", folder() + "/lista.html"},
         0,
         "Lista salva com sucesso!\n",
         ""},
        {"export as text",
         {},
         {"exportar", "Imagem", "--txt", folder() + "/lista.txt"},
         0,
         "Lista salva com sucesso!\n",
         ""},
        {"export of an unknown disc",
         {},
         {"exportar", "Nenhum", "--txt", folder() + "/nada.txt"},
         1,
         "",
         "Nenhum cd/dvd com o título \"Nenhum\" está cadastrado; nada foi salvo.\n"},
        {"export into a missing folder",
         {},
         {"exportar", "Imagem", "--txt", folder() + "/falta/lista.txt"},
         1,
         "",
         "Ocorreu o seguinte erro: ",
         StartsWith},
        {"wrong password",
         [] { settings::setValue(settings::kSenhaBanco, "errada"); },
         {"discos"},
         3,
         "",
         kOpenError,
         StartsWith},
        {"no catalogue",
         [&] {
             settings::setValue(settings::kSenhaBanco, QString::fromUtf8(key));
             settings::setValue(settings::kRedeLocal, folder() + "/outro/dados.mde");
         },
         {"catalogar", "Outro", tree},
         3,
         "",
         kOpenError,
         StartsWith},
        {"back to the catalogue",
         [&] { settings::setValue(settings::kRedeLocal, dbPath); },
         {"discos"},
         0,
         "Backup 1\t18\nImagem\t18\nImagem%\t1\n",
         ""},
        {"relative path",
         [&] { QDir::setCurrent(tree); },
         {"catalogar", "Relativo", "./Beta/"},
         0,
         kIncluded + "1 arquivos.\n",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The file's password means nothing to a server (its login is the address's).
        if (onServer() && std::string_view(c.what) == "wrong password")
            continue;
        if (c.before)
            c.before();
        const Result r = runCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        if (c.errCheck == Exact)
            EXPECT_EQ(r.err, c.err);
        else
            EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
    }
    QDir::setCurrent(cwd);
    EXPECT_EQ(column("select LocalArq from arquivos where titulocd = 'Relativo'"), QStringList({tree + "/Beta/x.txt"}));
    // The exports are the disc window's own files of the disc's list, one line per file.
    QFile page(folder() + "/lista.html"), text(folder() + "/lista.txt");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll(), txt = text.readAll();
    EXPECT_TRUE(html.startsWith("<html>\r\n<head>\r\n"));
    EXPECT_EQ(html.count("<tr><td>"), 18);
    EXPECT_TRUE(html.contains("<tr><td>notas.txt</td><td>Imagem</td>"));
    EXPECT_TRUE(txt.startsWith("LISTA DE ARQUIVOS DO CD/DVD\r\n"));
    EXPECT_EQ(txt.count(" Nome do arquivo: "), 18);
    EXPECT_FALSE(QFileInfo::exists(folder() + "/nada.txt"));
    EXPECT_EQ(column("select count(*) from arquivos where titulocd in ('Cortada', 'Outro', 'Nada', 'Sistema')"),
              QStringList({"0"}));

    // The folder and the image gave the same rows, with the given data type and comment.
    EXPECT_EQ(storedRows("Imagem", iso), storedRows("Backup 1", tree));
    EXPECT_EQ(column("select distinct tipodados || '|' || comentarios from arquivos where titulocd = 'Backup 1'"),
              QStringList({"Backup|cópia, \"nova\""}));
    EXPECT_EQ(column("select distinct tipodados || '|' || comentarios from arquivos where titulocd = 'Imagem'"),
              QStringList({"Misto|"}));
}

TEST_F(Cli, SearchKeepsWildcardsAndQuotesCsv)
{
    createCatalogue();
    for (const char *name : {"a_b.txt", "axb.txt", "100%.txt", "100x.txt", "tab\there.txt"})
        insertFile(QStringLiteral("Disco A"), QString::fromUtf8(name));
    insertFile(QStringLiteral("Disco A"), QStringLiteral("vírgula, aspas \"duplas\".txt"), QStringLiteral("1,50 MB"));
    insertFile(QStringLiteral("Ágata"), QStringLiteral("x.txt"));
    insertFile(QStringLiteral("banana"), QStringLiteral("y.txt"));

    struct Case {
        QStringList args;
        QString out;
    } cases[] = {
        // "_" and "%" typed by the user act as wildcards, as in the window's search.
        {{"localizar", "--nome", "a_b"},
         "Disco A\t/d/a_b.txt\ta_b.txt\t0,00 MB\nDisco A\t/d/axb.txt\taxb.txt\t0,00 MB\n"},
        {{"localizar", "--nome", "100%t"},
         "Disco A\t/d/100%.txt\t100%.txt\t0,00 MB\nDisco A\t/d/100x.txt\t100x.txt\t0,00 MB\n"},
        // A tab inside a name stays on its line.
        {{"localizar", "--nome", "here"}, "Disco A\t/d/tab\\there.txt\ttab\\there.txt\t0,00 MB\n"},
        {{"localizar", "--nome", "VÍRGULA", "--csv"},
         "Título do CD,Local do arquivo,Nome do arquivo,Tamanho\r\n"
         "Disco A,\"/d/vírgula, aspas \"\"duplas\"\".txt\",\"vírgula, aspas \"\"duplas\"\".txt\",\"1,50 MB\"\r\n"},
        // No criterion (blanks only): every file, as "Exibir Tudo".
        {{"localizar", "--titulo", "  ", "--csv"},
         "Título do CD,Local do arquivo,Nome do arquivo,Tamanho\r\n"
         "Disco A,/d/a_b.txt,a_b.txt,\"0,00 MB\"\r\nDisco A,/d/axb.txt,axb.txt,\"0,00 MB\"\r\n"
         "Disco A,/d/100%.txt,100%.txt,\"0,00 MB\"\r\nDisco A,/d/100x.txt,100x.txt,\"0,00 MB\"\r\n"
         "Disco A,/d/tab\there.txt,tab\there.txt,\"0,00 MB\"\r\n"
         "Disco A,\"/d/vírgula, aspas \"\"duplas\"\".txt\",\"vírgula, aspas \"\"duplas\"\".txt\",\"1,50 MB\"\r\n"
         "Ágata,/d/x.txt,x.txt,\"0,00 MB\"\r\nbanana,/d/y.txt,y.txt,\"0,00 MB\"\r\n"},
        {{"discos"}, "Ágata\t1\nbanana\t1\nDisco A\t6\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = runCli(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

namespace {

void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

TEST_F(Cli, ExportOntoAFullDiskKeepsTheFormerListAndSaysWhy)
{
    createCatalogue();
    for (int i = 1; i <= 40; ++i)
        insertFile(QStringLiteral("Small"), QStringLiteral("arquivo%1.txt").arg(i));
    // A 12 KB memory disk holding the former list, with no room left.
    const QString volume = folder() + "/M";
    const SmallVolume mounted(volume, 12);
    if (!mounted.mounted())
        GTEST_SKIP() << "a small memory disk cannot be mounted here (root only)";
    const QString list = volume + "/lista.txt";
    putBytes(list, "lista antiga\r\n");
    putBytes(volume + "/ocupa", QByteArray(8192, 'x'));
    for (const char *form : {"--txt", "--html"}) {
        SCOPED_TRACE(form);
        const Result r = runCli({"exportar", "Small", form, list});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, QStringLiteral("Ocorreu o seguinte erro: não foi possível gravar o arquivo \"%1\": o disco "
                                        "está cheio.\n")
                             .arg(list));
        QFile kept(list);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "lista antiga\r\n");
        EXPECT_EQ(QDir(volume).entryList(QDir::Files | QDir::Hidden), QStringList({"lista.txt", "ocupa"}));
    }
}

TEST_F(Cli, ExportRefusesWhatIsNotARegularFileAndAnEmptyName)
{
    createCatalogue();
    insertFile(QStringLiteral("Small"), QStringLiteral("arquivo.txt"));
    const QString fifo = folder() + "/canal";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    struct Case {
        QString target;
        QString err;
        unsigned type;  // what must still be there (0: nothing to check)
    };
    const QString refused = QStringLiteral("Ocorreu o seguinte erro: \"%1\" é %2, não um arquivo comum, e não será "
                                           "substituído. Escolha outro nome de arquivo.\n");
    std::vector<Case> cases = {
        {fifo, refused.arg(fifo, "um canal de comunicação (FIFO)"), S_IFIFO},
        {QString(), "Ocorreu o seguinte erro: nenhum nome de arquivo foi informado.\n", 0},
    };
    // As root, a device node of our own (the null device) and a link to it.
    const QString node = folder() + "/nulo";
    if (::geteuid() == 0 && ::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        cases.push_back({node, refused.arg(node, "um dispositivo do sistema"), S_IFCHR});
        const QString link = folder() + "/atalho";
        ASSERT_TRUE(QFile::link(node, link));
        cases.push_back({link, refused.arg(link, "um dispositivo do sistema"), S_IFLNK});
    }
    for (const Case &c : cases) {
        for (const char *form : {"--txt", "--html"}) {
            SCOPED_TRACE((c.target + " " + form).toStdString());
            const Result r = runCli({"exportar", "Small", form, c.target});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.err);
            if (c.type) {
                struct stat st {};
                ASSERT_EQ(::lstat(QFile::encodeName(c.target).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & S_IFMT, c.type);
            }
        }
    }
}

TEST_F(Cli, ExportIntoAReadOnlyFolderRewritesAWritableList)
{
    createCatalogue();
    insertFile(QStringLiteral("Small"), QStringLiteral("arquivo.txt"));
    const QString dir = folder() + "/somente-leitura";
    const QString list = dir + "/lista.txt";
    const ReadOnlyFolder readOnly(dir, list, QByteArray(5000, 'a'));
    if (!readOnly.ok())
        GTEST_SKIP() << "permission bits cannot be made to apply to this user";
    const Result r = runCli({"exportar", "Small", "--txt", list});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Lista salva com sucesso!\n");
    EXPECT_EQ(r.status, 0);
    QFile written(list);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.contains("arquivo.txt")) << bytes.left(200).toStdString();
    EXPECT_FALSE(bytes.contains("aaaa"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"lista.txt"}));
}

TEST_F(Cli, HelpInPortugueseForEachCommand)
{
    struct Case {
        QStringList args;
        QString firstLine;
    } cases[] = {
        {{"--help"}, "Uso: zelmora-cli COMANDO [ARGUMENTOS]"},
        {{"catalogar", "--help"},
         "Uso: zelmora-cli catalogar TÍTULO CAMINHO [--tipo TIPO] [--comentario TEXTO] [--compactados]"},
        {{"localizar", "--help"},
         "Uso: zelmora-cli localizar [--nome T] [--titulo T] [--comentario T] [--tipo T] [--csv]"},
        {{"discos", "--help"}, "Uso: zelmora-cli discos"},
        {{"exportar", "-h"}, "Uso: zelmora-cli exportar TÍTULO --html ARQUIVO | --txt ARQUIVO"},
    };
    for (const Case &c : cases) {
        const Result r = runCli(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.section('\n', 0, 0), c.firstLine);
        EXPECT_EQ(r.err, "");
    }
    // Without a command: the help, on the error stream, as wrong use.
    const Result none = runCli({});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.startsWith("Uso: zelmora-cli COMANDO"));
}

// Which forms each command takes: options anywhere among the arguments, "--x=y", the last of a repeated
// option, "--" ending the options, a value that looks like an option; and the first word it cannot read
// named in the refusal, unless the help was asked for before it.
TEST_F(Cli, ArgumentFormsAcceptedAndRefused)
{
    createCatalogue();
    insertFile(QStringLiteral("Disco"), QStringLiteral("a.txt"));
    insertFile(QStringLiteral("-x"), QStringLiteral("b.txt"));
    const QString tree = folder() + "/arvore";
    makeImageTree(tree, false);
    const QString found = QStringLiteral("Disco\t/d/a.txt\ta.txt\t0,00 MB\n");
    const QString none = QStringLiteral("Nenhum arquivo foi encontrado com os dados informados!\n");
    const QString saved = QStringLiteral("Lista salva com sucesso!\n");
    const auto usage = [](const char *command, const QString &what) {
        return QStringLiteral("zelmora-cli: %1\nUse \"zelmora-cli %2 --help\" para ver como usar.\n")
            .arg(what, QLatin1String(command));
    };
    const auto unknown = [&](const char *command, const QString &word) {
        return usage(command, QStringLiteral("opção desconhecida: ") + word);
    };
    const auto unexpected = [&](const char *command, const QString &word) {
        return usage(command, QStringLiteral("argumento inesperado: ") + word);
    };
    const QString noCommand = QStringLiteral("Use \"zelmora-cli --help\" para ver os comandos.\n");
    const QString generalHelp = runCli({"--help"}).out;
    const QString localizarHelp = runCli({"localizar", "--help"}).out;
    const QString file = folder() + "/lista%1.txt";
    enum Check { Exact, StartsWith };
    const struct Case {
        QStringList args;
        int status;
        QString out, err;
        Check outCheck = Exact;
    } cases[] = {
        // The command: the first word, as typed.
        {{"-h"}, 0, generalHelp, ""},
        {{"ajuda"}, 0, generalHelp, ""},
        {{"ajuda", "--bogus"}, 0, generalHelp, ""},
        {{"--"}, 2, "", "zelmora-cli: comando desconhecido: --\n" + noCommand},
        {{"--nome", "a.txt"}, 2, "", "zelmora-cli: comando desconhecido: --nome\n" + noCommand},
        {{"Discos"}, 2, "", "zelmora-cli: comando desconhecido: Discos\n" + noCommand},
        {{"", "discos"}, 2, "", "zelmora-cli: comando desconhecido: \n" + noCommand},
        // Values: after the option or after "=", the last one given counting.
        {{"localizar", "--nome=a.txt"}, 0, found, ""},
        {{"localizar", "--nome", "zzz", "--nome", "a.txt"}, 0, found, ""},
        {{"localizar", "--nome=a.txt", "--nome=zzz"}, 1, "", none},
        {{"localizar", "--titulo=Disco", "--nome="}, 0, found, ""},
        {{"localizar", "--nome=a=b"}, 1, "", none},
        // A value may look like an option, "--" and the help included.
        {{"localizar", "--nome", "-h"}, 1, "", none},
        {{"localizar", "--nome", "--help"}, 1, "", none},
        {{"localizar", "--nome", "--"}, 1, "", none},
        {{"localizar", "--tipo", "--nome", "a.txt"}, 2, "", unexpected("localizar", "a.txt")},
        {{"localizar", "--titulo", "Disco", "--nome"}, 2, "", usage("localizar", "a opção --nome precisa de um valor")},
        // Flags take no value.
        {{"localizar", "--nome", "a.txt", "--csv", "--csv"},
         0,
         "Título do CD,Local do arquivo,Nome do arquivo,Tamanho\r\nDisco,/d/a.txt,a.txt,\"0,00 MB\"\r\n",
         ""},
        {{"localizar", "--csv=1"}, 2, "", unknown("localizar", "--csv=1")},
        {{"localizar", "--help=1"}, 2, "", unknown("localizar", "--help=1")},
        // The help, unless a word before it could not be read.
        {{"localizar", "-h", "--cor"}, 0, localizarHelp, ""},
        {{"localizar", "x", "--help"}, 0, localizarHelp, ""},
        {{"localizar", "--cor", "--help"}, 2, "", unknown("localizar", "--cor")},
        {{"discos", "-h"}, 0, "Uso: zelmora-cli discos\n", "", StartsWith},
        // Unknown options, as typed; single-dash words other than -h and -.
        {{"localizar", "--cor=azul"}, 2, "", unknown("localizar", "--cor=azul")},
        {{"localizar", "--=x"}, 2, "", unknown("localizar", "--=x")},
        {{"localizar", "---nome", "a.txt"}, 2, "", unknown("localizar", "---nome")},
        {{"localizar", "-nome", "a.txt"}, 2, "", unknown("localizar", "-nome")},
        {{"localizar", "-x"}, 2, "", unknown("localizar", "-x")},
        {{"localizar", "-hh"}, 2, "", unknown("localizar", "-hh")},
        {{"localizar", "-h=1"}, 2, "", unknown("localizar", "-h=1")},
        {{"localizar", "--NOME", "a.txt"}, 2, "", unknown("localizar", "--NOME")},
        {{"localizar", "x", "--cor"}, 2, "", unknown("localizar", "--cor")},
        {{"localizar", "--cor", "--tom"}, 2, "", unknown("localizar", "--cor")},
        // Arguments: "--" makes the words after it arguments; "-" and "" are arguments.
        {{"localizar", "x"}, 2, "", unexpected("localizar", "x")},
        {{"localizar", "--", "--nome", "a.txt"}, 2, "", unexpected("localizar", "--nome")},
        {{"localizar", "--", "-h"}, 2, "", unexpected("localizar", "-h")},
        {{"localizar", "-"}, 2, "", unexpected("localizar", "-")},
        {{"localizar", ""}, 2, "", unexpected("localizar", "")},
        {{"localizar", "--nome", "a.txt", "--"}, 0, found, ""},
        {{"localizar", "--", "--"}, 2, "", unexpected("localizar", "--")},
        {{"discos", "x", "y"}, 2, "", unexpected("discos", "x")},
        {{"discos", "--"}, 0, "-x\t1\nDisco\t1\n", ""},
        // Options before, between and after the arguments.
        {{"exportar", "--txt", file.arg(1), "Disco"}, 0, saved, ""},
        {{"exportar", "Disco", "--txt", file.arg(2), "--txt", file.arg(3)}, 0, saved, ""},
        {{"exportar", "--txt", file.arg(4), "--", "-x"}, 0, saved, ""},
        {{"exportar", "-x", "--txt", file.arg(5)}, 2, "", unknown("exportar", "-x")},
        {{"exportar", "Disco", "--txt", file.arg(5), "--html", file.arg(6)},
         2,
         "",
         usage("exportar", "informe o TÍTULO e um só destino, --html ARQUIVO ou --txt ARQUIVO")},
        {{"exportar", "Disco", "Outro", "--txt", file.arg(5)},
         2,
         "",
         usage("exportar", "informe o TÍTULO e um só destino, --html ARQUIVO ou --txt ARQUIVO")},
        {{"catalogar", "--tipo"}, 2, "", usage("catalogar", "a opção --tipo precisa de um valor")},
        {{"catalogar", "--comentario=c", "a", "b", "c"}, 2, "", usage("catalogar", "informe o TÍTULO e o CAMINHO")},
        {{"catalogar", "--tipo=Backup", "--", "-T\x1b[1mítulo", tree}, 0, kIncluded + "14 arquivos.\n", ""},
        {{"catalogar", "Depois", "--comentario", "c", tree, "--tipo", "Misto", "--tipo", "Programas"},
         0,
         kIncluded + "14 arquivos.\n",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Result r = runCli(c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.outCheck == Exact)
            EXPECT_EQ(r.out, c.out);
        else
            EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.toStdString();
        EXPECT_EQ(r.err, c.err);
    }
    // The last destination given is the one written; "--" let the title "-x" through.
    EXPECT_TRUE(QFileInfo::exists(file.arg(1)));
    EXPECT_FALSE(QFileInfo::exists(file.arg(2)));
    EXPECT_TRUE(QFileInfo::exists(file.arg(3)));
    QFile dashed(file.arg(4));
    ASSERT_TRUE(dashed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dashed.readAll().contains("b.txt"));
    EXPECT_FALSE(QFileInfo::exists(file.arg(5)));
    EXPECT_FALSE(QFileInfo::exists(file.arg(6)));
    EXPECT_EQ(column("select distinct titulocd || '|' || tipodados || '|' || comentarios from arquivos "
                     "where LocalArq like ? order by 1",
                     {tree + "/%"}),
              QStringList({"-T[1mítulo|Backup|", "Depois|Programas|c"}));
}

TEST_F(Cli, InstalledProgramUsesTheSameSettingsAndCatalogue)
{
    const QString dbPath = createCatalogue();
    const QString tree = folder() + "/arvore";
    makeImageTree(tree, false);
    // The user's settings store of the child process, in a home of its own.
    const QString home = folder() + "/casa";
    QSettings user(home + "/.config/Zelmora_CD_DVD/Zelmora_CD_DVD.conf", QSettings::IniFormat);
    user.setValue(QStringLiteral("Configurações/RedeLocal"), dbPath);
    user.sync();
    auto run = [&](const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/.config");
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/zelmora-cli", args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return Result{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                      QString::fromUtf8(p.readAllStandardError())};
    };
    const Result added = run({"catalogar", "Processo", tree});
    EXPECT_EQ(added.status, 0) << added.err.toStdString();
    EXPECT_EQ(added.out, kIncluded + "14 arquivos.\n");
    EXPECT_EQ(added.err, "");  // no terminal: no progress line
    EXPECT_EQ(run({"discos"}).out, "Processo\t14\n");
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = 'Processo'"), QStringList({"14"}));

    user.setValue(QStringLiteral("Configurações/RedeLocal"), folder() + "/sumiu/dados.mde");
    user.sync();
    const Result missing = run({"discos"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_TRUE(missing.err.startsWith(kOpenError)) << missing.err.toStdString();
    EXPECT_EQ(run({"catalogar"}).status, 2);
}

// The engine is loaded when the catalogue is first opened: a library that cannot be loaded is an open
// error that says which library and why, not a crash.
TEST_F(Cli, AnEngineLibraryThatCannotBeLoadedIsAnOpenError)
{
    ZEL_FILE_ONLY();
    const QString dbPath = createCatalogue();
    const QString home = folder() + "/casa";
    QSettings user(home + "/.config/Zelmora_CD_DVD/Zelmora_CD_DVD.conf", QSettings::IniFormat);
    user.setValue(QStringLiteral("Configurações/RedeLocal"), dbPath);
    user.sync();
    // Files by the library's names that are not libraries, found first.
    const QString libraries = folder() + "/bibliotecas";
    QDir().mkpath(libraries);
    for (const char *name : {"libsqlcipher.so.0", "libsqlcipher.so"}) {
        QFile fake(libraries + "/" + name);
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write("não é uma biblioteca\n");
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/.config");
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + "/zelmora-cli", {"discos"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 3) << err.toStdString();
    EXPECT_TRUE(err.startsWith(kOpenError)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("a biblioteca SQLCipher não pôde ser carregada (")) &&
                err.contains(libraries + "/libsqlcipher.so.0"))
        << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), "");
}

// ---- Writing a disc from the command line: the window's checked write ---------------------------------

// Another computer holds the write lock while the disc is walked, and catalogues a disc of the same title
// (another letter case) meanwhile: the command line waits, saying so, checks the title again under the
// lock, and stores nothing; no two discs share a title.
TEST_F(Cli, TitleTakenWhileWaitingForTheLockIsRefusedAtTheWrite)
{
    const QString dbPath = createCatalogue();
    const QString tree = folder() + "/arvore";
    makeImageTree(tree, false);
    Connection other;
    if (onServer()) {
        holdRead(other, dbPath, "Mesmo");
    } else {
        other.open(dbPath, databaseKey());
        other.exec("BEGIN IMMEDIATE");
    }
    auto p = startCli({"catalogar", "Mesmo", tree}, userEnvironment(dbPath));
    QString err;
    waitForError(*p, "aguardando para gravar", err);
    EXPECT_TRUE(err.contains("O banco de dados está em uso por outro computador; aguardando para gravar (0 s)...\n"))
        << err.toStdString();
    {
        Statement st(other, "insert into arquivos (nomearq, titulocd) values ('x', 'MESMO')");
        st.run();
    }
    other.exec("COMMIT");
    ASSERT_TRUE(p->waitForFinished(120000));
    err += QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_TRUE(err.endsWith("Já existe um cd-rom cadastrado com este nome, selecione outro nome!\n"
                             "Nenhum arquivo deste cd/dvd foi gravado no banco de dados.\n"))
        << err.toStdString();
    EXPECT_EQ(column("select titulocd || ' ' || count(*) from arquivos where titulocd like 'mesmo' group by titulocd"),
              QStringList{"MESMO 1"});
}

// Two commands catalogue the same title (in two letter cases) at once: exactly one disc is stored.
TEST_F(Cli, TwoCommandsCataloguingOneTitleStoreOneDisc)
{
    const QString dbPath = createCatalogue();
    const QString tree = folder() + "/arvore";
    makeImageTree(tree, false);
    const QProcessEnvironment env = userEnvironment(dbPath);
    auto a = startCli({"catalogar", "Mesmo", tree}, env);
    auto b = startCli({"catalogar", "mesmo", tree + "/Documentos"}, env);
    ASSERT_TRUE(a->waitForFinished(120000));
    ASSERT_TRUE(b->waitForFinished(120000));
    EXPECT_EQ(QList<int>({a->exitCode(), b->exitCode()}).count(0), 1);
    const QStringList stored = column(
        "select titulocd || ' ' || count(*) from arquivos where titulocd like 'mesmo' group by titulocd");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0] == "Mesmo 14" || stored[0] == "mesmo 4") << stored[0].toStdString();
}

// A reader on another computer holds the file when the write would commit: the command waits and stores
// every row once the reader is done.
TEST_F(Cli, WaitsForAnotherComputersReader)
{
    const QString dbPath = createCatalogue();
    const QString tree = folder() + "/arvore";
    makeImageTree(tree, false);
    Connection reader;
    holdRead(reader, dbPath, "Esperou");
    auto p = startCli({"catalogar", "Esperou", tree}, userEnvironment(dbPath));
    QString err;
    waitForError(*p, "aguardando para gravar", err);
    QThread::msleep(600);  // longer than one wait of the engine
    reader.exec("COMMIT");
    ASSERT_TRUE(p->waitForFinished(120000));
    err += QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(p->exitCode(), 0) << err.toStdString();
    EXPECT_EQ(err, "O banco de dados está em uso por outro computador; aguardando para gravar (0 s)...\n");
    EXPECT_EQ(QString::fromUtf8(p->readAllStandardOutput()), kIncluded + "14 arquivos.\n");
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = 'Esperou'"), QStringList{"14"});
}

// Another program holds the whole file (an exclusive lock) longer than the engine waits by itself: the
// commands wait with their message, as they wait for a write lock, and go on once it lets go.
TEST_F(Cli, WaitsForAnExclusiveLockWithItsMessage)
{
    ZEL_FILE_ONLY();
    const QString dbPath = createCatalogue();
    const QString tree = folder() + "/arvore";
    makeImageTree(tree, false);
    Connection holder;
    holder.open(dbPath, databaseKey());
    holder.exec("BEGIN EXCLUSIVE");
    auto p = startCli({"catalogar", "Exclusivo", tree}, userEnvironment(dbPath));
    QString err;
    waitForError(*p, "aguardando", err);
    QThread::msleep(5500);  // past the engine's own five seconds
    EXPECT_EQ(p->state(), QProcess::Running);
    holder.exec("COMMIT");
    ASSERT_TRUE(p->waitForFinished(120000));
    err += QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(p->exitCode(), 0) << err.toStdString();
    EXPECT_EQ(err, "O banco de dados está em uso por outro computador ou programa; aguardando (0 s)...\n");
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = 'Exclusivo'"), QStringList{"14"});
}

// Ctrl+C, the terminal closed and a polite kill during the write end it with a message and nothing
// stored; the title stays free.
TEST_F(Cli, SignalsDuringTheWriteStoreNothingAndSaySo)
{
    const QString dbPath = createCatalogue();
    const QString tree = folder() + "/arvore";
    makeImageTree(tree, false);
    const QProcessEnvironment env = userEnvironment(dbPath);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        Connection reader;
        holdRead(reader, dbPath, "Parado");
        auto p = startCli({"catalogar", "Parado", tree}, env);
        QString err;
        waitForError(*p, "aguardando para gravar", err);
        ::kill(pid_t(p->processId()), signal);
        ASSERT_TRUE(p->waitForFinished(120000));
        reader.exec("COMMIT");
        err += QString::fromUtf8(p->readAllStandardError());
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 1);
        EXPECT_TRUE(err.endsWith("A gravação dos arquivos foi interrompida.\n"
                                 "Nenhum arquivo deste cd/dvd foi gravado no banco de dados.\n"))
            << err.toStdString();
        EXPECT_EQ(column("select count(*) from arquivos"), QStringList{"0"});
    }
    EXPECT_EQ(runProcess({"catalogar", "Parado", tree}, env).status, 0);
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = 'Parado'"), QStringList{"14"});
}

// On a file a disc goes in slices: a process killed in the middle of its disc leaves part of it, which is
// known as unfinished: "discos" says so, "atualizar" refuses it, and "catalogar" of the same title replaces
// it, saying so.
TEST_F(Cli, AWriterKilledInTheMiddleOfADiscLeavesItMarkedUnfinished)
{
    ZEL_FILE_ONLY();
    const QString dbPath = createCatalogue();
    insertFile(QStringLiteral("Outro"), QStringLiteral("fica.txt"));
    const QString tree = folder() + "/morto";
    QDir().mkpath(tree);
    const QByteArray at = QFile::encodeName(tree);
    const int dir = ::open(at.constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    const int files = 40000;
    for (int i = 0; i < files; ++i)
        ::close(::openat(dir, QByteArray("f" + QByteArray::number(i) + ".txt").constData(), O_CREAT | O_WRONLY, 0644));
    ::close(dir);
    const QProcessEnvironment env = userEnvironment(dbPath);
    auto p = startCli({"catalogar", "Morto", tree}, env);
    Connection reader;
    reader.open(dbPath, databaseKey());
    QElapsedTimer clock;
    clock.start();
    qint64 stored = 0;
    while (stored == 0 && clock.elapsed() < 60000 && p->state() == QProcess::Running) {
        Statement st(reader, "select count(*) from arquivos where titulocd = 'Morto'");
        st.next();
        stored = st.integer(0);
        if (stored == 0)
            QThread::msleep(5);
    }
    ASSERT_GT(stored, 0) << "a slice was committed";
    ::kill(pid_t(p->processId()), SIGKILL);
    ASSERT_TRUE(p->waitForFinished(60000));
    reader.close();
    const qint64 left = column("select count(*) from arquivos where titulocd = 'Morto'").value(0).toLongLong();
    ASSERT_GT(left, 0);
    ASSERT_LT(left, files) << "killed before its end";

    Result r = runProcess({"discos"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, QStringLiteral("Morto\t%1\tincompleto\nOutro\t1\n").arg(left));
    r = runProcess({"atualizar", "Morto", tree}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "A gravação do cd/dvd \"Morto\" não chegou ao fim; remova-o ou catalogue-o de novo antes de "
                     "atualizá-lo. Nada foi alterado no banco de dados.\n");
    r = runProcess({"catalogar", "Morto", tree}, env);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "O cd/dvd \"Morto\", cuja gravação anterior não tinha chegado ao fim, foi substituído.\n");
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = 'Morto'"), QStringList{QString::number(files)});
    EXPECT_EQ(runProcess({"discos"}, env).out, QStringLiteral("Morto\t%1\nOutro\t1\n").arg(files));
    // A disc that is whole keeps its title to itself.
    r = runProcess({"catalogar", "Morto", tree}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Já existe um cd-rom cadastrado com este nome, selecione outro nome!\n");
}

// On a server a disc goes in one transaction: a process killed in the middle of its disc (the server still
// taking its rows) leaves nothing of it, the rest of the catalogue as it was, and the title free again.
TEST_F(Cli, AWriterKilledInTheMiddleOfADiscLeavesNothingOnAServer)
{
    if (!onServer())
        GTEST_SKIP() << "a killed writer leaves its committed slices in a file";
    const QString dbPath = createCatalogue();
    insertFile(QStringLiteral("Outro"), QStringLiteral("fica.txt"));
    const QString tree = folder() + "/morto";
    QDir().mkpath(tree);
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt", "pausa.txt", "x.txt", "y.txt", "z.txt"}) {
        QFile f(tree + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The server takes its time over one row in the middle of the disc.
    exec("CREATE FUNCTION pausa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.nomearq = 'pausa.txt' THEN "
         "PERFORM pg_sleep(4); END IF; RETURN NEW; END $$");
    exec("CREATE TRIGGER pausa BEFORE INSERT ON arquivos FOR EACH ROW EXECUTE FUNCTION pausa()");
    const QProcessEnvironment env = userEnvironment(dbPath);
    auto p = startCli({"catalogar", "Morto", tree}, env);
    QElapsedTimer clock;
    clock.start();
    bool inTheMiddle = false;
    while (!inTheMiddle && clock.elapsed() < 60000 && p->state() == QProcess::Running) {
        inTheMiddle = column("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep' AND query LIKE "
                             "'COPY arquivos%'") == QStringList{"1"};
        QThread::msleep(10);
    }
    ASSERT_TRUE(inTheMiddle) << "the write reached the paused row";
    ::kill(pid_t(p->processId()), SIGKILL);
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(column("SELECT count(*) FROM arquivos WHERE titulocd = 'Morto'"), QStringList{"0"});
    EXPECT_EQ(column("SELECT nomearq FROM arquivos"), QStringList{"fica.txt"});
    // The next try stores the disc whole (once the server has let the dead write go).
    exec("DROP TRIGGER pausa ON arquivos");
    exec("DROP FUNCTION pausa()");
    const Result again = runProcess({"catalogar", "Morto", tree}, env);
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(column("SELECT count(*) FROM arquivos WHERE titulocd = 'Morto'"), QStringList{"8"});
    EXPECT_EQ(column("SELECT count(*) FROM arquivos"), QStringList{"9"});
}

// Titles and comments typed as arguments follow the fields' rule; stored names reach a terminal with their
// control characters shown, not acted on; CSV keeps them as stored.
TEST_F(Cli, ControlCharactersAreKeptOutAndNeverSentToATerminal)
{
    createCatalogue();
    const QString tree = folder() + "/arvore";
    makeImageTree(tree, false);
    const Result added = runCli(
        {"catalogar", "Linha\nnova\x1b[31m", tree, "--comentario", "a\tb\x07\u0085c", "--tipo", "Mis\rto"});
    EXPECT_EQ(added.status, 0) << added.err.toStdString();
    EXPECT_EQ(column("select distinct titulocd || '|' || comentarios || '|' || tipodados from arquivos"),
              QStringList{"Linhanova[31m|abc|Misto"});
    insertFile("Disco", "nome\x1b]0;titulo\x07\x1b[2J.txt");
    const auto search = [](const QStringList &args, bool terminal) {
        QString out, err;
        QTextStream o(&out), e(&err);
        const int status = cli::run(args, o, e, false, terminal);
        o.flush();
        return std::make_pair(status, out);
    };
    const auto shown = search({"localizar", "--titulo", "disco"}, true);
    EXPECT_EQ(shown.first, 0);
    EXPECT_EQ(shown.second,
              "Disco\t/d/nome\\x1B]0;titulo\\x07\\x1B[2J.txt\tnome\\x1B]0;titulo\\x07\\x1B[2J.txt\t0,00 MB\n");
    const auto piped = search({"localizar", "--titulo", "disco"}, false);
    EXPECT_TRUE(piped.second.contains("nome\x1b]0;titulo\x07\x1b[2J.txt"));
    const auto csv = search({"localizar", "--titulo", "disco", "--csv"}, true);
    EXPECT_TRUE(csv.second.contains("nome\x1b]0;titulo\x07\x1b[2J.txt"));
    insertFile("Tí\x1btulo", "y.txt");
    EXPECT_TRUE(search({"discos"}, true).second.contains("Tí\\x1Btulo\t1\n"));
}

// What the walk could not read is told on standard error, and the status says the disc is not whole.
TEST_F(Cli, UnreadablePartsAreReportedWithTheirOwnStatus)
{
    createCatalogue();
    const QString tree = folder() + "/arvore";
    makeImageTree(tree, false);
    // A link deeper than the system resolves by its path cannot be read.
    makeTooDeepLink(tree + "/vazia");
    const Result r = runCli({"catalogar", "Parcial", tree});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, includedExcept(1) + "15 arquivos.\n");
    EXPECT_TRUE(r.err.startsWith("1 pasta ou arquivo deste cd/dvd não pôde ser lido e ficou fora da lista:\n" + tree +
                                 "/vazia/ppp"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith("/elo.txt\n"));
    EXPECT_TRUE(runCli({"--help"}).out.contains("4 o cd/dvd foi catalogado, mas pastas ou arquivos"));
    removeTree(tree + "/vazia");

    // The same for an image: links it cannot resolve within the system's limits.
    const QString chain = folder() + "/corrente";
    makeLinkChain(chain);
    makeImage(chain, chain + ".iso", true);
    const Result image = runCli({"catalogar", "Corrente", chain + ".iso"});
    EXPECT_EQ(image.status, 4);
    EXPECT_EQ(image.out, includedExcept(27) + "2 arquivos.\n");
    EXPECT_TRUE(image.err.startsWith("27 pastas ou arquivos deste cd/dvd não puderam ser lidos e ficaram fora da "
                                     "lista:\n" +
                                     chain + ".iso/"))
        << image.err.toStdString();
    EXPECT_TRUE(image.err.endsWith("\n(e mais 22)\n"));
}

// Without a language in the environment the command line writes numbers as the program does.
TEST_F(Cli, NumbersFollowTheProgramsLocaleWithoutASystemLanguage)
{
    const QString dbPath = createCatalogue();
    const QString tree = folder() + "/grande";
    makeFolder(tree);
    writeFile(tree + "/grande.bin", 1234567890);  // sparse
    writeFile(tree + "/media.bin", 1572864);
    QProcessEnvironment env = userEnvironment(dbPath);
    for (const char *name : {"LANG", "LANGUAGE", "LC_ALL", "LC_NUMERIC", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    env.insert("LC_ALL", "C");
    const Result added = runProcess({"catalogar", "Grande", tree}, env);
    EXPECT_EQ(added.status, 0) << added.err.toStdString();
    EXPECT_EQ(column("select tamanho from arquivos order by nomearq"), QStringList({"1.177,38 MB", "1,50 MB"}));
    // An image shorter than its volume: the byte counts of the message, grouped as the program groups them.
    const QString image = folder() + "/arvore.iso";
    makeImageTree(folder() + "/arvore", false);
    makeImage(folder() + "/arvore", image, false);
    truncatedCopy(image, folder() + "/cortada.iso", 385024);
    const Result cut = runProcess({"catalogar", "Cortada", folder() + "/cortada.iso"}, env);
    EXPECT_EQ(cut.status, 1);
    EXPECT_TRUE(cut.err.contains("385.024 bytes")) << cut.err.toStdString();
}

// A catalogue that can only be read (a CD, a read-only share) is listed, searched and exported; a write is
// refused with one message before anything is read from the disc.
TEST_F(Cli, AReadOnlyCatalogueIsReadAndNeverWritten)
{
    const QString original = createCatalogue();
    insertFile("Disco A", "a.txt");
    fixtureConnection().close();
    ReadOnlyPlace place(folder() + "/cd", {original});
    if (!place.ok())
        GTEST_SKIP() << "no read-only place on this machine";
    settings::setValue(settings::kRedeLocal, place.file(original));
    const QString tree = folder() + "/arvore";
    makeImageTree(tree, false);
    EXPECT_EQ(runCli({"discos"}).out, "Disco A\t1\n");
    EXPECT_EQ(runCli({"localizar", "--nome", "a.txt"}).status, 0);
    const Result exported = runCli({"exportar", "Disco A", "--txt", folder() + "/lista.txt"});
    EXPECT_EQ(exported.status, 0) << exported.err.toStdString();
    const Result refused = runCli({"catalogar", "Novo", folder() + "/nao-existe"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Ocorreu o seguinte erro ao tenta cadastrar os arquivos: o banco de dados está aberto "
                           "somente para leitura (o arquivo, a sua pasta ou o disco não permitem gravação); nada foi "
                           "alterado.\n");
    EXPECT_EQ(runCli({"discos"}).out, "Disco A\t1\n");
}

// --banco names the catalogue of one run, a file or a server alike; the setting is left as it was.
TEST_F(Cli, BancoNamesTheCatalogueOfOneRun)
{
    const QString location = createCatalogue();
    insertFile(QStringLiteral("Só aqui"), QStringLiteral("a.txt"));
    const QString elsewhere = folder() + "/nao-existe/dados.mde";
    settings::setValue(settings::kRedeLocal, elsewhere);
    const Result named = runCli({"discos", "--banco", location});
    EXPECT_EQ(named.status, 0) << named.err.toStdString();
    EXPECT_EQ(named.out, "Só aqui\t1\n");
    EXPECT_EQ(settings::value(settings::kRedeLocal, {}), elsewhere);
    // The next run, without it, is back on the setting's location.
    const Result unnamed = runCli({"discos"});
    EXPECT_EQ(unnamed.status, 3);
    EXPECT_TRUE(unnamed.err.startsWith(kOpenError)) << unnamed.err.toStdString();
    const Result empty = runCli({"discos", "--banco", ""});
    EXPECT_EQ(empty.status, 2);
    EXPECT_TRUE(empty.err.contains("a opção --banco precisa de um valor")) << empty.err.toStdString();
}

// A server that asks for a password, without a terminal: nobody asks; the refusal names the ways to give
// one (the address, ~/.pgpass, PGPASSWORD), each of which opens the catalogue. No password is ever
// written, to the output, the errors or the log.
TEST_F(Cli, AServersPasswordComesFromLibpqsWaysWithoutATerminal)
{
    ZEL_SERVER_ONLY();
    const QString location = test::passwordServerLocation();
    const QString password = QString::fromLatin1(test::kServerPassword);
    const QString needed = kOpenError + "o servidor do banco de dados \"" + location +
                           "\" pediu uma senha, e nenhuma foi informada; informe-a no endereço "
                           "(postgresql://usuario:senha@servidor/catalogo), em uma linha de ~/.pgpass ou na "
                           "variável de ambiente PGPASSWORD.\n";
    const QString refused = kOpenError + "o servidor do banco de dados \"" + location +
                            "\" recusou a senha informada para o usuário (um usuário que não existe é recusado da "
                            "mesma forma quando o servidor pede senha).\n";
    struct Case {
        const char *what;
        QString address, pgpassword, pgpass;
        int status;
        QString err;
    } cases[] = {
        {"none given", location, {}, {}, 3, needed},
        {"wrong in PGPASSWORD", location, "errada-no-ambiente", {}, 3, refused},
        {"wrong in the address", location + "&password=errada-no-endereco", {}, {}, 3, refused},
        {"wrong in ~/.pgpass", location, {}, "errada-no-arquivo", 3, refused},
        {"right in PGPASSWORD", location, password, {}, 0, {}},
        {"right in the address", location + "&password=" + password, {}, {}, 0, {}},
        {"right in ~/.pgpass", location, {}, password, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = userEnvironment(folder() + "/nao-existe/dados.mde");
        env.remove(QStringLiteral("PGPASSWORD"));
        env.remove(QStringLiteral("PGPASSFILE"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zelmora.data=true"));
        if (!c.pgpassword.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), c.pgpassword);
        const QString pgpass = env.value(QStringLiteral("HOME")) + "/.pgpass";
        QFile::remove(pgpass);
        if (!c.pgpass.isEmpty()) {
            QFile file(pgpass);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(("*:*:*:zt_senha:" + c.pgpass + "\n").toUtf8());
            file.close();
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        const Result r = runProcess({"discos", "--banco", c.address}, env);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_EQ(r.out, "");
        if (c.status == 0) {
            EXPECT_FALSE(r.err.contains(kOpenError)) << r.err.toStdString();
        } else {
            // The log lines come first, the command's own message last.
            EXPECT_TRUE(r.err.endsWith(c.err)) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("zelmora.data: connecting to " + location + " failed")) << r.err.toStdString();
        }
        for (const QString &secret : {password, QStringLiteral("errada-")})
            EXPECT_FALSE(r.err.contains(secret) || r.out.contains(secret)) << r.err.toStdString();
    }
}

// On a terminal, the password is asked for there, without being shown: a wrong one is refused and asked
// for again, the right one opens the catalogue.
TEST_F(Cli, AServersPasswordIsAskedOnTheTerminalWithoutEcho)
{
    ZEL_SERVER_ONLY();
    const QString location = test::passwordServerLocation();
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    QProcessEnvironment env = userEnvironment(folder() + "/nao-existe/dados.mde");
    env.remove(QStringLiteral("PGPASSWORD"));
    env.remove(QStringLiteral("PGPASSFILE"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QString::fromLocal8Bit(::ptsname(terminal)));
    p.start(QCoreApplication::applicationDirPath() + "/zelmora-cli", {"discos", "--banco", location});
    ASSERT_TRUE(p.waitForStarted());
    const QString ask = "O servidor do catálogo (" + location + ") pede uma senha para o usuário. Digite a senha: ";
    const QString again = "A senha informada foi recusada pelo servidor. " + ask;
    QString seen;
    waitForError(p, ask, seen);
    ASSERT_EQ(seen, ask);
    ASSERT_EQ(::write(terminal, "senha-errada\n", 13), 13);
    waitForError(p, again, seen);
    ASSERT_EQ(seen, ask + "\n" + again);
    const QByteArray right = test::kServerPassword + "\n";
    ASSERT_EQ(::write(terminal, right.constData(), size_t(right.size())), right.size());
    ASSERT_TRUE(p.waitForFinished(120000));
    seen += QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << seen.toStdString();
    EXPECT_EQ(seen, ask + "\n" + again + "\n");
    EXPECT_EQ(p.readAllStandardOutput(), "");
    // Nothing typed came back on the terminal.
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    char shown[256];
    const ssize_t n = ::read(terminal, shown, sizeof shown);
    EXPECT_LE(n, 0) << std::string(shown, size_t(std::max<ssize_t>(n, 0)));
    ::close(terminal);
}

TEST_F(Cli, CompactadosListsTheEntriesOfArchivesFromAFolderAndAnImage)
{
    createCatalogue();
    const QString tree = folder() + "/compactados";
    makeArchiveTree(tree, folder() + "/preparo");
    const QString iso = folder() + "/compactados.iso";
    makeImage(tree, iso, true);
    const Result plain = runCli({"catalogar", "Simples", tree});
    EXPECT_EQ(plain.status, 0) << plain.err.toStdString();
    EXPECT_EQ(plain.out, kIncluded + "9 arquivos.\n");
    EXPECT_EQ(plain.err, "");

    for (const auto &[title, root] :
         {std::pair{QStringLiteral("Pasta"), tree}, std::pair{QStringLiteral("Imagem"), iso}}) {
        SCOPED_TRACE(title.toStdString());
        const Result r = runCli({"catalogar", title, root, "--compactados"});
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.out, includedExcept(2) + "19 arquivos.\n");
        EXPECT_TRUE(r.err.startsWith("2 pastas ou arquivos deste cd/dvd não puderam ser lidos e ficaram fora da "))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(root + "/danificado.zip")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(root + "/secreto.zip")) << r.err.toStdString();
    }
    const QStringList fromFolder = storedRows(QStringLiteral("Pasta"), tree);
    EXPECT_EQ(fromFolder.size(), 19);
    EXPECT_EQ(storedRows(QStringLiteral("Imagem"), iso), fromFolder);
    EXPECT_TRUE(fromFolder.contains("praia.jpg|<raiz>/fotos/album.zip/2011/praia.jpg|1,50 MB|Arquivo JPG"));
    EXPECT_TRUE(fromFolder.contains("n\\xFF.txt|<raiz>/musicas.tar.gz/cd1/n\\xFF.txt|0,00 MB|Arquivo TXT"));
    EXPECT_TRUE(fromFolder.contains("dentro.zip|<raiz>/caixa.zip/dentro.zip|0,00 MB|Arquivo ZIP"));
    // Found by the search like any file.
    const Result found = runCli({"localizar", "--nome", "praia", "--csv"});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out.count(QStringLiteral("album.zip/2011/praia.jpg")), 2) << found.out.toStdString();
}
