#pragma once
// How the connection to a catalogue travels, as "Trabalhar em rede" and the file statistics show it.

#include <QString>

namespace zel {

class Connection;

struct Transport {
    QString text;  // one sentence for the person; empty for a catalogue file
    bool unprotected = false;  // plain text to another computer: shown in red
};
Transport connectionTransport(const Connection &c);

}  // namespace zel
