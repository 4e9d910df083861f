#pragma once
// A catalogue on a server whose connection was lost: whether the server answers again, and the connection
// made again without a word (a list read on demand reads its rows again then).

#include <QString>

namespace zel {

// True when the server location names answers (asked without logging in), within a few seconds. Any thread.
bool serverAnswers(const QString &location);

// The open catalogue's server connection, if it broke, made again on the same location without a dialog
// (a password is the one already given in this run). True when the connection works now. Not while a
// transaction is open on it; the window's thread only.
bool reconnectCatalogue();

}  // namespace zel
