#pragma once
// "Arquivos duplicados": the files the disc catalogue holds more than once (same name, letter case aside,
// and same size text), grouped, the groups whose extra copies take the most room first. The list is read
// once per load, under the loading dialog, before the window is first shown; it can be saved as HTML or
// text and printed.

#include "discs/store/duplicates.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QTableView;

namespace zel {
class ListModel;
}
namespace zel::discs {
class FileListRun;
class OperationGate;
}  // namespace zel::discs

class frmduplicados final : public QWidget {
    Q_OBJECT
public:
    explicit frmduplicados(QWidget *parent = nullptr);
    ~frmduplicados() override;

    // Shows the open window, or creates one, reads the catalogue and only then shows it. A failure is told
    // (the opening error by abrirbanco, a failed read in a box); a failure or "Cancelar" leaves no window:
    // nullptr then.
    static frmduplicados *abrir();

    // Reads the duplicates under the loading dialog (events run, "Cancelar" stops); false when they could
    // not be read (already told) or the reading was cancelled. Does nothing after the first call.
    bool carregar();

    // For tests: the list and whether a save or printout runs.
    const zel::ListModel *model() const { return m_model; }
    bool busy() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void salvar(bool html);
    void imprimir();
    void select(int row);

    QLabel *lblaviso = nullptr;
    QTableView *lstduplicados = nullptr;
    QLabel *lbltotal = nullptr;
    QPushButton *cmdsalvarhtml = nullptr;
    QPushButton *cmdsalvartxt = nullptr;
    QPushButton *cmdimprimir = nullptr;
    QPushButton *cmdsair = nullptr;

    zel::ListModel *m_model = nullptr;
    zel::discs::Duplicates m_found;
    zel::discs::OperationGate *m_gate = nullptr;
    std::unique_ptr<zel::discs::FileListRun> m_run;
    bool m_read = false;
    bool m_ready = false;
};
