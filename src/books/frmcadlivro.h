#pragma once

#include "common/catalogueui.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The book editor: adds a book or changes a stored one. The caption of
// cmdinserir tells the modes apart ("Adicionar livro" adds).
class frmcadlivro : public QWidget {
    Q_OBJECT
public:
    explicit frmcadlivro(QWidget *parent = nullptr);

    // Shows the one editor set up for adding: caption "Cadastrar livro", today's date, other fields untouched.
    static frmcadlivro *openForAdd();
    // Shows the one editor with the book of this code; a failed read is shown as an error.
    static frmcadlivro *openForEdit(const QString &code);

    void showBook(const zel::catalogue::Record &row);
    // The save button.
    void salvar();

private:
    QLineEdit *txtcodigo = nullptr;
    QLineEdit *txtisbn = nullptr;
    QDateEdit *cbodata = nullptr;
    QLineEdit *txtitulo = nullptr;
    QComboBox *cboautor = nullptr;
    QComboBox *cboeditora = nullptr;
    QComboBox *cbogenero = nullptr;
    QComboBox *cboidioma = nullptr;
    QLineEdit *txtpaginas = nullptr;
    QLineEdit *txtano = nullptr;
    QLineEdit *txtinformacoes = nullptr;
    QPushButton *cmdinserir = nullptr;
    QPushButton *cmdcancelar = nullptr;
    // Which column each field shows and saves.
    zel::catalogue::Fields m_fields;
};
