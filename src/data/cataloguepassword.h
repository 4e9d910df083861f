#pragma once
// A catalogue file's password of its own: setting it, changing it and going back to the program's default
// one (Ferramentas → "Senha do banco de dados" and zelmora-cli senha call the same function).

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace zel {

// Re-encrypts the catalogue file at path from the password current to replacement (the default one,
// defaultDatabaseKey(), gives the program's password back). First a copy of the file is made beside it
// (passwordChangeCopy) under a write lock, kept to the end; then the engine re-encrypts every page in one transaction
// (sqlite3_rekey); the file is opened again with the new password and must pass the catalogue check and
// PRAGMA integrity_check before the copy is removed. Any failure leaves the file readable with the current
// password (the engine's own rollback, or else the copy put back in its place) and throws DbError saying so;
// a file that the current password does not open throws kWrongCurrentPassword. On success the new password is
// kept in memory for the file (rememberCatalogueKey); the keyring is the caller's.
// stopRequested (a signal on the command line) is read until the re-encryption begins: a stop before it
// removes the copy and throws kPasswordChangeStopped, the file as it was; the re-encryption itself, once
// begun, runs to its end and its check (the change is then done).
inline constexpr int kWrongCurrentPassword = 1002;
inline constexpr int kPasswordChangeStopped = 1005;
void changeCataloguePassword(const QString &path, const QByteArray &current, const QByteArray &replacement,
                             const std::function<bool()> &stopRequested = {});

// The copy kept beside the file while its password changes. It is made new (never through a link, never over
// anything already at its name, which refuses the change with kPasswordCopyNameTaken), readable by the
// file's owner alone at most, and the file's write lock is held from the copy to the check of the re-encrypted
// file.
QString passwordChangeCopy(const QString &path);
inline constexpr int kPasswordCopyNameTaken = 1003;

// A copy left beside the file by a change that did not end (the program was killed or the computer stopped):
// found when the file is next opened (openCatalogue), before any password is asked. The catalogue is opened
// with each password in known; when one opens it whole, the copy is removed (and the journal the change may
// have left); when the catalogue is damaged and the copy opens whole with one of them, the copy is put back
// in its place. What was done is returned in words for the person (empty when nothing was found).
// undecided is set when no password in known opens the catalogue (it may have the new password): call again
// with the password that opened it, or tell where the copy is (interruptedChangeNote) when none did.
QString settleInterruptedPasswordChange(const QString &path, const QList<QByteArray> &known, bool *undecided);
// Where the copy of an interrupted change lies, for a failed opening's message.
QString interruptedChangeNote(const QString &path);

// How long re-encrypting a file of that many bytes takes, about, in words ("cerca de 2 minutos").
QString passwordChangeDuration(qint64 bytes);
// The speed of a whole change that estimate assumes, in bytes per second: below the 23-29 MB/s bench_senha
// measured on a busy two-core machine (a 145 MB catalogue of 1,000,000 files in 5-6 s).
inline constexpr double kRekeyBytesPerSecond = 20.0 * 1024 * 1024;

// Runs at the named steps of a change ("copied", "rekeyed"): tests make the disk fail there.
void setPasswordChangeHook(std::function<void(const char *step)> hook);

}  // namespace zel
