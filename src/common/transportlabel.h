#pragma once
// The label that says how the connection to a catalogue travels (see data/transport.h): hidden for a file,
// red and bold for plain text to another computer.

#include "data/transport.h"

#include <QLabel>

namespace zel {

inline void showTransport(QLabel *label, const Transport &transport)
{
    label->setText(transport.text);
    label->setStyleSheet(transport.unprotected ? QStringLiteral("color: red; font-weight: bold;") : QString());
    label->setVisible(!transport.text.isEmpty());
}

}  // namespace zel
