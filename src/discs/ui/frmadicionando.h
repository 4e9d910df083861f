#pragma once
// The writing dialog shown while a disc's files are stored.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class frmadicionando final : public QWidget {
    Q_OBJECT
public:
    explicit frmadicionando(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *lbladicionando;
    QProgressBar *progresso;
    QPushButton *cancelar;  // the writing cannot be cancelled: pressing it does nothing

protected:
    void closeEvent(QCloseEvent *event) override;
};
