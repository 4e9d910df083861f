#pragma once
// The disc data editor: a new title, comment and data type for every file of a disc.

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmeditar final : public QWidget {
    Q_OBJECT
public:
    explicit frmeditar(QWidget *parent = nullptr);

    QLabel *lbltop;
    QLineEdit *txtantigo;
    QLineEdit *txttitulo;
    QLineEdit *txtcomentario;
    QComboBox *cbodados;
    QPushButton *cmdsalvar;
    QPushButton *cmdcancelar;

    // Fills the editor for a disc; comment and data type are those of the disc's
    // first listed row (null: the fields keep what they held).
    void abrir(const QString &title, const QString &comment = QString(), const QString &dataType = QString());

private:
    void salvar();
};
