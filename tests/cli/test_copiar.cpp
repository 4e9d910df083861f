// zelmora-cli copiar: a whole catalogue from a file to a file, to a server and back, every row and its
// order kept; the refusals and failures that must leave the destination as it was.
#include "data/catalogcopy.h"
#include "cli/cli.h"
#include "cli/clirun.h"
#include "data/catalog.h"
#include "data/cataloguepassword.h"
#include "data/serverdialect.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTextStream>

#include <atomic>
#include <chrono>
#include <thread>

#include <csignal>
#include <vector>

#include <sys/stat.h>

using namespace zel;
using namespace zel::test;

namespace {

using Result = CliResult;

class Copiar : public AppTest {
protected:
    // A catalogue file holding what a copy must carry as it is: codes with gaps, NULLs, quotes, wildcards,
    // a backslash, control characters, emoji, a name whose bytes are not UTF-8, lists out of alphabetical
    // order and with a repeated name.
    QString oddCatalogue(const QString &name)
    {
        const QString path = folder() + QLatin1Char('/') + name;
        zel::createCatalogue(path, databaseKey());
        Connection c;
        c.open(path, databaseKey());
        Statement item(c, "INSERT INTO cadcd (\"código\", titulo, artista, data, comentario) VALUES (?, ?, ?, ?, ?)");
        item.bindAll(qint64(3), QStringLiteral("D'Ávila 100%_x"), QStringLiteral("Zeca"), QStringLiteral("2024-05-01"))
            .bindNull(5)
            .run();
        item.reset();
        item.bindAll(qint64(7), QStringLiteral("emoji 🎵 \\ barra"), QStringLiteral("Ana"), QStringLiteral("2023-01-31"),
                     QStringLiteral("linha\ncom\ttab"))
            .run();
        item.reset();
        item.bindAll(qint64(20), QStringLiteral("中文タイトル"), QStringLiteral(""))
            .bindNull(4)
            .bind(5, QStringLiteral("<b>&amp;</b>"))
            .run();
        Statement book(c, "INSERT INTO livros (\"código\", titulo, autor, paginas) VALUES (?, ?, ?, ?)");
        book.bindAll(qint64(2), QStringLiteral("Dom Casmurro"), QStringLiteral("Machado"), QStringLiteral("256")).run();
        book.reset();
        book.bindAll(qint64(9), QStringLiteral("Ação"), QStringLiteral("Ó \"aspas\"")).bindNull(4).run();
        Statement file(c, "INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                          "comentarios) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        file.bindAll(QStringLiteral("b.txt"), QStringLiteral("Disco 1"), QStringLiteral("/m/b.txt"),
                     QStringLiteral("0,01 MB"), QStringLiteral("2024-01-02"), QStringLiteral("Texto"),
                     QStringLiteral("Misto"))
            .bindNull(8)
            .run();
        file.reset();
        file.bindAll(QByteArray("nome\xFF\xFE.txt"), QStringLiteral("Disco 1"), QByteArray("/m/nome\xFF\xFE.txt"),
                     QStringLiteral("1,00 MB"), QStringLiteral("2024-01-02"), QStringLiteral("Texto"),
                     QStringLiteral("Misto"), QStringLiteral(""))
            .run();
        file.reset();
        file.bindAll(QStringLiteral("a_100%.txt"), QStringLiteral("disco 2"), QStringLiteral("/m/a_100%.txt"),
                     QStringLiteral("0,00 MB"), QStringLiteral("2024-01-03"), QStringLiteral("Texto"),
                     QStringLiteral("Backup"), QStringLiteral("c'est"))
            .run();
        for (const auto &[table, value] : {std::pair{"cdartista", "Zeca"},
                                           {"cdartista", "Ana"},
                                           {"cdartista", "Zeca"},
                                           {"cdgenero", "Rock"},
                                           {"livautor", "Machado"},
                                           {"livgenero", "Romance"},
                                           {"cddist", "Sony"},
                                           {"cddiretor", "Glauber"},
                                           {"liveditora", "Ática"}}) {
            const std::string sql = std::string("INSERT INTO ") + table + " VALUES (?)";
            Statement(c, sql.c_str()).bind(1, value).run();
        }
        return path;
    }
};

}  // namespace

// A file copied to a new file, to a server (when the tests run on one) and from there to another file:
// every row of every table, in order, with the codes of the items and books; what a server cannot hold
// (bytes that are not UTF-8) arrives as the lists show it.
TEST_F(Copiar, EveryRowCrossesUnchanged)
{
    const QString source = oddCatalogue(QStringLiteral("origem.mde"));
    const QByteArrayList original = catalogueRows(source);
    ASSERT_EQ(original.size(), 3 + 2 + 3 + 9);

    const QString copy = folder() + QStringLiteral("/nova/../copia.mde");
    const Result toFile = runCli({"copiar", source, copy});
    ASSERT_EQ(toFile.status, 0) << toFile.err.toStdString();
    EXPECT_EQ(toFile.out, QStringLiteral("Catálogo copiado: 3 itens de cd/dvd/vhs, 2 livros, 3 arquivos de cd/dvd e 9 "
                                         "nomes nas listas.\n"));
    EXPECT_EQ(catalogueRows(folder() + QStringLiteral("/copia.mde")), original);

    if (!onServer())
        return;
    const QString server = createCatalogue();
    const Result up = runCli({"copiar", source, server});
    ASSERT_EQ(up.status, 0) << up.err.toStdString();
    QByteArrayList shown = original;
    for (QByteArray &row : shown)
        row.replace("\xFF\xFE", "\\xFF\\xFE");
    EXPECT_EQ(catalogueRows(server), shown);
    // The server's next code follows the copied ones, as the file's would.
    exec("INSERT INTO cadcd (titulo) VALUES ('Novo')");
    EXPECT_EQ(column("SELECT \"código\" FROM cadcd WHERE titulo = 'Novo'"), QStringList{QStringLiteral("21")});
    exec("DELETE FROM cadcd WHERE titulo = 'Novo'");

    const QString back = folder() + QStringLiteral("/de-volta.mde");
    const Result down = runCli({"copiar", server, back});
    ASSERT_EQ(down.status, 0) << down.err.toStdString();
    EXPECT_EQ(catalogueRows(back), shown);
}

// Refusals: nothing is made or changed at the destination, and the reason is told.
TEST_F(Copiar, RefusalsLeaveTheDestinationAsItWas)
{
    const QString source = oddCatalogue(QStringLiteral("origem.mde"));
    const QString full = oddCatalogue(QStringLiteral("cheio.mde"));
    const QByteArrayList fullRows = catalogueRows(full);
    QDir(folder()).mkdir(QStringLiteral("pasta"));
    const struct {
        QStringList args;
        int status;
        const char *says;
    } cases[] = {
        {{"copiar", source, full}, 1, "o catálogo de destino não está vazio (tem 3 itens de cd/dvd/vhs"},
        {{"copiar", source, folder() + "/./origem.mde"}, 1, "a origem e o destino são o mesmo catálogo"},
        {{"copiar", source, folder() + "/pasta"}, 1, "é uma pasta"},
        {{"copiar", folder() + "/nao-existe.mde", folder() + "/novo.mde"},
         3,
         "Ocorreu o seguinte erro ao tentar abrir o banco de dados"},
        {{"copiar", source}, 2, "informe a ORIGEM e o DESTINO"},
        {{"copiar", source, folder() + "/novo.mde", "outro"}, 2, "informe a ORIGEM e o DESTINO"},
    };
    for (const auto &c : cases) {
        const Result r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(catalogueRows(full), fullRows);
    EXPECT_FALSE(QFileInfo::exists(folder() + "/novo.mde"));
    EXPECT_EQ(catalogueRows(source).size(), fullRows.size());
}

// A row the destination refuses halfway: nothing of the copy is kept; a file the copy made for itself is
// removed again, and a destination that cannot be made is told.
TEST_F(Copiar, AFailureHalfwayStoresNothing)
{
    const QString source = oddCatalogue(QStringLiteral("origem.mde"));
    const QString destination = createCatalogue();
    refuseFileNamed("a_100%.txt");
    const Result r = runCli({"copiar", source, destination});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Ocorreu o seguinte erro: "))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("disco cheio"))) << r.err.toStdString();
    allowEveryFile();
    EXPECT_TRUE(catalogueRows(destination).isEmpty());

    const QString fresh = folder() + QStringLiteral("/novo.mde");
    EXPECT_THROW(copyCatalogue(source, fresh, [](qint64, qint64) { throw DbError(QStringLiteral("falha no meio")); }),
                 DbError);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_FALSE(QFileInfo::exists(fresh + "-journal"));

    const QString unwritable = folder() + QStringLiteral("/nao/existe/novo.mde");
    const Result nowhere = runCli({"copiar", source, unwritable});
    EXPECT_EQ(nowhere.status, 1) << nowhere.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}

// The copy reads one moment of the source: a commit there waits for the copy's end (nothing is half
// taken), and the destination's other users see nothing of the copy before it ends.
TEST_F(Copiar, ReadsOneMomentAndShowsNothingBeforeTheEnd)
{
    const QString source = oddCatalogue(QStringLiteral("origem.mde"));
    {
        Connection c;
        c.open(source, databaseKey());
        Transaction t(c);
        Statement many(c, "INSERT INTO arquivos (nomearq, titulocd) VALUES (?, 'Grande')");
        for (int i = 0; i < 45000; ++i) {
            many.reset();
            many.bind(1, QStringLiteral("f%1").arg(i)).run();
        }
        t.commit();
    }
    const QByteArrayList before = catalogueRows(source);
    const QString destination = createCatalogue();
    int pages = 0;
    qint64 seenByOthers = -1;
    bool sourceWriteWaited = false;
    const TableCounts copied = copyCatalogue(source, destination, [&](qint64, qint64) {
        if (++pages != 2)
            return;
        // Another computer reads the destination meanwhile.
        Connection other;
        openCatalogue(other, destination, databaseKey());
        other.setBusyTimeout(0);
        try {
            Statement st(other, "SELECT count(*) FROM arquivos");
            seenByOthers = st.next() ? st.integer(0) : -2;
        } catch (const DbError &) {
            seenByOthers = -3;
        }
        // And another writes to the source.
        Connection writer;
        writer.open(source, databaseKey());
        writer.setBusyTimeout(0);
        try {
            Transaction t(writer);
            Statement(writer, "INSERT INTO arquivos (nomearq, titulocd) VALUES ('tarde.txt', 'Grande')").run();
            t.commit();
        } catch (const DbError &e) {
            sourceWriteWaited = isBusy(e.code());
        }
    });
    EXPECT_EQ(copied[2], 45003);
    EXPECT_GE(pages, 3);
    // Never a part of the copy: nothing yet, or a wait (a file being written once its changes spill to it; a
    // server while the copy makes the search indexes of the empty catalogue again).
    EXPECT_TRUE(seenByOthers == 0 || seenByOthers == -3) << seenByOthers;
    EXPECT_TRUE(sourceWriteWaited) << "the source's writer waits for the copy's read to end";
    EXPECT_EQ(catalogueRows(destination).size(), before.size());
}

// A server that stops answering in the middle of a copy (its process stopped, as a hung machine would): the
// command says it waits, and a stop asked for meanwhile ends it within seconds, nothing copied.
TEST_F(Copiar, AServerThatStopsAnsweringIsWaitedForAndAStopEndsIt)
{
    ZEL_SERVER_ONLY();
    const QString server = createCatalogue();
    exec("insert into arquivos (nomearq, titulocd) values ('a.txt', 'Disco')");
    const QString tree = folder() + "/disco";
    ASSERT_TRUE(QDir().mkpath(tree));
    for (const char *name : {"um.txt", "dois.txt"}) {
        QFile f(tree + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString copy = folder() + "/copia.mde";
    // The copy's reading of the table, and the include's sending of its rows (which may read it meanwhile).
    const struct {
        QStringList args;
        const char *lock;
    } cases[] = {
        {{"copiar", server, copy}, "ACCESS EXCLUSIVE"},
        {{"catalogar", "--banco", server, "Novo", tree}, "SHARE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // "Another computer" holds the table, so that the command waits at the server.
        Connection holder;
        holder.open(server, {});
        holder.exec("BEGIN");
        holder.exec((QByteArray("LOCK TABLE arquivos IN ") + c.lock + " MODE").constData());
        std::atomic<bool> done{false};
        std::atomic<qint64> stoppedPid{0};
        std::thread stopper([&] {
            Connection watch;
            watch.open(server, {});
            // The command's server process, once it waits for the table, is stopped; then a person presses
            // Ctrl+C.
            for (int i = 0; i < 400 && !done && stoppedPid == 0; ++i) {
                Statement st(watch, "SELECT pid FROM pg_stat_activity WHERE application_name = 'Zelmora' AND "
                                    "wait_event_type = 'Lock' AND query LIKE '%arquivos%'");
                if (st.next()) {
                    stoppedPid = st.integer(0);
                    ::kill(pid_t(stoppedPid.load()), SIGSTOP);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            cli::requestStop();
        });
        QElapsedTimer clock;
        clock.start();
        const CliResult r = runCli(c.args);
        done = true;
        stopper.join();
        cli::resetStop();
        if (stoppedPid != 0)
            ::kill(pid_t(stoppedPid.load()), SIGCONT);
        holder.exec("ROLLBACK");
        EXPECT_NE(stoppedPid.load(), 0) << "the command waited at the server";
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains("O servidor do banco de dados não responde há")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("interrompida")) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(column("select count(*) from arquivos"), QStringList{"1"});
}

// A copy to a new file keeps the source's password (a catalogue with its own password never lands under the
// program's one), or takes its own with --senha-destino; the program's password only with a warning. The new
// file is its owner's alone. It opens with that password only.
TEST_F(Copiar, ACopyToAFileKeepsThePasswordOrTakesItsOwn)
{
    const QByteArray own = "senha própria ✓";
    const QByteArray other = "outra senha";
    const QString plain = oddCatalogue(QStringLiteral("padrao.mde"));
    const QString protectedSource = folder() + QStringLiteral("/propria.mde");
    ASSERT_TRUE(QFile::copy(plain, protectedSource));
    changeCataloguePassword(protectedSource, defaultDatabaseKey(), own);
    rememberCatalogueKey(protectedSource, {});
    const QByteArrayList original = catalogueRows(plain);
    const QString warning = QStringLiteral("Atenção: o arquivo \"%1\" usa a senha padrão do software");
    const mode_t umaskBefore = ::umask(022);
    struct Case {
        const char *what;
        QString source;
        QByteArray sourcePassword, newPassword;
        bool flag;
        QByteArray opens, refuses;
        bool warned;
    };
    std::vector<Case> cases = {
        {"own password kept", protectedSource, own, {}, false, own, defaultDatabaseKey(), false},
        {"own password replaced", protectedSource, own, other, true, other, own, false},
        {"default password kept, said", plain, {}, {}, false, defaultDatabaseKey(), own, true},
        {"default password replaced", plain, {}, other, true, other, defaultDatabaseKey(), false},
    };
    if (onServer()) {
        const QString server = createCatalogue();
        ASSERT_EQ(runCli({"copiar", plain, server}).status, 0);
        cases.push_back({"from a server, said", server, {}, {}, false, defaultDatabaseKey(), own, true});
        cases.push_back({"from a server, its own", server, {}, other, true, other, defaultDatabaseKey(), false});
    }
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString copy = folder() + QStringLiteral("/copia%1.mde").arg(++n);
        qputenv("ZELMORA_SENHA", c.sourcePassword);
        qputenv("ZELMORA_SENHA_NOVA", c.newPassword);
        QStringList args{"copiar", c.source, copy};
        if (c.flag)
            args << "--senha-destino";
        const Result r = runCli(args);
        qunsetenv("ZELMORA_SENHA");
        qunsetenv("ZELMORA_SENHA_NOVA");
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.err.contains(warning.arg(copy)), c.warned) << r.err.toStdString();
        QByteArrayList shown = catalogueRows(copy, c.opens);
        QByteArrayList expected = original;
        if (isServerLocation(c.source)) {
            for (QByteArray &row : expected)
                row.replace("\xFF\xFE", "\\xFF\\xFE");
        }
        EXPECT_TRUE(shown == expected) << "the rows differ";
        Connection refused;
        EXPECT_THROW(refused.open(copy, c.refuses), DbError);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        rememberCatalogueKey(copy, {});
    }
    ::umask(umaskBefore);
    // Asked for without a password to give: nothing is made.
    const QString none = folder() + QStringLiteral("/nenhuma.mde");
    const Result r = runCli({"copiar", plain, none, "--senha-destino"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("ZELMORA_SENHA_NOVA")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(none));
}
