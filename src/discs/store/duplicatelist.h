#pragma once
// The duplicate files as the "Arquivos duplicados" window lists them, saves them as an HTML page or a text
// file and prints them. Plain code over findDuplicates()'s groups: the window, the tests and the command
// line share it.
//
// The rules of the disc window's file lists hold: both files are Windows-1252 with CR LF; the page escapes
// the stored texts and writes characters outside the code page as numeric references; the text file is
// written whole in UTF-8 after a byte-order mark when any text it holds lies outside Windows-1252.

#include "discs/store/duplicates.h"
#include "discs/store/fileexports.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QIODevice;

namespace zel {
class RowBatch;
}
namespace zel::printing {
class PrintDevice;
}

namespace zel::discs {

// Columns of the list (duplicateHeaders()).
enum DuplicateColumn { DupName = 0, DupSize = 1, DupCopies = 2, DupExtra = 3, DupTitle = 4, DupPath = 5 };

// The line that says how files are grouped (the window's caption line, the page and the text file).
QString duplicatesCaveat();
// "3 grupos de arquivos duplicados, 4 cópias extras ocupando 12,50 MB." or that none was found.
QString duplicatesSummary(const Duplicates &d);
// The printout's title.
QString duplicatesTitle();

// One row per copy, in the list's columns, the groups in their order; the group's copies and the room its
// extra copies take on its first row only.
RowBatch duplicateRows(const Duplicates &d);

// visit(row) is called with the list row (from 0) of each copy before it is written, and of each group's
// first copy before the group is printed.
bool writeDuplicatesHtml(QIODevice &device, const Duplicates &d, const RowVisit &visit = {});
bool writeDuplicatesText(QIODevice &device, const Duplicates &d, const QDateTime &now, const RowVisit &visit = {});
// The printout body, from the page header to the closing lines; events run once before the first page.
void printDuplicates(printing::PrintDevice &p, const Duplicates &d, const std::function<void()> &runEvents = {},
                     const RowVisit &visit = {});

}  // namespace zel::discs
