#pragma once
// SQLCipher is loaded when the first catalogue is opened, not with the program: the library and the
// cryptography library it brings cost every start several milliseconds of the dynamic loader, and the
// main window needs neither. The engine's functions are called as declared in <sqlite3.h>; their
// definitions here forward to the loaded library.

#include <QString>

namespace zel {

// Loads the library if it is not yet; empty when it is loaded, otherwise why it cannot be.
QString sqliteLibraryFailure();

}  // namespace zel
