#pragma once
// "Estatísticas de arquivos em CD/DVD": how many discs and files the disc
// catalogue holds, the size and place of the database file, and the files
// of each type group. The figures are computed once per load (carregarest),
// before the window is first shown; showing the open window again does not
// recompute them.

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

class frmestcddvd final : public QWidget {
    Q_OBJECT
public:
    explicit frmestcddvd(QWidget *parent = nullptr);

    // Shows the open window, or creates one, computes its figures and only then shows it. A failure is told
    // (the opening error by abrirbanco, a failed read in a box) and no window is left: nullptr then.
    static frmestcddvd *abrir();

    // Computes the figures under the loading dialog (the window stays hidden meanwhile); false when they
    // could not be read (already told). Does nothing after the first call.
    bool carregarest();
    // "Imprimir Relatório".
    void imprimir();

    QLabel *lblestatisticas = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lblcdsarq = nullptr;
    QLabel *lblcontarquivos = nullptr;
    QLabel *lbltamanhobd = nullptr;
    QLabel *lbllocalbd = nullptr;
    // How the connection to a server catalogue travels (hidden for a file); red for plain text to another
    // computer.
    QLabel *lblsegurancabd = nullptr;
    QLabel *lblaudioarq = nullptr;
    QLabel *lblimagensarq = nullptr;
    QLabel *lblvideoarq = nullptr;
    QLabel *lblexearq = nullptr;
    QLabel *lblziparq = nullptr;
    QLabel *lbltxtarq = nullptr;
    QLabel *lbldocarq = nullptr;
    QLabel *lblpdfarq = nullptr;
    QLabel *lbloutrosarq = nullptr;
    QListWidget *lstcdslista = nullptr;
    QPushButton *cmdimprimir = nullptr;
    QPushButton *cmdsair = nullptr;

private:
    bool m_computed = false;
    bool m_ready = false;  // the figures are in the labels
    QLabel *m_transportCaption = nullptr;
};
