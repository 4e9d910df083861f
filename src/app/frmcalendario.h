#pragma once

#include <QWidget>

// "Calendário": one month calendar, fixed size, no behaviour of its own.
class frmcalendario : public QWidget {
    Q_OBJECT
public:
    explicit frmcalendario(QWidget *parent = nullptr);
};
