/*
 * Checks the export target with stat, then opens a QSaveFile beside it, or, when the folder
 * refuses a new file but the former file opened for writing, gathers the contents in a
 * QTemporaryFile and keeps the target's descriptor in m_inPlace. Writes pass through Device, which
 * wraps whichever of the two is active and keeps the errno and error text of the first refused
 * write. finish() checks the device, then either flushes, syncs and commits the save file, or
 * calls finishInPlace(), which copies the gathered bytes over the target, truncates, syncs and
 * closes it. Each failure goes through fail(), which logs the system's text and sets m_failure
 * from fileFailureText(). cancel() drops whatever is open, and open() calls it first, so an
 * ExportFile can be opened again.
 */
#include "output/exportfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(zelOutput, "zelmora.output")

namespace zel::reports {

// What the export writes to: passes every write on to the file and keeps the system's reason for the
// first one refused (errno belongs to the thread that wrote, which may be a writer thread of the export).
class ExportFile::Device final : public QIODevice {
public:
    // Opened unbuffered at construction, so each write reaches writeData() at once and the first
    // refusal is seen at the write that caused it.
    explicit Device(QIODevice &file) : m_file(file) { QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    bool refused() const { return m_refused; }
    int error() const { return m_error; }
    QString systemText() const { return m_systemText; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        // After a refusal, later writes fail without touching the file, so m_error and
        // m_systemText keep the reason for the first one.
        if (m_refused)
            return -1;
        // Reset so a stale errno is not taken for this write's reason; a short write that sets
        // none leaves 0, which fileFailureText() turns into the plain "erro de gravação no disco."
        // for the Write stage.
        errno = 0;
        const qint64 written = m_file.write(data, len);
        // A short write counts as a refusal too: len 4096 with 1000 bytes written returns -1 and
        // marks the device refused.
        if (written == len)
            return written;
        m_error = errno;
        m_systemText = m_file.errorString();
        m_refused = true;
        return -1;
    }

private:
    QIODevice &m_file;
    bool m_refused = false;
    int m_error = 0;
    QString m_systemText;
};

namespace {

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// An unknown error (0) is logged as "?" rather than as the text of strerror(0).
QString systemText(int err) { return err ? QString::fromLocal8Bit(std::strerror(err)) : QStringLiteral("?"); }

// The reason itself, after "...: ".
QString reason(FileStage stage, int err)
{
    // Permission errors are worded by stage; the other known errno values by themselves; any other
    // value falls through to the stage's general wording below.
    switch (err) {
    case EACCES:
    case EPERM:
        switch (stage) {
        case FileStage::Create:
            return QStringLiteral("sem permissão para criar arquivos nessa pasta.");
        case FileStage::Replace:
            return QStringLiteral("sem permissão para alterar esse arquivo.");
        case FileStage::Write:
            return QStringLiteral("sem permissão para gravar nesse local.");
        }
        break;
    case EROFS:
        return QStringLiteral("o disco é somente para leitura.");
    case ENOSPC:
        return QStringLiteral("o disco está cheio.");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("a cota de espaço em disco do usuário se esgotou.");
#endif
    case EFBIG:
        return QStringLiteral("o arquivo ficou maior do que o disco ou o sistema permite.");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco (ele pode estar com defeito ou ter sido "
                              "desconectado).");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("a pasta do arquivo foi removida durante a gravação.");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("o arquivo está em uso por outro programa.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("há arquivos abertos demais no sistema.");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("o disco não está disponível.");
#ifdef ESTALE
    // When the platform defines ESTALE, it shares the lost-network-disk message with the
    // connection errors.
    case ESTALE:
#endif
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return QStringLiteral("a conexão com o disco de rede foi perdida.");
    default:
        break;
    }
    switch (stage) {
    case FileStage::Create:
        return QStringLiteral("o sistema não permitiu criar o arquivo nessa pasta.");
    case FileStage::Replace:
        return QStringLiteral("o sistema não permitiu alterar esse arquivo.");
    case FileStage::Write:
        break;
    }
    return QStringLiteral("erro de gravação no disco.");
}

}  // namespace

QString noFileNameText() { return QStringLiteral("nenhum nome de arquivo foi informado."); }

QString fileFailureText(const QString &path, FileStage stage, int err)
{
    // Order of checks: no name first, then errors that describe the path whatever the stage, then
    // a missing folder (only while creating), then a stage lead plus reason(). Example:
    // "/a/b.html", Write, ENOSPC gives "não foi possível gravar o arquivo \"/a/b.html\": o disco
    // está cheio."
    if (path.isEmpty())
        return noFileNameText();
    // These say all there is, whatever was being done.
    if (err == EISDIR)
        return QStringLiteral("\"%1\" é uma pasta, não um arquivo.").arg(shown(path));
    if (err == ENAMETOOLONG)
        return QStringLiteral("o nome do arquivo \"%1\" é longo demais.").arg(shown(path));
    if (err == ELOOP)
        return QStringLiteral("o caminho \"%1\" passa por atalhos demais (ou que apontam uns para os outros).")
            .arg(shown(path));
    if (stage == FileStage::Create && (err == ENOENT || err == ENOTDIR))
        return QStringLiteral("a pasta do arquivo \"%1\" não existe.").arg(shown(path));
    const QString lead = stage == FileStage::Write ? QStringLiteral("não foi possível gravar o arquivo \"%1\": ")
                         : stage == FileStage::Replace
                             ? QStringLiteral("não foi possível substituir o arquivo \"%1\": ")
                             : QStringLiteral("não foi possível criar o arquivo \"%1\": ");
    return lead.arg(shown(path)) + reason(stage, err);
}

QString notRegularFileText(const QString &path, unsigned mode)
{
    // Folders are not told apart here: open() reports them through fail() with EISDIR before this
    // is reached.
    const QString kind = S_ISFIFO(mode)                   ? QStringLiteral("um canal de comunicação (FIFO)")
                         : S_ISCHR(mode) || S_ISBLK(mode) ? QStringLiteral("um dispositivo do sistema")
                         : S_ISSOCK(mode)                 ? QStringLiteral("um soquete de comunicação")
                                                          : QStringLiteral("um arquivo especial do sistema");
    return QStringLiteral("\"%1\" é %2, não um arquivo comum, e não será substituído. Escolha outro nome de arquivo.")
        .arg(shown(path), kind);
}

ExportFile::ExportFile(const QString &path) : m_path(path) {}

// An ExportFile dropped before finish() removes the save file or gathered contents and closes the
// target's descriptor.
ExportFile::~ExportFile() { cancel(); }

// Always returns false so callers can return it; a later call replaces the m_failure of an earlier
// one.
bool ExportFile::fail(FileStage stage, int err, const QString &systemText)
{
    qCWarning(zelOutput).nospace() << "export to " << m_path << " failed ("
                                   << (stage == FileStage::Create    ? "create"
                                       : stage == FileStage::Replace ? "replace"
                                                                     : "write")
                                   << "): " << systemText << " [errno " << err << "]";
    m_failure = fileFailureText(m_path, stage, err);
    return false;
}

bool ExportFile::open()
{
    // Discards any unfinished earlier attempt before starting again.
    cancel();
    m_failure.clear();
    m_wroteInPlace = false;
    if (m_path.isEmpty()) {
        qCWarning(zelOutput) << "export with no file name";
        m_failure = noFileNameText();
        return false;
    }
    const QByteArray native = QFile::encodeName(m_path);
    // A former file must be a regular one (through any links) that can be changed: a device or a FIFO
    // would be replaced by a file, and a folder cannot be.
    int target = -1;
    struct stat st {};
    // stat() follows links, so a link is judged by the file it leads to.
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(FileStage::Create, EISDIR, QStringLiteral("a folder"));
        if (!S_ISREG(st.st_mode)) {
            qCWarning(zelOutput) << "export to" << m_path << "refused: not a regular file, mode" << Qt::oct
                                 << st.st_mode;
            m_failure = notRegularFileText(m_path, st.st_mode);
            return false;
        }
        // Opening it changes nothing; kept open for writing in place (below).
        target = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (target < 0) {
            const int err = errno;
            return fail(FileStage::Replace, err, systemText(err));
        }
    } else {
        const int err = errno;
        // Any stat() failure other than a missing file (say EACCES on a parent folder) fails at
        // the Create stage with that errno.
        if (err != ENOENT)
            return fail(FileStage::Create, err, systemText(err));
        const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
        struct stat dir {};
        if (::stat(folder.constData(), &dir) != 0) {
            const int dirErr = errno;
            // The folder's error is folded: EACCES stays, every other value becomes ENOENT, which
            // at the Create stage says the folder does not exist.
            return fail(FileStage::Create, dirErr == EACCES ? EACCES : ENOENT, systemText(dirErr));
        }
        if (!S_ISDIR(dir.st_mode))
            return fail(FileStage::Create, ENOTDIR, systemText(ENOTDIR));
    }
    // Holds target by reference: setting target to -1 before returning hands the descriptor to
    // m_inPlace and stops the close; every other return closes it.
    const struct CloseTarget {
        int &fd;
        ~CloseTarget()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closeTarget{target};

    auto save = std::make_unique<QSaveFile>(m_path);
    // Without the fallback QSaveFile never writes straight into the target when it cannot make its
    // own file beside it; that case falls to writing in place below instead.
    save->setDirectWriteFallback(false);
    errno = 0;
    if (save->open(QIODevice::WriteOnly)) {
        m_save = std::move(save);
        m_device = std::make_unique<Device>(*m_save);
        return true;
    }
    // Read right after the failed open, before errorString() or the reset can change errno.
    const int err = errno;
    const QString text = save->errorString();
    save.reset();
    // Writing in place is chosen only when the former file was opened and the refusal is a
    // permission or read-only one; a new file in a refusing folder, or any other error, fails as
    // Create.
    if (target < 0 || (err != EACCES && err != EPERM && err != EROFS))
        return fail(FileStage::Create, err, text);

    // The folder takes no new file but the former one can be changed: the new contents are gathered
    // elsewhere and written over it at the end.
    qCInfo(zelOutput) << "the folder of" << m_path << "takes no new file (" << text << "): writing it in place";
    // QTemporaryFile fills in the XXXXXX with a unique name; the file is removed when m_stage is
    // reset.
    auto stage = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/zelmora-XXXXXX"));
    errno = 0;
    if (!stage->open()) {
        const int stageErr = errno;
        return fail(FileStage::Write, stageErr,
                    QStringLiteral("temporary file in %1: %2").arg(QDir::tempPath(), stage->errorString()));
    }
    m_stage = std::move(stage);
    m_inPlace = target;
    m_wroteInPlace = true;
    target = -1;
    m_device = std::make_unique<Device>(*m_stage);
    return true;
}

QIODevice &ExportFile::device()
{
    Q_ASSERT(m_device);
    return *m_device;
}

bool ExportFile::finish(bool written)
{
    if (!m_device)
        return false;
    // A refused write is reported ahead of written being false, so its errno reaches the message;
    // written false alone gives errno 0 and the plain Write wording.
    if (m_device->refused() || !written) {
        if (m_device->refused())
            fail(FileStage::Write, m_device->error(), m_device->systemText());
        else
            fail(FileStage::Write, 0, QStringLiteral("the export was not written whole"));
        cancel();
        return false;
    }
    if (m_inPlace >= 0)
        return finishInPlace();
    // Every byte goes to the system and is checked before the file takes the former one's place: the last
    // buffered write (or the disk's late report of no room) may be the one that fails.
    errno = 0;
    // Flushing hands QSaveFile's last buffered bytes to the system; errno is reset just before so
    // a failure here reports its own cause.
    if (!m_save->flush()) {
        const int err = errno;
        fail(FileStage::Write, err, m_save->errorString());
        cancel();
        return false;
    }
    // EINVAL and ENOTSUP mean the file cannot be synced at all and are not counted as a failure.
    if (::fsync(m_save->handle()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        const int err = errno;
        fail(FileStage::Write, err, systemText(err));
        cancel();
        return false;
    }
    // Device refers to m_save, so it goes before commit() and nothing can write through it
    // afterwards.
    m_device.reset();
    errno = 0;
    // On failure QSaveFile keeps the former file and discards its own; only the message is left.
    if (!m_save->commit()) {
        const int err = errno;
        fail(FileStage::Write, err, m_save->errorString());
        m_save.reset();
        return false;
    }
    m_save.reset();
    return true;
}

bool ExportFile::finishInPlace()
{
    const int fd = m_inPlace;
    const auto failHere = [&](int err, const QString &text) {
        fail(FileStage::Write, err, text);
        cancel();
        return false;
    };
    errno = 0;
    if (!m_stage->flush())
        return failHere(errno, m_stage->errorString());
    // Taken after the flush, so it counts every gathered byte.
    const qint64 size = m_stage->size();
#ifdef __linux__
    // The room the new contents need is taken before the former file is touched: a disk too full for it
    // fails here, with the former file unchanged. A file system that cannot reserve room is written as is.
    if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        const int err = errno;
        if (err != EOPNOTSUPP && err != ENOSYS && err != EINVAL)
            return failHere(err, systemText(err));
    }
#endif
    // Failures before the first pwrite() leave the target unchanged; only those from pwrite() on
    // add this sentence.
    const QString damaged = QStringLiteral(" O arquivo \"%1\" pode ter ficado incompleto.").arg(shown(m_path));
    if (!m_stage->seek(0))
        return failHere(errno, m_stage->errorString());
    // With a 1 MiB chunk a 2.5 MiB export is read and written as 1 MiB, 1 MiB and 0.5 MiB, each at
    // offset at.
    constexpr qint64 kChunk = 1 << 20;
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    off_t at = 0;
    while (at < size) {
        const qint64 got = m_stage->read(buffer.get(), kChunk);
        if (got <= 0)
            return failHere(errno, m_stage->errorString());
        for (qint64 done = 0; done < got;) {
            // pwrite() writes at an explicit offset; the inner loop repeats until the whole chunk
            // is taken, retrying the same piece on EINTR.
            const ssize_t n = ::pwrite(fd, buffer.get() + done, size_t(got - done), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that takes no bytes without an error is reported as a full disk.
                const int err = n < 0 ? errno : ENOSPC;
                failHere(err, systemText(err));
                m_failure += damaged;
                return false;
            }
            done += n;
            at += n;
        }
    }
    // Cuts what is left of a longer former file: 10 000 bytes overwritten with 6 000 lose bytes 6
    // 000 on.
    if (::ftruncate(fd, size) != 0 || (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)) {
        const int err = errno;
        failHere(err, systemText(err));
        m_failure += damaged;
        return false;
    }
    // errno is captured at once, and m_inPlace cleared before failHere() so cancel() does not
    // close the descriptor a second time; EINTR from close() is not counted as a failure.
    const int closed = ::close(fd);
    const int closeErr = errno;
    m_inPlace = -1;
    if (closed != 0 && closeErr != EINTR) {
        failHere(closeErr, systemText(closeErr));
        m_failure += damaged;
        return false;
    }
    cancel();  // the gathered contents are no longer needed
    return true;
}

// Each member is released only when set, so repeated calls do nothing more; the device goes first
// because it refers to m_save or m_stage.
void ExportFile::cancel()
{
    m_device.reset();
    if (m_save) {
        m_save->cancelWriting();
        m_save.reset();  // removes what was written
    }
    m_stage.reset();
    if (m_inPlace >= 0) {
        ::close(m_inPlace);
        m_inPlace = -1;
    }
}

}  // namespace zel::reports
