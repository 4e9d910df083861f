#pragma once
// The bytes of an open catalogue file as they lie on disk, read through the engine's own descriptor of it:
// closing another descriptor of the file would drop the locks this process holds on it. Read inside a read
// transaction, they are a consistent snapshot (another computer's commit waits for the reading's end).

#include <QtGlobal>

struct sqlite3_file;

namespace zel {

class Connection;

class CatalogueFileBytes {
public:
    // Throws DbError when c is no open catalogue file or its length cannot be read.
    explicit CatalogueFileBytes(Connection &c);
    qint64 length() const { return m_length; }
    // n bytes at offset into buffer; false on a read error.
    bool read(qint64 offset, char *buffer, int n) const;

private:
    sqlite3_file *m_file = nullptr;
    qint64 m_length = 0;
};

}  // namespace zel
