#include "common/catalogue.h"

#include "common/listmodel.h"
#include "data/database.h"
#include "data/schema.h"

namespace zel::catalogue {

namespace {

std::string quoted(const char *identifier) { return std::string("\"") + identifier + '"'; }

// The catalogue's spelling of a column of a table, for a file that gives it in other letter case (the
// engine takes both as one); a column the catalogue does not name keeps the file's spelling.
std::string catalogueName(const char *table, std::string column)
{
    for (const CatalogueTable &t : catalogueTables())
        if (sameName(t.name, table))
            for (const char *c : t.columns)
                if (sameName(c, column))
                    return c;
    return column;
}

// The condition that finds a row by its code as text, literally (código like '1' never finds 10 or 21). The
// code is a number: its text is compared, on either engine.
const std::string kByCode = std::string("CAST(\"código\" AS TEXT) like ?") + kLikeEscape;

void bindValue(Statement &st, int index, const Value &v)
{
    if (const auto *text = std::get_if<QString>(&v.value))
        st.bind(index, *text);
    else
        st.bind(index, std::get<QDate>(v.value));
}

}  // namespace

const OrderOption &chosenOrder(std::span<const OrderOption> options, int chosen)
{
    if (chosen >= 0 && size_t(chosen) < options.size())
        return options[size_t(chosen)];
    return options.back();
}

std::string orderBy(const OrderOption &option)
{
    std::string s = " order by " + quoted(option.column);
    if (option.text)
        s += " collate ptbr";
    return s + ", \"código\"";
}

QString Record::text(const std::string &column) const
{
    const auto it = m_values.find(column);
    return it == m_values.end() ? QString() : it->second;
}

QDate Record::date(const std::string &column) const { return QDate::fromString(text(column).left(10), Qt::ISODate); }

Table::Table(const char *name, std::vector<const char *> listColumns)
    : m_name(name), m_listColumns(std::move(listColumns))
{
}

std::string Table::loadSql(const OrderOption &order, const char *filterColumn) const
{
    std::string sql = std::string("select * from ") + m_name;
    if (filterColumn)
        sql += " where " + quoted(filterColumn) + " like ?";
    return sql + orderBy(order);
}

int Table::load(Connection &db, ListModel &model, const OrderOption &order, const char *filterColumn,
                const QString &pattern) const
{
    model.clear();
    std::vector<PackedRow> rows;
    try {
        Statement st(db, loadSql(order, filterColumn).c_str());
        if (filterColumn)
            st.bind(1, pattern);
        std::vector<int> columns;
        columns.reserve(m_listColumns.size());
        for (const char *c : m_listColumns)
            columns.push_back(st.column(c));
        while (st.next()) {
            PackedRow row;
            for (int c : columns) {
                int n = 0;
                const char *p = st.utf8(c, &n);
                row.add(std::string_view(p, size_t(n)));
            }
            rows.push_back(std::move(row));
        }
    } catch (const DbError &) {
        model.append(std::move(rows));
        throw;
    }
    const int n = int(rows.size());
    model.append(std::move(rows));
    return n;
}

std::optional<Record> Table::find(Connection &db, const QString &code) const
{
    const std::string sql = std::string("select * from ") + m_name + " where(" + kByCode + ") limit 1";
    Statement st(db, sql.c_str());
    st.bind(1, likeLiteral(code));
    if (!st.next())
        return std::nullopt;
    Record r;
    for (int i = 0; i < st.columnCount(); ++i)
        r.set(catalogueName(m_name, st.columnName(i).toStdString()), st.text(i));
    return r;
}

qint64 Table::insert(Connection &db, const Values &values) const
{
    std::string columns, marks;
    for (const Value &v : values) {
        if (!columns.empty()) {
            columns += ", ";
            marks += ", ";
        }
        columns += quoted(v.column);
        marks += '?';
    }
    std::string sql = std::string("insert into ") + m_name + " (" + columns + ") values (" + marks + ")";
    // On a server the code comes back with the row, in the same statement: nothing that could fail (a login
    // without rights on the code's sequence, say) runs after the row is stored.
    if (db.isServer())
        sql += " RETURNING \"código\"";
    Statement st(db, sql.c_str());
    for (size_t i = 0; i < values.size(); ++i)
        bindValue(st, int(i) + 1, values[i]);
    if (db.isServer()) {
        if (!st.next())
            throw DbError(QStringLiteral("o servidor não devolveu o código do registro gravado."));
        return st.integer(0);
    }
    st.run();
    return db.lastInsertId();
}

void Table::update(Connection &db, const QString &code, const Values &values) const
{
    std::string sets;
    for (const Value &v : values) {
        if (!sets.empty())
            sets += ", ";
        sets += quoted(v.column) + " = ?";
    }
    // One statement: the first row with that code, or nothing at all.
    const std::string sql = std::string("update ") + m_name + " set " + sets +
                            " where \"código\" = (select \"código\" from " + m_name + " where(" + kByCode +
                            ") limit 1)";
    Statement st(db, sql.c_str());
    int i = 0;
    for (const Value &v : values)
        bindValue(st, ++i, v);
    st.bind(++i, likeLiteral(code));
    st.run();
    if (db.changes() == 0)
        throw DbError(QStringLiteral("o registro de código \"%1\" não existe mais no banco de dados.").arg(code), 0,
                      QByteArray(sql.c_str()));
}

int Table::remove(Connection &db, const QString &code) const
{
    const std::string sql = std::string("delete from ") + m_name + " where(" + kByCode + ")";
    Statement st(db, sql.c_str());
    st.bind(1, likeLiteral(code));
    st.run();
    return db.changes();
}

void readNames(Connection &db, const char *table, const char *column, QStringList &names)
{
    const std::string sql = std::string("select * from ") + table;
    Statement st(db, sql.c_str());
    const int c = st.column(column);
    while (st.next())
        names << st.text(c);
}

QString noSelection() { return QStringLiteral("nenhum registro está selecionado na lista."); }

}  // namespace zel::catalogue
