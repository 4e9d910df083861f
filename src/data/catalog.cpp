#include "data/catalog.h"

#include "data/location.h"
#include "data/settings.h"

#include <QFile>
#include <QFileInfo>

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

}  // namespace

Connection &conexao()
{
    static Connection connection;
    return connection;
}

void fecharbanco() { conexao().close(); }

QString databasePath()
{
    const QString location = settings::value(settings::kRedeLocal, settings::kSemRede);
    if (location == QLatin1String(settings::kSemRede))
        return localDatabaseFile();
    return location;
}

QByteArray databaseKey()
{
    return settings::value(settings::kSenhaBanco, QStringLiteral("kitu58mopeyw")).toUtf8();
}

void setOpenErrorReporter(OpenErrorReporter r) { reporter() = std::move(r); }

QString openErrorMessage(const QString &description)
{
    return QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ") + description;
}

void createCatalogue(const QString &path, const QByteArray &key)
{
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
    FileId id;
    const bool exists = fileId(path, id);
    if (c.isOpen() && exists && c.path() == path && c.key() == key && id == openFileId())
        return;
    c.close();
    try {
        c.open(path, key);
        openFileId() = id;
    } catch (const DbError &e) {
        if (reporter())
            reporter()(openErrorMessage(e.description()));
    }
}

}  // namespace modcontrole
