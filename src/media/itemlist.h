#pragma once
// The rows of the media list. Each load reads the store, except when the
// store is known not to have changed since the last read and the new filter
// only narrows that read: then the rows come from it, filtered with the same
// like rules the store applies. A keystroke of the filter is then answered
// without sorting the table again.

#include "common/catalogue.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace zel {
class Connection;
class ListModel;
}  // namespace zel

namespace zel::media {

class ItemList {
public:
    // Fills the model with the items of cadcd in the given order; with a filter text, only those whose
    // filtered column begins with it (like 'TEXT%'), read from the given connection (the window passes
    // zel::catalogueConnection()). Returns the number of rows. Throws DbError.
    int load(Connection &c, ListModel &model, const catalogue::OrderOption &order, const char *filterColumn,
             const QString &text);

    // Whether the last load was answered from the previous read.
    bool lastFromMemory() const { return m_fromMemory; }
    // Whether a load with these arguments would list exactly the rows of the last load: the store has not
    // changed since and the order, column and text are the same. False when the connection is not open.
    bool repeatsLastLoad(Connection &c, const catalogue::OrderOption &order, const char *filterColumn,
                         const QString &text) const;
    // Forgets the previous read.
    void forget()
    {
        m_read.valid = false;
        m_last.valid = false;
        m_kept.valid = false;
    }

private:
    // What identifies the state of the store a read saw.
    struct Stamp {
        quint64 connection = 0;
        qint64 dataVersion = 0;
        qint64 ownChanges = 0;
        bool operator==(const Stamp &) const = default;
    };
    struct Row {
        std::string cells;  // separated by '\0'
        std::uint32_t nulls;  // bit n: column n is NULL
    };
    struct Read {
        bool valid = false;
        Stamp stamp;
        std::string order;
        std::string column;  // empty: no filter
        QString text;
        std::vector<Row> rows;
        // Where each cell begins in its row's cells: row i's cell c spans from starts[i * (n + 1) + c] to
        // starts[i * (n + 1) + c + 1] - 1, n being the number of columns. Noted while reading, so a key finds
        // the filtered cell of every row without walking the row.
        std::vector<std::uint32_t> starts;
        // The first byte of each cell, 0 for an empty or NULL one: firsts[i * n + c]. A key whose pattern's
        // first character rules out most rows looks at these bytes alone, side by side in memory.
        std::vector<unsigned char> firsts;
    };

    static Stamp stamp(Connection &c);
    int readStore(Connection &c, ListModel &model, const catalogue::OrderOption &order, const char *filterColumn,
                  const QString &text, const Stamp &now);
    int filterRead(ListModel &model, const char *filterColumn, const QString &text) const;

    // What the last load answered.
    struct Answer {
        bool valid = false;
        Stamp stamp;
        std::string order;
        std::string column;
        QString text;
    };

    Read m_read;
    // The rows of m_read the last filtered key kept (column, text): a key that adds to that text only
    // looks at them.
    struct Kept {
        bool valid = false;
        int column = -1;
        QString text;
        std::vector<std::uint32_t> rows;
    };
    mutable Kept m_kept;
    Answer m_last;
    bool m_fromMemory = false;
};

}  // namespace zel::media
