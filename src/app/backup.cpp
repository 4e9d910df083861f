#include "app/backup.h"

#include "common/dialogs.h"
#include "data/catalog.h"
#include "data/database.h"
#include "data/location.h"
#include "data/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zel::backup {
namespace {

const QString kFilter = QStringLiteral("Arquivo de banco de dados(*.mde)");

// The ten tables every catalogue holds.
constexpr const char *kCountTables =
    "select count(*) from sqlite_master where type = 'table' and name in (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

[[noreturn]] void fail(const QString &description) { throw DbError(description); }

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
void copyBytes(QFile &in, QFileDevice &out)
{
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(1 << 20);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError)
            fail(QStringLiteral("não foi possível ler o arquivo \"%1\" (%2).").arg(in.fileName(), in.errorString()));
        if (out.write(buffer) != buffer.size())
            fail(QStringLiteral("não foi possível gravar o arquivo \"%1\" (%2).").arg(out.fileName(), out.errorString()));
    }
    if (in.error() != QFileDevice::NoError)
        fail(QStringLiteral("não foi possível ler o arquivo \"%1\" (%2).").arg(in.fileName(), in.errorString()));
}

// The copy opens with the current password and holds the catalogue's tables.
void checkCatalogue(const QString &path, const QString &shownName)
{
    Connection c;
    try {
        c.open(path, databaseKey());
        Statement st(c, kCountTables);
        st.bindAll("cadcd", "livros", "arquivos", "cdartista", "cddist", "cdgenero", "cddiretor", "livautor",
                   "liveditora", "livgenero");
        if (st.next() && st.integer(0) == 10)
            return;
    } catch (const DbError &) {
    }
    fail(QStringLiteral("o arquivo \"%1\" não é um backup do banco de dados do software ou a senha do banco de "
                        "dados está incorreta; o banco de dados atual não foi alterado.")
             .arg(shownName));
}

}  // namespace

QString databaseFile() { return localDatabaseFile(); }

void copyDatabaseTo(const QString &target)
{
    const QString source = databaseFile();
    QFile in(source);
    openSource(in);
    if (sameFile(source, target))
        fail(QStringLiteral("o arquivo escolhido é o próprio banco de dados do software; escolha outro nome para o "
                            "backup."));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("não foi possível gravar o arquivo \"%1\" (%2).").arg(target, out.errorString()));
    copyBytes(in, out);
    if (!out.commit())
        fail(QStringLiteral("não foi possível gravar o arquivo \"%1\" (%2).").arg(target, out.errorString()));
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

    QTemporaryFile copy(target + QStringLiteral(".restaurar.XXXXXX"));
    if (!copy.open())
        fail(QStringLiteral("não foi possível gravar o arquivo \"%1\" (%2).").arg(copy.fileTemplate(), copy.errorString()));
    copyBytes(in, copy);
    if (!copy.flush())
        fail(QStringLiteral("não foi possível gravar o arquivo \"%1\" (%2).").arg(copy.fileName(), copy.errorString()));
#ifdef Q_OS_UNIX
    ::fsync(copy.handle());
#endif
    copy.close();
    const QString copyPath = copy.fileName();

    checkCatalogue(copyPath, source);

    // The restored file keeps the access rights of the one it replaces.
    const QFileInfo current(target);
    QFile::setPermissions(copyPath, current.exists() ? current.permissions()
                                                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ReadGroup | QFileDevice::ReadOther);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(copyPath).toStdString()),
                            std::filesystem::path(QFile::encodeName(target).toStdString()), ec);
    if (ec)
        fail(QStringLiteral("não foi possível substituir o arquivo \"%1\" (%2).")
                 .arg(target, QString::fromLocal8Bit(ec.message().c_str())));
    copy.setAutoRemove(false);
}

void realizarBackup(QWidget *owner)
{
    const QString target =
        dialogs().saveFile(owner, QStringLiteral("Realizar backup do banco de dados"), kFilter, QString());
    if (target.isEmpty())
        return;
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
    const QString source =
        dialogs().openFile(owner, QStringLiteral("Restaurar backup do banco de dados"), kFilter, QString());
    if (source.isEmpty())
        return;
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
