#include "app/backup.h"

#include "common/dialogs.h"
#include "data/catalog.h"
#include "data/database.h"
#include "data/filebytes.h"
#include "data/keyring.h"
#include "data/location.h"
#include "data/schema.h"
#include "data/secret.h"
#include "data/serverdialect.h"
#include "data/settings.h"

#include <QApplication>

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>


#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace zel::backup {
namespace {

const QString kFilter = QStringLiteral("Arquivo de banco de dados(*.mde)");

[[noreturn]] void fail(const QString &description) { throw DbError(description); }

std::function<void()> &chunkHook()
{
    static std::function<void()> hook;
    return hook;
}

// Why writing the file at path failed, in words a person understands; the
// system's text goes to the log. Called right after the failing call (errno).
QString writeFailure(const QString &path, const QFileDevice &out, qint64 needed)
{
    const int err = errno;
    qCWarning(zelData) << "writing" << path << "failed:" << out.errorString() << err;
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    const bool noRoom = volume.isValid() && volume.bytesAvailable() >= 0 &&
                        volume.bytesAvailable() < needed + (1 << 16);
    if (err == ENOSPC || err == EDQUOT || err == EFBIG || noRoom)
        return QStringLiteral("não foi possível gravar o arquivo \"%1\": o disco está cheio.").arg(path);
    if (err == EACCES || err == EPERM || err == EROFS || out.error() == QFileDevice::OpenError ||
        out.error() == QFileDevice::PermissionsError)
        return QStringLiteral("não foi possível gravar o arquivo \"%1\": sem permissão para gravar nesse local.")
            .arg(path);
    return QStringLiteral("não foi possível gravar o arquivo \"%1\": erro de gravação no disco.").arg(path);
}

bool sameFile(const QString &a, const QString &b)
{
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                       std::filesystem::path(QFile::encodeName(b).toStdString()), ec) &&
           !ec;
}

void openSource(QFile &in)
{
    const QString path = in.fileName();
    const QFileInfo info(path);
    if (!info.exists())
        fail(QStringLiteral("o arquivo \"%1\" não foi encontrado.").arg(path));
    if (info.isDir())
        fail(QStringLiteral("\"%1\" é uma pasta, não um arquivo de banco de dados.").arg(path));
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("não foi possível ler o arquivo \"%1\" (%2).").arg(path, in.errorString()));
}

// Copies every byte of in to out.
void copyBytes(QFile &in, QFileDevice &out, const QString &shown)
{
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(1 << 20);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError)
            fail(QStringLiteral("não foi possível ler o arquivo \"%1\" (%2).").arg(in.fileName(), in.errorString()));
        if (out.write(buffer) != buffer.size())
            fail(writeFailure(shown, out, in.size()));
    }
    if (in.error() != QFileDevice::NoError)
        fail(QStringLiteral("não foi possível ler o arquivo \"%1\" (%2).").arg(in.fileName(), in.errorString()));
}

// Writes the copy to disk and closes it.
void finishCopy(QFile &copy, const QString &shown, qint64 needed)
{
    if (!copy.flush())
        fail(writeFailure(shown, copy, needed));
#ifdef Q_OS_UNIX
    if (::fsync(copy.handle()) != 0)
        fail(writeFailure(shown, copy, needed));
#endif
    copy.close();
}

// The file opens with the current password, holds the catalogue's tables with their columns and every page
// reads back whole (a damaged page fails the engine's check). A file that opens but is not shaped as a
// catalogue gives the reason in mismatch (see catalogueMismatch).
bool isSoundCatalogue(const QString &path, const QByteArray &key, QString *mismatch = nullptr)
{
    Connection c;
    try {
        c.open(path, key);
        if (const QString why = catalogueMismatch(c); !why.isEmpty()) {
            qCWarning(zelData) << path << "is not shaped as a catalogue:" << why;
            if (mismatch)
                *mismatch = why;
            return false;
        }
        Statement st(c, "PRAGMA integrity_check(1)");
        if (st.next() && st.text(0) == QLatin1String("ok"))
            return true;
        qCWarning(zelData) << "integrity check of" << path << "failed:" << st.text(0);
    } catch (const DbError &e) {
        qCWarning(zelData) << "checking" << path << "failed:" << e.description();
    }
    return false;
}

void checkCatalogue(const QString &path, const QString &shownName, const QByteArray &key)
{
    QString mismatch;
    if (isSoundCatalogue(path, key, &mismatch))
        return;
    if (!mismatch.isEmpty())
        fail(QStringLiteral("o arquivo \"%1\" não é um backup do banco de dados do software: %2; o banco de dados "
                            "atual não foi alterado.")
                 .arg(shownName, mismatch));
    fail(QStringLiteral("o arquivo \"%1\" não é um backup do banco de dados do software, está danificado ou a senha "
                        "do banco de dados está incorreta; o banco de dados atual não foi alterado.")
             .arg(shownName));
}

void replaceWith(const QString &from, const QString &target)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(target).toStdString()), ec);
    if (ec)
        fail(QStringLiteral("não foi possível substituir o arquivo \"%1\" (%2).")
                 .arg(target, QString::fromLocal8Bit(ec.message().c_str())));
}

// The permission bits of the file at path, or otherwise when it is not there.
mode_t modeOf(const QString &path, mode_t otherwise)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : otherwise;
}

void setMode(const QString &path, mode_t mode)
{
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        fail(QStringLiteral("não foi possível definir as permissões do arquivo \"%1\".").arg(path));
}

// The password of a backup file: the one of the catalogue it will replace, or another one it was given (the
// person is asked for it through the password asker). Throws DbError, saying that nothing was changed.
QByteArray backupKey(const QString &source, const QString &target)
{
    Connection probe;
    try {
        openCatalogue(probe, source, catalogueKey(target));
    } catch (const DbError &e) {
        if (e.code() == kPasswordNotGiven)
            fail(e.description() + QStringLiteral(" O banco de dados atual não foi alterado."));
        // Told apart by the checks that follow.
        return catalogueKey(target);
    }
    return probe.key();
}

// After a restore the catalogue at target has the backup's password: kept in memory, and in the keyring in
// place of a password kept there before.
void takeRestoredKey(const QString &target, const QByteArray &key)
{
    rememberCatalogueKey(target, key);
    if (Keyring *ring = keyring(); ring && ring->read(target).has_value()) {
        if (key == defaultDatabaseKey())
            ring->remove(target);
        else
            ring->write(target, key);
    }
}

}  // namespace

QString databaseFile() { return localDatabaseFile(); }

void setCopyChunkHook(std::function<void()> hook) { chunkHook() = std::move(hook); }

void copyDatabaseTo(const QString &target)
{
    const QString source = databaseFile();
    const QFileInfo info(source);
    if (!info.exists())
        fail(QStringLiteral("o arquivo \"%1\" não foi encontrado.").arg(source));
    if (info.isDir())
        fail(QStringLiteral("\"%1\" é uma pasta, não um arquivo de banco de dados.").arg(source));
    if (sameFile(source, target))
        fail(QStringLiteral("o arquivo escolhido é o próprio banco de dados do software; escolha outro nome para o "
                            "backup."));
    QTemporaryFile copy(target + QStringLiteral(".backup.XXXXXX"));
    if (!copy.open())
        fail(writeFailure(target, copy, info.size()));
    qint64 size = 0;
    QByteArray key;
    {
        // A consistent snapshot: a read transaction on the file while its bytes
        // are copied, so another computer's commit waits for the copy's end. The
        // bytes are read through the connection's own descriptor: closing another
        // descriptor of the file would drop the locks this process holds on it.
        Connection snapshot;
        std::optional<CatalogueFileBytes> file;
        try {
            openCatalogue(snapshot, source, catalogueKey(source));
            snapshot.exec("BEGIN");
            Statement st(snapshot, "SELECT count(*) FROM sqlite_master");
            st.next();
            file.emplace(snapshot);
        } catch (const DbError &e) {
            fail(QStringLiteral("o banco de dados não pôde ser lido para o backup: %1").arg(e.description()));
        }
        const qint64 bytes = file->length();
        QByteArray buffer;
        for (qint64 at = 0; at < bytes;) {
            const int n = int(std::min<qint64>(1 << 20, bytes - at));
            buffer.resize(n);
            if (!file->read(at, buffer.data(), n))
                fail(QStringLiteral("não foi possível ler o arquivo \"%1\": erro de leitura no disco.").arg(source));
            if (copy.write(buffer) != n)
                fail(writeFailure(target, copy, bytes));
            at += n;
            if (chunkHook())
                chunkHook()();
        }
        size = bytes;
        key = snapshot.key();
        snapshot.exec("ROLLBACK");
    }
    finishCopy(copy, target, size);
    // The backup keeps the catalogue's password.
    if (!isSoundCatalogue(copy.fileName(), key))
        fail(QStringLiteral("a cópia do banco de dados não passou na verificação; o backup não foi gravado. Tente "
                            "novamente."));
    // Whoever may not read the catalogue may not read its backup either: the catalogue's own permissions,
    // whatever an older file of that name had.
    setMode(copy.fileName(), modeOf(source, 0600));
    replaceWith(copy.fileName(), target);
    copy.setAutoRemove(false);
}

void restoreDatabaseFrom(const QString &source)
{
    const QString target = databaseFile();
    QFile in(source);
    openSource(in);
    if (sameFile(source, target))
        fail(QStringLiteral("o arquivo escolhido é o próprio banco de dados do software; escolha um arquivo de "
                            "backup."));
    // A journal left by an unfinished change would be applied to the restored file.
    const QFileInfo journal(target + QStringLiteral("-journal"));
    if (journal.exists() && journal.size() > 0)
        fail(QStringLiteral("o banco de dados está em uso ou tem uma alteração não concluída; feche o software nos "
                            "outros computadores e tente novamente."));

    const QByteArray key = backupKey(source, target);
    QTemporaryFile copy(target + QStringLiteral(".restaurar.XXXXXX"));
    if (!copy.open())
        fail(writeFailure(target, copy, in.size()));
    copyBytes(in, copy, target);
    finishCopy(copy, target, in.size());
    const QString copyPath = copy.fileName();

    checkCatalogue(copyPath, source, key);

    // The restored file keeps the access rights of the one it replaces (its owner's alone when there was none).
    setMode(copyPath, modeOf(target, 0600));
    replaceWith(copyPath, target);
    copy.setAutoRemove(false);
    takeRestoredKey(target, key);
}

TableCounts copyServerCatalogueTo(const QString &location, const QString &target, const CopyProgress &progress,
                                  const QByteArray &fileKey)
{
    const QByteArray key = fileKey.isEmpty() ? defaultDatabaseKey() : fileKey;
    if (QFileInfo(target).isDir())
        fail(QStringLiteral("\"%1\" é uma pasta; escolha um nome de arquivo para o backup.").arg(target));
    // A name of its own beside the target, for a catalogue file made there.
    QString temp;
    {
        QTemporaryFile reserve(target + QStringLiteral(".backup.XXXXXX"));
        if (!reserve.open())
            fail(writeFailure(target, reserve, 0));
        temp = reserve.fileName();
    }
    struct Removal {
        QString path;
        bool keep = false;
        ~Removal()
        {
            if (!keep) {
                QFile::remove(path);
                QFile::remove(path + QStringLiteral("-journal"));
            }
        }
    } removal{temp};

    Connection server;
    openCatalogue(server, location, {});
    createCatalogue(temp, key);
    // The owner's alone before any row is in it (its journal takes the same permissions).
    setMode(temp, 0600);
    TableCounts counts;
    {
        Connection file;
        file.open(temp, key);
        counts = copyCatalogueRows(server, file, CopyInto::EmptyCatalogue, progress);
    }
    QFile written(temp);
    if (!written.open(QIODevice::ReadWrite))
        fail(writeFailure(target, written, 0));
    finishCopy(written, target, written.size());
    if (!isSoundCatalogue(temp, key))
        fail(QStringLiteral("a cópia do banco de dados não passou na verificação; o backup não foi gravado. Tente "
                            "novamente."));
    replaceWith(temp, target);
    removal.keep = true;
    return counts;
}

TableCounts restoreServerCatalogueFrom(const QString &source, const QString &location, const CopyProgress &progress)
{
    {
        QFile in(source);
        openSource(in);
    }
    const QByteArray key = backupKey(source, source);
    checkCatalogue(source, source, key);
    Connection file;
    openCatalogue(file, source, key);
    Connection server;
    openCatalogue(server, location, {});
    return copyCatalogueRows(file, server, CopyInto::Replacing, progress);
}

namespace {

// The password of a server catalogue's backup file: one of the person's own, typed twice, or the program's
// (empty) when the person chooses it. Cancelled: nothing (*cancelled set).
QByteArray backupFilePassword(QWidget *owner, bool *cancelled)
{
    const QString title = QStringLiteral("Realizar backup");
    *cancelled = false;
    if (!dialogs().question(owner, title,
                            QStringLiteral("O backup do catálogo do servidor será um arquivo. Deseja protegê-lo com "
                                           "uma senha própria?\n\nSim: digitar uma senha para o arquivo.\nNão: usar "
                                           "a senha padrão do software, que qualquer pessoa com o software conhece.")))
        return {};
    for (;;) {
        QString first = dialogs().password(owner, title, QStringLiteral("Digite a senha do arquivo de backup:"));
        QString second = first.isEmpty() ? QString()
                                         : dialogs().password(owner, title,
                                                              QStringLiteral("Digite a senha novamente, para confirmar:"));
        const bool same = first == second;
        if (second.isEmpty()) {
            secureZero(first);
            *cancelled = true;
            return {};
        }
        secureZero(second);
        if (same)
            return takeUtf8(first);
        secureZero(first);
        warn(owner, title, QStringLiteral("As senhas digitadas não são iguais. Digite a senha novamente."));
    }
}

void backupServer(QWidget *owner, const QString &location, const QString &target)
{
    bool cancelled = false;
    QByteArray password = backupFilePassword(owner, &cancelled);
    if (cancelled)
        return;
    const bool ownPassword = !password.isEmpty();
    try {
        BusyPointer busy;
        copyServerCatalogueTo(
            location, target,
            [](qint64, qint64) {
                if (chunkHook())
                    chunkHook()();
            },
            password);
    } catch (const DbError &e) {
        // Nothing of a failed backup is kept: a file of that name stays as it was.
        const QString why = e.description();
        showError(owner, why.contains(QStringLiteral("não foi gravado"))
                             ? why
                             : why + QStringLiteral(" O backup não foi gravado."));
        return;
    }
    if (!ownPassword)
        warn(owner, QStringLiteral("Backup"), defaultPasswordBackupText());
    else
        info(owner, QStringLiteral("Backup"), QStringLiteral("Backup realizado com sucesso!"));
}

void restoreServer(QWidget *owner, const QString &source, const QString &location)
{
    // A login that may only read is told so before anything is asked.
    if (Connection *db = catalogueConnection(); !db) {
        return;
    } else if (db->readOnly()) {
        showError(owner, readOnlyDescription(*db));
        return;
    }
    // Every computer using the catalogue sees the change: asked first.
    if (!dialogs().question(owner, QStringLiteral("Restaurar backup"),
                            QStringLiteral("Todos os itens, livros e arquivos do catálogo no servidor \"%1\" serão "
                                           "substituídos pelos do backup \"%2\", para todos os computadores que o "
                                           "usam. Deseja continuar?")
                                .arg(locationForDisplay(location), source)))
        return;
    try {
        BusyPointer busy;
        restoreServerCatalogueFrom(source, location, [](qint64, qint64) {
            if (chunkHook())
                chunkHook()();
        });
    } catch (const DbError &e) {
        const QString why = e.description();
        showError(owner, why.contains(QStringLiteral("não foi alterado"))
                             ? why
                             : why + QStringLiteral(" O catálogo no servidor não foi alterado."));
        return;
    }
    info(owner, QStringLiteral("Backup"), QStringLiteral("Backup restaurado com sucesso!"));
}

}  // namespace

void realizarBackup(QWidget *owner)
{
    const QString target = dialogs().saveFile(owner, QStringLiteral("Realizar backup do banco de dados"), kFilter,
                                              QString());
    if (target.isEmpty())
        return;
    // A server catalogue is read from one snapshot, whatever is being written meanwhile.
    if (const QString location = databasePath(); isServerLocation(location)) {
        backupServer(owner, location, target);
        return;
    }
    // A disc write in progress keeps the file: the backup waits for its end.
    if (writeInProgress()) {
        showError(owner, writeInProgressMessage());
        return;
    }
    fecharbanco();
    try {
        copyDatabaseTo(target);
        info(owner, QStringLiteral("Backup"), QStringLiteral("Backup realizado com sucesso!"));
    } catch (const DbError &e) {
        showError(owner, e.description());
    }
    modcontrole::abrirbanco();
}

void restaurarBackup(QWidget *owner)
{
    const QString source = dialogs().openFile(owner, QStringLiteral("Restaurar backup do banco de dados"), kFilter,
                                              QString());
    if (source.isEmpty())
        return;
    if (writeInProgress()) {
        showError(owner, writeInProgressMessage());
        return;
    }
    if (const QString location = databasePath(); isServerLocation(location)) {
        restoreServer(owner, source, location);
        return;
    }
    fecharbanco();
    try {
        restoreDatabaseFrom(source);
        info(owner, QStringLiteral("Backup"), QStringLiteral("Backup restaurado com sucesso!"));
    } catch (const DbError &e) {
        showError(owner, e.description());
    }
    modcontrole::abrirbanco();
}

}  // namespace zel::backup
