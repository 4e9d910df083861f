#pragma once
// "Calculo de juros e descontos": interest or discount on an amount.

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmjurosdesconto : public QWidget {
    Q_OBJECT
public:
    explicit frmjurosdesconto(QWidget *parent = nullptr);

    // Choosing an operation: the captions follow the text of cboorigem.
    void cboorigem_Click();
    void cmdcalcular_Click();

    QComboBox *cboorigem;
    QLineEdit *txttotal;
    QLineEdit *txtporcentagem;
    QPushButton *cmdcalcular;
    QLineEdit *txtresultado;
    QLineEdit *txtnovovalor;
    QLabel *lbltipo;
    QLabel *lblporcentagem;
    QLabel *lblnovovalor;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintFocus(QWidget *focused);
};
