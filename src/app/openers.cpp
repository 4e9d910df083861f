#include "app/openers.h"

#include "app/windows.h"
#include "books/frmcadlivro.h"
#include "books/frmlivros.h"
#include "media/frmcd.h"

namespace zel::open {

void mediaList() { openWindow<frmcd>(); }

void mediaLookup(const char *) {}

void bookList() { openWindow<frmlivros>(); }

void bookEditorAdd() { frmcadlivro::openForAdd(); }

void bookLookup(const char *) {}

void discCatalogue() {}

void personalisedReport(bool) {}

void generalReport(bool) {}

void categoryStatistics(const char *) {}

void fileStatistics() {}

void backup(QWidget *) {}

void restore(QWidget *) {}

void networkSetting() {}

void interestCalculator() {}

}  // namespace zel::open
