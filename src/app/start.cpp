#include "app/start.h"

#include "common/dialogs.h"
#include "app/frmprincipal.h"
#include "common/windows.h"
#include "data/settings.h"

namespace app {

void start()
{
    zel::initResources();
    zel::installDatabaseErrorReporter();
    zel::openWindow<frmprincipal>();
}

}  // namespace app
