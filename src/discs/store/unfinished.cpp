#include "discs/store/unfinished.h"

#include "data/catalogversion.h"
#include "data/database.h"

#include <QDateTime>
#include <QFile>
#include <QSysInfo>

#include <unistd.h>

namespace zel::discs {
namespace {

// When a process started, in clock ticks since the system started (field 22 of /proc/PID/stat); empty when
// there is no such process.
QByteArray processStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name (field 2) is in parentheses and may hold spaces: the fields after it follow its end.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();  // field 22 is the 20th after the name
}

QString nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

bool keepsMarks(Connection &c) { return hasCatalogueTable(c, "discos_em_gravacao"); }

}  // namespace

QString writerIdentity()
{
    const qint64 pid = ::getpid();
    return QSysInfo::machineHostName() + QLatin1Char('|') + QString::number(pid) + QLatin1Char('|') +
           QString::fromLatin1(processStart(pid));
}

bool writerAlive(const QString &identity, const QString &seen)
{
    const QStringList parts = identity.split(QLatin1Char('|'));
    if (parts.size() == 3 && parts.at(0) == QSysInfo::machineHostName()) {
        bool ok = false;
        const qint64 pid = parts.at(1).toLongLong(&ok);
        return ok && pid > 0 && !parts.at(2).isEmpty() && processStart(pid) == parts.at(2).toLatin1();
    }
    const QDateTime last = QDateTime::fromString(seen, Qt::ISODate);
    return last.isValid() && last.secsTo(QDateTime::currentDateTimeUtc()) < kSeenWithinMinutes * 60;
}

QStringList unfinishedDiscs(Connection &c)
{
    if (!keepsMarks(c))
        return {};
    // Only marks whose disc still has rows: a mark left by a write that stored nothing names no disc.
    Statement st(c, "SELECT m.titulocd, m.gravador, m.visto FROM discos_em_gravacao m WHERE EXISTS "
                    "(SELECT 1 FROM arquivos a WHERE a.titulocd = m.titulocd) ORDER BY m.titulocd COLLATE ptbr");
    QStringList out;
    while (st.next()) {
        const QString title = st.text(0);
        if (!out.contains(title) && !writerAlive(st.text(1), st.text(2)))
            out << title;
    }
    return out;
}

bool isUnfinished(Connection &c, const QString &title)
{
    if (!keepsMarks(c))
        return false;
    Statement st(c, "SELECT gravador, visto FROM discos_em_gravacao WHERE titulocd = ?");
    st.bind(1, title);
    while (st.next()) {
        if (!writerAlive(st.text(0), st.text(1)))
            return true;
    }
    return false;
}

qint64 markWriteBegun(Connection &c, const QString &title)
{
    if (!keepsMarks(c))
        return 0;
    Statement st(c, "INSERT INTO discos_em_gravacao (titulocd, gravador, visto) VALUES (?, ?, ?)");
    st.bind(1, title).bind(2, writerIdentity()).bind(3, nowText()).run();
    return c.lastInsertId();
}

bool markWriteSeen(Connection &c, qint64 mark)
{
    if (mark == 0)
        return true;
    Statement st(c, "UPDATE discos_em_gravacao SET visto = ? WHERE rowid = ?");
    st.bind(1, nowText()).bind(2, mark).run();
    return c.changes() == 1;
}

void markWriteEnded(Connection &c, qint64 mark)
{
    if (mark == 0)
        return;
    Statement st(c, "DELETE FROM discos_em_gravacao WHERE rowid = ?");
    st.bind(1, mark).run();
}

void forgetMarks(Connection &c, const QString &title)
{
    if (!keepsMarks(c))
        return;
    Statement st(c, "DELETE FROM discos_em_gravacao WHERE titulocd = ?");
    st.bind(1, title).run();
}

}  // namespace zel::discs
