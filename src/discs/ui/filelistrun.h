#pragma once
// Saving and printing a file list of the disc window (the include list or a disc's files): the save
// dialog starting at the file last chosen, the operation holding the window's gate while events run, the
// row being written selected as it goes and the last one at the end, and the outcome told. The window
// keeps the checks that need its pages (an empty list, no disc chosen).

#include "discs/store/fileexports.h"

#include <QString>

#include <functional>

class QIODevice;
class QWidget;

namespace zel {
class ListModel;
}

namespace zel::discs {

class OperationGate;

class FileListRun {
public:
    FileListRun(QWidget *window, OperationGate *gate) : m_window(window), m_gate(gate) {}

    // "Salvar lista em HTML/TXT": asks for the file, writes it and says "Lista salva com sucesso!" or why not.
    void save(const ListModel &model, FileList list, bool html, const std::function<void(int row)> &select);
    // "Imprimir lista": prints the list with its count line; errorText is the box shown when it fails.
    void print(const ListModel &model, FileList list, const QString &count, const QString &errorText,
               const std::function<void(int row)> &select);

    // The same for any list: write(device, visit) writes the file, body(device, visit) prints; lastRow is
    // selected at the end.
    using Writer = std::function<bool(QIODevice &device, bool html, const RowVisit &visit)>;
    void save(bool html, const Writer &write, int lastRow, const std::function<void(int row)> &select);
    using Body = std::function<void(printing::PrintDevice &p, const RowVisit &visit)>;
    void print(const Body &body, const QString &errorText, int lastRow, const std::function<void(int row)> &select);

private:
    QWidget *m_window;
    OperationGate *m_gate;
    QString m_lastExport;  // the save dialog starts there
};

}  // namespace zel::discs
