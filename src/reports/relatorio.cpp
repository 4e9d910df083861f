/*
 * Builds the select statement for the media table or the book table from a Filters value, binds
 * its parameters, and copies the rows into a ListModel. reportSql and the Query constructor walk
 * the filters in the same order: date range first, then each name filter in vector order. That
 * shared order keeps the placeholder numbers lined up, so changing one without the other shifts
 * every binding. fill looks up the positions of the names from columns(kind), so the model's cells
 * follow headings(kind) one for one.
 */
#include "reports/relatorio.h"

#include "common/listmodel.h"
#include "data/catalog.h"

namespace zel::reports {

namespace {

// Fourteen stored names, matching the fourteen media headings position by position; a name added
// here needs a heading at the same place.
const std::vector<const char *> kMediaColumns = {"código",   "data",    "titulo",  "artista",       "tipo",
                                                 "conteudo", "genero",  "direcao", "classificacao", "idioma",
                                                 "ano",      "duracao", "dist",    "comentario"};
// Eleven stored names, matching the eleven book headings position by position.
const std::vector<const char *> kBookColumns = {"código", "data",   "isbn", "titulo",  "autor",      "editora",
                                                "genero", "idioma", "ano",  "paginas", "comentarios"};

// Double quotes make the name an SQL identifier, which names with accents such as "código" need;
// the text is inserted unchanged.
std::string quoted(const char *identifier) { return std::string("\"") + identifier + '"'; }

}  // namespace

// Any kind other than Media gets the book headings.
QStringList headings(Kind kind)
{
    if (kind == Kind::Media)
        return {QStringLiteral("Código"),
                QStringLiteral("Data cad."),
                QStringLiteral("Título do CD/DVD/VHS"),
                QStringLiteral("Artista/Elenco"),
                QStringLiteral("Tipo"),
                QStringLiteral("Conteudo"),
                QStringLiteral("Gênero"),
                QStringLiteral("Direção"),
                QStringLiteral("Classificação"),
                QStringLiteral("Idioma"),
                QStringLiteral("Ano de gravação"),
                QStringLiteral("Duração"),
                QStringLiteral("Distribuidora/produtora"),
                QStringLiteral("Comentario/Sinopse")};
    return {QStringLiteral("Código"),          QStringLiteral("Data cad."),  QStringLiteral("ISBN"),
            QStringLiteral("Título do livro"), QStringLiteral("Autor"),      QStringLiteral("Editora"),
            QStringLiteral("Gênero"),          QStringLiteral("Idioma"),     QStringLiteral("Ano de publicação"),
            QStringLiteral("Nº de paginas"),   QStringLiteral("Comentários")};
}

const std::vector<const char *> &columns(Kind kind) { return kind == Kind::Media ? kMediaColumns : kBookColumns; }

// Any kind other than Media maps to the book table; the name goes straight into the SQL built by
// reportSql.
const char *table(Kind kind) { return kind == Kind::Media ? "cadcd" : "livros"; }

QString totalText(Kind kind, int rows)
{
    // Books always get the sentence with the number, so zero rows reads "no total 0 livros"; media
    // has its own wording for zero.
    if (kind == Kind::Books)
        return QStringLiteral("Você tem no total ") + QString::number(rows) + QStringLiteral(" livros cadastrados");
    if (rows == 0)
        return QStringLiteral("Nenhum CD/DVD/VHS cadastrado");
    return QStringLiteral("Você tem ") + QString::number(rows) + QStringLiteral(" CDs, DVDs, VHS cadastrados");
}

std::string reportSql(Kind kind, const Filters &filters)
{
    // Example: Books with a date range and one name filter on "autor" gives select * from livros
    // where data between ? and ? and "autor" like ?; with no filters there is no where clause at
    // all.
    std::string sql = std::string("select * from ") + table(kind);
    std::string where;
    // The first condition opens the where clause and each later one is joined with and, so a row
    // must pass every filter that is on.
    auto add = [&](const std::string &condition) { where += (where.empty() ? " where " : " and ") + condition; };
    if (filters.byDate)
        add("data between ? and ?");
    for (const Filters::Name &n : filters.names)
        add(quoted(n.column) + " like ?");
    return sql + where;
}

Query::Query(Connection &c, Kind kind, const Filters &filters)
    : m_kind(kind), m_statement(std::make_unique<Statement>(c, reportSql(kind, filters).c_str()))
{
    // Placeholders count from 1 and i is pre-incremented: with the date range on, from and to take
    // 1 and 2 and the first name filter takes 3; without it, the first name filter takes 1.
    int i = 0;
    if (filters.byDate) {
        m_statement->bind(++i, filters.from);
        m_statement->bind(++i, filters.to);
    }
    for (const Filters::Name &n : filters.names)
        m_statement->bind(++i, QLatin1Char('%') + n.text + QLatin1Char('%'));
}

Query::~Query() = default;

int Query::fill(ListModel &model)
{
    Statement &st = *m_statement;
    std::vector<int> cols;
    // Column positions are looked up once by name before the loop, so each row only reads cells.
    for (const char *c : columns(m_kind))
        cols.push_back(st.column(c));
    RowBatch rows;
    int n = 0;
    try {
        while (st.next()) {
            for (int c : cols) {
                int bytes = 0;
                const char *p = st.utf8(c, &bytes);
                // bytes starts at 0, so a null cell that leaves it untouched adds an empty cell;
                // otherwise the cell is taken by its byte length, not up to a terminator.
                rows.add(std::string_view(p ? p : "", size_t(bytes)));
            }
            rows.endRow();
            ++n;
        }
    } catch (const DbError &) {
        // On a database error the rows read so far still reach the model before the error is
        // rethrown, so the report shows what was read.
        model.append(std::move(rows));
        throw;
    }
    model.append(std::move(rows));
    return n;
}

}  // namespace zel::reports
