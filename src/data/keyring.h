#pragma once
// The desktop's keyring (the Secret Service, through QtKeychain), where a catalogue file's own password is
// kept when the person asks to be remembered on this computer. Behind an interface: the program and
// zelmora-cli install the system one, tests install one of their own, and with none installed nothing is
// read or kept. A password never goes to the settings file or a log.

#include <QByteArray>
#include <QString>

#include <optional>

namespace zel {

class Keyring {
public:
    virtual ~Keyring() = default;
    // The password kept for the catalogue file (its full path), or nothing (none kept, no keyring).
    virtual std::optional<QByteArray> read(const QString &file) = 0;
    // Keeps the password for the file, replacing one kept before; false when the keyring refused.
    virtual bool write(const QString &file, const QByteArray &password) = 0;
    // Forgets the file's password; true when none is kept any more.
    virtual bool remove(const QString &file) = 0;
};

// The installed keyring, or nullptr (nothing read or kept).
Keyring *keyring();
// Installs one (not owned); nullptr removes it.
void setKeyring(Keyring *keyring);
// The desktop's keyring through QtKeychain (service "Zelmora", one entry per catalogue file). Each call
// waits for the keyring's answer, letting events run meanwhile.
Keyring &systemKeyring();

// The name a catalogue file is known by in the keyring and in memory: its full path, links resolved.
QString keyringName(const QString &file);

}  // namespace zel
