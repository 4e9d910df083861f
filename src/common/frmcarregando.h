#pragma once
// The loading dialog shown while the disc catalogue, the list printouts and
// the file statistics read or walk, and the program-wide cancel flag that its
// "Cancelar" button sets.
//
// Open it with zel::openWindow<frmcarregando>(): a dialog that was closed is
// created anew with its initial texts; one still open keeps what its last
// user wrote into it. An operation shows it through zel::LoadingDialog, which
// closes it on every way out.

#include <QPointer>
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

    // Its heading (Label1) and text (lbltexto).
    void setTexts(const QString &heading, const QString &text);
    // Without "Cancelar", for an operation that cannot be stopped.
    void hideCancel();
    // The bar: its end (from 0) and value (one past the end is not shown).
    void setBarEnd(int end);
    int barEnd() const;
    void setBar(int value);

protected:
    void closeEvent(QCloseEvent *event) override;
};

namespace zel {

// Shows the loading dialog for the length of a scope and closes it on every way out of it (early
// returns, errors, exceptions). close() closes it sooner, before a message box for example; a
// dialog closed meanwhile ("Cancelar") is left alone, and so is one that another operation opened
// after it.
class LoadingDialog {
public:
    enum class Opening {
        AsLeft,  // the dialog still open keeps the texts its last user gave it; a closed one comes anew
        AsCreated,  // always the dialog as created: its own caption, texts and "Cancelar"
    };
    explicit LoadingDialog(Opening opening = Opening::AsLeft);
    // The dialog with this caption and text.
    LoadingDialog(const QString &caption, const QString &text);
    ~LoadingDialog();
    LoadingDialog(const LoadingDialog &) = delete;
    LoadingDialog &operator=(const LoadingDialog &) = delete;

    // The dialog shown, while it is still open.
    frmcarregando *dialog() const;
    void close();

private:
    QPointer<frmcarregando> m_dialog;
};

}  // namespace zel
