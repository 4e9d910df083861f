#pragma once
// The catalogue's tables and columns as schema.sql creates them, and the check that a file holds them: one
// check for every place that opens a catalogue (zel::openCatalogue: abrirbanco, "Testar local", the disc
// write, the command line) and for the restore of a backup.

#include <QString>

#include <span>
#include <string_view>

namespace zel {

class Connection;

// One table of the catalogue and its columns.
struct CatalogueTable {
    const char *name;
    std::span<const char *const> columns;
};
// The ten tables, in the schema's order.
std::span<const CatalogueTable> catalogueTables();

// Why the connection's file cannot serve as a catalogue, to follow "não é um banco de dados do software: "
// ("ele não contém as tabelas do catálogo", or the first table that lacks columns, naming them); empty when
// it holds the ten tables, each with its columns. A table may hold more columns than the catalogue's.
// Throws DbError.
QString catalogueMismatch(Connection &c);

// Table and column names as the engine tells them apart: ASCII letters in either case are alike, every
// other byte is itself ("LocalArq" and "localarq" name one column, "código" and "cÓdigo" two).
int compareNames(std::string_view a, std::string_view b);
inline bool sameName(std::string_view a, std::string_view b) { return compareNames(a, b) == 0; }
// Orders names by compareNames (sets and maps keyed by a column name).
struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return compareNames(a, b) < 0; }
};

}  // namespace zel
