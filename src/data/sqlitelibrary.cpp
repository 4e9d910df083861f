#include "data/sqlitelibrary.h"

#include "data/sharedlibrary.h"

#include <mutex>

#include <sqlite3.h>

namespace {

// clang-format off
// The functions that check the load first (they may be called before any catalogue is opened).
#define ZEL_SQLITE_GUARDED(X) \
    X(sqlite3_open_v2) \
    X(sqlite3_close_v2) \
    X(sqlite3_errmsg) \
    X(sqlite3_errstr) \
    X(sqlite3_extended_errcode) \
    X(sqlite3_free)

// The functions that only forward to the library: result, name, parameters, arguments.
#define ZEL_SQLITE_FORWARDED(X) \
    X(int, sqlite3_key, (sqlite3 *db, const void *key, int size), (db, key, size)) \
    X(int, sqlite3_rekey, (sqlite3 *db, const void *key, int size), (db, key, size)) \
    X(sqlite3_vfs *, sqlite3_vfs_find, (const char *name), (name)) \
    X(int, sqlite3_vfs_register, (sqlite3_vfs *vfs, int makeDefault), (vfs, makeDefault)) \
    X(int, sqlite3_vfs_unregister, (sqlite3_vfs *vfs), (vfs)) \
    X(int, sqlite3_exec, (sqlite3 *db, const char *sql, int (*callback)(void *, int, char **, char **), void *argument, char **error), (db, sql, callback, argument, error)) \
    X(int, sqlite3_extended_result_codes, (sqlite3 *db, int on), (db, on)) \
    X(int, sqlite3_busy_timeout, (sqlite3 *db, int ms), (db, ms)) \
    X(int, sqlite3_busy_handler, (sqlite3 *db, int (*handler)(void *, int), void *argument), (db, handler, argument)) \
    X(int, sqlite3_changes, (sqlite3 *db), (db)) \
    X(sqlite3_int64, sqlite3_last_insert_rowid, (sqlite3 *db), (db)) \
    X(int, sqlite3_get_autocommit, (sqlite3 *db), (db)) \
    X(int, sqlite3_db_readonly, (sqlite3 *db, const char *name), (db, name)) \
    X(int, sqlite3_stmt_readonly, (sqlite3_stmt *statement), (statement)) \
    X(int, sqlite3_file_control, (sqlite3 *db, const char *name, int op, void *argument), (db, name, op, argument)) \
    X(int, sqlite3_create_collation, (sqlite3 *db, const char *name, int encoding, void *argument, int (*compare)(void *, int, const void *, int, const void *)), (db, name, encoding, argument, compare)) \
    X(int, sqlite3_create_function, (sqlite3 *db, const char *name, int arguments, int encoding, void *application, void (*function)(sqlite3_context *, int, sqlite3_value **), void (*step)(sqlite3_context *, int, sqlite3_value **), void (*final)(sqlite3_context *)), (db, name, arguments, encoding, application, function, step, final)) \
    X(int, sqlite3_prepare_v2, (sqlite3 *db, const char *sql, int size, sqlite3_stmt **statement, const char **tail), (db, sql, size, statement, tail)) \
    X(int, sqlite3_step, (sqlite3_stmt *s), (s)) \
    X(int, sqlite3_reset, (sqlite3_stmt *s), (s)) \
    X(int, sqlite3_finalize, (sqlite3_stmt *s), (s)) \
    X(int, sqlite3_clear_bindings, (sqlite3_stmt *s), (s)) \
    X(const char *, sqlite3_sql, (sqlite3_stmt *s), (s)) \
    X(sqlite3 *, sqlite3_db_handle, (sqlite3_stmt *s), (s)) \
    X(int, sqlite3_bind_int64, (sqlite3_stmt *s, int i, sqlite3_int64 value), (s, i, value)) \
    X(int, sqlite3_bind_null, (sqlite3_stmt *s, int i), (s, i)) \
    X(int, sqlite3_bind_text, (sqlite3_stmt *s, int i, const char *text, int size, void (*destructor)(void *)), (s, i, text, size, destructor)) \
    X(int, sqlite3_column_count, (sqlite3_stmt *s), (s)) \
    X(const char *, sqlite3_column_name, (sqlite3_stmt *s, int i), (s, i)) \
    X(int, sqlite3_column_type, (sqlite3_stmt *s, int i), (s, i)) \
    X(const unsigned char *, sqlite3_column_text, (sqlite3_stmt *s, int i), (s, i)) \
    X(int, sqlite3_column_bytes, (sqlite3_stmt *s, int i), (s, i)) \
    X(sqlite3_int64, sqlite3_column_int64, (sqlite3_stmt *s, int i), (s, i)) \
    X(void *, sqlite3_user_data, (sqlite3_context *c), (c)) \
    X(void *, sqlite3_get_auxdata, (sqlite3_context *c, int i), (c, i)) \
    X(void, sqlite3_set_auxdata, (sqlite3_context *c, int i, void *data, void (*destructor)(void *)), (c, i, data, destructor)) \
    X(void, sqlite3_result_error, (sqlite3_context *c, const char *text, int size), (c, text, size)) \
    X(void, sqlite3_result_int, (sqlite3_context *c, int value), (c, value)) \
    X(void, sqlite3_result_int64, (sqlite3_context *c, sqlite3_int64 value), (c, value)) \
    X(void *, sqlite3_aggregate_context, (sqlite3_context *c, int bytes), (c, bytes)) \
    X(int, sqlite3_value_type, (sqlite3_value *v), (v)) \
    X(const unsigned char *, sqlite3_value_text, (sqlite3_value *v), (v)) \
    X(int, sqlite3_value_bytes, (sqlite3_value *v), (v))
// clang-format on

struct Engine {
#define ZEL_SQLITE_POINTER(name) decltype(&::name) name = nullptr;
#define ZEL_SQLITE_FORWARDED_POINTER(result, name, parameters, arguments) ZEL_SQLITE_POINTER(name)
    ZEL_SQLITE_GUARDED(ZEL_SQLITE_POINTER)
    ZEL_SQLITE_FORWARDED(ZEL_SQLITE_FORWARDED_POINTER)
#undef ZEL_SQLITE_FORWARDED_POINTER
#undef ZEL_SQLITE_POINTER
    QString failure;
};

// Filled once, by the first catalogue opened (or the first engine call that needs no handle). Functions
// taking a connection, statement, value or call context read it without the check: such a handle comes
// from sqlite3_open_v2, after the load, and reaches another thread only through a synchronised hand-over.
Engine engine;
std::once_flag loaded;

const Engine &loadedEngine()
{
    std::call_once(loaded, [] {
        // The library of the interface compiled against; the development link as a last resort.
        zel::SharedLibrary lib = zel::SharedLibrary::open({"libsqlcipher.so.0", "libsqlcipher.so"},
                                                          QStringLiteral("SQLCipher"));
        if (lib.handle) {
#define ZEL_SQLITE_TAKE(name) lib.take(engine.name, #name);
#define ZEL_SQLITE_FORWARDED_TAKE(result, name, parameters, arguments) ZEL_SQLITE_TAKE(name)
            ZEL_SQLITE_GUARDED(ZEL_SQLITE_TAKE)
            ZEL_SQLITE_FORWARDED(ZEL_SQLITE_FORWARDED_TAKE)
#undef ZEL_SQLITE_FORWARDED_TAKE
#undef ZEL_SQLITE_TAKE
        }
        engine.failure = lib.failure;
    });
    return engine;
}

// The texts of the engine's own functions while it cannot be loaded.
const char *failureText()
{
    static const QByteArray text = engine.failure.toUtf8();
    return text.constData();
}

}  // namespace

namespace zel {

QString sqliteLibraryFailure() { return loadedEngine().failure; }

}  // namespace zel

// Without a library, opening fails (and says why through sqlite3_errmsg/sqlite3_errstr); closing and
// freeing nothing succeed.
int sqlite3_open_v2(const char *filename, sqlite3 **db, int flags, const char *vfs)
{
    if (!loadedEngine().failure.isEmpty()) {
        *db = nullptr;
        return SQLITE_CANTOPEN;
    }
    return engine.sqlite3_open_v2(filename, db, flags, vfs);
}

int sqlite3_close_v2(sqlite3 *db) { return loadedEngine().failure.isEmpty() ? engine.sqlite3_close_v2(db) : SQLITE_OK; }

const char *sqlite3_errmsg(sqlite3 *db)
{
    return loadedEngine().failure.isEmpty() ? engine.sqlite3_errmsg(db) : failureText();
}

const char *sqlite3_errstr(int rc)
{
    return loadedEngine().failure.isEmpty() ? engine.sqlite3_errstr(rc) : failureText();
}

int sqlite3_extended_errcode(sqlite3 *db)
{
    return loadedEngine().failure.isEmpty() ? engine.sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
}

void sqlite3_free(void *p)
{
    if (loadedEngine().failure.isEmpty())
        engine.sqlite3_free(p);
}

// Functions taking a connection, statement, value or call context: read the loaded table without the check.
#define ZEL_SQLITE_FORWARD(result, name, parameters, arguments) \
    result name parameters { return engine.name arguments; }
ZEL_SQLITE_FORWARDED(ZEL_SQLITE_FORWARD)
#undef ZEL_SQLITE_FORWARD
