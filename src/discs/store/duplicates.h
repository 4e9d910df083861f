#pragma once
// The files the disc catalogue holds more than once: rows of arquivos whose names are equal with letter case
// ignored and whose size texts are equal, grouped. Every copy counts, whether the copies lie on different
// discs or two lie on one disc (a folder copied twice takes its room twice).
//
// Letter case is ignored as each catalogue's searches ignore it: the file folds with like()'s own rules
// (zel::foldCase), the server with lower() under the catalogue's ICU collation, as its ILIKE does.
// The size text holds megabytes with two decimals, so small files of one name group whatever their length.
//
// Plain code without widgets: the "Arquivos duplicados" window and zelmora-cli duplicados share it.

#include "discs/store/discstore.h"

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace zel {
class Connection;
}

namespace zel::discs {

// One stored copy, its texts as stored (UTF-8).
struct DuplicateCopy {
    std::string name;
    std::string title;
    std::string path;
};

struct DuplicateGroup {
    std::string size;  // the size text the copies share
    qint64 hundredths = -1;  // hundredths of a megabyte of the size text; -1 when it is no size
    std::vector<DuplicateCopy> copies;  // two or more, by disc title, then path (Portuguese order)
    // The room the copies beyond the first take, in hundredths of a megabyte (0 when the size is unknown).
    qint64 extraHundredths() const { return hundredths < 0 ? 0 : hundredths * qint64(copies.size() - 1); }
};

struct Duplicates {
    // By the room the extra copies take, largest first; then by name and size text.
    std::vector<DuplicateGroup> groups;
    // False when tick() stopped the reading: groups is then empty.
    bool complete = true;
    qint64 extraCopies() const;
    qint64 extraHundredths() const;
};

// Reads the catalogue and groups its duplicate files. tick() runs every few thousand rows (on the file,
// between slices of row numbers; on a server, while the statement's pages are awaited, see readServerCursor),
// and false from it stops the reading. Throws zel::DbError.
Duplicates findDuplicates(Connection &c, const ReadTick &tick = {});

// The grouped statement alone, without the rows of each group (benchmarks compare with it).
const char *duplicateKeysSql();

// Hundredths of a megabyte as a size text in the program's locale ("1.234,56 MB").
QString megabytesText(qint64 hundredths);

// The headers of the window's list and of the exported page.
QStringList duplicateHeaders();

}  // namespace zel::discs
