#pragma once
// The drives the disc window offers, and which one is the system drive
// (the volume of "/" here; "c:" on Windows). Tests install their own list and
// pass a fixture folder as the disc.

#include <QList>
#include <QString>

namespace zel::discs {

struct Drive {
    QString root;  // mount point or chosen folder, e.g. /media/cdrom
    QString label;  // volume label, may be empty
    bool removable = false;  // optical or removable media
};

class Drives {
public:
    virtual ~Drives() = default;
    // Mounted volumes, optical and removable ones first.
    virtual QList<Drive> volumes() = 0;
    // Root of the system drive.
    virtual QString systemRoot() = 0;
};

Drives &drives();
void setDrives(Drives *drives);  // nullptr restores the machine's; not owned

// What the chooser shows for a drive: "label (root)" or the root alone.
QString driveCaption(const Drive &drive);
// True when the chosen location is the system drive itself.
bool isSystemDrive(const QString &root);

}  // namespace zel::discs
