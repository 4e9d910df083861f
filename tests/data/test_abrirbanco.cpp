// The location setting, the opening errors and the created schema.
#include "data/catalog.h"
#include "data/schema.h"
#include "data/serverdialect.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <string_view>
#include <chrono>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace zel;
using zel::test::AppTest;

namespace {
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class AbrirBanco : public AppTest {};

namespace {
// A new catalogue at path, changed by sql.
QString changedCatalogue(const QString &path, const char *sql)
{
    zel::createCatalogue(path, databaseKey());
    Connection c;
    c.open(path, databaseKey());
    c.exec(sql);
    return path;
}
}  // namespace

// The tables and columns the check asks for are exactly those the schema creates.
TEST_F(AbrirBanco, TheCheckedColumnsAreThoseTheSchemaCreates)
{
    const QString path = folder() + "/novo.mde";
    zel::createCatalogue(path, databaseKey());
    Connection c;
    c.open(path, databaseKey());
    QStringList tables, created, checked;
    // The program's own tables (the version, the marks of writes under way) are not the catalogue's ten.
    Statement st(c, "select name from sqlite_master where type = 'table' and name not in ('sqlite_sequence', "
                    "'versao_catalogo', 'discos_em_gravacao') order by rowid");
    while (st.next())
        tables << st.text(0);
    for (const QString &t : tables) {
        Statement columns(c, ("PRAGMA table_info(\"" + t.toUtf8() + "\")").constData());
        while (columns.next())
            created << t + "." + columns.text("name");
    }
    for (const CatalogueTable &t : catalogueTables())
        for (const char *column : t.columns)
            checked << QString::fromUtf8(t.name) + "." + QString::fromUtf8(column);
    EXPECT_EQ(checked, created);
    EXPECT_EQ(catalogueTables().size(), 10u);
    EXPECT_EQ(catalogueMismatch(c), QString());
}

// Names of tables and columns in other letter case (the engine takes them as the same) and a column more:
// the catalogue opens, and its columns are found by the names the program gives them.
TEST_F(AbrirBanco, ColumnsInOtherLetterCaseAndOneMoreStillMakeACatalogue)
{
    const QString path = changedCatalogue(
        folder() + "/maiusculas.mde",
        "drop table arquivos; create table ARQUIVOS (NOMEARQ text, titulocd text, localarq text, Tamanho text, "
        "criacao date, TIPOMIDIA text, tipodados text, comentarios text, observacao text); "
        "insert into arquivos values ('a.mp3', 'Disco', 'D:\\a.mp3', '0,01 MB', '2024-01-01', 'Arquivo MP3', "
        "'Misto', '', 'nota')");
    settings::setValue(settings::kRedeLocal, path);
    Connection *db = catalogueConnection();
    ASSERT_TRUE(db) << dialogs.messages().join('\n').toStdString();
    EXPECT_TRUE(dialogs.calls().empty());
    Statement st(*db, "select * from arquivos");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.text("nomearq"), "a.mp3");
    EXPECT_EQ(st.text("LocalArq"), "D:\\a.mp3");
    EXPECT_EQ(st.text("tamanho"), "0,01 MB");
    EXPECT_EQ(st.text("tipomidia"), "Arquivo MP3");
    EXPECT_THROW(st.column("LocalArquivo"), DbError);
}

TEST_F(AbrirBanco, LocationRule)
{
    const QString local = QDir::toNativeSeparators(folder() + QStringLiteral("/dados.mde"));
    EXPECT_EQ(databasePath(), local) << "no setting";
    settings::setValue(settings::kRedeLocal, QStringLiteral("SemRede"));
    EXPECT_EQ(databasePath(), local);
    settings::setValue(settings::kRedeLocal, QStringLiteral("/srv/rede/catalogo.mde"));
    EXPECT_EQ(databasePath(), QStringLiteral("/srv/rede/catalogo.mde"));
    settings::setValue(settings::kRedeLocal, QStringLiteral("semrede"));
    EXPECT_EQ(databasePath(), QStringLiteral("semrede")) << "only the exact word means the local file";
}

TEST_F(AbrirBanco, OpensTheLocalFileAndFollowsTheSettingAtEveryCall)
{
    createCatalogue();
    modcontrole::abrirbanco();
    ASSERT_TRUE(conexao().isOpen());
    EXPECT_EQ(conexao().path(), databasePath());
    EXPECT_TRUE(dialogs.calls().empty());

    // A second catalogue elsewhere: the next call opens it without a restart.
    QDir(folder()).mkdir(QStringLiteral("rede"));
    const QString shared = folder() + QStringLiteral("/rede/dados.mde");
    zel::createCatalogue(shared, databaseKey());
    settings::setValue(settings::kRedeLocal, shared);
    modcontrole::abrirbanco();
    EXPECT_EQ(conexao().path(), shared);
    EXPECT_TRUE(conexao().isOpen());
}

// The windows' way in: the connection once it is open, nothing (and the one box) when it cannot be.
TEST_F(AbrirBanco, CatalogueConnectionGivesTheOpenConnectionOrNothing)
{
    createCatalogue();
    Connection *db = catalogueConnection();
    ASSERT_EQ(db, &conexao());
    EXPECT_TRUE(db->isOpen());
    EXPECT_EQ(&requireOpen(db), db);
    EXPECT_TRUE(dialogs.calls().empty());

    settings::setValue(settings::kRedeLocal, folder() + QStringLiteral("/falta.mde"));
    EXPECT_EQ(catalogueConnection(), nullptr);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_TRUE(
        dialogs.last().text.startsWith(QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ")));
    try {
        requireOpen(nullptr);
        ADD_FAILURE() << "requireOpen(nullptr) returned";
    } catch (const DbError &e) {
        EXPECT_EQ(e.description(), QStringLiteral("o banco de dados não está aberto."));
    }
    EXPECT_EQ(dialogs.calls().size(), 1u) << "no second box";
}

TEST_F(AbrirBanco, FailuresAreReportedAndChangeNothingOnDisk)
{
    struct Case {
        const char *name;
        std::function<QString(const QString &dir)> prepare;  // returns the path to set
        const char *expected;  // part of the description
    };
    const std::vector<Case> cases = {
        {"missing file", [](const QString &d) { return d + "/nada.mde"; }, "não foi encontrado"},
        {"not a database",
         [](const QString &d) {
             QFile f(d + "/texto.mde");
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(4096, 'x'));
             return f.fileName();
         },
         "não é um banco de dados do software"},
        {"a password of its own, asked for and not given",
         [](const QString &d) {
             zel::createCatalogue(d + "/outro.mde", "outra-senha");
             return d + "/outro.mde";
         },
         "está protegido por uma senha própria, que não foi informada."},
        {"a folder", [](const QString &d) { return d; }, "é uma pasta"},
        {"an empty file",
         [](const QString &d) {
             QFile(d + "/vazio.mde").open(QIODevice::WriteOnly);
             return d + "/vazio.mde";
         },
         "não é um banco de dados do software: ele não contém as tabelas do catálogo"},
        {"a database without the catalogue's tables",
         [](const QString &d) {
             Connection c;
             c.create(d + "/notas.mde", databaseKey());
             c.exec("create table notas (texto text)");
             return d + "/notas.mde";
         },
         "não contém as tabelas do catálogo"},
        {"the ten tables, but an arquivos of two columns",
         [](const QString &d) {
             return changedCatalogue(d + "/colunas.mde",
                                     "drop table arquivos; create table arquivos (nomearq text, titulocd text)");
         },
         "não é um banco de dados do software: a tabela \"arquivos\" não tem as colunas \"LocalArq\", \"tamanho\", "
         "\"criacao\", \"tipomidia\", \"tipodados\" e \"comentarios\" do catálogo."},
        {"a lookup table whose column has another name",
         [](const QString &d) {
             return changedCatalogue(d + "/autor.mde", "drop table livautor; create table livautor (nome text)");
         },
         "a tabela \"livautor\" não tem a coluna \"autor\" do catálogo"},
        {"a code column whose accented letter is in capitals, which the engine tells apart",
         [](const QString &d) {
             return changedCatalogue(d + "/codigo.mde",
                                     "drop table livros; create table livros (\"cÓdigo\" integer primary key "
                                     "autoincrement, data date, isbn text, titulo text not null, autor text, editora "
                                     "text, genero text, idioma text, paginas text, ano text, comentarios text)");
         },
         "a tabela \"livros\" não tem a coluna \"código\" do catálogo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        const QString path = c.prepare(folder());
        const QByteArray before = QFileInfo(path).isFile() ? fileBytes(path) : QByteArray();
        settings::setValue(settings::kRedeLocal, path);
        modcontrole::abrirbanco();
        EXPECT_FALSE(conexao().isOpen());
        // Only a catalogue's shape makes the password field come first.
        const bool asked = std::string_view(c.name).starts_with("a password of its own");
        ASSERT_EQ(dialogs.calls().size(), asked ? 2u : 1u);
        EXPECT_EQ(dialogs.calls().front().kind, asked ? "password" : "message");
        const auto &call = dialogs.last();
        EXPECT_EQ(call.icon, MsgIcon::Critical);
        EXPECT_EQ(call.title, QStringLiteral("Erro"));
        EXPECT_TRUE(call.text.startsWith(QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ")));
        EXPECT_TRUE(call.text.contains(QString::fromUtf8(c.expected))) << call.text.toStdString();
        if (QFileInfo(path).isFile()) {
            EXPECT_EQ(fileBytes(path), before);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(folder() + "/nada.mde")) << "a missing file is never created";
}

TEST_F(AbrirBanco, FolderWithoutRights)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    QDir(folder()).mkdir(QStringLiteral("fechada"));
    const QString dir = folder() + QStringLiteral("/fechada");
    zel::createCatalogue(dir + "/dados.mde", databaseKey());
    QFile::setPermissions(dir, QFileDevice::Permissions());
    settings::setValue(settings::kRedeLocal, dir + "/dados.mde");
    modcontrole::abrirbanco();
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(conexao().isOpen());
    ASSERT_EQ(dialogs.messages().size(), 1);
}

TEST_F(AbrirBanco, ReusesTheHandleUntilTheFileChanges)
{
    ZEL_FILE_ONLY();  // the catalogue file: its tables as made, its key, its handle, its lock
    createCatalogue();
    modcontrole::abrirbanco();
    sqlite3 *first = conexao().handle();
    modcontrole::abrirbanco();
    EXPECT_EQ(conexao().handle(), first);
    // The file is replaced by another one (as a restore does): it is opened anew.
    fecharbanco();
    QFile::remove(databasePath());
    modcontrole::abrirbanco();
    EXPECT_FALSE(conexao().isOpen());
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST_F(AbrirBanco, CreatedCatalogueHasTheTenTables)
{
    ZEL_FILE_ONLY();  // the catalogue file: its tables as made, its key, its handle, its lock
    createCatalogue();
    const QStringList tables = column(
        "select name from sqlite_master where type = 'table' and name not like 'sqlite%' order by name");
    EXPECT_EQ(tables,
              (QStringList{"arquivos", "cadcd", "cdartista", "cddiretor", "cddist", "cdgenero", "discos_em_gravacao",
                           "livautor", "liveditora", "livgenero", "livros", "versao_catalogo"}));
    struct Columns {
        const char *table;
        QStringList names;
    };
    const std::vector<Columns> expected = {
        {"cadcd",
         {"código", "numero_cd", "data", "titulo", "artista", "tipo", "conteudo", "genero", "direcao", "classificacao",
          "idioma", "ano", "duracao", "dist", "comentario"}},
        {"livros",
         {"código", "data", "isbn", "titulo", "autor", "editora", "genero", "idioma", "paginas", "ano", "comentarios"}},
        {"arquivos",
         {"nomearq", "titulocd", "LocalArq", "tamanho", "criacao", "tipomidia", "tipodados", "comentarios"}},
        {"cdartista", {"artista"}},
        {"cddist", {"dist"}},
        {"cdgenero", {"genero"}},
        {"cddiretor", {"diretor"}},
        {"livautor", {"autor"}},
        {"liveditora", {"editora"}},
        {"livgenero", {"genero"}},
    };
    Connection c;
    c.open(databasePath(), databaseKey());
    for (const auto &t : expected) {
        Statement st(c, (std::string("select * from ") + t.table).c_str());
        QStringList names;
        for (int i = 0; i < st.columnCount(); ++i)
            names << st.columnName(i);
        EXPECT_EQ(names, t.names) << t.table;
    }
    // The store assigns the code of a new item.
    Statement ins(c, "insert into cadcd (titulo) values (?)");
    ins.bind(1, QStringLiteral("Primeiro")).run();
    EXPECT_EQ(c.lastInsertId(), 1);
}

TEST_F(AbrirBanco, PasswordComesFromTheSettings)
{
    ZEL_FILE_ONLY();  // the catalogue file: its tables as made, its key, its handle, its lock
    EXPECT_EQ(databaseKey(), QByteArray("kitu58mopeyw"));
    settings::setValue(settings::kSenhaBanco, QStringLiteral("outra"));
    createCatalogue();
    modcontrole::abrirbanco();
    EXPECT_TRUE(conexao().isOpen());
    settings::setValue(settings::kSenhaBanco, QStringLiteral("kitu58mopeyw"));
    modcontrole::abrirbanco();
    EXPECT_FALSE(conexao().isOpen());
}

TEST_F(AbrirBanco, OpeningWaitsForAnotherComputersWrite)
{
    ZEL_FILE_ONLY();  // the catalogue file: its tables as made, its key, its handle, its lock
    createCatalogue();
    // Another computer holds the file's write lock for a moment, as during its commit.
    std::atomic<bool> locked{false};
    std::thread other([&] {
        Connection c;
        c.open(databasePath(), databaseKey());
        c.exec("BEGIN EXCLUSIVE");
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        c.exec("COMMIT");
    });
    while (!locked)
        std::this_thread::yield();
    modcontrole::abrirbanco();
    other.join();
    EXPECT_TRUE(conexao().isOpen());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
}

// A statement that meets another program's lock for longer than the engine waits by itself hands the rest
// of the wait to the thread's waiting hook (a command line's run sets one): it goes on while the hook agrees.
// A bounded try of the caller's own is not extended.
TEST_F(AbrirBanco, AWaitingHookExtendsAStatementsWaitForTheLock)
{
    ZEL_FILE_ONLY();
    createCatalogue();
    Connection reader;
    reader.open(databasePath(), databaseKey());
    std::atomic<bool> locked{false};
    std::thread other([&] {
        Connection c;
        c.open(databasePath(), databaseKey());
        c.exec("BEGIN EXCLUSIVE");
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(Connection::kUsualBusyMs + 600));
        c.exec("COMMIT");
    });
    while (!locked)
        std::this_thread::yield();
    // A short try of its own fails at once, hook or not.
    std::vector<int> waits;
    setOpeningWait([&](int ms) {
        waits.push_back(ms);
        return true;
    });
    reader.setBusyTimeout(100);
    try {
        Statement(reader, "SELECT count(*) FROM cadcd").next();
        ADD_FAILURE() << "the lock was not met";
    } catch (const DbError &e) {
        EXPECT_TRUE(isBusy(e.code())) << e.description().toStdString();
    }
    EXPECT_TRUE(waits.empty());
    reader.setBusyTimeout(Connection::kUsualBusyMs);
    Statement count(reader, "SELECT count(*) FROM cadcd");
    EXPECT_TRUE(count.next());
    setOpeningWait({});
    other.join();
    EXPECT_EQ(count.integer(0), 0);
    ASSERT_FALSE(waits.empty());
    EXPECT_GE(waits.front(), Connection::kUsualBusyMs);
}

namespace {

// Collects what the data layer writes to its log.
QStringList &logged()
{
    static QStringList lines;
    return lines;
}

void collect(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QByteArray(context.category) == "zelmora.data")
        logged() << text;
}

}  // namespace

TEST_F(AbrirBanco, EngineFailuresAreDescribedInPortugueseAndLogged)
{
    ZEL_FILE_ONLY();  // the file engine's own failures (its pages, its pragmas)
    createCatalogue();
    modcontrole::abrirbanco();
    ASSERT_TRUE(conexao().isOpen());
    struct Case {
        const char *name;
        std::function<void(Connection &)> fail;
        const char *description;  // the whole description
        const char *engine;  // part of the engine's text, in the log
        const char *statement;  // the statement that failed, carried and logged
    };
    Connection holder;
    const std::vector<Case> cases = {
        {"disk full",
         [](Connection &c) {
             Statement pages(c, "PRAGMA page_count");
             pages.next();
             const std::string limit = "PRAGMA max_page_count = " + std::to_string(pages.integer(0));
             c.exec(limit.c_str());
             Statement st(c, "insert into cadcd (titulo, comentario) values ('x', ?)");
             st.bind(1, QString(200000, QLatin1Char('y')));
             st.run();
         },
         "o disco está cheio; libere espaço no disco do banco de dados e tente novamente.", "full",
         "insert into cadcd (titulo, comentario) values ('x', ?)"},
        {"locked by another computer",
         [&](Connection &c) {
             holder.open(databasePath(), databaseKey());
             holder.exec("BEGIN IMMEDIATE");
             c.setBusyTimeout(0);
             c.exec("BEGIN IMMEDIATE");
         },
         "o banco de dados está em uso por outro computador ou programa; tente novamente em instantes.", "locked",
         "BEGIN IMMEDIATE"},
        {"a transaction within a transaction",
         [](Connection &c) {
             c.exec("BEGIN");
             c.exec("BEGIN");
         },
         "o banco de dados não conseguiu realizar a operação (erro 1).", "within a transaction", "BEGIN"},
        {"a missing table", [](Connection &c) { Statement(c, "select * from tabela_que_falta").run(); },
         "o banco de dados não conseguiu realizar a operação (erro 1).", "no such table",
         "select * from tabela_que_falta"},
        {"a statement on a closed connection",
         [](Connection &) {
             Connection closed;
             Statement(closed, "select 1");
         },
         "o banco de dados não está aberto.", "não está aberto", "select 1"},
        {"a column that is not in the result",
         [](Connection &c) { Statement(c, "select titulo from cadcd").column("nada"); },
         "a coluna \"nada\" não existe.", "nada", "select titulo from cadcd"},
        {"a value bound past the last placeholder", [](Connection &c) { Statement(c, "select ?").bind(2, 7); },
         "o banco de dados não conseguiu realizar a operação (erro 25).", "out of range", "select ?"},
    };
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        logged().clear();
        Connection own;
        own.open(databasePath(), databaseKey());
        try {
            c.fail(own);
            ADD_FAILURE() << "no failure";
        } catch (const DbError &e) {
            EXPECT_EQ(e.description(), QString::fromUtf8(c.description));
            EXPECT_EQ(e.statement(), QByteArray(c.statement));
        }
        const QString log = logged().join('\n');
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.engine))) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.description))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("in: ") + QString::fromUtf8(c.statement))) << log.toStdString();
        holder.close();
    }
    qInstallMessageHandler(previous);

    // Opening failures carry their own description, the engine's text only in the log.
    logged().clear();
    qInstallMessageHandler(collect);
    const QString junk = folder() + QStringLiteral("/lixo.mde");
    QFile f(junk);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(8192, '\x7f'));
    f.close();
    Connection c;
    try {
        c.open(junk, databaseKey());
        ADD_FAILURE() << "opened";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.description().contains(QStringLiteral("file is not a database")));
        EXPECT_TRUE(e.description().contains(QStringLiteral("não é um banco de dados do software")));
    }
    qInstallMessageHandler(previous);
}

// A server tells apart a login it does not know, a password it refuses and a database it lacks, each in
// words of its own; a login that may only read opens the catalogue for reading.
TEST_F(AbrirBanco, ServerLoginsAreToldApart)
{
    if (!test::onServer())
        GTEST_SKIP() << "about a catalogue on a server";
    const QString location = createCatalogue();
    exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zt_leitor') THEN "
         "CREATE ROLE zt_leitor LOGIN; END IF; END $$");
    exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO zt_leitor");
    auto as = [&](const char *user) {
        return QString(location).replace(QStringLiteral("user=zelmora"), QString::fromLatin1(user));
    };
    const QString withPassword = test::passwordServerLocation();
    const struct {
        QString location;
        QString says;
    } refused[] = {
        {as("user=zt_ninguem"), serverUnknownUserDescription(as("user=zt_ninguem"))},
        {withPassword + QStringLiteral("&password=errada"),
         serverWrongPasswordDescription(withPassword + QStringLiteral("&password=errada"))},
        {QString(location).replace(QStringLiteral("/zt_"), QStringLiteral("/nao_existe_")),
         serverDatabaseMissingDescription(
             QString(location).replace(QStringLiteral("/zt_"), QStringLiteral("/nao_existe_")))},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.location.toStdString());
        Connection conn;
        try {
            openCatalogue(conn, c.location, {});
            ADD_FAILURE() << "opened";
        } catch (const DbError &e) {
            EXPECT_EQ(e.description(), c.says);
            EXPECT_FALSE(e.description().contains(QStringLiteral("errada"))) << "no password in a message";
        }
    }
    Connection reader;
    openCatalogue(reader, as("user=zt_leitor"), {});
    EXPECT_TRUE(reader.readOnly());
    Statement count(reader, "select count(*) from arquivos");
    EXPECT_TRUE(count.next());
    try {
        Statement(reader, "insert into arquivos (nomearq) values ('x')");
        ADD_FAILURE() << "a write was let through";
    } catch (const DbError &e) {
        EXPECT_EQ(e.description(), serverReadOnlyDescription());
    }
    EXPECT_THROW(Transaction{reader}, DbError);
    Connection writer;
    openCatalogue(writer, location, {});
    EXPECT_FALSE(writer.readOnly());
}

// Over the network: an address that asks for the server's certificate to be checked (sslmode=verify-full)
// gets an encrypted connection to the server whose certificate the named authority signed, and is refused,
// in words of its own, by a server whose certificate it did not sign.
TEST_F(AbrirBanco, ServerCertificateIsCheckedWhenTheAddressAsksForIt)
{
    if (!test::onServer())
        GTEST_SKIP() << "about a catalogue on a server";
    const QString mine = test::serverTestLocation();
    const qsizetype from = QStringLiteral("postgresql:///").size();
    const QString database = mine.mid(from, mine.indexOf(u'?') - from);
    const QString tls = test::serverClusterFolder() + QStringLiteral("/tls/");
    const QString address = QStringLiteral(
        "postgresql://zelmora@%1:%2/%3?hostaddr=127.0.0.1&sslmode=verify-full&sslrootcert=%4");
    Connection secure;
    openCatalogue(secure, address.arg("localhost").arg(test::serverClusterPort()).arg(database, tls + "ca.crt"), {});
    EXPECT_TRUE(secure.encrypted());
    Statement st(secure, "select count(*) from arquivos");
    EXPECT_TRUE(st.next());

    const struct {
        const char *what;
        QString location;
    } refused[] = {
        {"another authority", address.arg("localhost").arg(test::serverClusterPort()).arg(database, tls + "outra.crt")},
        {"a name the certificate does not carry",
         address.arg("outro.exemplo").arg(test::serverClusterPort()).arg(database, tls + "ca.crt")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        Connection conn;
        try {
            openCatalogue(conn, c.location, {});
            ADD_FAILURE() << "opened";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("a conexão segura com o servidor")))
                << e.description().toStdString();
        }
    }
    // Without the check the same server is reached through TLS all the same (libpq's default prefers it).
    Connection plain;
    openCatalogue(
        plain, QStringLiteral("postgresql://zelmora@localhost:%1/%2").arg(test::serverClusterPort()).arg(database), {});
    EXPECT_TRUE(plain.encrypted());
}

// A login that may write the tables but not take codes from their sequences would store a row and then fail:
// it is a login that may only read, refused before anything is written.
TEST_F(AbrirBanco, AServerLoginWithoutTheSequencesMayOnlyRead)
{
    ZEL_SERVER_ONLY();
    const QString location = createCatalogue();
    exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zt_sem_seq') THEN "
         "CREATE ROLE zt_sem_seq LOGIN; END IF; END $$");
    exec("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO zt_sem_seq");
    exec("REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM zt_sem_seq");
    Connection c;
    openCatalogue(c, QString(location).replace(QStringLiteral("user=zelmora"), QStringLiteral("user=zt_sem_seq")), {});
    EXPECT_TRUE(c.readOnly());
    exec("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO zt_sem_seq");
    Connection writer;
    openCatalogue(writer, QString(location).replace(QStringLiteral("user=zelmora"), QStringLiteral("user=zt_sem_seq")),
                  {});
    EXPECT_FALSE(writer.readOnly());
}
