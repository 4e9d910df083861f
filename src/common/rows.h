#pragma once
// Rows of texts kept packed as UTF-8 (converted only when a cell is shown), many of them in large blocks, the
// row keys of a list read on demand, and the source such a list reads its rows from. No widgets: the list
// model shows them (listmodel.h), the data and disc code fill them.

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

class ListModel;

// One row being built: cells appended in column order.
class PackedRow {
public:
    void add(std::string_view utf8);
    void add(const QString &text);
    // Appends several cells at once, given already separated by '\0' (no trailing separator).
    void addPacked(std::string_view cells) { add(cells); }
    // Room for the given bytes of cells (each cell also takes one separator byte).
    void reserve(size_t bytes) { m_data.reserve(bytes); }
    void setIcon(int icon) { m_icon = icon; }
    int icon() const { return m_icon; }
    const std::string &data() const { return m_data; }

private:
    friend class ListModel;
    std::string m_data;  // cells separated by '\0'
    int m_icon = 0;
};

// Storage for many packed rows: large blocks instead of one allocation per row.
// On Linux the blocks ask for transparent huge pages, so a million rows touch a
// few hundred pages instead of tens of thousands.
class RowArena {
public:
    // The first block's size; a batch using only a few such blocks is copied into a list rather than adopted.
    static constexpr size_t kFirstBlock = 64 * 1024;

    RowArena() = default;
    RowArena(RowArena &&other) noexcept;
    RowArena &operator=(RowArena &&other) noexcept;
    RowArena(const RowArena &) = delete;
    RowArena &operator=(const RowArena &) = delete;
    ~RowArena() { clear(); }

    // Copies the bytes into the arena; the copy stays where it is until clear().
    std::string_view store(std::string_view bytes);
    // Builds a row in place: bytes appended to the open row, then closeRow() gives it and opens the next.
    // A row that outgrows its block moves whole to a new one. store() is not mixed with an open row.
    void append(std::string_view bytes)
    {
        if (!m_blocks.empty() && m_blocks.back().capacity - m_blocks.back().used >= bytes.size() + 1) {
            Block &b = m_blocks.back();
            if (!bytes.empty())
                std::memcpy(b.data + b.used, bytes.data(), bytes.size());
            b.used += bytes.size();
            return;
        }
        appendSlow(bytes);
    }
    // Appends a cell and its separator.
    void appendCell(std::string_view bytes)
    {
        append(bytes);
        m_blocks.back().data[m_blocks.back().used++] = '\0';  // append() left room for it
    }
    std::string_view closeRow()
    {
        if (m_blocks.empty())
            return {};
        Block &b = m_blocks.back();
        const std::string_view row(b.data + m_rowStart, b.used - m_rowStart);
        m_rowStart = b.used;
        return row;
    }
    // Takes over the other arena's blocks (pointers into them stay valid).
    void adopt(RowArena &&other);
    void clear();
    size_t bytesUsed() const;

private:
    struct Block {
        char *data;
        size_t capacity;
        size_t used;
        bool mapped;
    };
    void newBlock(size_t atLeast);
    void appendSlow(std::string_view bytes);
    std::vector<Block> m_blocks;
    size_t m_rowStart = 0;  // where the open row begins in the last block
};

// Row keys (row numbers of a table) in the order a statement gave them, kept small: in blocks of 128, each
// its first key and then the differences from one key to the next as variable-length numbers, so the keys
// of rows that follow each other in the table take one byte each (ten million keys, about 11 MB).
class RowKeys {
public:
    void append(qint64 key)
    {
        if ((m_size & (kBlock - 1)) == 0) {
            m_firsts.push_back(key);
            m_offsets.push_back(m_bytes.size());
        } else {
            // Zigzag: a step back (never given in order of the keys, but kept all the same) stays small.
            const quint64 step = quint64(key) - quint64(m_last);
            quint64 z = (step << 1) ^ quint64(qint64(step) >> 63);
            while (z >= 0x80) {
                m_bytes.push_back(uint8_t(z | 0x80));
                z >>= 7;
            }
            m_bytes.push_back(uint8_t(z));
        }
        m_last = key;
        ++m_size;
    }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Keys [first, first + n) into out (cleared first).
    void read(size_t first, size_t n, std::vector<qint64> &out) const;
    qint64 at(size_t i) const;
    // Room for n keys that mostly follow each other.
    void reserve(size_t n)
    {
        m_firsts.reserve(n / kBlock + 1);
        m_offsets.reserve(n / kBlock + 1);
        m_bytes.reserve(n);
    }
    // Gives back the room the growth left unused.
    void squeeze();
    size_t bytesUsed() const;

private:
    static constexpr size_t kBlock = 128;
    std::vector<qint64> m_firsts;
    std::vector<size_t> m_offsets;
    std::vector<uint8_t> m_bytes;
    size_t m_size = 0;
    qint64 m_last = 0;
};

class RowBatch;

// Where a list read on demand takes its rows (ListModel::setSource).
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual size_t count() const = 0;
    // Rows [first, first + n) into out, in order: exactly n of them (a row that cannot be read any more is
    // given with empty cells). Never throws.
    virtual void read(size_t first, size_t n, RowBatch &out) = 0;
    // The rows that can be read yet: a source still being read gives the later ones empty, and its count()
    // is the rows it expects (ListModel::sourceChanged follows both).
    virtual size_t ready() const { return count(); }
    // False when the last read() could not reach the rows for a while (a server's connection lost): the rows
    // it gave empty are read again when next shown, not kept.
    virtual bool lastReadWhole() const { return true; }
};

// A row as the model keeps it: its packed cells and its icon.
struct RowRef {
    const char *data;
    uint32_t size;
    int32_t icon;
};

// Many rows built away from a model and handed to it whole (ListModel::append).
class RowBatch {
public:
    // Cells of the row being built, in column order; endRow() closes it.
    void add(std::string_view utf8) { m_arena.appendCell(utf8); }
    void add(const QString &text);
    void endRow(int icon = 0)
    {
        const std::string_view stored = m_arena.closeRow();
        m_rows.push_back({stored.data(), uint32_t(stored.size()), int32_t(icon)});
    }

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    void reserve(size_t rows) { m_rows.reserve(rows); }
    void clear();

private:
    friend class ListModel;
    RowArena m_arena;
    std::vector<RowRef> m_rows;
};

}  // namespace zel
