#include "data/sqlitelibrary.h"

#include "data/sharedlibrary.h"

#include <mutex>

#include <sqlite3.h>

namespace {

// Every engine function the program calls.
#define ZEL_SQLITE_FUNCTIONS(X) \
    X(sqlite3_open_v2) \
    X(sqlite3_close_v2) \
    X(sqlite3_errmsg) \
    X(sqlite3_errstr) \
    X(sqlite3_extended_errcode) \
    X(sqlite3_free) \
    X(sqlite3_key) \
    X(sqlite3_exec) \
    X(sqlite3_extended_result_codes) \
    X(sqlite3_busy_timeout) \
    X(sqlite3_changes) \
    X(sqlite3_last_insert_rowid) \
    X(sqlite3_get_autocommit) \
    X(sqlite3_db_readonly) \
    X(sqlite3_stmt_readonly) \
    X(sqlite3_file_control) \
    X(sqlite3_create_collation) \
    X(sqlite3_create_function) \
    X(sqlite3_prepare_v2) \
    X(sqlite3_step) \
    X(sqlite3_reset) \
    X(sqlite3_finalize) \
    X(sqlite3_clear_bindings) \
    X(sqlite3_sql) \
    X(sqlite3_db_handle) \
    X(sqlite3_bind_int64) \
    X(sqlite3_bind_null) \
    X(sqlite3_bind_text) \
    X(sqlite3_column_count) \
    X(sqlite3_column_name) \
    X(sqlite3_column_type) \
    X(sqlite3_column_text) \
    X(sqlite3_column_bytes) \
    X(sqlite3_column_int64) \
    X(sqlite3_user_data) \
    X(sqlite3_get_auxdata) \
    X(sqlite3_set_auxdata) \
    X(sqlite3_result_error) \
    X(sqlite3_result_int) \
    X(sqlite3_result_int64) \
    X(sqlite3_value_type) \
    X(sqlite3_value_text) \
    X(sqlite3_value_bytes)

struct Engine {
#define ZEL_SQLITE_POINTER(name) decltype(&::name) name = nullptr;
    ZEL_SQLITE_FUNCTIONS(ZEL_SQLITE_POINTER)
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
        zel::SharedLibrary lib =
            zel::SharedLibrary::open({"libsqlcipher.so.0", "libsqlcipher.so"}, QStringLiteral("SQLCipher"));
        if (lib.handle) {
#define ZEL_SQLITE_TAKE(name) lib.take(engine.name, #name);
            ZEL_SQLITE_FUNCTIONS(ZEL_SQLITE_TAKE)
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

QString sqliteLibraryFailure()
{
    return loadedEngine().failure;
}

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

int sqlite3_close_v2(sqlite3 *db)
{
    return loadedEngine().failure.isEmpty() ? engine.sqlite3_close_v2(db) : SQLITE_OK;
}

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

int sqlite3_key(sqlite3 *db, const void *key, int size)
{
    return engine.sqlite3_key(db, key, size);
}

int sqlite3_exec(sqlite3 *db, const char *sql, int (*callback)(void *, int, char **, char **), void *argument, char **error)
{
    return engine.sqlite3_exec(db, sql, callback, argument, error);
}

int sqlite3_extended_result_codes(sqlite3 *db, int on)
{
    return engine.sqlite3_extended_result_codes(db, on);
}

int sqlite3_busy_timeout(sqlite3 *db, int ms)
{
    return engine.sqlite3_busy_timeout(db, ms);
}

int sqlite3_changes(sqlite3 *db)
{
    return engine.sqlite3_changes(db);
}

sqlite3_int64 sqlite3_last_insert_rowid(sqlite3 *db)
{
    return engine.sqlite3_last_insert_rowid(db);
}

int sqlite3_get_autocommit(sqlite3 *db)
{
    return engine.sqlite3_get_autocommit(db);
}

int sqlite3_db_readonly(sqlite3 *db, const char *name)
{
    return engine.sqlite3_db_readonly(db, name);
}

int sqlite3_stmt_readonly(sqlite3_stmt *statement)
{
    return engine.sqlite3_stmt_readonly(statement);
}

int sqlite3_file_control(sqlite3 *db, const char *name, int op, void *argument)
{
    return engine.sqlite3_file_control(db, name, op, argument);
}

int sqlite3_create_collation(sqlite3 *db, const char *name, int encoding, void *argument, int (*compare)(void *, int, const void *, int, const void *))
{
    return engine.sqlite3_create_collation(db, name, encoding, argument, compare);
}

int sqlite3_create_function(sqlite3 *db, const char *name, int arguments, int encoding, void *application, void (*function)(sqlite3_context *, int, sqlite3_value **), void (*step)(sqlite3_context *, int, sqlite3_value **), void (*final)(sqlite3_context *))
{
    return engine.sqlite3_create_function(db, name, arguments, encoding, application, function, step, final);
}

int sqlite3_prepare_v2(sqlite3 *db, const char *sql, int size, sqlite3_stmt **statement, const char **tail)
{
    return engine.sqlite3_prepare_v2(db, sql, size, statement, tail);
}

int sqlite3_step(sqlite3_stmt *s)
{
    return engine.sqlite3_step(s);
}

int sqlite3_reset(sqlite3_stmt *s)
{
    return engine.sqlite3_reset(s);
}

int sqlite3_finalize(sqlite3_stmt *s)
{
    return engine.sqlite3_finalize(s);
}

int sqlite3_clear_bindings(sqlite3_stmt *s)
{
    return engine.sqlite3_clear_bindings(s);
}

const char *sqlite3_sql(sqlite3_stmt *s)
{
    return engine.sqlite3_sql(s);
}

sqlite3 *sqlite3_db_handle(sqlite3_stmt *s)
{
    return engine.sqlite3_db_handle(s);
}

int sqlite3_bind_int64(sqlite3_stmt *s, int i, sqlite3_int64 value)
{
    return engine.sqlite3_bind_int64(s, i, value);
}

int sqlite3_bind_null(sqlite3_stmt *s, int i)
{
    return engine.sqlite3_bind_null(s, i);
}

int sqlite3_bind_text(sqlite3_stmt *s, int i, const char *text, int size, void (*destructor)(void *))
{
    return engine.sqlite3_bind_text(s, i, text, size, destructor);
}

int sqlite3_column_count(sqlite3_stmt *s)
{
    return engine.sqlite3_column_count(s);
}

const char *sqlite3_column_name(sqlite3_stmt *s, int i)
{
    return engine.sqlite3_column_name(s, i);
}

int sqlite3_column_type(sqlite3_stmt *s, int i)
{
    return engine.sqlite3_column_type(s, i);
}

const unsigned char *sqlite3_column_text(sqlite3_stmt *s, int i)
{
    return engine.sqlite3_column_text(s, i);
}

int sqlite3_column_bytes(sqlite3_stmt *s, int i)
{
    return engine.sqlite3_column_bytes(s, i);
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt *s, int i)
{
    return engine.sqlite3_column_int64(s, i);
}

void *sqlite3_user_data(sqlite3_context *c)
{
    return engine.sqlite3_user_data(c);
}

void *sqlite3_get_auxdata(sqlite3_context *c, int i)
{
    return engine.sqlite3_get_auxdata(c, i);
}

void sqlite3_set_auxdata(sqlite3_context *c, int i, void *data, void (*destructor)(void *))
{
    engine.sqlite3_set_auxdata(c, i, data, destructor);
}

void sqlite3_result_error(sqlite3_context *c, const char *text, int size)
{
    engine.sqlite3_result_error(c, text, size);
}

void sqlite3_result_int(sqlite3_context *c, int value)
{
    engine.sqlite3_result_int(c, value);
}

void sqlite3_result_int64(sqlite3_context *c, sqlite3_int64 value)
{
    engine.sqlite3_result_int64(c, value);
}

int sqlite3_value_type(sqlite3_value *v)
{
    return engine.sqlite3_value_type(v);
}

const unsigned char *sqlite3_value_text(sqlite3_value *v)
{
    return engine.sqlite3_value_text(v);
}

int sqlite3_value_bytes(sqlite3_value *v)
{
    return engine.sqlite3_value_bytes(v);
}
