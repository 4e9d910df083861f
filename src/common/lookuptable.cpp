#include "common/lookuptable.h"

#include "common/listmodel.h"
#include "data/database.h"

namespace zel {

LookupTable::LookupTable(const char *table, const char *column) : m_table(table), m_column(column) {}

// Fills {T} and {C} of a statement pattern with the table and column names.
// Only the fixed identifiers go into the text; every value is bound.
QByteArray LookupTable::sql(const char *pattern) const
{
    QByteArray text(pattern);
    text.replace("{T}", m_table);
    text.replace("{C}", m_column);
    text.replace("{E}", kLikeEscape);
    return text;
}

std::vector<PackedRow> LookupTable::rows(Connection &db) const
{
    // In the order the names were added (a renamed one keeps its place).
    Statement st(db, sql("select * from {T} order by rowid").constData());
    const int name = st.column(m_column);
    std::vector<PackedRow> out;
    while (st.next()) {
        int bytes = 0;
        const char *text = st.utf8(name, &bytes);
        PackedRow row;
        row.add(std::string_view(text ? text : "", size_t(bytes)));
        out.push_back(std::move(row));
    }
    return out;
}

void LookupTable::insert(Connection &db, const QString &name) const
{
    Statement st(db, sql("insert into {T} ({C}) values (?)").constData());
    st.bind(1, name).run();
}

bool LookupTable::rename(Connection &db, const QString &oldName, const QString &newName) const
{
    Statement st(db, sql("update {T} set {C} = ? where rowid = "
                         "(select rowid from {T} where ({C} like ?{E}) order by rowid limit 1)")
                         .constData());
    st.bindAll(newName, likeLiteral(oldName)).run();
    return db.changes() > 0;
}

int LookupTable::remove(Connection &db, const QString &name) const
{
    Statement st(db, sql("delete from {T} where ({C} like ?{E})").constData());
    st.bind(1, likeLiteral(name)).run();
    return db.changes();
}

}  // namespace zel
