#pragma once
// The password field: a small modal dialog with a prompt, a hidden text field and OK / "Cancelar". It
// asks for a server's password and a catalogue file's (Dialogs::password); it keeps nothing itself.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zel {

class PasswordDialog final : public QDialog {
    Q_OBJECT
public:
    PasswordDialog(QWidget *parent, const QString &title, const QString &prompt);
    ~PasswordDialog() override;

    // The typed text.
    QString password() const;
    // Adds the box "Lembrar neste computador" (chklembrar) beneath the field, unticked.
    void addRememberBox();
    // True when that box is there and ticked.
    bool remembered() const;

    QLabel *lblsenha;
    QLineEdit *txtsenha;
    QPushButton *cmdok;
    QPushButton *cmdcancelar;
    QCheckBox *chklembrar = nullptr;

private:
    // The prompt, the field and what goes beneath it (a choice about the password, say) before the buttons.
    QVBoxLayout *m_fields;
};

}  // namespace zel
