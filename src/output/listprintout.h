#pragma once
// The printouts of the list windows: the media and book lists (frmcd,
// frmlivros and the two general report windows) and the category statistics
// (frmestcd, frmestlivro). Each runs inside the click handler of its button
// and shows the printer error box itself when it fails.

#include <QString>

class QLabel;
class QTreeView;
class QWidget;

namespace zel::printing {

enum class ListKind {
    Media,  // "RELATÓRIO DE CD/DVD/VHS", header cabecalhoCD
    Book,  // "RELATÓRIO DE LIVROS", header cabecalhoLivro
};

// The title of a kind's printout.
QString listTitle(ListKind kind);

// Prints a window's list, two lines a row, with the header of its kind on every page, the
// "Estatísticas" block with the total label's caption and the closing lines. The cells are taken
// by the list's column headings (media: "Título do CD/DVD/VHS", "Artista/Elenco", "Gênero",
// "Tipo", "Distribuidora/produtora", "Direção"; book: "Título do livro", "Autor", "Gênero",
// "Ano de publicação", "ISBN", "Editora"), wherever they stand. The list is read when the printout
// starts: what changes in it meanwhile does not reach the paper. frmcarregando ("Carregando lista")
// shows the progress; events run while the rows print. The last printed row ends up selected.
// An empty list prints the header, the statistics block and the closing lines.
// Returns true when the document was sent to the printer.
bool imprimirLista(QWidget *window, QTreeView *lstlista, const QLabel *lbltotal, ListKind kind);

// Prints a statistics window: firstLine and the window's caption at 14 points, then each row of
// the list as two lines ("<heading of column 1>: " and the cell at tab stop 50, the same for column
// 2) under a rule of "-", the caption of lblgeral and the closing lines. No header, page number
// or progress window; the font face is the device's. Returns true when printed.
bool imprimirEstatisticas(QWidget *window, const QString &firstLine, QTreeView *lstlista, const QLabel *lblgeral);

}  // namespace zel::printing
