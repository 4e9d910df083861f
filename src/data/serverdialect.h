#pragma once
// Everything that differs between the catalogue file (SQLCipher) and a catalogue on a PostgreSQL server,
// in one place: how a location names a server, the statement text each engine reads, and how the server's
// errors are told apart. The program's statements are written once, in the file's dialect; a server
// connection reads each through serverSql().

#include <QByteArray>
#include <QString>

namespace zel {

// True when a location names a server catalogue (libpq's URI form, postgresql://… or postgres://…, or its
// key=value form, host=… dbname=…) rather than a catalogue file.
bool isServerLocation(const QString &location);

// The one way a server address is shown, logged or stored: read by libpq's own parser (PQconninfoParse, both
// forms, several hosts, sockets, percent-encoding as libpq reads them), and given back without its password
// (user part, password=… or sslpassword=…): as typed when it holds none, otherwise the typed URI less those
// parts when libpq reads that as the same address, else the same address in key=value form. An address libpq
// cannot read is shown as "postgresql://…". A file location is itself.
QString locationForDisplay(const QString &location);
// The password a server address carries, as libpq reads it, or an empty text.
QByteArray passwordInLocation(const QString &location);
// True for the connection options that hold a secret (password, sslpassword).
bool isSecretOption(const char *key);

// True when every host the address names is on this computer: a socket folder, no host at all (libpq's
// default socket), localhost or a loopback address (127.x.x.x, ::1). Decided by the names the address
// connects to (host, else hostaddr).
bool isLocalAddress(const QString &location);
// The TLS settings the program adds to an address that names no sslmode (nor PGSSLMODE does), for a server
// on another computer: sslmode verify-full with the root certificate found (sslrootcert given, PGSSLROOTCERT,
// ~/.postgresql/root.crt, or the system's authorities), require otherwise. Empty for a local address or one
// that says its own sslmode: an address asking for plain text (sslmode=disable) gets it.
struct TlsDefaults {
    QByteArray sslmode, sslrootcert;
};
TlsDefaults tlsDefaults(const QString &location);
// Where the system's certificate authorities lie (Debian's bundle); tests point it elsewhere.
void setSystemRootCertificates(const QString &path);

// The statement text for the server. Throws std::logic_error for a statement it cannot translate (a
// programming error, found by the tests):
// - each "?" placeholder becomes $1, $2, … in order (never inside quotes or comments);
// - "like ?" (or a quoted pattern) becomes "ILIKE $n", matching ignoring letter case as the file's own like does, with
//   "ESCAPE ''" when the statement names no escape, so that a backslash stays plain text;
// - "collate ptbr" becomes the server's Brazilian ICU collation;
// - "rowid" becomes "id", the identity key every server table that has no key of its own carries, in the
//   order rows were added;
// - "BEGIN IMMEDIATE" becomes "BEGIN" (a writer on the server blocks no reader).
QByteArray serverSql(const char *sql);

// True when a statement in the file's dialect would change the catalogue (or begin a write transaction):
// a login that may only read is refused it before it is sent.
bool serverStatementWrites(const char *sql);

// The statement that tells whether the login may write the catalogue: one row, true or false (a server
// or a session set to read only, a login without INSERT, UPDATE and DELETE on one of its tables, or without
// USAGE on the sequences that hand out the codes of their rows).
inline constexpr const char *kServerCanWrite =
    "SELECT current_setting('transaction_read_only') = 'off' AND "
    "coalesce(bool_and(has_table_privilege(c.oid, 'INSERT, UPDATE, DELETE')), true) AND "
    "coalesce((SELECT bool_and(has_sequence_privilege(s.oid, 'USAGE')) FROM pg_class s WHERE s.relkind = 'S' AND "
    "s.relnamespace = current_schema()::regnamespace), true) FROM pg_class c "
    "WHERE c.relkind = 'r' AND c.relnamespace = current_schema()::regnamespace AND c.relname IN ('cadcd', 'livros', "
    "'arquivos', 'cdartista', 'cddist', 'cdgenero', 'cddiretor', 'livautor', 'liveditora', 'livgenero')";

// The server's name of the ordering collation ("pt-BR-x-icu").
inline constexpr const char *kServerCollation = "\"pt-BR-x-icu\"";

// The error code the rest of the program tells failures apart by (the file engine's primary codes:
// busy, full, no permission, constraint, interrupted, input/output) for a server SQLSTATE.
int serverErrorCode(const char *sqlstate);

// True for the SQLSTATEs that mean the server could not be reached or the connection was lost.
bool isConnectionLost(const char *sqlstate);

// Descriptions a person understands of what went wrong with a server.
QString serverUnreachableDescription(const QString &location);
QString serverConnectionLostDescription();
QString serverLoginRefusedDescription(const QString &location);
QString serverUnknownUserDescription(const QString &location);
QString serverWrongPasswordDescription(const QString &location);
QString serverDatabaseMissingDescription(const QString &location);
QString serverPasswordNeededDescription(const QString &location);

}  // namespace zel
