#include "discs/scan/archivelibrary.h"

#include "data/sharedlibrary.h"

#include <cstdlib>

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
        // libarchive turns the date of every zip entry into a time through mktime, and glibc, with TZ
        // unset, looks at /etc/localtime again at each call (a stat of the file): half the time of
        // listing a zip. Naming the same zone in TZ makes it read the file once. Set here, once, before
        // any reading thread of ours runs libarchive.
        if (!std::getenv("TZ"))
            ::setenv("TZ", ":/etc/localtime", 0);
        return a;
    }();
    return loaded;
}

}  // namespace zel::discs
