#pragma once
// The list exporter of the list, report and statistics windows: writes the
// table of a list view into an HTML page and drives the window's progress bar.
// Each window owns one from its creation to its closing and binds its own bar.

#include <QPointer>
#include <QProgressBar>

class QTreeView;

namespace zel::reports {
class HtmlOutput;
}

class c_relatorios {
public:
    // Binds the progress bar the exporter drives (its range becomes 0 to 100); nullptr drives none.
    void Progresbar(QProgressBar *bar);
    QProgressBar *Progresbar() const { return m_bar; }

    // Writes the table of the list: every column in the order shown, the header row, then one row per
    // list row in the order shown, each text escaped. The bound bar follows the rows and ends empty.
    // A list without rows writes nothing.
    void Exportar_listaparaHTML(const QTreeView *list, zel::reports::HtmlOutput &out);

private:
    QPointer<QProgressBar> m_bar;
};
