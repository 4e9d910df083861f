#include "reports/estatisticas.h"

#include "common/listmodel.h"
#include "data/catalog.h"
#include "data/database.h"
#include "data/rowvisit.h"
#include "data/textmatch.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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

// The groups by the last three characters of the stored media type; the first row wins (they do not overlap).
struct GroupRow {
    const char *ending;
    FileGroup group;
};
constexpr GroupRow kGroupRows[] = {
    {"MP3", FileGroup::Audio},       {"WAV", FileGroup::Audio},    {"WMA", FileGroup::Audio},
    {"BMP", FileGroup::Pictures},    {"PNG", FileGroup::Pictures}, {"GIF", FileGroup::Pictures},
    {"JPG", FileGroup::Pictures},    {"AVI", FileGroup::Video},    {"MPG", FileGroup::Video},
    {"ASF", FileGroup::Video},       {"WMV", FileGroup::Video},    {"MOV", FileGroup::Video},
    {"EXE", FileGroup::Executables}, {"ZIP", FileGroup::Zip},      {"TXT", FileGroup::Txt},
    {"DOC", FileGroup::Doc},         {"PDF", FileGroup::Pdf},
};

constexpr unsigned code3(const unsigned char *e) { return unsigned(e[0]) << 16 | unsigned(e[1]) << 8 | unsigned(e[2]); }

// The group of a stored media type. Every ending of the table is three ASCII characters, so the last three
// bytes of the text equal one exactly when its last three characters do.
FileGroup groupOf(const unsigned char *text, int bytes)
{
    if (!text || bytes < 3)
        return FileGroup::Others;
    const unsigned last = code3(text + bytes - 3);
    for (const GroupRow &row : kGroupRows)
        if (code3(reinterpret_cast<const unsigned char *>(row.ending)) == last)
            return row.group;
    return FileGroup::Others;
}

// What the one pass over arquivos gathers: the files, their groups and the distinct titles in order of
// first appearance. The rows of one disc lie together, so most rows repeat the title of the row before.
struct FilePass {
    FileFigures *out;
    std::unordered_set<std::string> seen;
    std::string last;
    bool haveLast = false;

    void step(const unsigned char *title, int titleBytes, const unsigned char *type, int typeBytes)
    {
        ++out->files;
        ++out->groups[size_t(groupOf(type, typeBytes))];
        if (!title)
            return;
        const std::string_view t(reinterpret_cast<const char *>(title), size_t(titleBytes));
        if (haveLast && t == last)
            return;
        last.assign(t);
        haveLast = true;
        if (seen.insert(last).second)
            out->titles << QString::fromUtf8(last.data(), qsizetype(last.size()));
    }
};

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

int countByName(Connection &c, const CategoryEntry &entry, RowBatch &rows)
{
    FoldedCounts items;
    {
        Statement st(c, categoryCountSql(entry).c_str());
        while (st.next()) {
            if (st.isNull(0))
                continue;
            int bytes = 0;
            const char *text = st.utf8(0, &bytes);
            items.add(std::string_view(text, size_t(bytes)), st.integer(1));
        }
    }

    const std::string namesSql = std::string("select ") + entry.nameColumn + " from " + entry.nameTable;
    Statement names(c, namesSql.c_str());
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

const char *fileFiguresSql() { return "select arquivos_resumo(titulocd, tipomidia) from arquivos"; }

const char *fileFiguresSqlOnly()
{
    return "select count(*), count(distinct titulocd), sum(e in ('MP3','WAV','WMA')), "
           "sum(e in ('BMP','PNG','GIF','JPG')), sum(e in ('AVI','MPG','ASF','WMV','MOV')), sum(e = 'EXE'), "
           "sum(e = 'ZIP'), sum(e = 'TXT'), sum(e = 'DOC'), sum(e = 'PDF') "
           "from (select titulocd, substr(tipomidia, -3) as e from arquivos limit -1)";
}

namespace {

// On a server, one aggregate statement: per title its files, its files in each group and its first row;
// the titles come in the order of their first row. The few rows (one per disc) are summed here.
FileFigures serverFileFigures(Connection &c)
{
    std::string sql = "SELECT titulocd, count(*)";
    for (size_t g = 0; g < kFileGroups; ++g) {
        std::string endings;
        for (const GroupRow &row : kGroupRows)
            if (size_t(row.group) == g)
                endings += std::string(endings.empty() ? "'" : ", '") + row.ending + "'";
        sql += endings.empty() ? std::string(", 0")
                               : ", count(*) FILTER (WHERE right(tipomidia, 3) IN (" + endings + "))";
    }
    sql += ", min(rowid) AS first FROM arquivos GROUP BY titulocd ORDER BY first";
    FileFigures f;
    Statement st(c, sql.c_str());
    qint64 inGroups = 0;
    while (st.next()) {
        f.files += st.integer(1);
        for (size_t g = 0; g < kFileGroups; ++g) {
            f.groups[g] += st.integer(int(g) + 2);
            inGroups += st.integer(int(g) + 2);
        }
        if (!st.isNull(0))
            f.titles << st.text(0);
    }
    // Others: every file of no other group (its row above counts none).
    f.groups[size_t(FileGroup::Others)] = f.files - (inGroups - f.groups[size_t(FileGroup::Others)]);
    return f;
}

}  // namespace

FileFigures fileFigures(Connection &c)
{
    if (c.isServer())
        return serverFileFigures(c);
    FileFigures f;
    FilePass pass{&f, {}, {}, false};
    registerTextPairAggregate(c, "arquivos_resumo");
    // The aggregate writes into the figures above while this statement runs.
    const TextPairVisitor visit = [&pass](const unsigned char *title, int titleBytes, const unsigned char *type,
                                          int typeBytes) { pass.step(title, titleBytes, type, typeBytes); };
    const TextPairVisitorScope current(&visit);
    Statement st(c, fileFiguresSql());
    st.next();
    return f;
}

}  // namespace zel::reports
