#include "reports/estatisticas.h"

#include "common/listmodel.h"
#include "data/catalog.h"
#include "data/database.h"
#include "data/textmatch.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace zel::reports {
namespace {

constexpr CategoryEntry kEntries[] = {
    {"mnuestcdartista", false, "Estatísticas por artista", "Nome do artista", "cdartista", "artista", "cadcd",
     "artista"},
    {"mnuestcddist", false, "Estatísticas por distribuidora/gravadora", "Nome da distribuidora/gravadora", "cddist",
     "dist", "cadcd", "dist"},
    {"mnuestcdgenero", false, "Estatísticas por gênero/estilo", "Nome do gênero/estilo", "cdgenero", "genero", "cadcd",
     "genero"},
    {"mnuestdir", false, "Estatísticas por diretor", "Nome do diretor", "cddiretor", "diretor", "cadcd", "direcao"},
    {"mnuestlivroartista", true, "Estatísticas por artista", "Nome do artista", "livautor", "autor", "livros", "autor"},
    {"mnuestlivroeditora", true, "Estatísticas por editora", "Nome da editora", "liveditora", "editora", "livros",
     "editora"},
    {"mnuestlivrogenero", true, "Estatísticas por gênero", "Gênero", "livgenero", "genero", "livros", "genero"},
};

// Counts per folded item text. The texts are few (one per distinct stored value), the items many.
struct FoldedCounts {
    std::unordered_map<std::u32string, qint64> counts;
    std::u32string key;

    void add(std::string_view utf8, qint64 n)
    {
        foldCase(utf8, key);
        counts[key] += n;
    }
    qint64 of(const std::u32string &k) const
    {
        const auto it = counts.find(k);
        return it == counts.end() ? 0 : it->second;
    }
};

// The last three characters of the stored media type, per group (first row wins; the rows do not overlap).
constexpr const char *kGroupEndings[kFileGroups - 1] = {
    "'MP3','WAV','WMA'",
    "'BMP','PNG','GIF','JPG'",
    "'AVI','MPG','ASF','WMV','MOV'",
    "'EXE'",
    "'ZIP'",
    "'TXT'",
    "'DOC'",
    "'PDF'",
};

std::string buildFileFiguresSql()
{
    // One pass over arquivos, grouped by the exact disc title. substr(.., -3) takes characters, not bytes,
    // and its result compares with the binary collation: exactly.
    std::string sql = "select titulocd, count(*)";
    for (const char *endings : kGroupEndings)
        sql += std::string(", sum(e in (") + endings + "))";
    sql += ", min(r) from (select rowid as r, titulocd, substr(tipomidia, -3) as e from arquivos) "
           "group by titulocd order by min(r)";
    return sql;
}

}  // namespace

std::span<const CategoryEntry> categoryEntries() { return kEntries; }

const CategoryEntry *categoryEntry(const char *menu)
{
    for (const CategoryEntry &e : kEntries)
        if (std::strcmp(e.menu, menu) == 0)
            return &e;
    return nullptr;
}

std::string categoryCountSql(const CategoryEntry &entry)
{
    // Grouped by the exact stored text; the groups that differ only in letter case are merged after.
    return std::string("select ") + entry.itemColumn + ", count(*) from " + entry.itemTable + " group by " +
           entry.itemColumn;
}

int countByName(const CategoryEntry &entry, RowBatch &rows)
{
    FoldedCounts items;
    {
        Statement st(conexao(), categoryCountSql(entry).c_str());
        while (st.next()) {
            if (st.isNull(0))
                continue;
            int bytes = 0;
            const char *text = st.utf8(0, &bytes);
            items.add(std::string_view(text, size_t(bytes)), st.integer(1));
        }
    }

    const std::string namesSql = std::string("select ") + entry.nameColumn + " from " + entry.nameTable;
    Statement names(conexao(), namesSql.c_str());
    std::u32string key;
    std::string count;
    int n = 0;
    while (names.next()) {
        int bytes = 0;
        const char *text = names.isNull(0) ? "" : names.utf8(0, &bytes);
        const std::string_view name(text, size_t(bytes));
        foldCase(name, key);
        qint64 total = items.of(key);
        key.push_back(U' ');
        total += items.of(key);
        count = std::to_string(total);
        rows.add(name);
        rows.add(count);
        rows.endRow();
        ++n;
    }
    return n;
}

const char *fileFiguresSql()
{
    static const std::string sql = buildFileFiguresSql();
    return sql.c_str();
}

FileFigures fileFigures()
{
    FileFigures f;
    Statement st(conexao(), fileFiguresSql());
    std::array<qint64, kFileGroups - 1> named{};
    while (st.next()) {
        const qint64 files = st.integer(1);
        f.files += files;
        for (int g = 0; g < kFileGroups - 1; ++g)
            named[size_t(g)] += st.integer(2 + g);
        if (!st.isNull(0))
            f.titles << st.text(0);
    }
    qint64 inGroups = 0;
    for (int g = 0; g < kFileGroups - 1; ++g) {
        f.groups[size_t(g)] = named[size_t(g)];
        inGroups += named[size_t(g)];
    }
    f.groups[size_t(FileGroup::Others)] = f.files - inGroups;
    return f;
}

}  // namespace zel::reports
