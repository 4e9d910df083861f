#include "data/catalog.h"

#include "data/location.h"
#include "data/schema.h"
#include "data/serverdialect.h"
#include "data/settings.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

namespace zel {
namespace {

OpenErrorReporter &reporter()
{
    static OpenErrorReporter r;
    return r;
}

// Identity of the open file, so a replaced or removed file is opened again.
struct FileId {
    quint64 dev = 0, ino = 0;
    bool operator==(const FileId &) const = default;
};

bool fileId(const QString &path, FileId &id)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    id = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

FileId &openFileId()
{
    static FileId id;
    return id;
}

int &writesRunning()
{
    static int n = 0;
    return n;
}

ServerPasswordAsker &passwordAsker()
{
    static ServerPasswordAsker asker;
    return asker;
}

}  // namespace

bool hasCatalogueTables(Connection &c) { return catalogueMismatch(c).isEmpty(); }

void setServerPasswordAsker(ServerPasswordAsker asker) { passwordAsker() = std::move(asker); }

namespace {

// Connects to a server catalogue. When the server asks for a password that libpq's own ways do not give,
// or refuses the one given here, the asker is asked (again); its answer is kept for the program's run.
void openServer(Connection &c, const QString &location)
{
    bool again = false;
    for (;;) {
        const QByteArray given = rememberedServerPassword(location);
        try {
            c.open(location, {});
            return;
        } catch (const DbError &e) {
            const bool refused = e.code() == SQLITE_AUTH && !given.isEmpty();
            if ((!c.needsPassword() && !refused) || !passwordAsker())
                throw;
            if (refused)
                rememberServerPassword(location, {});
            const QByteArray typed = passwordAsker()(locationForDisplay(location), again || refused);
            if (typed.isEmpty())
                throw;
            rememberServerPassword(location, typed);
            again = true;
        }
    }
}

}  // namespace

void openCatalogue(Connection &c, const QString &path, const QByteArray &key)
{
    if (isServerLocation(path))
        openServer(c, path);
    else
        c.open(path, key);
    QString mismatch;
    try {
        mismatch = catalogueMismatch(c);
    } catch (...) {
        c.close();
        throw;
    }
    if (!mismatch.isEmpty()) {
        c.close();
        if (isServerLocation(path))
            throw DbError(QStringLiteral("o banco de dados \"%1\" não é um catálogo do software: %2.")
                              .arg(locationForDisplay(path), mismatch),
                          SQLITE_NOTADB);
        throw DbError(QStringLiteral("o arquivo \"%1\" não é um banco de dados do software: %2.").arg(path, mismatch),
                      SQLITE_NOTADB);
    }
}

WriteInProgress::WriteInProgress() { ++writesRunning(); }
WriteInProgress::~WriteInProgress() { --writesRunning(); }
bool writeInProgress() { return writesRunning() > 0; }

QString writeInProgressMessage()
{
    return QStringLiteral("os arquivos de um cd/dvd estão sendo gravados no banco de dados; aguarde o fim da gravação "
                          "e tente novamente.");
}

Connection &conexao()
{
    static Connection connection;
    return connection;
}

void fecharbanco() { conexao().close(); }

Connection *catalogueConnection()
{
    modcontrole::abrirbanco();
    Connection &c = conexao();
    return c.isOpen() ? &c : nullptr;
}

Connection &requireOpen(Connection *db)
{
    if (!db)
        throw DbError(notOpenDescription());
    return *db;
}

namespace {
QString &locationForThisRun()
{
    static QString location;
    return location;
}
}  // namespace

void setLocationForThisRun(const QString &location) { locationForThisRun() = location; }

QString databasePath()
{
    if (!locationForThisRun().isEmpty())
        return locationForThisRun();
    const QString location = settings::value(settings::kRedeLocal, settings::kSemRede);
    if (location == QLatin1String(settings::kSemRede))
        return localDatabaseFile();
    return location;
}

QByteArray databaseKey() { return settings::value(settings::kSenhaBanco, QStringLiteral("kitu58mopeyw")).toUtf8(); }

void setOpenErrorReporter(OpenErrorReporter r) { reporter() = std::move(r); }

void reportOpenError(const QString &description)
{
    if (reporter())
        reporter()(openErrorMessage(description));
}

QString openErrorMessage(const QString &description)
{
    return QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ") + description;
}

namespace {

// Creates the catalogue's tables, indexes and extension in an existing database on a server. The
// database must hold no tables yet and match letters as the catalogue does (an ICU collation).
void createServerCatalogue(const QString &location)
{
    initResources();
    QFile schemaFile(QStringLiteral(":/data/schema_server.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("o esquema do banco de dados não foi encontrado."));
    const QByteArray schema = schemaFile.readAll();
    Connection c;
    openServer(c, location);
    const QString shown = locationForDisplay(location);
    {
        Statement tables(c, "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()");
        if (tables.next() && tables.integer(0) > 0)
            throw DbError(
                QStringLiteral("o banco de dados \"%1\" já contém tabelas; o catálogo é criado em um banco de "
                               "dados vazio.")
                    .arg(shown),
                kServerNotEmpty);
    }
    {
        // Under a collation without Unicode letter case, 'AÇÃO' would not match 'ação'.
        Statement fold(c, "SELECT 'AÇÃO' ILIKE 'ação'");
        if (!fold.next() || fold.text(0) != QLatin1String("t"))
            throw DbError(
                QStringLiteral("o banco de dados \"%1\" não compara letras maiúsculas e minúsculas acentuadas "
                               "como o catálogo precisa; crie-o com a ordenação ICU: CREATE DATABASE nome "
                               "LOCALE_PROVIDER icu ICU_LOCALE 'pt-BR' LOCALE 'C.UTF-8' TEMPLATE template0")
                    .arg(shown),
                SQLITE_CONSTRAINT);
    }
    Transaction t(c);
    c.exec(schema.constData());
    t.commit();
}

}  // namespace

void alignServerCodes(Connection &c)
{
    if (!c.isServer())
        return;
    for (const char *sql : {"SELECT setval(pg_get_serial_sequence('cadcd', 'código'), greatest(max(\"código\"), 1), "
                            "max(\"código\") IS NOT NULL) FROM cadcd",
                            "SELECT setval(pg_get_serial_sequence('livros', 'código'), greatest(max(\"código\"), 1), "
                            "max(\"código\") IS NOT NULL) FROM livros"}) {
        Statement st(c, sql);
        st.run();
    }
}

void createCatalogue(const QString &path, const QByteArray &key)
{
    if (isServerLocation(path)) {
        createServerCatalogue(path);
        return;
    }
    initResources();
    QFile schemaFile(QStringLiteral(":/data/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("o esquema do banco de dados não foi encontrado."));
    const QByteArray schema = schemaFile.readAll();
    Connection c;
    c.create(path, key);
    try {
        c.exec("BEGIN");
        c.exec(schema.constData());
        c.exec("COMMIT");
    } catch (...) {
        c.close();
        QFile::remove(path);
        throw;
    }
}

}  // namespace zel

namespace modcontrole {

void abrirbanco()
{
    using namespace zel;
    const QString path = databasePath();
    const QByteArray key = databaseKey();
    Connection &c = conexao();
    if (isServerLocation(path)) {
        // The open connection serves while it works; one the server dropped is made again.
        if (c.isServer() && c.path() == path && c.healthy())
            return;
        if (c.inTransaction() && c.healthy()) {
            qCInfo(zelData) << "abrirbanco keeps the open connection while a transaction is open";
            return;
        }
        c.close();
        try {
            openCatalogue(c, path, key);
        } catch (const DbError &e) {
            reportOpenError(e.description());
        }
        return;
    }
    FileId id;
    const bool exists = fileId(path, id);
    if (c.isOpen() && exists && c.path() == path && c.key() == key && id == openFileId())
        return;
    // A transaction still open on the handle is never cut short by a change of file.
    if (c.inTransaction()) {
        qCInfo(zelData) << "abrirbanco keeps the open handle on" << c.path() << "while a transaction is open";
        return;
    }
    c.close();
    try {
        openCatalogue(c, path, key);
        openFileId() = id;
    } catch (const DbError &e) {
        reportOpenError(e.description());
    }
}

}  // namespace modcontrole
