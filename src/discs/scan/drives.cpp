/*
 * Lists the volumes the disc window can offer and tells whether a location is the system drive.
 * MachineDrives takes Qt's mounted volumes, drops invalid and pseudo file systems, and returns the
 * removable ones first, each group sorted by root path. drives() returns the Drives installed with
 * setDrives while one is set, or else one static MachineDrives. isSystemDrive compares canonical
 * paths against the systemRoot of whichever Drives drives() returns.
 */
#include "discs/scan/drives.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace zel::discs {
namespace {

bool isOptical(const QStorageInfo &v)
{
    const QByteArray fs = v.fileSystemType().toLower();
    // The file system type is compared lower-cased, so "ISO9660" also counts; the device prefixes
    // catch optical drives mounted with any other file system.
    return fs == "iso9660" || fs == "udf" || v.device().startsWith("/dev/sr") || v.device().startsWith("/dev/cdrom");
}

bool isRemovable(const QStorageInfo &v)
{
    const QString root = v.rootPath();
    // The prefixes end in a slash, so only folders under them count; "/mnt" itself is matched
    // exactly.
    return isOptical(v) || root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")) ||
           root.startsWith(QLatin1String("/mnt/")) || root == QLatin1String("/mnt");
}

// Volumes no user would catalogue.
bool isPseudo(const QStorageInfo &v)
{
    // Matched exactly and case-sensitively against fileSystemType(); any root under /snap/ or
    // beginning with /boot is skipped too.
    static const QByteArray skipped[] = {"tmpfs",       "devtmpfs", "proc",    "sysfs",     "overlay", "squashfs",
                                         "devpts",      "cgroup",   "cgroup2", "debugfs",   "tracefs", "securityfs",
                                         "pstore",      "autofs",   "mqueue",  "hugetlbfs", "fusectl", "configfs",
                                         "binfmt_misc", "efivarfs", "bpf",     "nsfs",      "ramfs",   "rpc_pipefs"};
    const QByteArray fs = v.fileSystemType();
    return std::find(std::begin(skipped), std::end(skipped), fs) != std::end(skipped) ||
           v.rootPath().startsWith(QLatin1String("/snap/")) || v.rootPath().startsWith(QLatin1String("/boot"));
}

class MachineDrives final : public Drives {
public:
    QList<Drive> volumes() override
    {
        QList<Drive> first, rest;
        const QString system = systemRoot();
        for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
            if (!v.isValid() || isPseudo(v))
                continue;
            Drive d{v.rootPath(), v.name(), isRemovable(v)};
            (d.removable ? first : rest) << d;
        }
        auto byRoot = [](const Drive &a, const Drive &b) { return a.root < b.root; };
        // Stable sorts keep mountedVolumes() order among equal roots; the removable group is then
        // joined before the rest.
        std::stable_sort(first.begin(), first.end(), byRoot);
        std::stable_sort(rest.begin(), rest.end(), byRoot);
        return first + rest;
    }

    QString systemRoot() override { return QStorageInfo::root().rootPath(); }
};

Drives *&current()
{
    // One static slot shared by drives() and setDrives(); nullptr means the machine's own volumes
    // are used.
    static Drives *d = nullptr;
    return d;
}

}  // namespace

Drives &drives()
{
    static MachineDrives machine;
    return current() ? *current() : machine;
}

void setDrives(Drives *d) { current() = d; }

QString driveCaption(const Drive &drive)
{
    const QString root = QDir::toNativeSeparators(drive.root);
    return drive.label.isEmpty() ? root : QStringLiteral("%1 (%2)").arg(drive.label, root);
}

bool isSystemDrive(const QString &root)
{
    // An empty location is never the system drive.
    if (root.isEmpty())
        return false;
    auto canonical = [](const QString &p) {
        // canonicalFilePath() is empty for a path that does not exist; cleanPath then still makes
        // "/media/cd/" equal "/media/cd".
        const QString c = QFileInfo(p).canonicalFilePath();
        return c.isEmpty() ? QDir::cleanPath(p) : c;
    };
    return canonical(root) == canonical(drives().systemRoot());
}

}  // namespace zel::discs
