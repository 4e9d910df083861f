#include "app/openers.h"

#include "app/backup.h"
#include "app/frmrede.h"
#include "app/windows.h"
#include "tools/frmjurosdesconto.h"

namespace zel::open {

void mediaList() {}

void mediaLookup(const char *) {}

void bookList() {}

void bookEditorAdd() {}

void bookLookup(const char *) {}

void discCatalogue() {}

void personalisedReport(bool) {}

void generalReport(bool) {}

void categoryStatistics(const char *) {}

void fileStatistics() {}

void backup(QWidget *owner) { zel::backup::realizarBackup(owner); }

void restore(QWidget *owner) { zel::backup::restaurarBackup(owner); }

void networkSetting() { openWindow<frmrede>(); }

void interestCalculator() { openWindow<frmjurosdesconto>(); }

}  // namespace zel::open
