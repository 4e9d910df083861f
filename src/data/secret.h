#pragma once
// Passwords in memory: wiped when no longer needed, kept out of core dumps.

#include <QByteArray>
#include <QString>

namespace zel {

// Overwrites the text's bytes with zeros when this is their last holder (a buffer still shared with another
// copy is left to that one, which wipes it in its turn), then empties it.
void secureZero(QByteArray &secret);
void secureZero(QString &secret);
// The text as UTF-8, the text itself wiped (secureZero) on the way: for a password read from a field.
QByteArray takeUtf8(QString &secret);
// A copy of the secret in a buffer of its own (never shared with the caller's), marked to stay out of core
// dumps (MADV_DONTDUMP on its pages).
QByteArray privateCopy(const QByteArray &secret);
// The process refuses core dumps (and other processes of the same user reading its memory): the program
// and zelmora-cli call it at start, as a password may be in memory at any time after.
void keepOutOfCoreDumps();

}  // namespace zel
