#pragma once
// The program-wide connection and abrirbanco (module modcontrole), plus the
// creation of an empty catalogue file.

#include "data/database.h"

#include <QString>

#include <functional>

namespace modcontrole {

// Opens the database file named by the location setting and makes it the
// program-wide connection. Windows reach the catalogue through
// zel::catalogueConnection(), which calls this. The setting is read at every call; an open handle
// on the same file with the same key is reused, so later calls cost a stat.
// A failure is reported through the opening-error reporter and the
// connection is then left unopened.
void abrirbanco();

}  // namespace modcontrole

namespace zel {

// Opens path as a catalogue: the file opens with the key and holds the
// catalogue's ten tables (an empty or foreign file is refused). A server location connects instead (the
// key is not used) and the database must hold the ten tables. Throws DbError.
// When key does not open the file, the password kept for it this run, the default one and the one in the
// keyring are tried; then, for a file that may be a catalogue, the password asker is asked until a password
// opens it or the person cancels (kPasswordNotGiven). The password that opened it is kept in memory
// (rememberCatalogueKey) and connection.key() gives it.
void openCatalogue(Connection &c, const QString &path, const QByteArray &key);
// True when the connection's file holds the ten tables of a catalogue. Throws DbError.
bool hasCatalogueTables(Connection &c);

// A disc write in progress anywhere in the program. While one runs, the
// operations that close, replace or move the catalogue file (backup, restore,
// the network test) refuse with writeInProgressMessage().
class WriteInProgress {
public:
    WriteInProgress();
    ~WriteInProgress();
    WriteInProgress(const WriteInProgress &) = delete;
    WriteInProgress &operator=(const WriteInProgress &) = delete;
};
bool writeInProgress();
QString writeInProgressMessage();

// The program-wide connection.
Connection &conexao();

// How a window reaches the catalogue: runs modcontrole::abrirbanco() and returns the program-wide
// connection, or nullptr when it could not be opened (the opening error has been told to the user).
Connection *catalogueConnection();
// The connection catalogueConnection() gave, for an operation that goes on to report its own failure
// after the opening error: throws DbError ("o banco de dados não está aberto.") for nullptr.
Connection &requireOpen(Connection *db);
// Closes the program-wide connection (backup and restore).
void fecharbanco();

// Path of the catalogue the location setting names ("SemRede" or absent: localDatabaseFile()), or the
// location set for this run.
QString databasePath();
// A location that replaces the setting's for the rest of this process, never stored (the command line's
// --banco); empty gives the setting back.
void setLocationForThisRun(const QString &location);
// The program's own password of a catalogue file: the setting "SenhaBanco" (absent: the catalogue's
// original one). Every catalogue whose owner never gave it a password of their own has it.
QByteArray defaultDatabaseKey();
// The password of the catalogue file at path for this run: the one that last opened it (typed, from the
// keyring, or given by rememberCatalogueKey), else the default one.
QByteArray catalogueKey(const QString &path);
// The password of the catalogue the location names: catalogueKey(databasePath()).
QByteArray databaseKey();
// Keeps the password of a catalogue file in memory until the program ends (never anywhere else); the
// default one or an empty one forgets it.
void rememberCatalogueKey(const QString &path, const QByteArray &key);

// A file that the password at hand does not open but that has the shape of a catalogue encrypted with
// another one (see mayBeCatalogue) is opened with the password the person gives here: the asker gets the
// file's path and whether the password given before was wrong, and returns the password (empty: cancelled)
// and whether to keep it in the keyring. Nobody asks when none is installed.
struct CataloguePassword {
    QByteArray password;
    bool remember = false;
};
using CataloguePasswordAsker = std::function<CataloguePassword(const QString &path, bool refusedBefore)>;
void setCataloguePasswordAsker(CataloguePasswordAsker asker);
// The code of the failure to open such a file when nobody gave its password (nobody to ask, or cancelled).
inline constexpr int kPasswordNotGiven = 1001;
// The engine cannot tell a wrong password from a file that is no database at all, nor from a first page
// damaged: all fail the check of the first page. A catalogue file is pages of 4,096 bytes that look like
// random bytes from the first one on (a plain SQLite file starts with its header, compressed files and
// archives with their own signature, other files have few distinct byte values); true for a file of that
// shape, whole or cut short (see isWholePages).
bool mayBeCatalogue(const QString &path);
// True when the file is whole pages of 4,096 bytes, as every catalogue file is: one that is not was cut short
// (a copy or a disk that failed) and is damaged, whatever password opens its first page.
bool isWholePages(const QString &path);
// How many passwords the asker is asked for before the opening gives up saying that the password is wrong or
// the file damaged (no password answers a damaged first page).
inline constexpr int kPasswordAttempts = 3;
// The code of that failure, and of a file found damaged once a password opened it.
inline constexpr int kWrongPasswordOrDamaged = 1004;
// What the person is told to do about a damaged catalogue file.
QString restoreAdvice();

// Who tells the user that the catalogue could not be opened; the windows install the message box.
using OpenErrorReporter = std::function<void(const QString &message)>;
void setOpenErrorReporter(OpenErrorReporter reporter);
// Who tells the user what an opening found and did on its own (a copy left by an interrupted password change,
// removed or put back); the windows install a message box, the command line its error stream. Nobody: the
// log only.
using OpenNoticeReporter = std::function<void(const QString &notice)>;
void setOpenNoticeReporter(OpenNoticeReporter reporter);

// The full text of the opening error for a description.
QString openErrorMessage(const QString &description);
// Tells the user, through the reporter, that the catalogue could not be opened.
void reportOpenError(const QString &description);

// Creates a new catalogue file with the ten tables; for a server location, the tables, indexes and
// extension in the existing, empty database it names (a database that already holds tables fails with
// the code kServerNotEmpty). Throws DbError.
inline constexpr int kServerNotEmpty = 1000;
void createCatalogue(const QString &path, const QByteArray &key);

// After rows were written with codes of their own (a copy from a file, a restore): the server's next code
// of the media and book tables follows the highest stored one, as the file's does. Nothing for a file.
void alignServerCodes(Connection &c);

// Who asks the person for a server's password (the windows install a password field; nobody asks on the
// command line without a terminal). Gets the location as it may be shown and whether a password given
// before was refused; returns the password, or an empty text when the person cancels.
using ServerPasswordAsker = std::function<QByteArray(const QString &location, bool refusedBefore)>;
void setServerPasswordAsker(ServerPasswordAsker asker);

}  // namespace zel
