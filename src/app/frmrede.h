#pragma once
// "Trabalhar em rede": where the catalogue file lies (settings "EmRede" and
// "RedeLocal") and a test that opens a catalogue file.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmrede : public QWidget {
    Q_OBJECT
public:
    explicit frmrede(QWidget *parent = nullptr);

    // Every change of the check box, by the user or by the load.
    void chkrede_Click();
    // ". . .": choose the catalogue file.
    void cmdlocal_Click();
    // "Testar local": open the file of txtbd as the program-wide connection.
    void cmdtestabd_Click();
    // The typed location, once the field is left or Enter pressed.
    void txtbd_Edited();

    QCheckBox *chkrede;
    QLineEdit *txtbd;
    QPushButton *cmdlocal;
    QPushButton *cmdtestabd;
    // How the connection tested travels (encrypted, certificate checked): shown after a test of a server.
    QLabel *lblseguranca;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Form_Load();
    QString storedLocation();

    QString m_chosen;  // the file chosen last with ". . ."
    bool m_centred = false;
};
