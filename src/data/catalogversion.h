#pragma once
// The catalogue's schema version, kept in the catalogue itself (table versao_catalogo, one row), on both
// engines. A catalogue without that table is of version 1: the ten tables alone, as every earlier program
// made them.
//
//  1  the ten tables
//  2  versao_catalogo; discos_em_gravacao: a row for each disc whose write on a file is under way (written
//     before its first slice, removed with its last), so that a write that never ended is known
//
// At an opening, a catalogue newer than the program is refused; an older one is brought to the newest
// version in one transaction when it can be written, and read as it is otherwise (every reader copes with
// the tables of version 1 alone).

#include <QString>

namespace zel {

class Connection;

constexpr int kCatalogueVersion = 2;

// The version of the catalogue c holds. Throws DbError.
int catalogueVersion(Connection &c);

// Whether the catalogue on c holds the named table of the program's own (a name of ours, never the user's).
bool hasCatalogueTable(Connection &c, const char *table);

// Brings the catalogue on c to kCatalogueVersion in one transaction (nothing when it already is). Throws
// DbError.
void upgradeCatalogue(Connection &c);

// What an opening does once the ten tables are found: a newer catalogue is refused (DbError with a
// message for the person), an older one upgraded when c may write; an upgrade that cannot be made now
// (another program holds the file, a server's login may not create tables) leaves it readable as it is,
// and is tried again at the next opening. location: as shown in the message.
void settleCatalogueVersion(Connection &c, const QString &location);

}  // namespace zel
