#pragma once
// A whole catalogue copied row by row between the two places it can live: a catalogue file and a server.
// The backup of a server catalogue into a file, its restore from one, and zelmora-cli copiar all go
// through copyCatalogueRows.

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

namespace zel {

class Connection;

// The rows of each of the ten tables, in catalogueTables() order.
using TableCounts = std::array<qint64, 10>;
TableCounts countRows(Connection &c);
// "N itens de cd/dvd/vhs, N livros, N arquivos de cd/dvd e N nomes nas listas" for a person.
QString describeCounts(const TableCounts &counts);

// Called after each page of rows: copied so far, of total.
using CopyProgress = std::function<void(qint64 copied, qint64 total)>;

enum class CopyInto {
    EmptyCatalogue,  // the destination must hold no rows (refused otherwise, before anything is written)
    Replacing,  // the destination's rows are replaced (a restore)
};

// Copies every row of the ten tables of from into to, in the order they were added, codes of the media
// and book items kept. The rows are read from one snapshot of from (what another computer writes
// meanwhile is not half copied) and written in one transaction on to, which other computers' writes wait
// for (their reads go on, seeing the rows as they were). The counts are checked before the commit: a
// failure anywhere leaves to as it was. Texts a server cannot take (bytes that are not UTF-8, which a
// file may hold when written by other programs) are stored as the program shows them (\xHH). Throws
// DbError; a destination that is not empty fails with kDestinationNotEmpty. Returns the counts copied.
inline constexpr int kDestinationNotEmpty = 1001;
TableCounts copyCatalogueRows(Connection &from, Connection &to, CopyInto mode, const CopyProgress &progress = {});

// zelmora-cli copiar: from a catalogue (file or server) to another. A destination file that does not
// exist is created, readable by its owner alone, under newFileKey (empty: the source file's own password, or
// the program's for a server's catalogue); a server database without the catalogue's tables gets them (as
// zelmora-criar-banco makes them). A destination holding rows is refused. A file created here is removed
// again when the copy fails.
TableCounts copyCatalogue(const QString &fromLocation, const QString &toLocation, const CopyProgress &progress = {},
                          const QByteArray &newFileKey = {});

}  // namespace zel
