#pragma once
// A file an export writes (a page, a text list): the former file of the same
// name is replaced only once the new one is complete, so a failure anywhere
// leaves it as it was.
//
//     ExportFile file(path);
//     if (!file.open() || !file.finish(write(file.device())))
//         showError("Ocorreu o seguinte erro: " + file.failure());
//
// open() refuses a target that is not a regular file (a folder, a device, a
// FIFO, a socket; a link to a regular file is fine). The new file is written
// beside the target and renamed over it by finish(), which first passes every
// byte to the system and checks it was taken (a full disk found at the last
// buffered write fails the export too). When the folder cannot take a new
// file (read-only) but the target itself is writable, the file is written in
// place: the new contents are gathered in a temporary file elsewhere, the
// target's room is reserved before it is touched (a disk too full to hold it
// fails with the target unchanged), then the target is overwritten.
//
// failure() is a Portuguese description for after "Ocorreu o seguinte erro: ";
// the system's own text goes to the log category zelmora.output.

#include "output/outputlog.h"
#include <QLoggingCategory>
#include <QString>

#include <memory>

class QIODevice;
class QSaveFile;
class QTemporaryFile;

namespace zel::reports {

// What was being done when a file failed: creating a new one, changing the former one of that name (open()),
// or writing it (writes and finish()).
enum class FileStage { Create, Replace, Write };

// Why path could not be created or written, in words a person understands (after "Ocorreu o seguinte
// erro: "); err: the system's error number (errno), 0 when unknown.
QString fileFailureText(const QString &path, FileStage stage, int err);
// Why an existing target that is not a regular file is refused (mode: its st_mode).
QString notRegularFileText(const QString &path, unsigned mode);
// An export given no file name.
QString noFileNameText();

class ExportFile {
public:
    explicit ExportFile(const QString &path);
    // Gives up a file not finished: the former one stays as it was.
    ~ExportFile();
    ExportFile(const ExportFile &) = delete;
    ExportFile &operator=(const ExportFile &) = delete;

    // Readies the file for writing; false (see failure()) when it cannot be written there.
    bool open();
    // Where the export writes, once open.
    QIODevice &device();
    // Puts the complete file in place of the former one; false (see failure()) when any write failed,
    // or when the export says it was not all written (written false), keeping the former file.
    bool finish(bool written = true);
    // Gives up: nothing written is kept.
    void cancel();

    QString failure() const { return m_failure; }
    // The file is (or was) written over the former one, its folder taking no new file.
    bool inPlace() const { return m_wroteInPlace; }

private:
    class Device;
    bool fail(FileStage stage, int err, const QString &systemText);
    bool finishInPlace();

    QString m_path;
    QString m_failure;
    std::unique_ptr<QSaveFile> m_save;
    std::unique_ptr<QTemporaryFile> m_stage;  // the contents gathered for writing in place
    int m_inPlace = -1;  // the target opened for writing in place
    bool m_wroteInPlace = false;
    std::unique_ptr<Device> m_device;
};

}  // namespace zel::reports
