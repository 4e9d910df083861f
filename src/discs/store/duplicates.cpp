#include "discs/store/duplicates.h"

#include "data/database.h"
#include "data/textmatch.h"
#include "data/textrules.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace zel::discs {
namespace {

std::string_view cellOf(const Statement &st, int column)
{
    int n = 0;
    const char *p = st.utf8OrNull(column, &n);
    return p ? std::string_view(p, size_t(n)) : std::string_view();
}

// The rows of the groups, gathered by their exact key before they are sorted.
class Gathering {
public:
    void add(std::string key, std::string_view name, std::string_view size, std::string_view title,
             std::string_view path)
    {
        const auto [at, added] = m_index.try_emplace(std::move(key), m_groups.size());
        if (added) {
            m_groups.emplace_back();
            m_groups.back().size.assign(size);
        }
        m_groups[at->second].copies.push_back({std::string(name), std::string(title), std::string(path)});
    }
    // The groups of two copies or more, each in its order, then in theirs; breathe() runs every 1,024 groups
    // and before the last sort, and false from it ends with nothing.
    std::optional<std::vector<DuplicateGroup>> take(const std::function<bool()> &breathe)
    {
        std::vector<DuplicateGroup> out;
        m_index.clear();
        size_t seen = 0;
        for (DuplicateGroup &g : m_groups) {
            if ((++seen & 1023) == 0 && !breathe())
                return std::nullopt;
            // A copy removed between the passes may leave one alone.
            if (g.copies.size() < 2)
                continue;
            g.hundredths = sizeTextHundredths(g.size);
            std::sort(g.copies.begin(), g.copies.end(), [](const DuplicateCopy &a, const DuplicateCopy &b) {
                if (const int t = comparePortuguese(a.title, b.title))
                    return t < 0;
                if (const int p = comparePortuguese(a.path, b.path))
                    return p < 0;
                return a.name < b.name;
            });
            out.push_back(std::move(g));
        }
        std::vector<DuplicateGroup>().swap(m_groups);
        if (!breathe())
            return std::nullopt;
        std::sort(out.begin(), out.end(), [](const DuplicateGroup &a, const DuplicateGroup &b) {
            if (a.extraHundredths() != b.extraHundredths())
                return a.extraHundredths() > b.extraHundredths();
            if (const int n = comparePortuguese(a.copies.front().name, b.copies.front().name))
                return n < 0;
            return a.size < b.size;
        });
        return out;
    }

private:
    std::unordered_map<std::string, size_t> m_index;
    std::vector<DuplicateGroup> m_groups;
};

// The key of a name and size text on the file: the name folded as like() folds it, then the size text.
void fileKey(std::string_view name, std::string_view size, std::u32string &folded, std::string &key)
{
    foldCase(name, folded);
    key.assign(reinterpret_cast<const char *>(folded.data()), folded.size() * sizeof(char32_t));
    key.push_back('\0');
    key.append(size);
}

struct RowKey {
    quint64 hash;
    qint64 rowid;
};

// On the file: two passes over arquivos in slices of row numbers. Events run and "Cancelar" is read between
// slices, when no statement is open (so another computer, or the disc window, may write meanwhile). The first
// pass keeps a hash of each row's key (16 bytes a row, not its texts); the rows whose hash another row shares
// are read again whole and grouped by their exact key.
Duplicates fileDuplicates(Connection &c, const ReadTick &tick)
{
    Duplicates out;
    c.fitCache();
    const auto [first, last] = rowNumberSpan(c);
    if (last < first)
        return out;
    const quint64 generation = c.generation();
    // Between slices: false once the reading is to stop, or the catalogue was opened again meanwhile.
    const auto goOn = [&] { return (!tick || tick()) && c.generation() == generation; };
    // Rows a slice spans at most: about 20 ms of reading.
    const quint64 slice = std::max<quint64>(16384, (quint64(last) - quint64(first)) / 4096 + 1);

    std::vector<RowKey> keys;
    keys.reserve(size_t(std::clamp<qint64>(last - first + 1, 0, 16 * 1024 * 1024)));
    {
        std::u32string folded;
        std::string key;
        Statement st(c, "SELECT rowid, nomearq, tamanho FROM arquivos WHERE rowid BETWEEN ? AND ?");
        for (qint64 from = first;;) {
            const qint64 to = quint64(last) - quint64(from) < slice ? last : qint64(quint64(from) + slice - 1);
            st.bind(1, from).bind(2, to);
            while (st.next()) {
                fileKey(cellOf(st, 1), cellOf(st, 2), folded, key);
                keys.push_back({std::hash<std::string>{}(key), st.integer(0)});
            }
            st.reset();
            if (!goOn()) {
                out.complete = false;
                return out;
            }
            if (to == last)
                break;
            from = to + 1;
        }
    }

    // The rows whose hash is shared: the copies, and now and then a row whose key only hashes alike. The keys
    // are put in order by hash in 256 pieces (by its top byte), with events between pieces.
    std::vector<qint64> candidates;
    {
        std::array<size_t, 257> starts{};
        for (const RowKey &k : keys)
            ++starts[size_t(k.hash >> 56) + 1];
        for (size_t b = 1; b < starts.size(); ++b)
            starts[b] += starts[b - 1];
        std::vector<RowKey> byPiece(keys.size());
        std::array<size_t, 256> at{};
        std::copy(starts.begin(), starts.end() - 1, at.begin());
        for (const RowKey &k : keys)
            byPiece[at[size_t(k.hash >> 56)]++] = k;
        std::vector<RowKey>().swap(keys);
        for (size_t b = 0; b < 256; ++b) {
            const auto first = byPiece.begin() + qsizetype(starts[b]),
                       last = byPiece.begin() + qsizetype(starts[b + 1]);
            std::sort(first, last, [](const RowKey &x, const RowKey &y) { return x.hash < y.hash; });
            for (auto i = first; i != last;) {
                auto j = i + 1;
                while (j != last && j->hash == i->hash)
                    ++j;
                if (j - i > 1)
                    for (auto k = i; k != j; ++k)
                        candidates.push_back(k->rowid);
                i = j;
            }
            if ((b & 15) == 15 && !goOn()) {
                out.complete = false;
                return out;
            }
        }
    }
    std::sort(candidates.begin(), candidates.end());

    Gathering groups;
    {
        std::u32string folded;
        std::string key;
        Statement st(c, "SELECT rowid, nomearq, tamanho, titulocd, LocalArq FROM arquivos WHERE rowid BETWEEN ? AND ?");
        // The candidates in runs of row numbers no wider than a slice (they lie close together when a disc was
        // stored twice), each run read as one range; the rows between them are passed over.
        for (size_t at = 0; at < candidates.size();) {
            size_t end = at + 1;
            while (end < candidates.size() && quint64(candidates[end]) - quint64(candidates[at]) < slice)
                ++end;
            st.bind(1, candidates[at]).bind(2, candidates[end - 1]);
            size_t next = at;
            while (next < end && st.next()) {
                const qint64 rowid = st.integer(0);
                while (next < end && candidates[next] < rowid)
                    ++next;  // removed meanwhile
                if (next < end && candidates[next] == rowid) {
                    ++next;
                    const std::string_view name = cellOf(st, 1), size = cellOf(st, 2);
                    fileKey(name, size, folded, key);
                    groups.add(key, name, size, cellOf(st, 3), cellOf(st, 4));
                }
            }
            st.reset();
            if (!goOn()) {
                out.complete = false;
                return out;
            }
            at = end;
        }
    }
    auto taken = groups.take(goOn);
    if (!taken) {
        out.complete = false;
        return out;
    }
    out.groups = std::move(*taken);
    return out;
}

// On a server: one statement, grouped there (lower() folds as the catalogue's ILIKE does), giving the rows of
// the groups with their key, read through a cursor. Each row's key is folded once and the rows are put in
// order by its bytes (a window over the sorted rows), which costs the server less than grouping the keys and
// joining the table to them again.
Duplicates serverDuplicates(Connection &c, const ReadTick &tick)
{
    Duplicates out;
    Gathering groups;
    bool stopped = false;
    const ReadTick watched = [&] {
        stopped = stopped || (tick && !tick());
        return !stopped;
    };
    const std::string select =
        "SELECT nomearq, t, titulocd, LocalArq, chave FROM (SELECT *, count(*) OVER (PARTITION BY chave COLLATE \"C\", "
        "t COLLATE \"C\") AS n FROM (SELECT nomearq, coalesce(tamanho, '') AS t, titulocd, LocalArq, "
        "lower(coalesce(nomearq, '')) AS chave FROM arquivos) AS f) AS w WHERE n > 1";
    std::string key;
    readServerCursor(c, select, {},
                     [&](Statement &page, const ReadTick &once) {
                         size_t read = 0;
                         while (page.next()) {
                             ++read;
                             const std::string_view size = cellOf(page, 1);
                             key.assign(cellOf(page, 4));
                             key.push_back('\0');
                             key.append(size);
                             groups.add(key, cellOf(page, 0), size, cellOf(page, 2), cellOf(page, 3));
                             if ((read & 4095) == 0 && !once())
                                 break;
                         }
                         return read;
                     },
                     watched,
                     // The rows are put in order in memory rather than on disc.
                     {"SET LOCAL work_mem = '256MB'"});
    auto taken = stopped ? std::nullopt : groups.take(watched);
    if (!taken) {
        out.complete = false;
        return out;
    }
    out.groups = std::move(*taken);
    return out;
}

}  // namespace

qint64 Duplicates::extraCopies() const
{
    qint64 n = 0;
    for (const DuplicateGroup &g : groups)
        n += qint64(g.copies.size()) - 1;
    return n;
}

qint64 Duplicates::extraHundredths() const
{
    qint64 n = 0;
    for (const DuplicateGroup &g : groups)
        n += g.extraHundredths();
    return n;
}

const char *duplicateKeysSql()
{
    // On the file lower() folds ASCII letters only: the program folds there itself (see fileDuplicates), and
    // this statement is what the engine alone gives, the benchmark's floor.
    return "SELECT lower(coalesce(nomearq, '')) AS chave, coalesce(tamanho, '') AS t FROM arquivos "
           "GROUP BY lower(coalesce(nomearq, '')), coalesce(tamanho, '') HAVING count(*) > 1";
}

Duplicates findDuplicates(Connection &c, const ReadTick &tick)
{
    return c.isServer() ? serverDuplicates(c, tick) : fileDuplicates(c, tick);
}

QString megabytesText(qint64 hundredths)
{
    return QLocale().toString(double(hundredths) / 100.0, 'f', 2) + QStringLiteral(" MB");
}

QStringList duplicateHeaders()
{
    return {QStringLiteral("Nome do arquivo"), QStringLiteral("Tamanho"),
            QStringLiteral("Cópias"),          QStringLiteral("Espaço das cópias extras"),
            QStringLiteral("Título do CD"),    QStringLiteral("Local do arquivo")};
}

}  // namespace zel::discs
