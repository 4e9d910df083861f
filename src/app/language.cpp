/*
 * Sets the program's locale, then installs Qt's Brazilian Portuguese translation; once a
 * translation has been installed, later calls only redo the locale step.
 */
#include "app/language.h"

#include "data/textrules.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace app {

void setUpLanguage()
{
    zel::useProgramLocale();

    // Holds the installed translator, so no second copy is loaded on later calls.
    static QTranslator *installed = nullptr;
    if (installed)
        return;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator;  // English buttons, but the program works
    }
}

}  // namespace app
