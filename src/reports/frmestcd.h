#pragma once
// The category statistics windows: frmestcd (the four media statistics) and
// frmestlivro (the three book statistics). Both have the same controls; the
// menu entry that fills one sets its caption, the header of the name column
// and the rows (zel::reports::categoryEntries()).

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

    // "Imprimir lista" and "Salvar em HTML".
    void imprimir();
    void salvarHtml();

protected:
    // countHeader: "Qtde de CD/DVD/VHS" or "Quantidade de livros".
    CategoryWindow(const char *name, const QString &countHeader, QWidget *parent);

    QTreeView *lstlista = nullptr;
    QLabel *lblgeral = nullptr;
    QPushButton *cmdimprimir = nullptr;
    QPushButton *cmdhtml = nullptr;
    QPushButton *cmdsair = nullptr;
    QProgressBar *barraprogresso = nullptr;

private:
    ListModel *m_model = nullptr;
};

}  // namespace zel::reports

// "Estatísticas por ..." of the CD/DVD/VHS items.
class frmestcd final : public zel::reports::CategoryWindow {
    Q_OBJECT
public:
    explicit frmestcd(QWidget *parent = nullptr);
};
