#pragma once

namespace app {

// Qt's own texts (message box buttons, file dialogs, the date picker's
// calendar, context menus) in Brazilian Portuguese whatever the system
// language, from Qt's translations (qtbase_pt_BR.qm, Debian package
// qt6-translations-l10n). Dates and numbers follow the system locale, except
// that a system without one (C/POSIX) gets the Brazilian locale.
// Call once the application object exists, before any window.
void setUpLanguage();

}  // namespace app
