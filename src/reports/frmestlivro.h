#pragma once

#include "reports/frmestcd.h"

// "Estatísticas por ..." of the books.
class frmestlivro final : public zel::reports::CategoryWindow {
    Q_OBJECT
public:
    explicit frmestlivro(QWidget *parent = nullptr);
};
