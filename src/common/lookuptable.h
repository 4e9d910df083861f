#pragma once
// One lookup list of names (artists, distributors, genres, directors, authors,
// publishers, book genres): a table with one name column. Names are stored
// exactly as typed and are not unique; a row is found by its name literally,
// letter case aside.

#include <QString>

#include <vector>

namespace zel {

class Connection;
class PackedRow;

class LookupTable {
public:
    // table and column are fixed identifiers of the catalogue, never user text.
    LookupTable(const char *table, const char *column);

    const char *table() const { return m_table; }
    const char *column() const { return m_column; }

    // Every name, one row each, in the order the store returns them.
    std::vector<PackedRow> rows(Connection &db) const;
    // Appends a row with the name exactly as given.
    void insert(Connection &db, const QString &name) const;
    // Renames the first row (in storage order) whose name equals oldName; other
    // rows carrying the same name keep it. False when no row carries oldName.
    bool rename(Connection &db, const QString &oldName, const QString &newName) const;
    // Deletes every row whose name equals name; returns how many went.
    int remove(Connection &db, const QString &name) const;

private:
    QByteArray sql(const char *pattern) const;
    const char *m_table;
    const char *m_column;
};

}  // namespace zel
