#pragma once
// The loading dialog shown while the disc catalogue, the list printouts and
// the file statistics read or walk, and the program-wide cancel flag that its
// "Cancelar" button sets.
//
// Open it with zel::openWindow<frmcarregando>(): a dialog that was closed is
// created anew with its initial texts; one still open keeps what its last
// user wrote into it.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zel {
// Set by "Cancelar" of frmcarregando; cleared by each operation that reads it when it starts.
extern bool cancelado;
}  // namespace zel

class frmcarregando final : public QWidget {
    Q_OBJECT
public:
    explicit frmcarregando(QWidget *parent = nullptr);

    QLabel *Image1;
    QLabel *Label1;
    QLabel *lbltexto;
    QProgressBar *progressobarra;
    QPushButton *cmdcancelar;

    // Closes the dialog if it is open.
    static void fechar();

protected:
    void closeEvent(QCloseEvent *event) override;
};
