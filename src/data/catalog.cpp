#include "data/catalog.h"
#include "data/catalogversion.h"

#include "data/cataloguepassword.h"
#include "data/keyring.h"
#include "data/location.h"
#include "data/pagecheck.h"
#include "data/reconnect.h"
#include "data/schema.h"
#include "data/secret.h"
#include "data/serverdialect.h"
#include "data/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <bitset>
#include <mutex>
#include <optional>

#include <sqlite3.h>
#include <sys/stat.h>

namespace zel {
namespace {

OpenErrorReporter &reporter()
{
    static OpenErrorReporter r;
    return r;
}

OpenNoticeReporter &noticeReporter()
{
    static OpenNoticeReporter r;
    return r;
}

void tellNotice(const QString &notice)
{
    if (notice.isEmpty())
        return;
    qCWarning(zelData).noquote() << notice;
    if (noticeReporter())
        noticeReporter()(notice);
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

CataloguePasswordAsker &cataloguePasswordAsker()
{
    static CataloguePasswordAsker asker;
    return asker;
}

std::mutex keysLock;
QHash<QString, QByteArray> &keys()
{
    static QHash<QString, QByteArray> k;
    return k;
}

QString passwordNotGivenDescription(const QString &path)
{
    return QStringLiteral("o arquivo \"%1\" está protegido por uma senha própria, que não foi informada.").arg(path);
}

bool wrongKey(const DbError &e) { return (e.code() & 0xFF) == SQLITE_NOTADB; }

QString firstPageDamagedDescription(const QString &path)
{
    return QStringLiteral("o arquivo \"%1\" está danificado: a senha está correta, mas a primeira página do arquivo "
                          "não pode ser lida. ")
               .arg(path) +
           restoreAdvice();
}

// Opens a catalogue file with key, or with the other passwords it may have (see openCatalogue).
void openFileWithKeys(Connection &c, const QString &path, const QByteArray &key)
{
    QList<QByteArray> tried;
    std::optional<DbError> first;
    // True when k opened the file; false when it is not the file's password.
    auto attempt = [&](const QByteArray &k) {
        if (k.isEmpty() || tried.contains(k))
            return false;
        tried << k;
        try {
            c.open(path, k);
            return true;
        } catch (const DbError &e) {
            if (!wrongKey(e))
                throw;
            if (!first)
                first = e;
            return false;
        }
    };
    auto opened = [&](const QByteArray &k) {
        if (!attempt(k))
            return false;
        rememberCatalogueKey(path, k);
        return true;
    };
    if (opened(key) || opened(catalogueKey(path)) || opened(defaultDatabaseKey()))
        return;
    if (Keyring *ring = keyring()) {
        if (const std::optional<QByteArray> kept = ring->read(path); kept && opened(*kept))
            return;
    }
    if (!mayBeCatalogue(path))
        throw *first;
    // A password at hand that the second page takes is the file's: its first page is damaged, and nobody is
    // asked for a password they never set.
    for (const QByteArray &k : std::as_const(tried))
        if (laterPagesWith(path, k) == LaterPages::Open)
            throw DbError(firstPageDamagedDescription(path), kWrongPasswordOrDamaged);
    if (!cataloguePasswordAsker())
        throw DbError(passwordNotGivenDescription(path), kPasswordNotGiven);
    bool refused = false;
    for (int attempt = 1;; ++attempt) {
        const CataloguePassword typed = cataloguePasswordAsker()(path, refused);
        if (typed.password.isEmpty())
            throw DbError(passwordNotGivenDescription(path), kPasswordNotGiven);
        try {
            c.open(path, typed.password);
        } catch (const DbError &e) {
            if (!wrongKey(e))
                throw;
            if (laterPagesWith(path, typed.password) == LaterPages::Open)
                throw DbError(firstPageDamagedDescription(path), kWrongPasswordOrDamaged);
            // A first page that no password reads may be damaged: the person is not asked forever.
            if (attempt >= kPasswordAttempts)
                throw DbError(QStringLiteral("a senha informada está incorreta ou o arquivo \"%1\" está danificado "
                                             "(não é possível saber qual dos dois). ")
                                      .arg(path) +
                                  restoreAdvice(),
                              kWrongPasswordOrDamaged);
            refused = true;
            continue;
        }
        rememberCatalogueKey(path, typed.password);
        if (typed.remember) {
            if (Keyring *ring = keyring(); !ring || !ring->write(path, typed.password))
                qCWarning(zelData) << "the password of" << path << "could not be kept in the keyring";
        }
        return;
    }
}

// The same, once a copy left by an interrupted password change has been dealt with (before anyone is asked for
// a password, so a damaged catalogue is put back from it rather than hidden behind the question).
void openFileWithKeysWhole(Connection &c, const QString &path, const QByteArray &key);

void openFile(Connection &c, const QString &path, const QByteArray &key)
{
    QList<QByteArray> known{key, catalogueKey(path), defaultDatabaseKey()};
    if (Keyring *ring = keyring(); ring && QFileInfo::exists(passwordChangeCopy(path))) {
        if (const std::optional<QByteArray> kept = ring->read(path))
            known << *kept;
    }
    bool undecided = false;
    tellNotice(settleInterruptedPasswordChange(path, known, &undecided));
    if (!undecided) {
        openFileWithKeysWhole(c, path, key);
        return;
    }
    // No password at hand opens it: the change may have ended with a new one, which the person gives.
    try {
        openFileWithKeys(c, path, key);
    } catch (const DbError &e) {
        throw DbError(e.description() + interruptedChangeNote(path), e.code());
    }
    const QByteArray opened = c.key();
    c.close();
    tellNotice(settleInterruptedPasswordChange(path, {opened}, &undecided));
    openFileWithKeysWhole(c, path, opened);
}

// A file cut short opens with its password when its first pages are there (the engine reads what it finds),
// but is damaged: refused, saying so, rather than used.
void openFileWithKeysWhole(Connection &c, const QString &path, const QByteArray &key)
{
    openFileWithKeys(c, path, key);
    if (isWholePages(path) || QFileInfo(path).size() == 0)
        return;
    c.close();
    throw DbError(QStringLiteral("o arquivo \"%1\" está danificado: ele está incompleto (cortado no meio de uma "
                                 "página). ")
                          .arg(path) +
                      restoreAdvice(),
                  kWrongPasswordOrDamaged);
}

}  // namespace

void setOpenNoticeReporter(OpenNoticeReporter r) { noticeReporter() = std::move(r); }

void setCataloguePasswordAsker(CataloguePasswordAsker asker) { cataloguePasswordAsker() = std::move(asker); }

QString restoreAdvice()
{
    return QStringLiteral("Se o arquivo estiver danificado, restaure um backup (menu Backup, \"Restaurar backup\").");
}

bool isWholePages(const QString &path)
{
    const qint64 size = QFileInfo(path).size();
    return size >= 4096 && size % 4096 == 0;
}

bool mayBeCatalogue(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() < 4096)
        return false;
    const QByteArray page = f.read(4096);
    if (page.size() != 4096 || page.startsWith(QByteArrayLiteral("SQLite format 3")))
        return false;
    // Compressed files and archives look random too, after their signature.
    for (const QByteArray &signature : {QByteArray("\x1f\x8b", 2), QByteArray("PK\x03\x04", 4),
                                        QByteArray("\xfd"
                                                   "7zXZ\0",
                                                   6),
                                        QByteArray("BZh", 3), QByteArray("7z\xbc\xaf\x27\x1c", 6),
                                        QByteArray("\x28\xb5\x2f\xfd", 4), QByteArray("Rar!\x1a\x07", 6)}) {
        if (page.startsWith(signature))
            return false;
    }
    // 4,096 random bytes hold nearly every one of the 256 values (about 256 · (1 − e⁻¹⁶)); text, pictures'
    // headers and zeros hold far fewer.
    std::bitset<256> seen;
    for (const char b : page)
        seen.set(static_cast<unsigned char>(b));
    return seen.count() >= 224;
}

QByteArray catalogueKey(const QString &path)
{
    {
        const std::lock_guard lock(keysLock);
        if (const auto found = keys().constFind(keyringName(path)); found != keys().constEnd())
            return QByteArray(found->constData(), found->size());
    }
    return defaultDatabaseKey();
}

void rememberCatalogueKey(const QString &path, const QByteArray &key)
{
    const QString name = keyringName(path);
    const bool forget = key.isEmpty() || key == defaultDatabaseKey();
    const std::lock_guard lock(keysLock);
    // The password kept before is wiped, not only dropped; the one kept now has a buffer of its own.
    if (auto found = keys().find(name); found != keys().end())
        secureZero(*found);
    if (forget)
        keys().remove(name);
    else
        keys().insert(name, privateCopy(key));
}

void openCatalogue(Connection &c, const QString &path, const QByteArray &key)
{
    if (isServerLocation(path))
        openServer(c, path);
    else
        openFile(c, path, key);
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
    try {
        settleCatalogueVersion(c, isServerLocation(path) ? locationForDisplay(path) : path);
    } catch (...) {
        c.close();
        throw;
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

bool reconnectCatalogue()
{
    Connection &c = conexao();
    if (!c.isServer())
        return c.isOpen();
    if (c.healthy())
        return true;
    const QString path = c.path();
    if (c.inTransaction() || path != databasePath())
        return false;
    c.close();
    try {
        openCatalogue(c, path, databaseKey());
        return true;
    } catch (const DbError &e) {
        qCInfo(zelData).noquote() << "the server catalogue could not be connected again:" << e.description();
        return false;
    }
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

QByteArray defaultDatabaseKey()
{
    return settings::value(settings::kSenhaBanco, QStringLiteral("kitu58mopeyw")).toUtf8();
}

QByteArray databaseKey()
{
    const QString path = databasePath();
    return isServerLocation(path) ? defaultDatabaseKey() : catalogueKey(path);
}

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
    upgradeCatalogue(c);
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
        upgradeCatalogue(c);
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
