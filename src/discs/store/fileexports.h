#pragma once
// The file lists of the disc window saved as an HTML page or a text file, and
// printed. Plain code over the list model: no widget is needed, so the window,
// the tests and a command-line export share it.
//
// Both files are Windows-1252 with CR LF. The HTML page escapes the texts of
// the list and writes characters outside the code page as numeric references;
// the text file is written whole in UTF-8 with a byte-order mark instead when
// any text it holds has a character Windows-1252 cannot hold.

#include <QDateTime>
#include <QString>

#include <functional>

class QIODevice;

namespace zel {
class ListModel;
}
namespace zel::printing {
class PrintDevice;
}

namespace zel::discs {

// lstarquivoinc (the rows of the last include or verify) or lstcdsarquivos (the files of the disc clicked).
enum class FileList { Include, Disc };

// Called with each row (from 0) before it is written or printed.
using RowVisit = std::function<void(int row)>;

// The page, from "<html>" to "</html>"; false when a write was refused.
bool writeFileListHtml(QIODevice &device, const ListModel &model, FileList list, const RowVisit &visit = {});

// The text file; now gives the "Gerado em" line. False when a write was refused.
bool writeFileListText(QIODevice &device, const ListModel &model, FileList list, const QDateTime &now,
                       const RowVisit &visit = {});
// Whether the text file of the list is written in UTF-8 (some text lies outside Windows-1252).
bool textNeedsUtf8(const ListModel &model, FileList list);

// The printout body, from the page header to the closing lines, on the device of the printout in
// progress; count: the statistics line ("Você tem n arquivos neste cd-rom/dvd-rom" or lblarquivosnocd).
// Events run once before the first page (runEvents).
void printFileList(printing::PrintDevice &p, const ListModel &model, FileList list, const QString &count,
                   const std::function<void()> &runEvents = {}, const RowVisit &visit = {});

// The printout's title.
QString fileListTitle();

// What the disc lists' files and printouts share with the other lists of the disc catalogue: the "Gerado em"
// line of a text file, the rights line of the footers, and the closing block of a printout (a new page when
// little room is left, "Estatísticas", the count line between two rules, the closing lines).
QString generatedLine(const QDateTime &now);
const char *rightsLine();
void printClosingBlock(printing::PrintDevice &p, const QString &count);

}  // namespace zel::discs
