#pragma once
// Where the program's own files lie: beside the program when it runs from
// its build folder, in the platform's places when it runs installed.
//
// Installed means: the program's folder is <prefix>/bin or
// <prefix>/libexec/zelmora and <prefix>/share/zelmora exists. Then the
// program's folder cannot be written, so the catalogue of "SemRede" is
// dados.mde in the user's data folder (QStandardPaths::AppDataLocation) and
// the pictures lie in <prefix>/share/zelmora.

#include <QString>

namespace zel {

// <prefix>/share/zelmora when the program runs installed, empty otherwise.
QString installedDataFolder();
inline bool runsInstalled() { return !installedDataFolder().isEmpty(); }

// The catalogue that "SemRede" stands for: dados.mde in the program's folder,
// or in the user's data folder when installed. The folder is not created.
QString localDatabaseFile();

// A picture file of the program (fundo.gif): beside the program, or in
// <prefix>/share/zelmora when installed.
QString pictureFile(const QString &name);

}  // namespace zel
