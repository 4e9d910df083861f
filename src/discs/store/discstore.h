#pragma once
// The disc catalogue's statements on the table arquivos. Every value is bound;
// a disc is found by its title literally, letter case aside; search criteria
// keep the user's "%" and "_" as wildcards.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zel {
class Connection;
class ListModel;
class RowBatch;
class RowSource;
class Statement;
}  // namespace zel

namespace zel::discs {

// Headers of the two file lists of the catalogue (lstcdsarquivos, lstlocalizar).
QStringList fileListHeaders();
// Header of the include list (lstarquivoinc).
QStringList includeListHeaders();
inline constexpr int kDateColumn = 7;
// Other columns of the file lists.
inline constexpr int kFileListName = 0;
inline constexpr int kFileListTitle = 1;
inline constexpr int kFileListComment = 2;
inline constexpr int kFileListDataType = 3;
inline constexpr int kFileListSize = 6;

// Columns of the include list.
enum IncludeColumn { IncName = 0, IncSize = 1, IncType = 2, IncPath = 3 };

// The first and last row numbers of arquivos, two steps down its tree (first > last when it is empty): the
// span a full reading or slices of row numbers cover, and the rows it holds unless rows were removed.
std::pair<qint64, qint64> rowNumberSpan(Connection &c);

// True when a disc already carries this title (letter case ignored, matched literally). A disc stored
// under exceptTitle exactly (the disc being renamed) does not count.
bool titleExists(Connection &c, const QString &title, const QString &exceptTitle = QString());

// The values a disc gives every one of its rows.
struct DiscFields {
    QString title;
    QString dataType;
    QString comment;
};

// Outcome of writing a disc's rows.
struct WriteOutcome {
    int written = 0;  // rows committed
    bool failed = false;
    bool titleTaken = false;  // refused: another disc carries the title (checked under the write lock)
    bool stopped = false;  // ended by stop() between batches
    QString error;
    int code = 0;
    qint64 firstRowId = 0;  // row number of the first row written (rows of one write follow it)
    qint64 mark = 0;  // the write's mark of a disc under way (unfinished.h), 0 once removed or when none
    bool replaced = false;  // an unfinished disc of the same title was replaced
};

// How a disc write talks to its caller. No hook but committed() and busy() may
// let interface events run: the others are called inside an open transaction.
struct WriteHooks {
    // Before row i (1-based) of n is written.
    std::function<void(int i, int n)> progress;
    // After each row: true ends the batch there (a time slice of work).
    std::function<bool()> sliceDone;
    // After each commit, with the rows committed so far: events may run here.
    std::function<void(int written)> committed;
    // Read after each commit: true ends the write there (what was committed stays for the caller to remove).
    std::function<bool()> stop;
    // The file is locked by another connection at BEGIN or COMMIT (the batch
    // stays whole and open); waitedMs since this wait began (0 at its first call). Returning false
    // gives up: the batch is rolled back and the write fails as busy.
    std::function<bool(int waitedMs)> busy;
    int batchSize = 50000;
    // The first batch checks, under the write lock, that no disc carries the title yet.
    bool newTitle = false;
    // With newTitle: a disc of that exact title whose write never ended (unfinished.h) is removed, under
    // the same lock, and the new one takes its place.
    bool replaceUnfinished = false;
};

// Writes one row per row of the include list: batches of at most batchSize
// rows (fewer when sliceDone says so), each committed in one transaction with
// one prepared statement. A failure ends the writing; the batches already
// committed stay (storeDisc, in discwrite.h, removes them: use that to store a disc).
WriteOutcome writeDisc(Connection &c, const ListModel &rows, const DiscFields &fields, const QDate &today,
                       const WriteHooks &hooks);

// Deletes the rows one write stored: the disc's exact title, from the write's first row number on. Returns
// the rows removed. Runs inside the caller's transaction.
int removeWrittenRows(Connection &c, const QString &title, qint64 firstRowId);

// Rows per transaction of a disc write at most (tests make it small to act between batches).
int writeBatchRows();
void setWriteBatchRows(int rows);

// The description of a write refused because the title was taken meanwhile.
QString titleTakenMessage();

// Sorted distinct titles.
QStringList discTitles(Connection &c);
// Each title, in the same order, with the number of its files.
QList<QPair<QString, qint64>> discFileCounts(Connection &c);

// Reading rows for the file lists. tick() runs every few thousand rows so the
// caller can let the interface breathe; returning false stops reading.
using ReadTick = std::function<bool()>;
RowBatch discFiles(Connection &c, const QString &title, const ReadTick &tick = {});
RowBatch allFiles(Connection &c, const ReadTick &tick = {});

// On a server: reads one statement (the values bound in order) through a cursor on a connection of its own,
// in pages, so the rest of the program may use the catalogue's connection while events run. read() takes the
// rows of each page and returns how many the page gave; tick() runs while a page is awaited and between pages,
// and false from it stops the statement at the server and ends the reading. settings are run first, inside
// the cursor's read-only transaction ("SET LOCAL ...").
using PageReader = std::function<size_t(Statement &page, const ReadTick &tick)>;
void readServerCursor(Connection &c, const std::string &select, const QStringList &values, const PageReader &read,
                      const ReadTick &tick, const std::vector<std::string> &settings = {});

// The four criteria of the search, as typed.
struct Criteria {
    QString title, comment, name, dataType;
    // All four are empty once leading and trailing spaces are removed.
    bool empty() const;
};
// The rows matching every filled criterion (an empty one only asks for a value), in the table's order. With
// a tick the table is read in slices of row numbers: tick() runs between them and every 4,096 rows found, and
// false from it ends the search with the rows found so far. On a server, with a tick, one statement is read
// instead through a cursor on a connection of its own, in pages (allFiles too): tick() runs between pages
// and while a page is awaited, and false from it also stops the statement at the server. The rows are
// those of the moment the statement began.
RowBatch searchFiles(Connection &c, const Criteria &criteria, const ReadTick &tick = {});

// "Exibir Tudo" and a search as lists read on demand (ListModel::setSource): the rows' keys are read now,
// with the same rows, order, ticks and stops as allFiles and searchFiles; their cells a page at a time, by key,
// from the catalogue's connection, as the list shows them or an export writes them. Memory grows by about three
// bytes per row (its key, and on a file two bytes of its name and path to tell a row number given again),
// not by the rows' texts. changed() is called, once, when rows read later may no longer be those
// the list found: another connection wrote to the catalogue, a row was removed, or the catalogue was opened
// again elsewhere (the rows then read empty). It may be called from a paint: let it only note the fact.
// "Exibir Tudo" may be shown while its keys are read: shown(list) is then called once, when the first keys are
// in (on a server, at the first tick), with a source on the same rows whose count() is the rows expected (those
// read, plus the row numbers left past the last one read: exact unless rows were removed; at most 16,777,216
// of them) and whose rows not read yet come empty (ready()); tick() is the time to let a list follow it
// (ListModel::sourceChanged). Once the keys are all in its count() is exact; the source returned is the same rows.
std::unique_ptr<RowSource> allFilesOnDemand(Connection &c, const ReadTick &tick, std::function<void()> changed = {},
                                            const std::function<void(std::unique_ptr<RowSource>)> &shown = {});
std::unique_ptr<RowSource> searchFilesOnDemand(Connection &c, const Criteria &criteria, const ReadTick &tick,
                                               std::function<void()> changed = {});

// The columns of arquivos a disc's rows are written with, in the order of their values (BulkInsert).
inline constexpr const char *kWrittenColumns =
    "nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios";
inline constexpr int kWrittenColumnCount = 8;

// Rows per page of a server cursor (tests make it small to act between pages).
void setServerPageRows(int rows);

// Gives every row of the disc stored exactly as oldTitle (letter case too: a catalogue may hold discs whose
// titles differ in case only) the new title, data type and comment, in one transaction (all rows or none).
// The new title is checked again under the write lock and the title's lock (an include of it waits, or is
// waited for): when another disc carries it, letter case aside, nothing is changed and
// DbError(titleTakenMessage()) is thrown. Returns the rows changed.
int rewriteDisc(Connection &c, const QString &oldTitle, const DiscFields &fields);
// Deletes every row of the disc stored exactly as title. Returns the rows removed.
int removeDisc(Connection &c, const QString &title);

}  // namespace zel::discs
