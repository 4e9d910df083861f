#pragma once
// Storing a listed disc in the catalogue: the one write of "ADICIONAR CD/DVD" and of
// `zelmora-cli catalogar`. It runs on a connection of its own, checks the title again under
// the write lock (no two discs ever merge, letter case aside), commits in slices so that other
// computers can read meanwhile, waits while another computer holds the file, and stores the disc
// whole or not at all as far as the user can tell: a write that stops short (a failure, giving
// up a wait, a stop asked for) removes what it had stored before it returns.

#include "discs/store/discstore.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

namespace zel {
class ListModel;
}

namespace zel::discs {

// What a wait for another computer's lock is for.
enum class WaitFor { Writing, Removing };

struct StoreHooks {
    // Before row i (1-based) of n is written; no events may run here (a transaction is open).
    std::function<void(int i, int n)> progress;
    // After each row: true ends the slice there (events run only between slices).
    std::function<bool()> sliceDone;
    // After each committed slice, with the rows stored so far; events may run here.
    std::function<void(int written, int n)> committed;
    // Read after each committed slice and during waits: true stops the write, which then removes
    // what it stored.
    std::function<bool()> stopRequested;
    // Another computer holds the file (waitedMs since this wait began, 0 at its first call); only
    // painting and timers may run. False gives up: a write then stops and removes what it stored; a
    // removal is left as it is (the rows are reported as left behind).
    std::function<bool(int waitedMs, WaitFor what)> waiting;
    // Rows per transaction at most (tests make it small).
    int batchRows = 0;  // 0: writeBatchRows()
    // A disc of the same title whose write never ended is replaced (unfinished.h) instead of refusing it.
    bool replaceUnfinished = false;
};

struct StoreResult {
    enum class Status {
        Stored,  // every row
        OpenFailed,  // the catalogue could not be opened (error: the opening's description)
        ReadOnly,  // the catalogue can only be read: nothing was tried
        TitleTaken,  // another disc carries the title (checked under the write lock)
        Stopped,  // stopped by the caller (stopRequested)
        Failed,  // a failure of the store, or a wait given up (error, code)
    };
    Status status = Status::Failed;
    int total = 0;  // rows to store
    int left = 0;  // rows of this write still stored after a stop or failure (0 once removed)
    bool replaced = false;  // an unfinished disc of the same title was replaced
    QString error;  // description of the failure (OpenFailed, Failed)
    int code = 0;  // the store's error number (Failed)
    QString removalError;  // why what was stored could not be removed (left > 0)

    bool stored() const { return status == Status::Stored; }
};

// Stores the rows of the include list under fields on the catalogue at path (key: its password).
StoreResult storeDisc(const QString &path, const QByteArray &key, const ListModel &rows, const DiscFields &fields,
                      const QDate &today, const StoreHooks &hooks);

// How long the disc window waits for another computer's lock before it asks whether to go on waiting
// (tests make it short).
int waitBeforeAskingMs();
void setWaitBeforeAskingMs(int ms);

// The message of a write that did not store the disc (the critical box, standard error).
QString storeFailureMessage(const StoreResult &result);
// The status line after it ("0 de 152 arquivos foram gravados no banco de dados.").
QString storeStatusLine(const StoreResult &result);

}  // namespace zel::discs
