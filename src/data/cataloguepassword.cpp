#include "data/cataloguepassword.h"

#include "data/catalog.h"
#include "data/database.h"
#include "data/location.h"
#include "data/serverdialect.h"
#include "data/schema.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <system_error>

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

// The file opens with key, is shaped as a catalogue and every page reads back whole.
bool opensSound(const QString &path, const QByteArray &key)
{
    try {
        Connection c;
        c.open(path, key);
        if (!catalogueMismatch(c).isEmpty())
            return false;
        Statement check(c, "PRAGMA integrity_check(1)");
        return check.next() && check.text(0) == QLatin1String("ok");
    } catch (const DbError &e) {
        qCWarning(zelData) << "checking" << path << "failed:" << e.description();
        return false;
    }
}

// Copies the file's bytes, read through the connection's own descriptor (closing another descriptor of the
// file would drop the locks this process holds on it), to a new file at target, flushed to the disk.
void copyThroughConnection(Connection &c, const QString &target)
{
    sqlite3_file *file = nullptr;
    sqlite3_int64 bytes = 0;
    if (sqlite3_file_control(c.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xFileSize(file, &bytes) != SQLITE_OK)
        throw DbError(QStringLiteral("o arquivo do banco de dados não pôde ser lido."));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("não foi possível criar a cópia \"%1\" (%2).").arg(target, out.errorString()));
    QByteArray buffer;
    for (sqlite3_int64 at = 0; at < bytes;) {
        const int n = int(std::min<sqlite3_int64>(1 << 20, bytes - at));
        buffer.resize(n);
        if (file->pMethods->xRead(file, buffer.data(), n, at) != SQLITE_OK)
            throw DbError(QStringLiteral("erro de leitura no disco do banco de dados."), SQLITE_IOERR);
        if (out.write(buffer) != n)
            throw DbError(QStringLiteral("não foi possível gravar a cópia \"%1\" (%2).").arg(target, out.errorString()),
                          SQLITE_FULL);
        at += n;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw DbError(QStringLiteral("não foi possível gravar a cópia \"%1\" (%2).").arg(target, out.errorString()),
                      SQLITE_FULL);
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

}  // namespace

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

void changeCataloguePassword(const QString &path, const QByteArray &current, const QByteArray &replacement)
{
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
    try {
        // The copy is what the file holds while no other computer writes to it.
        c.exec("BEGIN IMMEDIATE");
        Statement read(c, "SELECT count(*) FROM sqlite_master");
        read.next();
        copyThroughConnection(c, copy);
        c.exec("COMMIT");
    } catch (const DbError &e) {
        c.close();
        QFile::remove(copy);
        throw DbError(QStringLiteral("não foi possível fazer a cópia de segurança antes da troca da senha: ") +
                          e.description() + unchanged,
                      e.code());
    }
    step("copied");

    // The engine re-encrypts every page in one transaction. It answers SQLITE_OK even when that transaction's
    // commit failed (SQLCipher 3.4 ignores it), so only opening the file again tells whether it worked.
    int rc = sqlite3_rekey(c.handle(), replacement.constData(), int(replacement.size()));
    const QString engineText = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(c.handle()));
    c.close();
    step("rekeyed");
    if (rc == SQLITE_OK && opensSound(path, replacement)) {
        QFile::remove(copy);
        rememberCatalogueKey(path, replacement);
        return;
    }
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
