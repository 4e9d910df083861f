#include "data/rowvisit.h"

#include "data/database.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

#include <sqlite3.h>

namespace zel {
namespace {

thread_local const TextPairVisitor *tVisitor = nullptr;

struct Seen {
    qint64 rows = 0;
};

void step(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (auto *seen = static_cast<Seen *>(sqlite3_aggregate_context(ctx, sizeof(Seen))))
        ++seen->rows;
    if (const TextPairVisitor *visit = tVisitor)
        (*visit)(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), sqlite3_value_text(argv[1]),
                 sqlite3_value_bytes(argv[1]));
}

void final(sqlite3_context *ctx)
{
    auto *seen = static_cast<Seen *>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_result_int64(ctx, seen ? seen->rows : 0);
}

}  // namespace

void registerTextPairAggregate(Connection &c, const char *name)
{
    // Registering it again, or removing it, fails while any other statement of the connection is open (the
    // disc window keeps one open while events run): once per opening, and kept.
    static std::mutex guard;
    static std::set<std::pair<quint64, std::string>> registered;
    const std::lock_guard lock(guard);
    if (registered.count({c.generation(), name}))
        return;
    sqlite3 *db = c.handle();
    const int rc = sqlite3_create_function(db, name, 2, SQLITE_UTF8, nullptr, nullptr, step, final);
    if (rc != SQLITE_OK)
        throw DbError(describeEngineError(rc, sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))), rc);
    registered.insert({c.generation(), name});
}

TextPairVisitorScope::TextPairVisitorScope(const TextPairVisitor *visitor) : m_before(tVisitor) { tVisitor = visitor; }

TextPairVisitorScope::~TextPairVisitorScope() { tVisitor = m_before; }

}  // namespace zel
