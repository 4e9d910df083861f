#include "app/start.h"

#include "app/frmprincipal.h"
#include "app/language.h"
#include "app/style.h"
#include "common/dialogs.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/keyring.h"
#include "data/secret.h"
#include "data/serverdialect.h"
#include "data/settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>

#include <cstdio>

namespace app {
namespace {

// With ZELMORA_SAIR_APOS_MOSTRAR=1 in the environment (the installed-package
// test), the program prints the main window's title and the catalogue in use
// once the window has been painted, and quits.
class QuitAfterFirstPaint final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            auto *window = static_cast<QWidget *>(watched);
            QTimer::singleShot(0, window, [window] {
                std::printf("janela: %s\nvisivel: %d\nbanco: %s\n", qPrintable(window->windowTitle()),
                            int(window->isVisible()), qPrintable(zel::locationForDisplay(zel::databasePath())));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

}  // namespace

void setProgramIcon() { QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zelmora.svg"))); }

void start()
{
    // A password may be in memory from here on: no core dump holds it.
    zel::keepOutOfCoreDumps();
    setUpLanguage();
    QApplication::setStyle(makeStyle());
    zel::initResources();
    setProgramIcon();
    zel::installDatabaseErrorReporter();
    zel::installServerPasswordAsker();
    zel::installCataloguePasswordAsker();
    zel::setKeyring(&zel::systemKeyring());
    frmprincipal *main = zel::openWindow<frmprincipal>();
    if (qEnvironmentVariableIntValue("ZELMORA_SAIR_APOS_MOSTRAR") == 1)
        main->installEventFilter(new QuitAfterFirstPaint(main));
}

}  // namespace app
