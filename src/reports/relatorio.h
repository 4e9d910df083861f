#pragma once
// The rows of the report windows: every item or book (the general reports) or
// those that pass the filters of a personalised report. Every value is bound:
// the date range is inclusive on the stored ISO registration date; a name
// filter matches anywhere in its column with our like (letter case ignored for
// all of Unicode, the typed % and _ acting as wildcards); a filter that is off
// puts no condition on its column.

#include "data/database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace zel {
class ListModel;
}

namespace zel::reports {

enum class Kind { Media, Books };

struct Filters {
    // Date range, both ends included; used when byDate is set.
    bool byDate = false;
    QDate from, to;
    // One name filter that is on: the column and the text it must contain.
    struct Name {
        const char *column;
        QString text;
    };
    std::vector<Name> names;
};

// Headings of the report list, in order; the date is column kDateColumn.
QStringList headings(Kind kind);
inline constexpr int kDateColumn = 1;
// The stored columns shown in the list, in order ("código" first).
const std::vector<const char *> &columns(Kind kind);
// The total line after a fill of this many rows.
QString totalText(Kind kind, int rows);
// The table of a kind ("cadcd" or "livros").
const char *table(Kind kind);

// The statement of a report (no filter: every row, in the store's order).
std::string reportSql(Kind kind, const Filters &filters = {});

// A report statement prepared and bound on the program-wide connection (open it first with abrirbanco).
class Query {
public:
    Query(Connection &c, Kind kind, const Filters &filters = {});
    ~Query();
    // Appends every row to the model; returns how many. On a failure the rows read so far are in the
    // model and the DbError is thrown.
    int fill(ListModel &model);

private:
    Kind m_kind;
    std::unique_ptr<Statement> m_statement;
};

}  // namespace zel::reports
