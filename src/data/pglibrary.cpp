/*
 * Loads libpq on first need and defines each libpq function the program calls, each forwarding
 * through a pointer taken from the loaded library. One X-macro list drives three expansions: the
 * pointer fields of Library, the lookups inside loadedLibrary(), and the global forwarding
 * definitions. pgLibraryFailure() starts the one-time load and reports its outcome. The forwarders
 * read the shared library object directly, so its pointers must be filled, with pgLibraryFailure()
 * returning empty, before any of them is reached.
 */
#include "data/pglibrary.h"

#include "data/sharedlibrary.h"

#include <mutex>

#include <libpq-fe.h>

namespace {

// clang-format off
// Every function the program calls: result, name, parameters, arguments. Each is reached only after
// pgLibraryFailure() said the library is loaded (a connection, result or cancel handle comes from it).
#define ZEL_PQ_FORWARDED(X) \
    X(PGconn *, PQconnectdbParams, (const char *const *keywords, const char *const *values, int expand), (keywords, values, expand)) \
    X(PGconn *, PQconnectStartParams, (const char *const *keywords, const char *const *values, int expand), (keywords, values, expand)) \
    X(PostgresPollingStatusType, PQconnectPoll, (PGconn *conn), (conn)) \
    X(PGPing, PQpingParams, (const char *const *keywords, const char *const *values, int expand), (keywords, values, expand)) \
    X(char *, PQhost, (const PGconn *conn), (conn)) \
    X(char *, PQhostaddr, (const PGconn *conn), (conn)) \
    X(char *, PQport, (const PGconn *conn), (conn)) \
    X(ConnStatusType, PQstatus, (const PGconn *conn), (conn)) \
    X(char *, PQerrorMessage, (const PGconn *conn), (conn)) \
    X(void, PQfinish, (PGconn *conn), (conn)) \
    X(void, PQreset, (PGconn *conn), (conn)) \
    X(int, PQconnectionNeedsPassword, (const PGconn *conn), (conn)) \
    X(int, PQconnectionUsedPassword, (const PGconn *conn), (conn)) \
    X(int, PQsslInUse, (PGconn *conn), (conn)) \
    X(int, PQserverVersion, (const PGconn *conn), (conn)) \
    X(const char *, PQparameterStatus, (const PGconn *conn, const char *name), (conn, name)) \
    X(PGTransactionStatusType, PQtransactionStatus, (const PGconn *conn), (conn)) \
    X(PQnoticeProcessor, PQsetNoticeProcessor, (PGconn *conn, PQnoticeProcessor processor, void *argument), (conn, processor, argument)) \
    X(PGresult *, PQexec, (PGconn *conn, const char *sql), (conn, sql)) \
    X(PGresult *, PQexecParams, (PGconn *conn, const char *sql, int count, const Oid *types, const char *const *values, const int *lengths, const int *formats, int resultFormat), (conn, sql, count, types, values, lengths, formats, resultFormat)) \
    X(int, PQsendQueryParams, (PGconn *conn, const char *sql, int count, const Oid *types, const char *const *values, const int *lengths, const int *formats, int resultFormat), (conn, sql, count, types, values, lengths, formats, resultFormat)) \
    X(PGresult *, PQgetResult, (PGconn *conn), (conn)) \
    X(int, PQconsumeInput, (PGconn *conn), (conn)) \
    X(int, PQisBusy, (PGconn *conn), (conn)) \
    X(int, PQsocket, (const PGconn *conn), (conn)) \
    X(int, PQputCopyData, (PGconn *conn, const char *buffer, int bytes), (conn, buffer, bytes)) \
    X(int, PQputCopyEnd, (PGconn *conn, const char *error), (conn, error)) \
    X(int, PQflush, (PGconn *conn), (conn)) \
    X(int, PQsetnonblocking, (PGconn *conn, int arg), (conn, arg)) \
    X(ExecStatusType, PQresultStatus, (const PGresult *result), (result)) \
    X(char *, PQresultErrorMessage, (const PGresult *result), (result)) \
    X(char *, PQresultErrorField, (const PGresult *result, int field), (result, field)) \
    X(void, PQclear, (PGresult *result), (result)) \
    X(int, PQntuples, (const PGresult *result), (result)) \
    X(int, PQnfields, (const PGresult *result), (result)) \
    X(char *, PQfname, (const PGresult *result, int column), (result, column)) \
    X(char *, PQgetvalue, (const PGresult *result, int row, int column), (result, row, column)) \
    X(int, PQgetlength, (const PGresult *result, int row, int column), (result, row, column)) \
    X(int, PQgetisnull, (const PGresult *result, int row, int column), (result, row, column)) \
    X(char *, PQcmdTuples, (PGresult *result), (result)) \
    X(PGcancel *, PQgetCancel, (PGconn *conn), (conn)) \
    X(int, PQcancel, (PGcancel *cancel, char *buffer, int size), (cancel, buffer, size)) \
    X(void, PQfreeCancel, (PGcancel *cancel), (cancel)) \
    X(PQconninfoOption *, PQconninfoParse, (const char *conninfo, char **error), (conninfo, error)) \
    X(PQconninfoOption *, PQconninfo, (PGconn *conn), (conn)) \
    X(void, PQconninfoFree, (PQconninfoOption *options), (options)) \
    X(void, PQfreemem, (void *p), (p))
// clang-format on

struct Library {
// decltype(&::name) takes the field's type from the declaration in libpq-fe.h rather than from the
// list's result and parameters, so every pointer matches the header's signature exactly.
#define ZEL_PQ_POINTER(result, name, parameters, arguments) decltype(&::name) name = nullptr;
    ZEL_PQ_FORWARDED(ZEL_PQ_POINTER)
#undef ZEL_PQ_POINTER
    QString failure;
};

// The one shared instance: its pointers stay null until the call_once body has run, and the
// forwarders below use it without going through loadedLibrary().
Library library;
std::once_flag loaded;

const Library &loadedLibrary()
{
    // std::call_once makes concurrent first callers wait for a single load; once the body returns,
    // later calls get the same outcome, so a failed load is kept rather than tried again.
    std::call_once(loaded, [] {
        // Tries the versioned soname before the unversioned one.
        zel::SharedLibrary lib = zel::SharedLibrary::open({"libpq.so.5", "libpq.so"}, QStringLiteral("libpq"));
        if (lib.handle) {
// Each pointer field is handed over with its own name as a string (#name) for the lookup.
#define ZEL_PQ_TAKE(result, name, parameters, arguments) lib.take(library.name, #name);
            ZEL_PQ_FORWARDED(ZEL_PQ_TAKE)
#undef ZEL_PQ_TAKE
        }
        // Copied whether or not a handle was obtained; per the header, empty means loaded.
        library.failure = lib.failure;
    });
    return library;
}

}  // namespace

namespace zel {

QString pgLibraryFailure() { return loadedLibrary().failure; }

}  // namespace zel

// Each function is defined at global scope with the header's signature, so code compiled against
// libpq-fe.h links to these bodies, which just call through the loaded pointer.
#define ZEL_PQ_FORWARD(result, name, parameters, arguments) \
    result name parameters { return library.name arguments; }
ZEL_PQ_FORWARDED(ZEL_PQ_FORWARD)
#undef ZEL_PQ_FORWARD
