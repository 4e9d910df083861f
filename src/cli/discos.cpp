/*
 * Lists every catalogued disc title with its file count, tab-separated, and adds a third column to
 * discs whose write never finished. It opens the catalogue, reads the unfinished titles once, then
 * writes one line per entry of discFileCounts.
 */
#include "cli/commands.h"

#include "cli/shared.h"
#include "common/commandparser.h"
#include "common/listmodel.h"
#include "data/catalog.h"
#include "discs/store/discstore.h"
#include "discs/store/disctexts.h"
#include "discs/store/unfinished.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace cli {

using namespace zel::discs;

QString discosHelp()
{
    return QStringLiteral("Uso: zelmora-cli discos\n"
                          "\n"
                          "Lista os títulos dos cd/dvd catalogados, em ordem alfabética, cada um com o número de\n"
                          "arquivos, separados por uma tabulação. Um cd/dvd cuja gravação não chegou ao fim (o\n"
                          "programa foi interrompido à força no meio dela) tem uma terceira coluna, \"incompleto\":\n"
                          "remova-o no programa ou catalogue-o de novo com o mesmo título, que o substitui.\n"
                          "\n"
                          "Opções:\n"
                          "  --help   mostra esta ajuda\n");
}

int discos(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool, bool outTerminal)
{
    // Any positional argument is refused with exit 2, naming the first one.
    if (!a.arguments().isEmpty())
        return usageError(err, QStringLiteral("discos"),
                          QStringLiteral("argumento inesperado: %1").arg(a.arguments().first()));
    zel::Connection *db = openCatalogue(err);
    // A null connection ends the command with NoCatalogue, exit 3.
    if (!db)
        return NoCatalogue;
    try {
        // A disc whose write never ended is marked so in a third column.
        const QStringList unfinished = unfinishedDiscs(*db);
        for (const auto &[title, files] : discFileCounts(*db)) {
            // The title passes through tsvField; when the output is a terminal, shownOnTerminal
            // shows its control characters instead of sending them.
            out << shownOnTerminal(tsvField(title), outTerminal) << QLatin1Char('\t') << files;
            if (unfinished.contains(title))
                out << QStringLiteral("\tincompleto");
            out << QLatin1Char('\n');
        }
    } catch (const zel::DbError &e) {
        // A database error mid-listing gives exit 1, and lines already written to the stream stay
        // there.
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    out << Qt::flush;
    return Ok;
}

}  // namespace cli
