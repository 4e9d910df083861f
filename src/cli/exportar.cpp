/*
 * Writes one disc's file list to an HTML or text file. The typed title is matched against the
 * stored titles, and that disc's files are loaded into a list model. The model is written through
 * an ExportFile, which is opened, receives the whole list, and is finished with the writer's
 * result.
 */
#include "cli/commands.h"

#include "cli/shared.h"
#include "common/commandparser.h"
#include "common/listmodel.h"
#include "data/catalog.h"
#include "discs/store/discstore.h"
#include "discs/store/disctexts.h"
#include "discs/store/discupdate.h"
#include "discs/store/fileexports.h"
#include "output/exportfile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace cli {

using namespace zel::discs;

QString exportarHelp()
{
    return QStringLiteral("Uso: zelmora-cli exportar TÍTULO --html ARQUIVO | --txt ARQUIVO\n"
                          "\n"
                          "Salva a lista de arquivos do cd/dvd TÍTULO como página HTML ou arquivo de texto, como os\n"
                          "botões \"Salvar lista em HTML\" e \"Salvar lista em TXT\" da lista de cd/dvd.\n"
                          "\n"
                          "Opções:\n"
                          "  --html ARQUIVO   salva em HTML\n"
                          "  --txt ARQUIVO    salva em texto\n"
                          "  --help           mostra esta ajuda\n");
}

int exportar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool, bool)
{
    const bool html = a.isSet("html");
    // One title and exactly one of --html or --txt are needed; html == isSet("txt") is true when
    // both or neither are set, which gives exit 2.
    if (a.arguments().size() != 1 || html == a.isSet("txt"))
        return usageError(err, QStringLiteral("exportar"),
                          QStringLiteral("informe o TÍTULO e um só destino, --html ARQUIVO ou --txt ARQUIVO"));
    zel::Connection *db = openCatalogue(err);
    if (!db)
        return NoCatalogue;
    // The disc is named as the disc list shows it: its exact title, or the one that differs only in letter case.
    const QString typed = a.arguments().first();
    QString title;
    zel::ListModel files(fileListHeaders());
    try {
        const TitleMatch match = storedTitleFor(*db, typed);
        // A non-empty twins list means several stored titles differ from the typed one only in
        // case, so none can be chosen and the command exits 1.
        if (!match.twins.isEmpty())
            return fail(err, texts::titleTwins(typed, match.twins) + QStringLiteral("\nNada foi salvo."));
        title = match.title;
        // An empty title means no stored disc matched, even ignoring case.
        if (title.isEmpty())
            return fail(
                err, QStringLiteral("Nenhum cd/dvd com o título \"%1\" está cadastrado; nada foi salvo.").arg(typed));
        // The files are read inside the try, so a database error here also gives exit 1 before any
        // file is opened.
        files.append(discFiles(*db, title));
    } catch (const zel::DbError &e) {
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    // The target path is the value of whichever option was set; a bad path shows up at open().
    const QString target = a.value(html ? "html" : "txt");
    // As the disc window saves its disc list: the same lines, written whole or not at all.
    zel::reports::ExportFile file(target);
    if (!file.open())
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + file.failure());
    // The text form is stamped with the current date and time; the HTML form receives no date
    // here.
    const bool written = html ? writeFileListHtml(file.device(), files, FileList::Disc)
                              : writeFileListText(file.device(), files, FileList::Disc, QDateTime::currentDateTime());
    // finish gets the writer's result, so a write that returned false also fails, reporting
    // failure() with exit 1.
    if (!file.finish(written))
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + file.failure());
    out << QStringLiteral("Lista salva com sucesso!") << Qt::endl;
    return Ok;
}

}  // namespace cli
