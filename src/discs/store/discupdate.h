#pragma once
// Bringing a catalogued disc up to date ("Atualizar cd/dvd", `zelmora-cli atualizar`): the disc as it is
// now, listed exactly as an include lists it, is compared with its stored rows by path within the disc
// (the folder it is mounted on aside), and, once the person agrees, replaces them in one transaction.
// What the listing could not read keeps its stored rows: unreadable is never taken for removed. The disc
// keeps its title, comment and data type; no other disc is touched. Plain functions: the window and the
// command line share them.

#include "discs/scan/disclisting.h"
#include "discs/store/discstore.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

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
    std::vector<qint64> kept;  // row numbers, ascending, of the rows kept because they were not read
};

// The four counts of a comparison by path. Two rows of one path (an image may hold them) are paired in
// their order.
struct DiscChanges {
    int added = 0;  // paths the disc has now and the catalogue lacks
    int removed = 0;  // stored paths the disc no longer has
    int changed = 0;  // same path, another size text or type text
    int unchanged = 0;
    int unread = 0;  // stored paths under what could not be read now: kept as they are
    bool any() const { return added > 0 || removed > 0 || changed > 0; }
};

struct DiscComparison {
    StoredDisc disc;  // rows == 0: no disc is stored exactly under the title
    DiscChanges changes;
    // The disc went away during the read, or most of what is stored could not be read: nothing may be
    // replaced from such a listing.
    bool lost() const { return lostDisc || (changes.unread > 0 && qint64(changes.unread) * 2 > disc.rows); }
    // So few of the stored files are found unchanged that this is likely another disc (or the same one
    // read wrongly): replacing its rows needs a word of its own (--forcar, or the window's question).
    bool likelyAnotherDisc() const
    {
        const qint64 compared = disc.rows - changes.unread;
        return compared > 0 && qint64(changes.unchanged) * 10 < compared;
    }
    bool lostDisc = false;
};

// Reads the disc stored exactly as title on c and compares its rows with listed (the include list's
// columns), paths taken within the disc's root: the listing's (gaps.root) and the one the stored paths
// share. Stored rows that lie in (or are) what gaps lists as unreadable, and that the listing lacks, are
// counted as unread and kept. Throws DbError.
DiscComparison compareDisc(Connection &c, const QString &title, const ListModel &listed, const ListingGaps &gaps = {});

// The stored title a typed one names: the title itself when a disc carries it exactly, otherwise the one
// that differs only in letter case; empty when none. Two or more discs whose titles differ from the typed
// one only in letter case (older catalogues may hold such twins): none is picked, all are in twins.
// Throws DbError.
struct TitleMatch {
    QString title;
    QStringList twins;  // in the disc list's order
};
TitleMatch storedTitleFor(Connection &c, const QString &typed);

// Whether the disc stored as title holds entries of its archives (it was catalogued with their
// contents): an update then reads them too, unless told otherwise. Throws DbError.
bool discHasArchiveEntries(Connection &c, const QString &title);

struct UpdateHooks {
    // Before row i (1-based) of n is written; no events may run here.
    std::function<void(int i, int n)> progress;
    // After each row: true ends a slice of work, and sliceEnded() runs.
    std::function<bool()> sliceDone;
    // Between slices, with the rows written so far. The transaction is open: only painting and timers may
    // run here, never the user's input.
    std::function<void(int written, int n)> sliceEnded;
    // Read between slices, before and after the old rows are removed, and before the commit: true stops
    // the update, which then stores nothing.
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

// The four counts, one a line; and what could not be read, when something could not.
inline QString updateCounts(const DiscChanges &c)
{
    QString text = QStringLiteral("Novos: %1\nRemovidos: %2\nAlterados: %3\nSem alteração: %4")
                       .arg(c.added)
                       .arg(c.removed)
                       .arg(c.changed)
                       .arg(c.unchanged);
    if (c.unread > 0)
        text += QStringLiteral("\nNão lidos (mantidos como estão): %1").arg(c.unread);
    return text;
}
// A disc that went away during the read, or was mostly unreadable.
inline QString updateLost(const DiscComparison &c)
{
    if (c.lostDisc)
        return QStringLiteral("O cd/dvd deixou de estar disponível durante a leitura (foi retirado ou "
                              "desmontado?); nada foi alterado no banco de dados.");
    return QStringLiteral("A maior parte deste cd/dvd não pôde ser lida (%1 de %2 arquivos cadastrados); o disco "
                          "pode ter sido retirado ou estar danificado. Nada foi alterado no banco de dados.")
        .arg(c.changes.unread)
        .arg(c.disc.rows);
}
// So little unchanged that this may be another disc.
inline QString likelyAnotherDisc(const DiscComparison &c)
{
    return QStringLiteral("Atenção: só %1 dos %2 arquivos cadastrados deste cd/dvd continuam iguais; talvez este "
                          "não seja o mesmo cd/dvd.")
        .arg(c.changes.unchanged)
        .arg(c.disc.rows - c.changes.unread);
}
// How much a replacement removes.
inline QString updateRemoves(const DiscComparison &c)
{
    return QStringLiteral("Serão removidos do banco de dados %1 dos %2 arquivos cadastrados deste cd/dvd.")
        .arg(c.changes.removed)
        .arg(c.disc.rows);
}
// A typed title that names several discs differing only in letter case.
inline QString titleTwins(const QString &typed, const QStringList &twins)
{
    QString text = QStringLiteral("O título \"%1\" corresponde a mais de um cd/dvd cadastrado (diferem só nas "
                                  "letras maiúsculas e minúsculas); escreva-o exatamente como um destes:")
                       .arg(typed);
    for (const QString &t : twins)
        text += QStringLiteral("\n\"%1\"").arg(t);
    return text;
}
inline QString nothingChanged() { return QStringLiteral("Nada foi alterado no banco de dados."); }
// Asked before the rows are replaced: the counts, how much goes, and a warning when this may be another disc.
inline QString updateQuestion(const QString &title, const QString &where, const DiscComparison &c)
{
    QString text = QStringLiteral("Comparação do cd/dvd \"%1\" com %2:\n\n").arg(title, where) +
                   updateCounts(c.changes) + QStringLiteral("\n\n");
    if (c.changes.removed > 0)
        text += updateRemoves(c) + QLatin1Char('\n');
    if (c.likelyAnotherDisc())
        text += likelyAnotherDisc(c) + QLatin1Char('\n');
    if (c.changes.removed > 0 || c.likelyAnotherDisc())
        text += QLatin1Char('\n');
    return text + QStringLiteral("Atualizar a lista de arquivos deste cd/dvd no banco de dados?");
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
// The engine's number is in the log, with its own text: the person reads the description alone.
// A description that already says nothing was changed (a catalogue that may only be read) is not followed by
// the same sentence again.
inline QString updateFailed(const QString &error, int)
{
    const QString text = QStringLiteral("Ocorreu o seguinte erro ao tentar atualizar o cd/dvd: ") + error;
    if (error.contains(QStringLiteral("nada foi alterado"), Qt::CaseInsensitive))
        return text;
    return text + QLatin1Char('\n') + nothingChanged();
}
inline QString updateStopped() { return QStringLiteral("A atualização foi interrompida.\n") + nothingChanged(); }

}  // namespace zel::discs::texts
