#pragma once
// General procedures used across the program.

#include <QString>

class QWidget;

namespace modcontrole {

// Opens a file or address with the desktop's default handler; failures are ignored.
void abrirlink(const QString &pathOrUrl, QWidget *owner = nullptr);

}  // namespace modcontrole

namespace modnotopo {

// "ativo" keeps the window above the others, "desativo" releases it; any
// other word does nothing. Position and size stay as they were.
void notopo(const QString &estado, QWidget *window);

}  // namespace modnotopo
