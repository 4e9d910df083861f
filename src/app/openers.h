#pragma once
// What the main window's menu items and toolbar buttons open. Each subsystem
// fills in its own openers; an item whose window does not exist yet does nothing.

class QWidget;

namespace zel::open {

void mediaList();  // frmcd
void mediaLookup(const char *menu);  // frmcadcdR on the list of mnucadartcd, mnucaddistcd, mnucadgencd, mnucaddir
void bookList();  // frmlivros
void bookEditorAdd();  // frmcadlivro in add mode
void bookLookup(const char *menu);  // frmcadlivroR on the list of mnucadartlivro, mnucadeditoralivro, mnucadgenerolivro
void discCatalogue();  // frmcontrolemidia
void personalisedReport(bool books);  // frmconfigret with the panel of books or of items
void generalReport(bool books);  // frmretlivro or fmrretcd filled with every row
void categoryStatistics(const char *menu);  // frmestcd or frmestlivro on the statistic of an "Estatísticas" entry
void fileStatistics();  // frmestcddvd
void duplicateFiles();  // frmduplicados
void backup(QWidget *owner);
void restore(QWidget *owner);
void networkSetting();  // frmrede
void cataloguePassword(QWidget *owner);  // "Senha do banco de dados"
void interestCalculator();  // frmjurosdesconto

}  // namespace zel::open
