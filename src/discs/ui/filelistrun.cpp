#include "discs/ui/filelistrun.h"

#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/pump.h"
#include "discs/ui/operationgate.h"
#include "output/exportfile.h"
#include "output/modimpressao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace zel::discs {
namespace {

// Makes the row being written the selected one whenever events run (about every 30 ms): the list
// follows the export without a selection change per row.
RowVisit followRows(const std::function<void(int)> &select, EventPump &pump)
{
    return [select, &pump](int row) {
        if (pump.due()) {
            select(row);
            pump.run();
        }
    };
}

}  // namespace

void FileListRun::save(const ListModel &model, FileList list, bool html, const std::function<void(int)> &select)
{
    save(
        html,
        [&](QIODevice &device, bool asHtml, const RowVisit &visit) {
            return asHtml ? writeFileListHtml(device, model, list, visit)
                          : writeFileListText(device, model, list, QDateTime::currentDateTime(), visit);
        },
        model.count() - 1, select);
}

void FileListRun::save(bool html, const Writer &write, int lastRow, const std::function<void(int)> &select)
{
    // The dialog offers the folder and name last chosen, with the extension of this export.
    const QString suffix = html ? QStringLiteral(".html") : QStringLiteral(".txt");
    QString start;
    if (!m_lastExport.isEmpty()) {
        const QFileInfo last(m_lastExport);
        start = last.dir().filePath(last.completeBaseName() + suffix);
    }
    const QString path = dialogs().saveFile(
        m_window, QStringLiteral("Define o local para salvar o arquivo"),
        html ? QStringLiteral("Arquivos HTML(*.html)") : QStringLiteral("Arquivos de texto (*.txt)"), start);
    if (path.isEmpty())
        return;
    m_lastExport = path;

    const OperationGate::Hold busy(m_gate);
    QString failure;
    {
        // The file replaces a former one of the same name only once complete.
        reports::ExportFile file(path);
        if (!file.open()) {
            failure = file.failure();
        } else {
            EventPump pump;
            const RowVisit visit = followRows(select, pump);
            if (!file.finish(write(file.device(), html, visit)))
                failure = file.failure();
        }
    }
    select(lastRow);
    if (!failure.isEmpty()) {
        showError(m_window, failure);
        return;
    }
    info(m_window, QStringLiteral("Info"), QStringLiteral("Lista salva com sucesso!"));
}

void FileListRun::print(const ListModel &model, FileList list, const QString &count, const QString &errorText,
                        const std::function<void(int)> &select)
{
    print(
        [&](printing::PrintDevice &p, const RowVisit &visit) {
            printFileList(
                p, model, list, count, [] { QCoreApplication::processEvents(); }, visit);
        },
        errorText, model.count() - 1, select);
}

void FileListRun::print(const Body &body, const QString &errorText, int lastRow, const std::function<void(int)> &select)
{
    // No include, listing or other export starts meanwhile, so the rows stay as they are while events run.
    const OperationGate::Hold busy(m_gate);
    EventPump pump;
    printing::PrintoutOptions options;
    options.errorText = errorText;
    printing::runPrintout(
        m_window, [&](printing::PrintDevice &p) { body(p, followRows(select, pump)); }, options);
    select(lastRow);
}

}  // namespace zel::discs
