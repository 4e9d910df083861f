#include "discs/store/discwrite.h"

#include "common/listmodel.h"
#include "data/catalog.h"
#include "data/database.h"
#include "discs/store/disctexts.h"
#include "discs/store/unfinished.h"

#include <QElapsedTimer>

namespace zel::discs {
namespace {

// How long one attempt waits inside the engine before the caller's waiting hook is asked again.
constexpr int kBusySliceMs = 250;

// Runs a statement without parameters, waiting while another connection holds the lock; false when the
// waiting hook gave up.
bool execWaiting(Connection &c, const char *sql, const StoreHooks &hooks, WaitFor what)
{
    QElapsedTimer waited;
    for (;;) {
        try {
            c.exec(sql);
            return true;
        } catch (const DbError &e) {
            if (!isBusy(e.code()) || !hooks.waiting)
                throw;
            int ms = 0;
            if (waited.isValid())
                ms = std::max(1, int(waited.elapsed()));
            else
                waited.start();
            if (!hooks.waiting(ms, what))
                return false;
        }
    }
}

// Removes the rows a write stored; the rows left behind, with why, when that cannot be done.
void removeStored(Connection &c, const DiscFields &fields, qint64 firstRowId, qint64 mark, const StoreHooks &hooks,
                  StoreResult &result)
{
    try {
        if (!execWaiting(c, "BEGIN IMMEDIATE", hooks, WaitFor::Removing)) {
            result.removalError = busyDescription();
            return;
        }
        Transaction t(c, Transaction::Begun);
        removeWrittenRows(c, fields.title, firstRowId);
        markWriteEnded(c, mark);
        if (!execWaiting(c, "COMMIT", hooks, WaitFor::Removing)) {
            result.removalError = busyDescription();
            return;
        }
        t.release();
        result.left = 0;
    } catch (const DbError &e) {
        result.removalError = e.description();
    }
}

int waitBeforeAsking = 60000;

}  // namespace

int waitBeforeAskingMs() { return waitBeforeAsking; }
void setWaitBeforeAskingMs(int ms) { waitBeforeAsking = ms > 0 ? ms : 60000; }

StoreResult storeDisc(const QString &path, const QByteArray &key, const ListModel &rows, const DiscFields &fields,
                      const QDate &today, const StoreHooks &hooks)
{
    StoreResult result;
    result.total = rows.count();
    // The write's own connection, on the file named now: a change of location, a backup or a test of
    // another file made meanwhile through the program-wide connection cannot take it away, and the saves
    // of other windows stay in their own transactions.
    Connection c;
    try {
        openCatalogue(c, path, key);
    } catch (const DbError &e) {
        result.status = StoreResult::Status::OpenFailed;
        result.error = e.description();
        return result;
    }
    if (c.readOnly()) {
        result.status = StoreResult::Status::ReadOnly;
        result.error = readOnlyDescription(c);
        return result;
    }
    c.setBusyTimeout(kBusySliceMs);

    WriteHooks write;
    write.newTitle = true;
    write.replaceUnfinished = hooks.replaceUnfinished;
    write.batchSize = hooks.batchRows > 0 ? hooks.batchRows : writeBatchRows();
    write.progress = hooks.progress;
    write.sliceDone = hooks.sliceDone;
    const int n = result.total;
    write.committed = [&](int written) {
        if (hooks.committed)
            hooks.committed(written, n);
    };
    write.stop = hooks.stopRequested;
    bool gaveUp = false;
    write.busy = [&](int waitedMs) {
        if (hooks.stopRequested && hooks.stopRequested())
            return false;
        if (hooks.waiting && hooks.waiting(waitedMs, WaitFor::Writing))
            return true;
        gaveUp = true;
        return false;
    };
    const WriteOutcome out = writeDisc(c, rows, fields, today, write);
    result.replaced = out.replaced;
    if (!out.failed && !out.stopped) {
        result.status = StoreResult::Status::Stored;
        return result;
    }
    if (out.titleTaken) {
        result.status = StoreResult::Status::TitleTaken;
        return result;
    }
    const bool stopped = out.stopped ||
                         (out.failed && (isBusy(out.code) || isInterrupted(out.code)) && !gaveUp &&
                          hooks.stopRequested && hooks.stopRequested());
    result.status = stopped ? StoreResult::Status::Stopped : StoreResult::Status::Failed;
    result.error = out.error;
    result.code = out.code;
    result.left = out.written;
    // A file replaced meanwhile (a backup restored) holds none of this write's rows: they went to the
    // file it replaced.
    if (out.error == fileReplacedDescription())
        result.left = 0;
    if (result.left > 0)
        removeStored(c, fields, out.firstRowId, out.mark, hooks, result);
    return result;
}

QString storeFailureMessage(const StoreResult &r)
{
    QString text;
    switch (r.status) {
    case StoreResult::Status::Stored:
        return texts::included();
    case StoreResult::Status::OpenFailed:
        return openErrorMessage(r.error);
    case StoreResult::Status::TitleTaken:
        text = texts::duplicateTitle();
        break;
    case StoreResult::Status::Stopped:
        text = texts::writeStopped();
        break;
    case StoreResult::Status::ReadOnly:
    case StoreResult::Status::Failed:
        text = texts::writeFailed(r.error, r.code);
        break;
    }
    if (r.left == 0)
        return text + QLatin1Char('\n') + texts::nothingStored();
    return text + QLatin1Char('\n') + texts::rowsLeft(r.left, r.total, r.removalError);
}

QString storeStatusLine(const StoreResult &r) { return texts::rowsWritten(r.stored() ? r.total : r.left, r.total); }

}  // namespace zel::discs
