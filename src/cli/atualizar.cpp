/*
 * Runs the atualizar command. It resolves the typed title to a stored disc, lists CAMINHO as
 * catalogar does, compares that listing with the disc's stored files, prints the counts and, with
 * --sim, replaces the stored files in one write through applyUpdate. Every refusal returns before
 * anything is written: the title, twin and unfinished checks come before the walk, and the lost
 * and likely-another-disc tests come before applying. A success returns Partial instead of Ok when
 * parts of CAMINHO could not be read.
 */
#include "cli/commands.h"

#include "cli/shared.h"
#include "common/commandparser.h"
#include "common/listmodel.h"
#include "common/textfield.h"
#include "data/catalog.h"
#include "discs/scan/discimage.h"
#include "discs/scan/discwalk.h"
#include "discs/scan/drives.h"
#include "discs/store/discstore.h"
#include "discs/store/disctexts.h"
#include "discs/store/discupdate.h"
#include "discs/store/unfinished.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace cli {

using namespace zel::discs;

QString atualizarHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli atualizar TÍTULO CAMINHO [--sim [--forcar]] [--compactados | --sem-compactados]\n"
        "\n"
        "Compara os arquivos catalogados do cd/dvd TÍTULO com os que CAMINHO tem agora, como o botão\n"
        "\"Atualizar cd/dvd\": CAMINHO é lido como \"catalogar\" o lê, e cada arquivo é procurado pelo\n"
        "local dentro do cd/dvd (a pasta em que ele está montado não conta). Mostra quantos são novos,\n"
        "removidos, alterados (outro tamanho ou tipo) e sem alteração.\n"
        "\n"
        "Sem --sim nada é alterado. Com --sim, os arquivos do cd/dvd no banco de dados são substituídos\n"
        "pelos de CAMINHO, de uma só vez: o título, os comentários e o tipo de dados continuam os\n"
        "mesmos, e nenhum outro cd/dvd é tocado. Uma falha, Ctrl+C ou um pedido de término antes do fim\n"
        "da gravação não alteram nada. Se outro computador estiver usando o banco de dados, a gravação\n"
        "aguarda.\n"
        "\n"
        "Pastas, arquivos e arquivos compactados de CAMINHO que não puderam ser lidos não contam como\n"
        "removidos: seus arquivos catalogados são mantidos como estão (\"Não lidos\"). Se o cd/dvd deixar\n"
        "de estar disponível durante a leitura, ou se a maior parte dele não puder ser lida, nada é\n"
        "alterado. Se quase nenhum arquivo catalogado (menos de um décimo) continuar igual, CAMINHO talvez\n"
        "seja outro cd/dvd: --sim só atualiza com --forcar.\n"
        "\n"
        "Opções:\n"
        "  --sim               atualiza o cd/dvd no banco de dados\n"
        "  --forcar            com --sim, atualiza mesmo quando quase nada continua igual\n"
        "  --compactados       lê também o conteúdo dos arquivos compactados, como \"catalogar\" (o\n"
        "                      padrão quando o cd/dvd foi catalogado com esse conteúdo)\n"
        "  --sem-compactados   não lê o conteúdo dos arquivos compactados\n"
        "  --help              mostra esta ajuda\n"
        "\n"
        "Código de saída: 0 comparado (e atualizado, com --sim); 1 recusado, cancelado ou com erro (nada\n"
        "foi alterado); 2 uso incorreto; 3 o banco de dados não pôde ser aberto; 4 como 0, mas pastas ou\n"
        "arquivos de CAMINHO não puderam ser lidos (listados na saída de erro; seus arquivos catalogados\n"
        "foram mantidos).\n");
}

int atualizar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal)
{
    const QStringList positional = a.arguments();
    // Exactly two positional arguments, title and path; options are read separately from the
    // parser.
    if (positional.size() != 2)
        return usageError(err, QStringLiteral("atualizar"), QStringLiteral("informe o TÍTULO e o CAMINHO"));
    const QString typed = positional.at(0);
    // An empty path stays empty; any other is made absolute and cleaned, so "disc/" typed in /mnt
    // becomes /mnt/disc.
    const QString location = positional.at(1).isEmpty()
                                 ? QString()
                                 : QDir::cleanPath(QFileInfo(positional.at(1)).absoluteFilePath());
    // A disc image file skips the system-drive check; a folder or mount point does not.
    const bool image = isDiscImage(location);
    if (!image && isSystemDrive(location))
        return fail(err, texts::systemDrive());
    zel::Connection *db = openCatalogue(err);
    if (!db)
        return NoCatalogue;
    const bool apply = a.isSet("sim");
    // Only an applying run is refused on a read-only catalogue; a comparison alone reads it.
    if (apply && db->readOnly())
        return fail(err, texts::updateFailed(zel::readOnlyDescription(*db), 0));
    // The disc named as the disc list shows it: its exact title, or the one title that differs only in letter
    // case; the contents of its archives are read when it was catalogued with them, unless told otherwise.
    QString title;
    bool archives = a.isSet("compactados");
    try {
        const TitleMatch match = storedTitleFor(*db, typed);
        // Several stored titles differ from the typed one only in letter case, so none is chosen
        // and all are listed.
        if (!match.twins.isEmpty()) {
            QStringList shown;
            for (const QString &t : match.twins)
                shown << shownOnTerminal(t, terminal);
            return fail(err, texts::titleTwins(shownOnTerminal(typed, terminal), shown) + QLatin1Char('\n') +
                                 texts::nothingChanged());
        }
        title = match.title;
        // A disc whose write never finished is refused here, before any walk.
        if (!title.isEmpty() && isUnfinished(*db, title))
            return fail(err, texts::unfinishedRefused(shownOnTerminal(title, terminal)));
        // The stored disc decides only when neither flag is given; with both --compactados and
        // --sem-compactados, archives are read because --compactados is checked first.
        if (!title.isEmpty() && !archives && !a.isSet("sem-compactados"))
            archives = discHasArchiveEntries(*db, title);
    } catch (const zel::DbError &e) {
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    // An empty title after a match without twins means no stored disc answers to the typed one.
    if (title.isEmpty())
        return fail(err, QStringLiteral("Nenhum cd/dvd com o título \"%1\" está cadastrado; nada foi alterado.")
                             .arg(shownOnTerminal(typed, terminal)));

    zel::ListModel list(includeListHeaders());
    Progress progress(err, terminal);
    Listing listing;
    // listLocation returns Ok to go on, or the exit code of a refusal it has already reported.
    if (const int refused = listLocation(location, archives, list, progress, err, terminal, listing);
        refused != Ok)
        return refused;
    // What could not be read is missing from the list: its stored rows are kept as they are.
    if (listing.unreadable > 0)
        err << texts::unreadableList(listing.unreadable, listing.unreadablePaths) << Qt::endl;
    const int finished = listing.unreadable > 0 ? Partial : Ok;
    // An empty listing is refused, since it would leave the disc with no files.
    if (list.count() == 0)
        return fail(err, texts::updateNoFiles());
    DiscComparison compared;
    try {
        // The gaps let the comparison keep the stored rows of unreadable parts instead of counting
        // them as removed.
        compared = compareDisc(*db, title, list, listing.gaps);
    } catch (const zel::DbError &e) {
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    // Zero stored rows means the disc was gone by the time of the comparison.
    if (compared.disc.rows == 0)
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") +
                             texts::discGone(shownOnTerminal(title, terminal)) + QLatin1Char('\n') +
                             texts::nothingChanged());
    // The counts are printed before any refusal below, with or without --sim.
    out << texts::updateCounts(compared.changes) << Qt::endl;
    // Refused whatever the options, --forcar included.
    if (compared.lost())
        return fail(err, texts::updateLost(compared));
    // With no changes nothing is written, even with --sim.
    if (!compared.changes.any()) {
        // Written to out, so the title is shaped for out's terminal, unlike the messages sent to
        // err.
        out << QStringLiteral("O cd/dvd \"%1\" já está atualizado; nada foi alterado no banco de dados.")
                   .arg(shownOnTerminal(title, outTerminal))
            << Qt::endl;
        return finished;
    }
    if (!apply) {
        // Without --sim the another-disc test is only reported, and the exit code stays finished.
        if (compared.likelyAnotherDisc())
            out << texts::likelyAnotherDisc(compared) << Qt::endl;
        out << QStringLiteral("Nada foi alterado no banco de dados; use --sim para atualizar o cd/dvd.") << Qt::endl;
        return finished;
    }
    // With --sim, a listing that keeps almost none of the stored files is written only with
    // --forcar.
    if (compared.likelyAnotherDisc() && !a.isSet("forcar"))
        return fail(err, texts::likelyAnotherDisc(compared) +
                             QStringLiteral(" Nada foi alterado no banco de dados; use --forcar com --sim para "
                                            "atualizar assim mesmo."));

    UpdateHooks hooks;
    hooks.sliceDone = everySlice();
    hooks.sliceEnded = [&](int i, int total) {
        progress.show(QStringLiteral("Atualizando arquivo %1 de %2").arg(i).arg(total));
    };
    // Read on each check, so a Ctrl+C during the write is seen at the next slice.
    hooks.stopRequested = [] { return stopAsked.load(); };
    // Another computer holds the catalogue: wait for it, as catalogar does. Ctrl+C gives up.
    hooks.waiting = [&](int waitedMs) {
        tellWaiting(progress, err, terminal, waitedMs, false);
        // Returning false gives up the wait once a stop has been asked for.
        return !stopAsked.load();
    };
    // applyUpdate opens the catalogue itself from its path and key; compared.disc names the stored
    // disc whose files are replaced.
    const UpdateResult result = applyUpdate(zel::databasePath(), zel::databaseKey(), compared.disc, list,
                                            QDate::currentDate(), hooks);
    progress.finish();
    // A failed open gets the same exit code as a catalogue that could not be opened at the start.
    if (result.status == UpdateResult::Status::OpenFailed) {
        err << updateFailureMessage(result, title) << Qt::endl;
        return NoCatalogue;
    }
    // A failure while a stop was asked for is reported as a stop.
    if (result.status == UpdateResult::Status::Stopped ||
        (stopAsked.load() && result.status == UpdateResult::Status::Failed))
        return fail(err, texts::updateStopped());
    if (!result.applied())
        return fail(err, updateFailureMessage(result, shownOnTerminal(title, terminal)));
    out << texts::updated(shownOnTerminal(title, outTerminal)) << Qt::endl;
    // Partial when parts of CAMINHO were unreadable, otherwise Ok.
    return finished;
}

}  // namespace cli
