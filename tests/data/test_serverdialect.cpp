// The statements the program writes once, in the file's dialect, as a server reads them; which of them write;
// and the server's error codes as the program tells failures apart.
#include "data/serverdialect.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <stdexcept>

using namespace zel;

TEST(ServerDialect, StatementsInTheServersForm)
{
    const struct {
        const char *file, *server;
    } cases[] = {
        {"SELECT * FROM cadcd WHERE codigo = ?", "SELECT * FROM cadcd WHERE codigo = $1"},
        {"INSERT INTO t (a, b) VALUES (?, ?)", "INSERT INTO t (a, b) VALUES ($1, $2)"},
        // Inside quotes, identifiers and comments a "?" is text.
        {"SELECT '?', \"a?\" FROM t WHERE x = ?", "SELECT '?', \"a?\" FROM t WHERE x = $1"},
        {"SELECT 'it''s ?' WHERE x = ?", "SELECT 'it''s ?' WHERE x = $1"},
        {"SELECT 1 -- why?\nWHERE x = ?", "SELECT 1 -- why?\nWHERE x = $1"},
        {"SELECT /* a ? /* nested ? */ ? */ x WHERE y = ?", "SELECT /* a ? /* nested ? */ ? */ x WHERE y = $1"},
        {"SELECT E'a\\'?' WHERE x = ?", "SELECT E'a\\'?' WHERE x = $1"},
        {"SELECT $$ a ? $$, $f$ b ? $f$ WHERE x = ?", "SELECT $$ a ? $$, $f$ b ? $f$ WHERE x = $1"},
        // Numbered placeholders keep their number; a plain one after them goes on from the highest.
        {"SELECT ?2, ?1, ?2", "SELECT $2, $1, $2"},
        // Accented identifiers pass as they are; rowid is the server's id.
        {"SELECT \"código\", rowid FROM cadcd WHERE rowid > ?", "SELECT \"código\", id FROM cadcd WHERE id > $1"},
        {"SELECT código FROM cadcd", "SELECT código FROM cadcd"},
        // like ignores letter case as the file's does; a backslash stays text unless an escape is named.
        {"WHERE nomearq like ?", "WHERE nomearq ILIKE $1 ESCAPE ''"},
        {"WHERE nomearq LIKE '%a%'", "WHERE nomearq ILIKE '%a%' ESCAPE ''"},
        {"WHERE nomearq like ? escape '!'", "WHERE nomearq ILIKE $1 escape '!'"},
        {"ORDER BY titulo collate ptbr", "ORDER BY titulo COLLATE \"pt-BR-x-icu\""},
        {"BEGIN IMMEDIATE", "BEGIN"},
        {"SELECT likely FROM t", "SELECT likely FROM t"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(serverSql(c.file), QByteArray(c.server)) << c.file;
    for (const char *wrong : {"SELECT 'open", "SELECT /* open", "SELECT $$ open", "WHERE a like b"})
        EXPECT_THROW(serverSql(wrong), std::logic_error) << wrong;
}

TEST(ServerDialect, WritesAreToldFromReads)
{
    const struct {
        const char *sql;
        bool writes;
    } cases[] = {
        {"SELECT * FROM cadcd", false},
        {"  (SELECT 1)", false},
        {"WITH t AS (SELECT 1) SELECT * FROM t", false},
        {"insert into cadcd (titulo) values (?)", true},
        {"UPDATE livros SET titulo = ?", true},
        {"-- a comment\nDELETE FROM arquivos", true},
        {"/* a comment */ DELETE FROM arquivos", true},
        {"CREATE TABLE t (a)", true},
        {"DROP TABLE t", true},
        {"COPY arquivos FROM STDIN", true},
        {"LOCK TABLE arquivos", true},
        {"BEGIN", false},
        {"BEGIN IMMEDIATE", true},
        {"begin exclusive", true},
        {"COMMIT", false},
        {"PRAGMA data_version", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(serverStatementWrites(c.sql), c.writes) << c.sql;
}

TEST(ServerDialect, ServerErrorsAsTheProgramTellsThemApart)
{
    const struct {
        const char *sqlstate;
        int code;
        bool lost;
    } cases[] = {
        {nullptr, SQLITE_IOERR, true},      {"", SQLITE_IOERR, true},
        {"08006", SQLITE_IOERR, true},      {"57P01", SQLITE_IOERR, true},
        {"55P03", SQLITE_BUSY, false},      {"40P01", SQLITE_BUSY, false},
        {"40001", SQLITE_BUSY, false},      {"53100", SQLITE_FULL, false},
        {"53200", SQLITE_NOMEM, false},     {"42501", SQLITE_PERM, false},
        {"25006", SQLITE_PERM, false},      {"28P01", SQLITE_AUTH, false},
        {"23505", SQLITE_CONSTRAINT, false}, {"P0001", SQLITE_CONSTRAINT, false},
        {"57014", SQLITE_INTERRUPT, false}, {"XX001", SQLITE_CORRUPT, false},
        {"42P01", SQLITE_ERROR, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(serverErrorCode(c.sqlstate), c.code) << (c.sqlstate ? c.sqlstate : "(none)");
        EXPECT_EQ(isConnectionLost(c.sqlstate), c.lost) << (c.sqlstate ? c.sqlstate : "(none)");
    }
}
