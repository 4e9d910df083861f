#pragma once
// A password typed on a terminal (zelmora-cli): read without showing it.

#include <QByteArray>

#include <optional>

class QString;
class QTextStream;

namespace zel {

// Writes prompt to prompts once the terminal fd has stopped showing what is typed, reads one line from it
// and ends the prompt's line. The terminal's own settings come back however the reading ends. Returns the
// line without its end, or nothing when fd is not a terminal, the input ends (Ctrl+D) or a signal comes
// (Ctrl+C, the terminal closed, SIGTERM, SIGQUIT): that signal is then passed on to the program's own
// handling once the terminal is as it was.
std::optional<QByteArray> readHiddenLine(int fd, QTextStream &prompts, const QString &prompt);

}  // namespace zel
