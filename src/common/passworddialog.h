#pragma once
// The password field: a small modal dialog with a prompt, a hidden text field and OK / "Cancelar". It
// asks for a server's password (Dialogs::password); nothing it is given is kept.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zel {

class PasswordDialog final : public QDialog {
    Q_OBJECT
public:
    PasswordDialog(QWidget *parent, const QString &title, const QString &prompt);

    // The typed text.
    QString password() const;

    QLabel *lblsenha;
    QLineEdit *txtsenha;
    QPushButton *cmdok;
    QPushButton *cmdcancelar;

private:
    // The prompt, the field and what goes beneath it (a choice about the password, say) before the buttons.
    QVBoxLayout *m_fields;
};

}  // namespace zel
