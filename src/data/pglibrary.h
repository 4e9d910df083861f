#pragma once
// libpq is loaded when the first server catalogue is opened, as SQLCipher is when the first file is: the
// library and what it brings (TLS, Kerberos, LDAP) would otherwise cost every start the dynamic loader's
// work, and most users never name a server. The functions are called as declared in <libpq-fe.h>; their
// definitions here forward to the loaded library.

#include <QString>

namespace zel {

// Loads the library if it is not yet; empty when it is loaded, otherwise why it cannot be.
QString pgLibraryFailure();

}  // namespace zel
