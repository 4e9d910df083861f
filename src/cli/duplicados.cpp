/*
 * Prints groups of files stored more than once, either as CSV with one row per copy or as indented
 * lines meant for reading. findDuplicates runs with a callback that redraws the progress line and
 * returns false once a stop is asked. The search then comes back incomplete, which is reported as
 * cancelled with exit 1 and no groups printed.
 */
#include "cli/commands.h"

#include "cli/shared.h"
#include "common/commandparser.h"
#include "common/listmodel.h"
#include "data/catalog.h"
#include "discs/store/disctexts.h"
#include "discs/store/duplicatelist.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace cli {

using namespace zel::discs;

QString duplicadosHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli duplicados [--csv]\n"
        "\n"
        "Lista os arquivos catalogados mais de uma vez, como a janela \"Arquivos duplicados\": mesmo nome\n"
        "(maiúsculas e minúsculas não contam) e mesmo tamanho, em cd/dvd diferentes ou duas vezes no\n"
        "mesmo. Os grupos vêm do que mais ocupa espaço com as cópias extras para o que menos ocupa.\n"
        "O tamanho é guardado em MB com duas casas decimais: arquivos pequenos se agrupam só pelo nome.\n"
        "\n"
        "Cada grupo é uma linha (nome, tamanho, cópias, espaço das cópias extras, separados por\n"
        "tabulações) seguida de uma linha por cópia, começando por uma tabulação (título do cd/dvd,\n"
        "local do arquivo); no fim, o total.\n"
        "\n"
        "Opções:\n"
        "  --csv    saída em CSV com cabeçalho, uma linha por cópia (grupo, nome, tamanho, cópias,\n"
        "           espaço das cópias extras, título do cd/dvd, local do arquivo)\n"
        "  --help   mostra esta ajuda\n");
}

int duplicados(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal)
{
    // Any positional argument is refused with exit 2.
    if (!a.arguments().isEmpty())
        return usageError(err, QStringLiteral("duplicados"),
                          QStringLiteral("argumento inesperado: %1").arg(a.arguments().first()));
    zel::Connection *db = openCatalogue(err);
    if (!db)
        return NoCatalogue;
    Progress progress(err, terminal);
    Duplicates found;
    try {
        // A false return from this callback is the only way to stop here; the result's complete
        // flag, checked below, carries it out.
        found = findDuplicates(*db, [&progress] {
            progress.show(QStringLiteral("Procurando arquivos duplicados..."));
            return !stopAsked.load();
        });
    } catch (const zel::DbError &e) {
        progress.finish();
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    progress.finish();
    if (!found.complete)
        return fail(err, texts::cancelled());
    // Stored texts are std::string; QString::fromStdString reads them as UTF-8.
    const auto text = [](const std::string &s) { return QString::fromStdString(s); };
    if (a.isSet("csv")) {
        // The stored texts as they are.
        out << QStringLiteral("Grupo,Nome do arquivo,Tamanho,Cópias,Espaço das cópias extras,Título do CD,"
                              "Local do arquivo\r\n");
        // The group number counts from 1 and repeats on every copy row, so three copies of one
        // file give three rows numbered 1, which can be gathered back together.
        int group = 0;
        for (const DuplicateGroup &g : found.groups) {
            ++group;
            // The extra space is computed once per group from hundredths of a megabyte, matching
            // the two stored decimals, and repeated on each of its rows.
            const QString extra = megabytesText(g.extraHundredths());
            // Rows end in CRLF; text fields go through csvField, and shownOnTerminal is never
            // applied in CSV, even on a terminal.
            for (const DuplicateCopy &c : g.copies)
                out << group << ',' << csvField(text(c.name)) << ',' << csvField(text(g.size)) << ',' << g.copies.size()
                    << ',' << csvField(extra) << ',' << csvField(text(c.title)) << ',' << csvField(text(c.path))
                    << "\r\n";
        }
        out << Qt::flush;
        return Ok;
    }
    // Lines for a person: control characters shown on a terminal.
    const auto shown = [&](const std::string &s) { return shownOnTerminal(tsvField(text(s)), outTerminal); };
    for (const DuplicateGroup &g : found.groups) {
        // The group line takes its name from the first copy; since case does not count in
        // grouping, other copies may spell it differently on their own lines.
        out << shown(g.copies.front().name) << '\t' << shown(g.size) << '\t' << g.copies.size() << '\t'
            << megabytesText(g.extraHundredths()) << '\n';
        for (const DuplicateCopy &c : g.copies)
            out << '\t' << shown(c.title) << '\t' << shown(c.path) << '\n';
    }
    // Only the readable form ends with the total; the CSV form has no summary line.
    out << duplicatesSummary(found) << Qt::endl;
    return Ok;
}

}  // namespace cli
