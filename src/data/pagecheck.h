#pragma once
// Telling a damaged first page from a wrong password. The engine refuses both alike: the first page is where it
// checks a password. Every page of the file carries its own authentication code, made with keys drawn from the
// password and the salt at the file's start; the second page's code tells whether a password is the file's.

#include <QByteArray>
#include <QString>

namespace zel {

enum class LaterPages {
    Open,  // the password is the file's: what the engine refuses is the first page, damaged
    Refuse,  // the password is not the file's (or the salt itself is damaged)
    Unknown,  // no second page, the file cannot be read, or the cryptography library is missing
};

// Checks the second page of the catalogue file at path with the password, as the engine's page format keeps
// it (4,096-byte pages, AES-256 with a 16-byte IV, HMAC-SHA1 over the encrypted bytes, the IV and the page
// number, keys from PBKDF2-HMAC-SHA1: 64,000 rounds for the page key, 2 for the code's key over the salt
// masked with 0x3a). Some tens of milliseconds.
LaterPages laterPagesWith(const QString &path, const QByteArray &password);

}  // namespace zel
