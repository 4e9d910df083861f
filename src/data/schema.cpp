#include "data/schema.h"

#include "data/database.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace zel {

namespace {

// Only the absence of a listed column is reported; a table may have extra columns.
constexpr const char *kCdColumns[] = {"código", "numero_cd", "data",    "titulo",  "artista",
                                      "tipo",   "conteudo",  "genero",  "direcao", "classificacao",
                                      "idioma", "ano",       "duracao", "dist",    "comentario"};
constexpr const char *kBookColumns[] = {"código", "data",   "isbn",    "titulo", "autor",      "editora",
                                        "genero", "idioma", "paginas", "ano",    "comentarios"};
constexpr const char *kFileColumns[] = {"nomearq", "titulocd",  "LocalArq",  "tamanho",
                                        "criacao", "tipomidia", "tipodados", "comentarios"};
// One-column lookup tables; kGenre is shared by cdgenero and livgenero.
constexpr const char *kArtist[] = {"artista"};
constexpr const char *kDist[] = {"dist"};
constexpr const char *kGenre[] = {"genero"};
constexpr const char *kDirector[] = {"diretor"};
constexpr const char *kAuthor[] = {"autor"};
constexpr const char *kPublisher[] = {"editora"};

// This order sets the index into found and the order of reporting: the first table with a missing
// column is the one named.
const CatalogueTable kTables[] = {
    {"cadcd", kCdColumns},      {"livros", kBookColumns}, {"arquivos", kFileColumns}, {"cdartista", kArtist},
    {"cddist", kDist},          {"cdgenero", kGenre},     {"cddiretor", kDirector},   {"livautor", kAuthor},
    {"liveditora", kPublisher}, {"livgenero", kGenre},
};

// Quotes each name and joins the last with " e ": {"isbn", "ano", "autor"} gives "isbn", "ano" e
// "autor", each in double quotes; a single name comes back alone.
QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << QStringLiteral("\"%1\"").arg(n);
    if (quoted.size() == 1)
        return quoted.front();
    const QString last = quoted.takeLast();
    return quoted.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
}

}  // namespace

// A view over the static array, valid for the whole run.
std::span<const CatalogueTable> catalogueTables() { return kTables; }

QString catalogueMismatch(Connection &c)
{
    // The columns of each table, by the engine's own reading of its name (no rows: no such table). Only the
    // fixed table names go into the text.
    std::vector<std::set<std::string, NameLess>> found(std::size(kTables));
    if (c.isServer()) {
        // The tables of the schema the connection works in (the first of its search path), in one statement
        // (each is a round trip to the server, and every connection of a write or a search opens with it).
        Statement st(c, "SELECT c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                        "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'v', 'p') "
                        "AND a.attnum > 0 AND NOT a.attisdropped");
        // Rows for tables not in kTables are skipped; columns of views and partitioned tables
        // count as well as those of plain tables.
        while (st.next()) {
            const std::string_view table = st.utf8(0);
            for (size_t i = 0; i < std::size(kTables); ++i)
                if (table == kTables[i].name)
                    found[i].insert(st.utf8(1));
        }
    } else {
        for (size_t i = 0; i < std::size(kTables); ++i) {
            // The name is a fixed constant placed in double quotes, so no outside text enters the
            // statement.
            const std::string sql = std::string("PRAGMA table_info(\"") + kTables[i].name + "\")";
            Statement st(c, sql.c_str());
            while (st.next())  // cid, name, type, ...; a missing table gives no columns at all
                found[i].insert(st.utf8(1));
        }
    }
    // Any table with no columns at all rejects the whole catalogue. This runs before the column
    // check, so a missing table is never reported column by column.
    for (const std::set<std::string, NameLess> &columns : found)
        if (columns.empty())
            return QStringLiteral("ele não contém as tabelas do catálogo");
    // E.g. livros lacking isbn and ano gives: a tabela "livros" não tem as colunas "isbn" e "ano"
    // do catálogo.
    for (size_t i = 0; i < std::size(kTables); ++i) {
        QStringList missing;
        for (const char *column : kTables[i].columns)
            if (!found[i].count(std::string_view(column)))
                missing << QString::fromUtf8(column);
        if (!missing.isEmpty())
            return QStringLiteral("a tabela \"%1\" não tem %2 %3 do catálogo")
                .arg(QString::fromUtf8(kTables[i].name),
                     missing.size() == 1 ? QStringLiteral("a coluna") : QStringLiteral("as colunas"),
                     quotedList(missing));
    }
    return {};
}

// Returns -1, 0 or 1. Only A–Z are folded, so "Titulo" against "titulo" gives 0; every other byte,
// including those of UTF-8 letters such as "ó", is compared as it stands.
int compareNames(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Unsigned so that bytes from 0x80 up sort after ASCII instead of as negative chars.
        const unsigned char x = lower(a[i]), y = lower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With an equal prefix the shorter name sorts first: "ano" against "ANOS" gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace zel
