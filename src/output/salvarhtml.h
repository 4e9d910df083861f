#pragma once
// "Salvar em HTML": the one save command of the list, report and statistics
// windows. Asks for a file name, writes the page (head, heading, the table of
// the list through the window's c_relatorios, the closing lines) and offers
// to open it. Only the texts of HtmlPage differ from window to window.

#include <QString>

class QIODevice;
class QProgressBar;
class QTreeView;
class QWidget;
class c_relatorios;

namespace zel::reports {

struct HtmlPage {
    QString dialogTitle;  // title of the save dialog
    QString title;  // text of <title>
    QString heading;  // centred heading, written upper-cased
    QString subheading;  // line under the heading ("De filmes"); empty for none
};

// The media lists (frmcd, fmrretcd), the book lists (frmlivros, frmretlivro) and the statistics windows,
// whose page takes the window's caption and says what it counts ("De filmes", "De livros").
HtmlPage mediaListPage();
HtmlPage bookListPage();
HtmlPage statisticsPage(const QString &caption, const QString &subheading);

// The page, from "<html>" to its last line, written to an open device; false when a write failed.
bool writeListPage(QIODevice &device, const HtmlPage &page, const QTreeView *list, c_relatorios &exporter);

// The whole command. A cancelled dialog writes nothing and says nothing. The bar is shown while the page is
// written (busy pointer while the table is); the file is written through ExportFile (a former one is replaced
// only once the page is complete). Then the question "Visualizar" opens the page on Yes; a page that could not
// be written is reported instead.
void salvarHTML(QWidget *window, const HtmlPage &page, const QTreeView *lstlista, QProgressBar *barraprogresso,
                c_relatorios &exporter);

}  // namespace zel::reports
