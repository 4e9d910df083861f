#pragma once
// Bringing a catalogued disc up to date ("Atualizar cd/dvd", `zelmora-cli atualizar`): the disc as it is
// now, listed exactly as an include lists it, is compared with its stored rows by path, and, once the
// person agrees, replaces them in one transaction. The disc keeps its title, comment and data type; no
// other disc is touched. Plain functions: the window and the command line share them.

#include "discs/discstore.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

namespace zel {
class Connection;
class ListModel;
}  // namespace zel

namespace zel::discs {

// What the comparison saw of the stored disc: where and under which exact title it lies, and a digest of
// its rows (row numbers, paths, sizes and types). The update applies only to that disc as it was then.
struct StoredDisc {
    QString location;
    QString title;
    qint64 rows = 0;
    quint64 digest = 0;
};

// The four counts of a comparison by path. Two rows of one path (an image may hold them) are paired in
// their order.
struct DiscChanges {
    int added = 0;  // paths the disc has now and the catalogue lacks
    int removed = 0;  // stored paths the disc no longer has
    int changed = 0;  // same path, another size text or type text
    int unchanged = 0;
    bool any() const { return added > 0 || removed > 0 || changed > 0; }
};

struct DiscComparison {
    StoredDisc disc;  // rows == 0: no disc is stored exactly under the title
    DiscChanges changes;
};

// Reads the disc stored exactly as title on c and compares its rows with listed (the include list's
// columns). Throws DbError.
DiscComparison compareDisc(Connection &c, const QString &title, const ListModel &listed);

// The stored title a typed one names: the title itself when a disc carries it exactly, otherwise the one
// that differs only in letter case (titles are unique that way); empty when none. Throws DbError.
QString storedTitleFor(Connection &c, const QString &typed);

struct UpdateHooks {
    // Before row i (1-based) of n is written; no events may run here.
    std::function<void(int i, int n)> progress;
    // After each row: true ends a slice of work, and sliceEnded() runs.
    std::function<bool()> sliceDone;
    // Between slices, with the rows written so far. The transaction is open: only painting and timers may
    // run here, never the user's input.
    std::function<void(int written, int n)> sliceEnded;
    // Read between slices: true stops the update, which then stores nothing.
    std::function<bool()> stopRequested;
    // Another computer holds the catalogue (waitedMs since this wait began, 0 at its first call); only
    // painting and timers may run. False gives up: nothing is stored.
    std::function<bool(int waitedMs)> waiting;
};

struct UpdateResult {
    enum class Status {
        Applied,  // the disc's rows were replaced
        OpenFailed,  // the catalogue could not be opened (error)
        ReadOnly,  // the catalogue can only be read (error): nothing was tried
        DiscGone,  // the disc compared is no longer stored as it was (removed, renamed, rewritten)
        Stopped,  // stopped by the caller
        Failed,  // a failure of the store, or a wait given up (error, code)
    };
    Status status = Status::Failed;
    int total = 0;  // rows of the disc as listed now
    QString error;
    int code = 0;
    bool applied() const { return status == Status::Applied; }
};

// Replaces the rows of the disc the comparison saw, on the catalogue at path (key: its password), with
// the listed rows, in one transaction, on a connection of its own: each row as an include writes it
// (today's date), with the disc's title and, from its first stored row, its comment and data type. A disc
// no longer stored as compared, or a catalogue at another place than the comparison read, is left alone
// (DiscGone). Anything short of Applied stores nothing.
UpdateResult applyUpdate(const QString &path, const QByteArray &key, const StoredDisc &disc, const ListModel &listed,
                         const QDate &today, const UpdateHooks &hooks);

// The message of an update that did not apply (OpenFailed aside: the opening error tells it).
QString updateFailureMessage(const UpdateResult &result, const QString &title);

}  // namespace zel::discs

namespace zel::discs::texts {

// The four counts, one a line.
inline QString updateCounts(const DiscChanges &c)
{
    return QStringLiteral("Novos: %1\nRemovidos: %2\nAlterados: %3\nSem alteração: %4")
        .arg(c.added)
        .arg(c.removed)
        .arg(c.changed)
        .arg(c.unchanged);
}
inline QString nothingChanged() { return QStringLiteral("Nada foi alterado no banco de dados."); }
// Asked before the rows are replaced.
inline QString updateQuestion(const QString &title, const QString &where, const DiscChanges &c)
{
    return QStringLiteral("Comparação do cd/dvd \"%1\" com %2:\n\n").arg(title, where) + updateCounts(c) +
           QStringLiteral("\n\nAtualizar a lista de arquivos deste cd/dvd no banco de dados?");
}
inline QString upToDate(const QString &title, const DiscChanges &c)
{
    return QStringLiteral("O cd/dvd \"%1\" já está atualizado:\n\n").arg(title) + updateCounts(c) +
           QStringLiteral("\n\n") + nothingChanged();
}
inline QString updated(const QString &title)
{
    return QStringLiteral("O cd/dvd \"%1\" foi atualizado no banco de dados.").arg(title);
}
inline QString updateCancelled() { return QStringLiteral("A operação foi cancelada.\n") + nothingChanged(); }
inline QString updateNoFiles()
{
    return QStringLiteral("Nenhum arquivo foi encontrado neste cd/dvd; nada foi alterado no banco de dados.");
}
inline QString updateFailed(const QString &error, int code)
{
    return QStringLiteral("Ocorreu o seguinte erro ao tentar atualizar o cd/dvd: ") + error +
           (code != 0 ? QStringLiteral(" - ") + QString::number(code) : QString()) + QLatin1Char('\n') +
           nothingChanged();
}
inline QString updateStopped() { return QStringLiteral("A atualização foi interrompida.\n") + nothingChanged(); }

}  // namespace zel::discs::texts
