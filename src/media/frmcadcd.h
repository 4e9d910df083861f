#pragma once

#include "common/catalogueui.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The CD/DVD/VHS item editor: adds an item or changes a stored one. The
// caption of cmdinserir tells the modes apart ("Adicionar CD/DVD/VHS" adds).
class frmcadcd : public QWidget {
    Q_OBJECT
public:
    explicit frmcadcd(QWidget *parent = nullptr);

    // The openers of the media list: show the one editor and set it up for adding (today's date, other
    // fields untouched) or for editing the item with this code (a failed read leaves the fields as they were).
    static frmcadcd *openForAdd();
    static frmcadcd *openForEdit(const QString &code);

    // Fills every field from a stored row.
    void showItem(const zel::catalogue::Record &row);
    // The save button.
    void salvar();

private:
    QLineEdit *txtcodigo = nullptr;
    QDateEdit *cbodata = nullptr;
    QRadioButton *optdvd = nullptr;
    QRadioButton *optcd = nullptr;
    QRadioButton *optvhs = nullptr;
    QRadioButton *optshow = nullptr;
    QRadioButton *optfilme = nullptr;
    QRadioButton *optmusica = nullptr;
    QRadioButton *optmisto = nullptr;
    QLineEdit *txtnumerocd = nullptr;
    QLineEdit *txtitulo = nullptr;
    QComboBox *cboartista = nullptr;
    QComboBox *cbodist = nullptr;
    QComboBox *cbodiretor = nullptr;
    QComboBox *cbogenero = nullptr;
    QComboBox *cboidioma = nullptr;
    QLineEdit *txtclassificacao = nullptr;
    QLineEdit *txtduracao = nullptr;
    QLineEdit *txtano = nullptr;
    QLineEdit *txtinformacoes = nullptr;
    QPushButton *cmdinserir = nullptr;
    QPushButton *cmdcancelar = nullptr;
    // Which column each field shows and saves.
    zel::catalogue::Fields m_fields;
};
