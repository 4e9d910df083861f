#pragma once
// "Estatísticas de arquivos em CD/DVD": how many discs and files the disc
// catalogue holds, the size and place of the database file, and the files
// of each type group. The figures are computed once per load (carregarest);
// showing the open window again does not recompute them.

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

class frmestcddvd final : public QWidget {
    Q_OBJECT
public:
    explicit frmestcddvd(QWidget *parent = nullptr);

    // Opens the window and, when it was just created, computes its figures.
    static frmestcddvd *abrir();

    // Computes the figures under the loading dialog; does nothing after the first call.
    void carregarest();
    // "Imprimir Relatório".
    void imprimir();

    QLabel *lblestatisticas = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lblcdsarq = nullptr;
    QLabel *lblcontarquivos = nullptr;
    QLabel *lbltamanhobd = nullptr;
    QLabel *lbllocalbd = nullptr;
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
};
