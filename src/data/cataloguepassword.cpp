#include "data/cataloguepassword.h"

#include "data/catalog.h"
#include "data/database.h"
#include "data/location.h"
#include "data/serverdialect.h"
#include "data/schema.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {
namespace {

std::function<void(const char *)> &hook()
{
    static std::function<void(const char *)> h;
    return h;
}

void step(const char *name)
{
    if (hook())
        hook()(name);
}

// The open file is shaped as a catalogue and every page reads back whole.
bool sound(Connection &c, const QString &path)
{
    try {
        if (!catalogueMismatch(c).isEmpty())
            return false;
        Statement check(c, "PRAGMA integrity_check(1)");
        return check.next() && check.text(0) == QLatin1String("ok");
    } catch (const DbError &e) {
        qCWarning(zelData) << "checking" << path << "failed:" << e.description();
        return false;
    }
}

// The file opens with key and is sound (the catalogue's shape and every page).
bool opensSound(const QString &path, const QByteArray &key)
{
    Connection c;
    try {
        c.open(path, key);
    } catch (const DbError &e) {
        qCWarning(zelData) << "opening" << path << "to check it failed:" << e.description();
        return false;
    }
    return sound(c, path);
}

// The file opens with key and every page reads back whole, read beside a connection of this process that
// holds the file's write lock: through the engine's VFS without locking, since a lock of this process would
// be refused, for reading only. Closing it drops every lock the process holds on the file (the descriptor's
// locks are the process's): close it only after the connection holding the lock.
class UnlockedCheck {
public:
    ~UnlockedCheck() { close(); }
    bool opensSound(const QString &path, const QByteArray &key)
    {
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, "unix-none");
        if (rc == SQLITE_OK)
            rc = sqlite3_key(m_db, key.constData(), int(key.size()));
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(m_db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
        bool ok = false;
        sqlite3_stmt *check = nullptr;
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(m_db, "PRAGMA integrity_check(1)", -1, &check, nullptr);
        if (rc == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW) {
            const auto text = reinterpret_cast<const char *>(sqlite3_column_text(check, 0));
            ok = text && std::strcmp(text, "ok") == 0;
            if (!ok)
                qCWarning(zelData) << "checking" << path << "found:" << text;
        } else {
            qCWarning(zelData) << "checking" << path << "failed:" << sqlite3_errmsg(m_db);
        }
        sqlite3_finalize(check);
        return ok;
    }
    void close()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Why a file operation failed, in words, from its error number (the system's text goes to the log).
QString systemFailure(int error)
{
    qCWarning(zelData) << "file operation failed:" << std::strerror(error);
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("o disco está cheio");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("sem permissão para gravar na pasta do banco de dados");
    default:
        return QStringLiteral("erro de gravação no disco (%1)").arg(error);
    }
}

// Creates the copy's file beside the catalogue: never through a symbolic link, never over anything already at
// that name (a file, a folder or a link someone else put there), with the catalogue's own permissions for its
// owner and none for anyone else. Returns its open descriptor.
int createCopyFile(const QString &path, const QString &copy)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw DbError(QStringLiteral("o arquivo do banco de dados não pôde ser lido."), SQLITE_IOERR);
    const mode_t mode = st.st_mode & (S_IRUSR | S_IWUSR);
    const int fd = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST || error == ELOOP)
            throw DbError(QStringLiteral("já existe \"%1\" ao lado do banco de dados, e não foi o software que o criou "
                                         "agora; mova ou apague esse arquivo (ou pasta, ou atalho) e tente novamente.")
                              .arg(copy),
                          kPasswordCopyNameTaken);
        throw DbError(QStringLiteral("não foi possível criar a cópia \"%1\" (%2).").arg(copy, systemFailure(error)),
                      error == ENOSPC ? SQLITE_FULL : SQLITE_CANTOPEN);
    }
    // The process's umask may have taken more away, never added; the mode is exactly the intended one.
    if (::fchmod(fd, mode) != 0)
        qCWarning(zelData) << "setting the mode of" << copy << "failed:" << std::strerror(errno);
    return fd;
}

// Copies the file's bytes, read through the connection's own descriptor (closing another descriptor of the
// file would drop the locks this process holds on it), into the new file fd (closed here), flushed to the
// disk.
void copyThroughConnection(Connection &c, int fd, const QString &target, const std::function<bool()> &stopped,
                           const std::function<DbError()> &stoppedError)
{
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    sqlite3_file *file = nullptr;
    sqlite3_int64 bytes = 0;
    if (sqlite3_file_control(c.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xFileSize(file, &bytes) != SQLITE_OK)
        throw DbError(QStringLiteral("o arquivo do banco de dados não pôde ser lido."));
    const auto writeFailed = [&](int error) {
        return DbError(QStringLiteral("não foi possível gravar a cópia \"%1\" (%2).").arg(target, systemFailure(error)),
                       error == ENOSPC || error == EDQUOT ? SQLITE_FULL : SQLITE_IOERR);
    };
    QByteArray buffer;
    for (sqlite3_int64 at = 0; at < bytes;) {
        const int n = int(std::min<sqlite3_int64>(1 << 20, bytes - at));
        buffer.resize(n);
        if (stopped())
            throw stoppedError();
        if (file->pMethods->xRead(file, buffer.data(), n, at) != SQLITE_OK)
            throw DbError(QStringLiteral("erro de leitura no disco do banco de dados."), SQLITE_IOERR);
        for (int done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                throw writeFailed(w < 0 ? errno : ENOSPC);
            done += int(w);
        }
        at += n;
    }
    if (::fsync(fd) != 0)
        throw writeFailed(errno);
}

// The rollback journal beside the file: none, spent (its header zeroed: what a transaction that ended leaves
// in exclusive locking mode, the pages it held, the file's pages under the old password, still in it), or
// live (a transaction that has not ended, which the next opening rolls back).
enum class Journal { None, Spent, Live };
Journal journalState(const QString &path)
{
    QFile f(path + QStringLiteral("-journal"));
    if (!f.open(QIODevice::ReadOnly))
        return Journal::None;
    const QByteArray header = f.read(28);
    return header.size() == 28 && header.count('\0') == 28 ? Journal::Spent : Journal::Live;
}

// Removes a spent journal (see journalState); a live one may be needed to roll a transaction back and is
// left alone.
void removeSpentJournal(const QString &path)
{
    if (journalState(path) == Journal::Spent && !QFile::remove(path + QStringLiteral("-journal")))
        qCWarning(zelData) << "removing the spent journal of" << path << "failed";
}

bool putBack(const QString &copy, const QString &path)
{
    // The journal of the failed change belongs to the file it leaves, not to the copy.
    QFile::remove(path + QStringLiteral("-journal"));
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(copy).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (ec)
        qCWarning(zelData) << "putting" << copy << "back failed:" << ec.message().c_str();
    return !ec;
}

// The catalogue at path opened with one of keys, or none (c closed); busy is set when the file's lock
// stopped the trying (another program, a password change perhaps, is writing to it).
std::optional<QByteArray> openWithOneOf(Connection &c, const QString &path, const QList<QByteArray> &keys,
                                        bool *busy = nullptr)
{
    for (const QByteArray &k : keys) {
        if (k.isEmpty())
            continue;
        try {
            c.open(path, k);
            return k;
        } catch (const DbError &e) {
            qCInfo(zelData) << "a password tried on" << path << "failed:" << e.description();
            if (busy && isBusy(e.code())) {
                *busy = true;
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// Whether the copy of an interrupted change is under key: its first page reads with it. A copy cut short
// before its first page was whole was made before the re-encryption began, under the same password.
bool copyHasPassword(const QString &copy, const QByteArray &key)
{
    if (QFileInfo(copy).size() < 4096)
        return true;
    try {
        Connection c;
        c.open(copy, key);
        return true;
    } catch (const DbError &e) {
        return (e.code() & 0xFF) != SQLITE_NOTADB;
    }
}

}  // namespace

QString interruptedChangeNote(const QString &path)
{
    return QStringLiteral(" A cópia do banco de dados feita antes de uma troca de senha interrompida está em \"%1\", "
                          "com a senha anterior; não a apague.")
        .arg(passwordChangeCopy(path));
}

QString settleInterruptedPasswordChange(const QString &path, const QList<QByteArray> &known, bool *undecided)
{
    *undecided = false;
    const QString copy = passwordChangeCopy(path);
    struct stat st {};
    if (::lstat(QFile::encodeName(copy).constData(), &st) != 0)
        return {};
    // Only a copy the change could have made: a file of this user's. Anything else is left where it is (a
    // change refuses to start while it is there).
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        qCWarning(zelData) << copy << "is not a copy this program made; left alone";
        return {};
    }
    qCWarning(zelData) << "found the copy of an interrupted password change:" << copy;
    Connection c;
    // Opening rolls back what the change had begun and not ended (its journal). A file whose lock is held may
    // be in the middle of a change made now, elsewhere: its copy is left alone.
    bool busy = false;
    const std::optional<QByteArray> key = openWithOneOf(c, path, known, &busy);
    if (busy)
        return {};
    if (!key) {
        *undecided = true;
        return {};
    }
    // The write lock is taken first and held while the copy is judged and removed: a change in progress holds
    // it from before its copy is made to its end, so a copy found under the lock is a leftover.
    try {
        c.setBusyTimeout(200);
        c.exec("BEGIN IMMEDIATE");
    } catch (const DbError &e) {
        qCInfo(zelData) << path
                        << "is being written elsewhere; its copy is left for a later opening:" << e.description();
        return {};
    }
    if (sound(c, path)) {
        // The catalogue is whole: the copy (the whole catalogue under the old password) goes, and so does a
        // journal the change kept, which holds its pages under the old password too.
        removeSpentJournal(path);
        const bool samePassword = copyHasPassword(copy, *key);
        const bool removed = QFile::remove(copy);
        c.close();
        if (!removed)
            return QStringLiteral("O banco de dados \"%1\" está inteiro, mas a cópia deixada por uma troca de senha "
                                  "interrompida (\"%2\") não pôde ser apagada; apague-a você mesmo.")
                .arg(path, copy);
        return samePassword
                   ? QStringLiteral("A troca de senha do banco de dados \"%1\" foi interrompida antes do fim: o "
                                    "banco de dados continua com a senha anterior, e a cópia feita antes da troca foi "
                                    "apagada.")
                         .arg(path)
                   : QStringLiteral("A troca de senha do banco de dados \"%1\" foi interrompida depois de concluída: o "
                                    "banco de dados já usa a nova senha, e a cópia com a senha anterior foi apagada.")
                         .arg(path);
    }
    c.close();
    for (const QByteArray &k : known) {
        if (!k.isEmpty() && opensSound(copy, k)) {
            if (putBack(copy, path) && opensSound(path, k)) {
                rememberCatalogueKey(path, k);
                return QStringLiteral("O banco de dados \"%1\" estava danificado depois de uma troca de senha "
                                      "interrompida e foi recuperado da cópia feita antes da troca; ele continua com "
                                      "a senha anterior.")
                    .arg(path);
            }
            break;
        }
    }
    return QStringLiteral("O banco de dados \"%1\" está danificado depois de uma troca de senha interrompida, e a "
                          "cópia feita antes da troca (\"%2\") não pôde ser posta no lugar dele; nada foi apagado.")
        .arg(path, copy);
}

QString passwordChangeCopy(const QString &path) { return path + QStringLiteral(".senha-anterior"); }

void setPasswordChangeHook(std::function<void(const char *)> h) { hook() = std::move(h); }

QString passwordChangeDuration(qint64 bytes)
{
    const double seconds = double(bytes) / kRekeyBytesPerSecond;
    if (seconds < 5)
        return QStringLiteral("alguns segundos");
    if (seconds < 90)
        return QStringLiteral("cerca de %1 segundos").arg(qMax(5, int(std::lround(seconds / 5) * 5)));
    return QStringLiteral("cerca de %1 minutos").arg(qMax(2, int(std::lround(seconds / 60))));
}

void changeCataloguePassword(const QString &path, const QByteArray &current, const QByteArray &replacement,
                             const std::function<bool()> &stopRequested)
{
    const auto stopped = [&] { return stopRequested && stopRequested(); };
    const auto stoppedError = [] {
        return DbError(QStringLiteral("a troca da senha foi interrompida antes de regravar o banco de dados; ele "
                                      "continua com a senha anterior."),
                       kPasswordChangeStopped);
    };
    if (isServerLocation(path))
        throw DbError(QStringLiteral("a senha do banco de dados só se aplica a um catálogo em arquivo; a de um "
                                     "servidor é a do usuário no servidor."));
    if (replacement.isEmpty())
        throw DbError(QStringLiteral("a nova senha não pode ser vazia."));
    const QString copy = passwordChangeCopy(path);
    const QString unchanged = QStringLiteral(
        " A senha não foi alterada: o banco de dados continua com a senha anterior.");
    Connection c;
    try {
        c.open(path, current);
    } catch (const DbError &e) {
        if ((e.code() & 0xFF) == SQLITE_NOTADB)
            throw DbError(QStringLiteral("a senha atual do banco de dados está incorreta; a senha não foi alterada."),
                          kWrongCurrentPassword);
        throw DbError(e.description() + unchanged, e.code());
    }
    if (const QString why = catalogueMismatch(c); !why.isEmpty())
        throw DbError(QStringLiteral("o arquivo \"%1\" não é um banco de dados do software: %2.").arg(path, why) +
                      unchanged);
    if (c.readOnly())
        throw DbError(readOnlyDescription());
    bool copyMade = false;
    try {
        // In exclusive locking mode the lock taken for the copy is kept through the re-encryption and its
        // check, until the connection closes: no other computer writes between the copy and the new file (a
        // write the copy would lose if it were put back).
        c.exec("PRAGMA locking_mode = EXCLUSIVE");
        c.exec("BEGIN IMMEDIATE");
        Statement read(c, "SELECT count(*) FROM sqlite_master");
        read.next();
        const int fd = createCopyFile(path, copy);
        copyMade = true;
        copyThroughConnection(c, fd, copy, stopped, stoppedError);
        c.exec("COMMIT");
        step("copied");
        // The last moment a stop leaves everything as it was.
        if (stopped())
            throw stoppedError();
    } catch (const DbError &e) {
        c.close();
        if (copyMade)
            QFile::remove(copy);
        if (e.code() == kPasswordChangeStopped)
            throw;
        throw DbError(QStringLiteral("não foi possível fazer a cópia de segurança antes da troca da senha: ") +
                          e.description() + unchanged,
                      e.code());
    }

    // The engine re-encrypts every page in one transaction. It answers SQLITE_OK even when that transaction's
    // commit failed (SQLCipher 3.4 ignores it), so only reading the file again, with the new password, tells
    // whether it worked; the check reads it beside this connection, whose lock it keeps meanwhile.
    int rc = sqlite3_rekey(c.handle(), replacement.constData(), int(replacement.size()));
    const QString engineText = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(c.handle()));
    step("rekeyed");
    // A commit that did not end leaves its journal live: the re-encryption failed, whatever the engine said.
    UnlockedCheck check;
    const bool rekeyed = rc == SQLITE_OK && journalState(path) != Journal::Live && check.opensSound(path, replacement);
    // The journal and the copy go while the lock is held: nobody else can have a journal of their own, and no
    // opening elsewhere takes the copy for one left by an interrupted change.
    if (rekeyed) {
        removeSpentJournal(path);
        QFile::remove(copy);
    }
    c.close();
    check.close();
    if (rekeyed) {
        rememberCatalogueKey(path, replacement);
        return;
    }
    // What the connection's own rollback left.
    removeSpentJournal(path);
    const QString why = rc == SQLITE_OK ? QStringLiteral("o arquivo com a nova senha não passou na verificação.")
                                        : describeEngineError(rc, rc, engineText);
    // The engine rolled its change back: the file is as the copy.
    if (opensSound(path, current)) {
        QFile::remove(copy);
        throw DbError(QStringLiteral("não foi possível trocar a senha do banco de dados: ") + why + unchanged, rc);
    }
    if (putBack(copy, path) && opensSound(path, current))
        throw DbError(QStringLiteral("não foi possível trocar a senha do banco de dados: ") + why +
                          QStringLiteral(" O arquivo foi recuperado da cópia feita antes da troca e continua com a "
                                         "senha anterior."),
                      rc);
    throw DbError(
        QStringLiteral("não foi possível trocar a senha do banco de dados: ") + why +
            QStringLiteral(" A cópia do banco de dados com a senha anterior está em \"%1\"; não a apague.").arg(copy),
        rc);
}

}  // namespace zel
