#pragma once
// The figures of the statistics windows, without widgets.
//
// Category statistics: every name of a lookup list with the number of items
// that carry it. A name counts the items whose column equals it, letter case
// ignored as like() ignores it, and also those whose column is the name
// followed by one blank (items keep their optional texts as trimmed text
// plus one blank, lookup names as typed). '%', '_' and apostrophes are plain
// characters. The items are counted by one grouped statement per statistic
// and the names read in the store's order; no statement runs per name.
//
// File statistics: one pass over arquivos, an aggregate statement whose
// aggregate (registered once per connection, so it runs while other
// statements of the connection are open) gathers the distinct disc titles
// by exact text, the file count and the nine type groups.
//
// Every function works on the connection it is given (the windows pass
// zel::catalogueConnection()) and throws zel::DbError on a failure.

#include <QString>
#include <QStringList>

#include <array>
#include <span>
#include <string>

namespace zel {
class Connection;
class RowBatch;
}  // namespace zel

namespace zel::reports {

// One entry of the "Estatísticas" menu and what its statistic reads.
struct CategoryEntry {
    const char *menu;  // mnuestcdartista
    bool books;  // frmestlivro rather than frmestcd
    const char *caption;  // "Estatísticas por artista"
    const char *header;  // "Nome do artista"
    const char *nameTable;  // cdartista
    const char *nameColumn;  // artista
    const char *itemTable;  // cadcd
    const char *itemColumn;  // artista (the directors' statistic: direcao)
};

// The seven entries, media first, in menu order.
std::span<const CategoryEntry> categoryEntries();
// The entry of a menu item; nullptr for any other name.
const CategoryEntry *categoryEntry(const char *menu);

// The grouped statement that counts the items of a statistic (benchmarks compare with it).
std::string categoryCountSql(const CategoryEntry &entry);

// Appends one row per lookup name, in the store's order: the name as stored and its count in decimal.
// Returns the number of rows.
int countByName(Connection &c, const CategoryEntry &entry, RowBatch &rows);

// The nine type groups of the file statistics, in the window's order.
enum class FileGroup { Audio, Pictures, Video, Executables, Zip, Txt, Doc, Pdf, Others };
inline constexpr int kFileGroups = 9;
// A file's group follows from the last three characters of its stored media type, compared exactly;
// an ending no group names (TML of "Arquivo TML", MID, IDI) falls among the others.

struct FileFigures {
    QStringList titles;  // distinct disc titles (exact text), in order of first appearance
    qint64 files = 0;  // stored files
    std::array<qint64, kFileGroups> groups{};  // files per group, indexed by FileGroup
};

// The statement behind fileFigures.
const char *fileFiguresSql();
// The same figures (no titles) in plain SQL: the bare aggregate statement the benchmark compares with.
const char *fileFiguresSqlOnly();
FileFigures fileFigures(Connection &c);

}  // namespace zel::reports
