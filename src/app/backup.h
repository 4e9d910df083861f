#pragma once
// "Realizar backup" and "Restaurar backup": whole-file copies of dados.mde in
// the program's folder (never the network file of the location setting); when the location names a
// server, the server catalogue copied to and from a catalogue file.

#include "data/catalogcopy.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace zel::backup {

// The local dados.mde (zel::localDatabaseFile()): the program's folder, or the user's data folder when installed.
QString databaseFile();

// Copies dados.mde byte for byte to target, replacing an existing file, with dados.mde's own permissions. The
// bytes are read under a read transaction on dados.mde (another computer's
// commit waits), written to a temporary file beside the target, checked page
// by page with the catalogue's password (a backup keeps the password the file has), and only then renamed
// over the target: a failed or torn copy leaves an older backup of that name as it was. Throws DbError.
void copyDatabaseTo(const QString &target);
// Runs after each block of the copy, and after each page of rows of a server catalogue's backup or restore
// made from the menu (tests: another connection acts mid-copy, the server goes away).
void setCopyChunkHook(std::function<void()> hook);

// Puts a copy of source in the place of dados.mde. A source that the catalogue's password does not open is
// opened with the password the person gives (the password asker; nothing is replaced when none is given), and
// the program goes on with that password. The copy is made beside
// dados.mde, opened with that password and checked for the catalogue's
// tables and their columns (zel::catalogueMismatch, whose reason the refusal names) and the engine's
// integrity check, and only then renamed over dados.mde in one step: a refused or
// failed restore leaves dados.mde as it was. Throws DbError.
void restoreDatabaseFrom(const QString &source);

// The same for a catalogue on a server (the location names one). The backup is a new catalogue file,
// readable by its owner alone (0600), under fileKey (empty: the program's password, which anyone with the
// program knows), holding every row of one snapshot of the catalogue; it replaces target only once written
// whole and checked. The restore checks source as above, then replaces every row of the
// server catalogue with its rows in one transaction (copyCatalogueRows): other computers keep reading the
// old rows until it commits, and their writes wait for it. Throw DbError.
TableCounts copyServerCatalogueTo(const QString &location, const QString &target, const CopyProgress &progress = {},
                                  const QByteArray &fileKey = {});
TableCounts restoreServerCatalogueFrom(const QString &source, const QString &location,
                                       const CopyProgress &progress = {});

// What "Realizar backup" says of a server catalogue's backup written with the program's password.
inline QString defaultPasswordBackupText()
{
    return QStringLiteral("Backup realizado, mas com a senha padrão do software: qualquer pessoa que tenha o software "
                          "e uma cópia do arquivo pode ler todo o catálogo.");
}

// The menu items: dialog, connection closed, copy, message, abrirbanco. While
// a disc write runs they refuse and leave the connection alone.
void realizarBackup(QWidget *owner);
void restaurarBackup(QWidget *owner);

}  // namespace zel::backup
