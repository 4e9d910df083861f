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
class ListModel;
}

namespace zel::media {

class ItemList {
public:
    // Fills the model with the items of cadcd in the given order; with a filter text, only those whose
    // filtered column begins with it (like 'TEXT%'). Returns the number of rows. Throws DbError; the
    // connection must be open (abrirbanco).
    int load(ListModel &model, const catalogue::OrderOption &order, const char *filterColumn, const QString &text);

    // Whether the last load was answered from the previous read.
    bool lastFromMemory() const { return m_fromMemory; }
    // Whether a load with these arguments would list exactly the rows of the last load: the store has not
    // changed since and the order, column and text are the same. False when the connection is not open.
    bool repeatsLastLoad(const catalogue::OrderOption &order, const char *filterColumn, const QString &text) const;
    // Forgets the previous read.
    void forget()
    {
        m_read.valid = false;
        m_last.valid = false;
        m_indexedColumn = -1;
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
        std::string cells;   // separated by '\0'
        std::uint32_t nulls;  // bit n: column n is NULL
    };
    struct Read {
        bool valid = false;
        Stamp stamp;
        std::string order;
        std::string column;  // empty: no filter
        QString text;
        std::vector<Row> rows;
    };

    static Stamp stamp();
    int readStore(ListModel &model, const catalogue::OrderOption &order, const char *filterColumn, const QString &text,
                  const Stamp &now);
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
    // The cells of one column of m_read side by side (row i: m_columnText from m_columnStart[i] to
    // m_columnStart[i + 1]): a key reads them in one pass instead of walking every row to its cell.
    mutable int m_indexedColumn = -1;
    mutable std::string m_columnText;
    mutable std::vector<std::size_t> m_columnStart;
    Answer m_last;
    bool m_fromMemory = false;
};

}  // namespace zel::media
