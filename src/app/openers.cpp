#include "app/openers.h"

#include "app/windows.h"
#include "discs/frmcontrolemidia.h"

namespace zel::open {

void mediaList() {}

void mediaLookup(const char *) {}

void bookList() {}

void bookEditorAdd() {}

void bookLookup(const char *) {}

void discCatalogue() { openWindow<frmcontrolemidia>(); }

void personalisedReport(bool) {}

void generalReport(bool) {}

void categoryStatistics(const char *) {}

void fileStatistics() {}

void backup(QWidget *) {}

void restore(QWidget *) {}

void networkSetting() {}

void interestCalculator() {}

}  // namespace zel::open
