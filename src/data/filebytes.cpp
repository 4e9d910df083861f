/*
 * Exposes an open catalogue's on-disk bytes through the engine's own file descriptor: the
 * constructor fetches that descriptor and its size once, and each read goes straight to the
 * descriptor's read method.
 */
#include "data/filebytes.h"

#include "data/database.h"

#include <sqlite3.h>

namespace zel {

CatalogueFileBytes::CatalogueFileBytes(Connection &c)
{
    sqlite3_int64 bytes = 0;
    // Every failing step (no descriptor, no methods, no size) ends in the same DbError.
    if (sqlite3_file_control(c.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK || !m_file ||
        !m_file->pMethods || m_file->pMethods->xFileSize(m_file, &bytes) != SQLITE_OK)
        throw DbError(QStringLiteral("o arquivo não pôde ser lido."));
    m_length = bytes;
}

bool CatalogueFileBytes::read(qint64 offset, char *buffer, int n) const
{
    return m_file->pMethods->xRead(m_file, buffer, n, offset) == SQLITE_OK;
}

}  // namespace zel
