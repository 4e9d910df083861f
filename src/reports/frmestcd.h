#pragma once
// The category statistics windows: frmestcd (the four media statistics) and
// frmestlivro (the three book statistics). Both have the same controls; the
// menu entry that fills one sets its caption, the header of the name column
// and the rows (zel::reports::categoryEntries()).

#include "output/c_relatorios.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace zel {
class ListModel;
namespace reports {
struct CategoryEntry;
}
}  // namespace zel

namespace zel::reports {

class CategoryWindow : public QWidget {
    Q_OBJECT
public:
    // Shows the statistic of an entry of this window's catalogue: caption, name header, then the rows.
    // A failing read leaves the rows read so far and shows the general failure message.
    void mostrar(const CategoryEntry &entry);

    ListModel *model() const { return m_model; }

    // "Imprimir lista": the statistics printout, under the window's first line.
    void imprimir();
    // "Salvar em HTML": the list as a page titled and headed by the window's caption.
    void salvarHtml();

protected:
    // countHeader: "Qtde de CD/DVD/VHS" or "Quantidade de livros"; firstLine: the printout's first line;
    // counted: what the HTML page says the statistic counts ("De filmes", "De livros").
    CategoryWindow(const char *name, const QString &countHeader, const QString &firstLine, const QString &counted,
                   QWidget *parent);

    QTreeView *lstlista = nullptr;
    QLabel *lblgeral = nullptr;
    QPushButton *cmdimprimir = nullptr;
    QPushButton *cmdhtml = nullptr;
    QPushButton *cmdsair = nullptr;
    QProgressBar *barraprogresso = nullptr;

private:
    ListModel *m_model = nullptr;
    QString m_firstLine;
    QString m_counted;
    c_relatorios m_relatorio;  // drives barraprogresso while a page is saved
};

}  // namespace zel::reports

// "Estatísticas por ..." of the CD/DVD/VHS items.
class frmestcd final : public zel::reports::CategoryWindow {
    Q_OBJECT
public:
    explicit frmestcd(QWidget *parent = nullptr);
};
