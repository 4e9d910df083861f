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
#include "discs/store/discwrite.h"
#include "discs/store/unfinished.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace cli {

using namespace zel::discs;

QString catalogarHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli catalogar TÍTULO CAMINHO [--tipo TIPO] [--comentario TEXTO] [--compactados]\n"
        "\n"
        "Cataloga todos os arquivos de CAMINHO com o título TÍTULO, como o botão \"ADICIONAR CD/DVD\".\n"
        "CAMINHO é uma pasta, o ponto de montagem de um cd/dvd ou uma imagem de cd/dvd (.iso), lida\n"
        "sem ser montada.\n"
        "\n"
        "Opções:\n"
        "  --tipo TIPO          tipo de dados: Programas, Backup, Músicas, VideoClips, Misto ou outro\n"
        "                       texto (padrão: Misto)\n"
        "  --comentario TEXTO   comentários do cd/dvd (padrão: vazio)\n"
        "  --compactados        cataloga também o conteúdo dos arquivos compactados (zip, tar, 7z,\n"
        "                       rar, gz), como a opção \"Incluir o conteúdo de arquivos compactados\"\n"
        "  --help               mostra esta ajuda\n"
        "\n"
        "Recusa um título vazio, um título já cadastrado (maiúsculas e minúsculas não contam) e a\n"
        "unidade do sistema. Caracteres de controle (quebras de linha, tabulações...) do título, do\n"
        "tipo e dos comentários são descartados, como nos campos do programa.\n"
        "\n"
        "O cd/dvd é gravado inteiro ou não é gravado: Ctrl+C, o fechamento do terminal ou um pedido\n"
        "de término (SIGTERM) durante a leitura ou a gravação cancelam, e o que já foi gravado é\n"
        "removido. Se outro computador estiver usando o banco de dados, a gravação aguarda.\n"
        "\n"
        "Código de saída: 0 catalogado; 1 recusado, cancelado ou com erro (nada foi gravado); 3 o banco\n"
        "de dados não pôde ser aberto; 4 catalogado, mas pastas ou arquivos não puderam ser lidos e\n"
        "ficaram fora (listados na saída de erro).\n");
}

int catalogar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool)
{
    const QStringList positional = a.arguments();
    if (positional.size() != 2)
        return usageError(err, QStringLiteral("catalogar"), QStringLiteral("informe o TÍTULO e o CAMINHO"));
    // What the windows' fields take: control characters (line breaks, escape sequences) are kept out.
    const QString title = zel::withoutControls(positional.at(0));
    // A path as typed (relative, with a trailing separator) is stored as the full path it names.
    const QString location = positional.at(1).isEmpty()
                                 ? QString()
                                 : QDir::cleanPath(QFileInfo(positional.at(1)).absoluteFilePath());
    const DiscFields fields{title, zel::withoutControls(a.isSet("tipo") ? a.value("tipo") : QStringLiteral("Misto")),
                            zel::withoutControls(a.value("comentario"))};

    // The checks of "ADICIONAR CD/DVD", in its order.
    if (title.isEmpty())
        return fail(err, texts::emptyTitle());
    const bool image = isDiscImage(location);
    if (!image && isSystemDrive(location))
        return fail(err, texts::systemDrive());
    zel::Connection *db = openCatalogue(err);
    if (!db)
        return NoCatalogue;
    if (db->readOnly())
        return fail(err, texts::writeFailed(zel::readOnlyDescription(*db), 0));
    // A disc of this exact title whose write never ended is replaced (and said so); any other is refused.
    bool replace = false;
    try {
        if (titleExists(*db, title)) {
            if (!isUnfinished(*db, title))
                return fail(err, texts::duplicateTitle());
            replace = true;
        }
    } catch (const zel::DbError &e) {
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }

    // Walk and listing.
    zel::ListModel list(includeListHeaders());
    Progress progress(err, terminal);
    Listing listing;
    if (const int refused = listLocation(location, a.isSet("compactados"), list, progress, err, terminal,
                                         listing);
        refused != Ok)
        return refused;
    const size_t unreadable = listing.unreadable;
    const QStringList &unreadablePaths = listing.unreadablePaths;
    const int n = list.count();
    if (n == 0) {
        err << texts::noFiles() << Qt::endl;
        if (unreadable > 0)
            err << texts::unreadableList(unreadable, unreadablePaths) << Qt::endl;
        return Failed;
    }

    // Written whole or not at all: a stop asked for (Ctrl+C, the terminal closed, a kill) or a failure
    // removes what was stored before the command ends.
    StoreHooks store;
    store.replaceUnfinished = replace;
    store.sliceDone = everySlice();
    store.committed = [&](int i, int total) {
        progress.show(QStringLiteral("Adicionando arquivo %1 de %2").arg(i).arg(total), i == total);
    };
    store.stopRequested = [] { return stopAsked.load(); };
    // Another computer holds the file: wait for it, as the window does, saying so once per wait (and the
    // seconds on a terminal). Ctrl+C gives up.
    store.waiting = [&](int waitedMs, WaitFor what) {
        tellWaiting(progress, err, terminal, waitedMs, what == WaitFor::Removing);
        return true;
    };
    const StoreResult written = storeDisc(zel::databasePath(), zel::databaseKey(), list, fields, QDate::currentDate(),
                                          store);
    progress.finish();
    if (written.status == StoreResult::Status::OpenFailed) {
        err << zel::openErrorMessage(written.error) << Qt::endl;
        return NoCatalogue;
    }
    if (!written.stored())
        return fail(err, storeFailureMessage(written));
    out << (unreadable > 0 ? texts::includedExcept(unreadable) : texts::included()) << QLatin1Char('\n')
        << texts::fileCount(n) << Qt::endl;
    if (written.replaced)
        err << texts::unfinishedReplaced(shownOnTerminal(title, terminal)) << Qt::endl;
    if (unreadable > 0) {
        err << texts::unreadableList(unreadable, unreadablePaths) << Qt::endl;
        return Partial;
    }
    return Ok;
}

}  // namespace cli
