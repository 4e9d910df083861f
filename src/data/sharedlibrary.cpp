/*
 * Loads a shared library by trying each candidate name with dlopen in turn and looks up its
 * functions with dlsym, recording why loading failed when no name loads.
 */
#include "data/sharedlibrary.h"

#include <dlfcn.h>

namespace zel {

SharedLibrary SharedLibrary::open(std::initializer_list<const char *> names, const QString &what)
{
    SharedLibrary library;
    library.what = what;
    QString why;  // the first name's reason: the later names are fallbacks
    for (const char *name : names) {
        library.handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library.handle)
            return library;
        if (const char *error = dlerror(); error && why.isEmpty())
            why = QString::fromLocal8Bit(error);
    }
    library.failure = QStringLiteral("a biblioteca %1 não pôde ser carregada (%2)")
                          .arg(what, why.isEmpty() ? QStringLiteral("não encontrada") : why);
    return library;
}

// An unloaded library yields null for every name, so take() keeps the load failure already
// recorded instead of the missing-function text.
void *SharedLibrary::symbol(const char *name) const { return handle ? dlsym(handle, name) : nullptr; }

}  // namespace zel
