#pragma once
// Makes the calling thread respect files' permission bits while it lives,
// even when the tests run as root (who otherwise may write in a read-only
// folder): CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER leave the
// thread's effective capabilities and come back at the end. Only the calling
// thread is affected. ok() is false when they could not be dropped.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zel::test {

class PermissionBitsApply {
public:
    PermissionBitsApply()
    {
        if (::geteuid() != 0) {
            m_ok = true;  // the bits apply already
            return;
        }
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct dropped[2] = {m_saved[0], m_saved[1]};
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = ::syscall(SYS_capset, &header, dropped) == 0;
        m_ok = m_dropped;
    }
    ~PermissionBitsApply()
    {
        if (m_dropped) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            ::syscall(SYS_capset, &header, m_saved);
        }
    }
    PermissionBitsApply(const PermissionBitsApply &) = delete;
    PermissionBitsApply &operator=(const PermissionBitsApply &) = delete;

    bool ok() const { return m_ok; }

private:
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
    bool m_ok = false;
};

// A folder that cannot be written, holding one writable file of the given bytes, with the permission
// bits applying to this thread while it lives (root included); the folder is writable again afterwards.
// ok() is false when the folder or file could not be made, or the bits cannot be made to apply.
class ReadOnlyFolder {
public:
    ReadOnlyFolder(const QString &dir, const QString &file, const QByteArray &bytes) : m_dir(QFile::encodeName(dir))
    {
        QDir().mkpath(dir);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return;
        f.close();
        m_made = ::chmod(m_dir.constData(), 0555) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_made)
            ::chmod(m_dir.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool ok() const { return m_made && m_bits.ok(); }

private:
    QByteArray m_dir;
    bool m_made = false;
    PermissionBitsApply m_bits;  // held for the folder's whole life; the folder is its owner's to change
};

}  // namespace zel::test
