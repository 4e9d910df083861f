#pragma once
// An aggregate of the catalogue file's engine that hands each row's two values to the program as its statement
// runs: one pass over a big table without its rows copied into a result.

#include <functional>

namespace zel {

class Connection;

// The two values of a row, as UTF-8 (nullptr for a NULL) with their lengths in bytes.
using TextPairVisitor = std::function<void(const unsigned char *first, int firstBytes, const unsigned char *second,
                                           int secondBytes)>;

// Registers the aggregate name(first, second) on the catalogue file c, once for each time it was opened: for
// each row it calls the visitor set on the thread running the statement (TextPairVisitorScope), and its value
// is the number of rows it saw. Throws DbError.
void registerTextPairAggregate(Connection &c, const char *name);

// Sets the visitor the aggregate calls on this thread while it lives (the one before comes back after).
class TextPairVisitorScope {
public:
    explicit TextPairVisitorScope(const TextPairVisitor *visitor);
    ~TextPairVisitorScope();
    TextPairVisitorScope(const TextPairVisitorScope &) = delete;
    TextPairVisitorScope &operator=(const TextPairVisitorScope &) = delete;

private:
    const TextPairVisitor *m_before;
};

}  // namespace zel
