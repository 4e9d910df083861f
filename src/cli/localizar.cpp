/*
 * Runs the "localizar" command: it refuses positional arguments, builds search criteria from the
 * four text options and opens the catalogue. It then fills a list model with every file or only
 * with the files that match all given criteria. A database error or an empty result ends with a
 * message on the error stream and a failure status. Each found file goes to standard output as a
 * CSV row under a header, or as a tab-separated line whose control characters are escaped when the
 * output is a terminal.
 */
#include "cli/commands.h"

#include "cli/shared.h"
#include "common/commandparser.h"
#include "common/listmodel.h"
#include "data/catalog.h"
#include "discs/store/discstore.h"
#include "discs/store/disctexts.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace cli {

using namespace zel::discs;

QString localizarHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli localizar [--nome T] [--titulo T] [--comentario T] [--tipo T] [--csv]\n"
        "\n"
        "Localiza os arquivos catalogados que contêm todos os textos informados, como o botão\n"
        "\"Localizar\"; maiúsculas e minúsculas não contam, e % e _ valem como curingas (qualquer\n"
        "sequência e qualquer caractere). Sem nenhum critério lista todos os arquivos.\n"
        "\n"
        "Opções:\n"
        "  --nome T         parte do nome do arquivo\n"
        "  --titulo T       parte do título do cd/dvd\n"
        "  --comentario T   parte dos comentários\n"
        "  --tipo T         parte do tipo de dados\n"
        "  --csv            saída em CSV com cabeçalho, em vez de uma linha por arquivo separada por\n"
        "                   tabulações (título, local, nome, tamanho)\n"
        "  --help           mostra esta ajuda\n");
}

int localizar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool, bool outTerminal)
{
    if (!a.arguments().isEmpty())
        return usageError(err, QStringLiteral("localizar"),
                          QStringLiteral("argumento inesperado: %1").arg(a.arguments().first()));
    // The texts go to Criteria in the order title, comments, name, type, not in the order the
    // options have in the help.
    const Criteria criteria{a.value("titulo"), a.value("comentario"), a.value("nome"), a.value("tipo")};
    zel::Connection *db = openCatalogue(err);
    if (!db)
        return NoCatalogue;
    // Without criteria the search lists every file, as "Localizar" falls back on "Exibir Tudo".
    const bool everything = criteria.empty();
    zel::ListModel found(fileListHeaders());
    try {
        // Either query can throw; the error is caught before anything reaches standard output, so
        // a failed search prints no partial list.
        found.append(everything ? allFiles(*db) : searchFiles(*db, criteria));
    } catch (const zel::DbError &e) {
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    if (found.count() == 0)
        return fail(err, everything ? QStringLiteral("Nenhum arquivo foi encontrado!")
                                    : QStringLiteral("Nenhum arquivo foi encontrado com os dados informados!"));
    // Columns of the file lists: name 0, title 1, path 5, size 6.
    const int columns[] = {1, 5, 0, 6};
    const bool csv = a.isSet("csv");
    if (csv)
        out << QStringLiteral("Título do CD,Local do arquivo,Nome do arquivo,Tamanho\r\n");
    for (int r = 0; r < found.count(); ++r) {
        QStringList cells;
        for (int c : columns) {
            const std::string_view v = found.cellUtf8(r, c);
            // The cell comes as UTF-8 bytes with an explicit length, so the text needs no
            // terminating zero.
            const QString text = QString::fromUtf8(v.data(), qsizetype(v.size()));
            // CSV keeps the stored text as it is; lines for a person show control characters on a terminal.
            cells << (csv ? csvField(text) : shownOnTerminal(tsvField(text), outTerminal));
        }
        // CSV rows end in "\r\n" like the header; tab-separated lines end in "\n".
        out << cells.join(csv ? QLatin1Char(',') : QLatin1Char('\t')) << (csv ? "\r\n" : "\n");
    }
    out << Qt::flush;
    return Ok;
}

}  // namespace cli
