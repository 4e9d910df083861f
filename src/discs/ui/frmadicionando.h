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

    // The rows the write will store (the bar's end).
    void setRowCount(int n);
    // "Adiconando arquivo i de n", the bar at i.
    void showRow(int i, int n);
    // A line of its own in place of the row line (another computer holding the catalogue, say).
    void showText(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
};
