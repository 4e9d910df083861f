#pragma once
// A small memory disk (tmpfs) mounted on a folder while it lives, for tests of
// a full disk. Only root may mount: mounted() is false elsewhere, and the test
// skips itself.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

namespace zel::test {

class SmallVolume {
public:
    // Makes the folder path and mounts a volume of kilobytes on it.
    SmallVolume(const QString &path, int kilobytes) : m_path(QFile::encodeName(path))
    {
        QDir().mkpath(path);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        m_mounted = ::geteuid() == 0 && ::mount("tmpfs", m_path.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallVolume()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume &) = delete;
    SmallVolume &operator=(const SmallVolume &) = delete;

    bool mounted() const { return m_mounted; }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

}  // namespace zel::test
