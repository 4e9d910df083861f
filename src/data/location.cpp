/*
 * Locates the program's files. installedDataFolder decides whether the program runs installed, and
 * the other two functions choose between the program's folder and the installed or per-user places
 * on that answer.
 */
#include "data/location.h"

#include "data/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Relative to the installation prefix; set by the build from GNUInstallDirs.
#ifndef ZELMORA_BIN_DIR
#define ZELMORA_BIN_DIR "bin"
#endif
#ifndef ZELMORA_PROGRAM_DIR
#define ZELMORA_PROGRAM_DIR "libexec/zelmora"
#endif
#ifndef ZELMORA_DATA_DIR
#define ZELMORA_DATA_DIR "share/zelmora"
#endif

namespace zel {

QString installedDataFolder()
{
    // Cleaning drops trailing or doubled slashes, so the suffix test compares whole components.
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(programFolder()));
    // For example, a program folder /usr/libexec/zelmora matches the suffix "/libexec/zelmora".
    // That gives the prefix /usr and the data folder /usr/share/zelmora, which counts only if it
    // exists as a folder.
    for (const char *installedAt : {ZELMORA_PROGRAM_DIR, ZELMORA_BIN_DIR}) {
        const QString suffix = QLatin1Char('/') + QDir::cleanPath(QString::fromUtf8(installedAt));
        if (!folder.endsWith(suffix))
            continue;
        const QString prefix = folder.left(folder.size() - suffix.size());
        const QString data = prefix + QLatin1Char('/') + QString::fromUtf8(ZELMORA_DATA_DIR);
        if (QFileInfo(data).isDir())
            return data;
    }
    return {};
}

QString localDatabaseFile()
{
    // From the build folder, the catalogue sits beside the program.
    if (!runsInstalled())
        return programFile(QStringLiteral("dados.mde"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("dados.mde")));
}

QString pictureFile(const QString &name)
{
    const QString data = installedDataFolder();
    // Not installed: the picture is looked up beside the program.
    if (data.isEmpty())
        return programFile(name);
    return QDir::toNativeSeparators(QDir(data).filePath(name));
}

}  // namespace zel
