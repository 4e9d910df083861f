#include "app/start.h"

#include "app/dialogs.h"
#include "app/frmprincipal.h"
#include "app/windows.h"
#include "data/settings.h"

namespace app {

void start()
{
    zel::initResources();
    zel::installDatabaseErrorReporter();
    zel::openWindow<frmprincipal>();
}

}  // namespace app
