#pragma once
// What the item and book catalogues share, without widgets: the ordering
// options of the list windows and their columns, loading a table into a
// ListModel, finding, updating and removing a row by its code taken
// literally, appending a row from named values, and reading a lookup list.
// Every function works on the connection it is given; windows get it from
// zel::catalogueConnection().

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zel {

class Connection;
class ListModel;

namespace catalogue {

// One ordering option of a list window: its option button, its twin in the
// pop-up menu, and the column it orders by.
struct OrderOption {
    const char *option;  // optdata
    const char *caption;  // "Data de cadastro"
    const char *menu;  // mnudata
    const char *menuCaption;  // "Data de cadastro"
    const char *column;  // data
    bool text;  // a text column: Portuguese alphabetical order
    bool reloads;  // choosing it rebuilds the list at once
};

// The ordering column of the chosen option; the last option's when none is chosen.
const OrderOption &chosenOrder(std::span<const OrderOption> options, int chosen);
// The "order by" clause of an option. Rows with equal values keep the store's order.
std::string orderBy(const OrderOption &option);

// A row read back: column name -> value as text (dates as stored, yyyy-MM-dd).
class Record {
public:
    void set(std::string column, QString text) { m_values[std::move(column)] = std::move(text); }
    QString text(const std::string &column) const;
    QDate date(const std::string &column) const;
    bool has(const std::string &column) const { return m_values.count(column) != 0; }

private:
    std::map<std::string, QString> m_values;
};

// One value to write: a column and its text or date.
struct Value {
    const char *column;
    std::variant<QString, QDate> value;
};
using Values = std::vector<Value>;

// A catalogue table keyed by its counter "código".
class Table {
public:
    // listColumns: the columns the list window shows, in order.
    Table(const char *name, std::vector<const char *> listColumns);

    const char *name() const { return m_name; }
    const std::vector<const char *> &listColumns() const { return m_listColumns; }

    // Empties the model, then reads "select * from TABLE [where COLUMN like ?] order by ..." and adds one
    // row per stored row. The pattern is bound as given: '%' and '_' in it are wildcards. Returns the
    // number of rows. On a failure the rows read so far stay in the model and the DbError is thrown.
    int load(Connection &db, ListModel &model, const OrderOption &order, const char *filterColumn = nullptr,
             const QString &pattern = {}) const;
    // The statement load() runs (benchmarks compare it with the list).
    std::string loadSql(const OrderOption &order, const char *filterColumn = nullptr) const;

    // The first row whose code is exactly this text (no wildcard, letter case aside); none when absent.
    std::optional<Record> find(Connection &db, const QString &code) const;
    // Appends a row; returns the code the store gave it.
    qint64 insert(Connection &db, const Values &values) const;
    // Changes the first row whose code is exactly this text. Throws DbError when none has it.
    void update(Connection &db, const QString &code, const Values &values) const;
    // Removes every row whose code is exactly this text; returns how many.
    int remove(Connection &db, const QString &code) const;

private:
    const char *m_name;
    std::vector<const char *> m_listColumns;
};

// Appends the names of a lookup list (select * from TABLE, the COLUMN of each row, in the store's order)
// to names. A failed read throws; the names read before it stay in the list.
void readNames(Connection &db, const char *table, const char *column, QStringList &names);

// The description of a failure where the selected row is missing (an empty list).
QString noSelection();

}  // namespace catalogue
}  // namespace zel
