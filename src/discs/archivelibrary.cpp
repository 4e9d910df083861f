#include "discs/archivelibrary.h"

#include "data/sharedlibrary.h"

namespace zel::discs {

const ArchiveLibrary &archiveLibrary()
{
    static const ArchiveLibrary loaded = [] {
        ArchiveLibrary a;
        // The library of the version 3 interface (the one compiled against); the development link as a
        // last resort.
        SharedLibrary lib = SharedLibrary::open({"libarchive.so.13", "libarchive.so"}, QStringLiteral("libarchive"));
        if (lib.handle) {
#define ZEL_ARCHIVE_TAKE(member, symbol) lib.take(a.member, #symbol);
            ZEL_ARCHIVE_FUNCTIONS(ZEL_ARCHIVE_TAKE)
#undef ZEL_ARCHIVE_TAKE
        }
        a.failure = lib.failure;
        return a;
    }();
    return loaded;
}

}  // namespace zel::discs
