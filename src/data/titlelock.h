#pragma once
// Two writers of one disc title kept apart until their transactions end.

#include <QString>

namespace zel {

class Connection;

// Inside a write transaction on c: waits until no other transaction holds title (letter case aside), then holds
// it until this one ends. On a server, an advisory lock on the title; on a file, nothing more is needed (its one
// write lock, which the transaction holds, keeps every writer apart). Throws DbError.
void lockTitle(Connection &c, const QString &title);

}  // namespace zel
