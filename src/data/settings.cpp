#include "data/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <memory>

namespace zel::settings {
namespace {
QString &settingsFile()
{
    static QString path;
    return path;
}

std::unique_ptr<QSettings> open()
{
    if (!settingsFile().isEmpty())
        return std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zelmora_CD_DVD"),
                                       QStringLiteral("Zelmora_CD_DVD"));
}

QString fullKey(const QString &key) { return QStringLiteral("Configurações/") + key; }
}  // namespace

QString value(const QString &key, const QString &defaultValue)
{
    return open()->value(fullKey(key), defaultValue).toString();
}

void setValue(const QString &key, const QString &value)
{
    auto s = open();
    s->setValue(fullKey(key), value);
    s->sync();
}

void setSettingsFile(const QString &path) { settingsFile() = path; }

}  // namespace zel::settings

namespace zel {
namespace {
QString &folderOverride()
{
    static QString folder;
    return folder;
}
}  // namespace

QString programFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString &folder) { folderOverride() = folder; }

QString programFile(const QString &name) { return QDir::toNativeSeparators(QDir(programFolder()).filePath(name)); }

}  // namespace zel

static void initZelmoraResources() { Q_INIT_RESOURCE(zelmora); }

namespace zel {
void initResources()
{
    static const bool done = (initZelmoraResources(), true);
    Q_UNUSED(done);
}
}  // namespace zel
