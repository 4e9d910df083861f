#pragma once
// "Realizar backup" and "Restaurar backup": whole-file copies of dados.mde in
// the program's folder (never the network file of the location setting).

#include <QString>

class QWidget;

namespace zel::backup {

// The local dados.mde (zel::localDatabaseFile()): the program's folder, or the user's data folder when installed.
QString databaseFile();

// Copies dados.mde byte for byte to target, replacing an existing file; the
// target is written to a temporary file first and renamed, so a failed copy
// leaves an older backup of that name as it was. Throws DbError.
void copyDatabaseTo(const QString &target);

// Puts a copy of source in the place of dados.mde. The copy is made beside
// dados.mde, opened with the current password and checked for the catalogue's
// tables, and only then renamed over dados.mde in one step: a refused or
// failed restore leaves dados.mde as it was. Throws DbError.
void restoreDatabaseFrom(const QString &source);

// The menu items: dialog, connection closed, copy, message, abrirbanco.
void realizarBackup(QWidget *owner);
void restaurarBackup(QWidget *owner);

}  // namespace zel::backup
