#pragma once
// Discs whose write on a file never ended. A disc goes into a file in slices, each committed (so that other
// computers' reads get in between): a writer killed or a computer switched off in the middle leaves part of
// a disc. Each write marks its disc before its first slice (table discos_em_gravacao: the title, who writes
// it, when it was last seen writing) and removes the mark with its last slice, so such a part is known: the
// disc lists say so, the include of the same title replaces it, the person is offered its removal.
//
// A mark belongs to a write still under way while its writer is alive: on this computer, its process (the
// number and the moment it started) still runs; on another, it wrote a slice in the last kSeenWithinMinutes.

#include <QString>
#include <QStringList>

namespace zel {
class Connection;
}

namespace zel::discs {

constexpr int kSeenWithinMinutes = 10;

// Who writes: "computer|process|start" for this process.
QString writerIdentity();

// Whether the writer named by identity, last seen writing at seen (ISO date and time, UTC), may still be
// writing.
bool writerAlive(const QString &identity, const QString &seen);

// The titles of the discs whose write never ended, in the disc list's order. Nothing on a catalogue without
// the marks (of version 1). Throws DbError.
QStringList unfinishedDiscs(Connection &c);
// Whether the disc stored exactly as title is one of them. Throws DbError.
bool isUnfinished(Connection &c, const QString &title);

// Marks a write of title beginning, inside the caller's transaction; its row number (0 when the catalogue
// keeps no marks).
qint64 markWriteBegun(Connection &c, const QString &title);
// The write marked as mark wrote another slice; false when its mark is gone (the disc was removed as
// unfinished by someone else meanwhile: the write must not go on).
bool markWriteSeen(Connection &c, qint64 mark);
// The write ended (or what it stored was removed).
void markWriteEnded(Connection &c, qint64 mark);
// Forgets the marks of a disc removed or replaced.
void forgetMarks(Connection &c, const QString &title);

}  // namespace zel::discs

namespace zel::discs::texts {

inline QString unfinishedOffer(const QString &title)
{
    return QStringLiteral("A gravação do cd/dvd \"%1\" não chegou ao fim (o programa foi fechado ou o computador "
                          "desligado durante a gravação): só uma parte dos seus arquivos está no banco de dados. "
                          "Remover este cd/dvd incompleto agora?")
        .arg(title);
}
inline QString unfinishedReplaced(const QString &title)
{
    return QStringLiteral("O cd/dvd \"%1\", cuja gravação anterior não tinha chegado ao fim, foi substituído.")
        .arg(title);
}
inline QString unfinishedReplaceQuestion(const QString &title)
{
    return QStringLiteral("Já existe um cd/dvd \"%1\", mas a sua gravação não chegou ao fim (só uma parte dos seus "
                          "arquivos está no banco de dados). Substituí-lo pelo que vai ser incluído agora?")
        .arg(title);
}
inline QString unfinishedRefused(const QString &title)
{
    return QStringLiteral("A gravação do cd/dvd \"%1\" não chegou ao fim; remova-o ou catalogue-o de novo antes de "
                          "atualizá-lo. Nada foi alterado no banco de dados.")
        .arg(title);
}
inline QString markGone()
{
    return QStringLiteral("este cd/dvd incompleto foi removido por outro computador durante a gravação.");
}

}  // namespace zel::discs::texts
