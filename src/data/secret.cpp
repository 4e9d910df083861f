#include "data/secret.h"

#include "data/database.h"

#include <cstring>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace zel {
namespace {

// Writes zeros the compiler may not leave out because the buffer is not read again.
void wipe(void *data, size_t bytes)
{
    if (bytes > 0)
        ::explicit_bzero(data, bytes);
}

}  // namespace

// A buffer still shared (another holder, or static data) is left to its other holders: only the last one
// wipes it. The emptied text keeps its (zeroed) buffer until it goes.
void secureZero(QByteArray &secret)
{
    if (!secret.isEmpty() && secret.isDetached())
        wipe(secret.data(), size_t(secret.size()));
    if (secret.isDetached())
        secret.resize(0);
    else
        secret = QByteArray();
}

void secureZero(QString &secret)
{
    if (!secret.isEmpty() && secret.isDetached())
        wipe(secret.data(), size_t(secret.size()) * sizeof(QChar));
    if (secret.isDetached())
        secret.resize(0);
    else
        secret = QString();
}

QByteArray takeUtf8(QString &secret)
{
    QByteArray utf8 = secret.toUtf8();
    secureZero(secret);
    return utf8;
}

QByteArray privateCopy(const QByteArray &secret)
{
    QByteArray copy(secret.constData(), secret.size());
    if (!copy.isEmpty()) {
        const auto page = quintptr(::sysconf(_SC_PAGESIZE));
        const quintptr start = quintptr(copy.constData()) & ~(page - 1);
        const quintptr end = quintptr(copy.constData()) + quintptr(copy.size());
        if (::madvise(reinterpret_cast<void *>(start), size_t(end - start), MADV_DONTDUMP) != 0)
            qCInfo(zelData) << "a password's memory could not be kept out of core dumps";
    }
    return copy;
}

void keepOutOfCoreDumps()
{
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        qCWarning(zelData) << "core dumps could not be refused";
}

}  // namespace zel
