/*
 * Keeps server writers of one title apart through a transaction-scoped advisory lock on the
 * title's lower-cased hash.
 */
#include "data/titlelock.h"

#include "data/database.h"

namespace zel {

void lockTitle(Connection &c, const QString &title)
{
    if (!c.isServer())
        return;
    Statement lock(c, "SELECT pg_advisory_xact_lock(hashtext(lower(?)))");
    lock.bind(1, title).run();
}

}  // namespace zel
