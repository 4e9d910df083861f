// The file an export writes (ExportFile): a full disk met at the last buffered write, targets that are not
// regular files, a read-only folder holding a writable file, and the Portuguese descriptions of failures;
// and HtmlOutput reporting a device that refuses its last write.
#include "output/exportfile.h"
#include "output/htmloutput.h"
#include "support/permissionbits.h"
#include "support/smallvolume.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace zel;
using namespace zel::reports;
using namespace zel::test;

namespace {

// Reads the whole file; a file that cannot be opened yields the marker "<unreadable>", so a
// comparison against expected contents fails instead of matching an empty array.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_* in a void helper returns from this helper only, so the calling test goes on after a
    // failed open or short write; gtest still records the failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A list of about n bytes written as an export writes it: many small writes.
bool writeList(QIODevice &device, int n)
{
    // The line is 52 bytes with its CRLF, so writeList(device, 6000) writes 116 lines (6032 bytes)
    // and writeList(device, 100) writes 2 (104 bytes): the total is always rounded up to whole
    // lines, and n <= 0 writes nothing and returns true.
    const QByteArray line = QByteArray(" Nome do arquivo: arquivo.txt  -  Tamanho: 0,01 MB\r\n");
    for (int written = 0; written < n; written += int(line.size()))
        if (device.write(line) != line.size())
            return false;
    return true;
}

// Files are limited to a size while it lives, as a disk would be that has only that much room left:
// the write that passes it fails (EFBIG).
struct FileSizeLimit {
    // Lowers only the soft RLIMIT_FSIZE of the whole process; the hard limit is kept so the
    // destructor can raise the soft one back to the saved value.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // Ignoring SIGXFSZ matters: with the default action a write passing RLIMIT_FSIZE ends the
        // test process; ignored, that write fails with EFBIG instead.
        handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the saved limit, then the earlier SIGXFSZ disposition, so a test must leave the
    // object's scope before writing anything that has to be larger than the limit.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
    }
    rlimit saved{};
    // The SIGXFSZ disposition in place before the constructor ran, put back by the destructor.
    void (*handler)(int);
};

// The files in a folder besides the given ones (a temporary file left behind).
QStringList othersIn(const QString &folder, const QStringList &known)
{
    // Hidden and System are included so that a leftover dot-file or special file counts too; the
    // result is what remains after removing every name in known, so an empty list means nothing
    // else is in the folder.
    QStringList out = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &k : known)
        out.removeAll(k);
    return out;
}

class ExportFileTest : public AppTest {};

}  // namespace

TEST_F(ExportFileTest, TheLastBufferedWriteFailingKeepsTheFormerFile)
{
    // Small enough to stay in the file's buffer until the end, larger than the room left.
    const QString dir = folder() + "/saida";
    // The target sits in its own subfolder, so othersIn sees only what the export leaves there.
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + "/lista.txt";
    // The former contents, which the failed export below must leave byte for byte.
    put(path, "lista antiga\r\n");
    {
        // The 1000-byte limit lives in its own block: the destructor lifts it before the file is
        // read back and before the second export, which needs the room.
        const FileSizeLimit limit(1000);
        ExportFile file(path);
        ASSERT_TRUE(file.open()) << file.failure().toStdString();
        EXPECT_TRUE(writeList(file.device(), 6000));  // all taken into the buffer
        // finish() is where the buffered 6032 bytes meet the 1000-byte limit, so it must fail and
        // describe EFBIG in Portuguese.
        EXPECT_FALSE(file.finish());
        EXPECT_EQ(file.failure(),
                  QStringLiteral("não foi possível gravar o arquivo \"%1\": o arquivo ficou maior do que o disco ou o "
                                 "sistema permite.")
                      .arg(path));
    }
    // The former file is unchanged, and no partial or temporary file is left next to it.
    EXPECT_EQ(bytesOf(path), "lista antiga\r\n");
    EXPECT_EQ(othersIn(dir, {"lista.txt"}), QStringList());
    // With room, the same export replaces it.
    ExportFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(writeList(file.device(), 6000));
    EXPECT_TRUE(file.finish()) << file.failure().toStdString();
    // At least 6000, because the list was rounded up to 6032 bytes.
    EXPECT_GE(QFileInfo(path).size(), 6000);
}

TEST_F(ExportFileTest, AFullDiskKeepsTheFormerFile)
{
    const QString volume = folder() + "/pequeno";
    const SmallVolume mounted(volume, 12);
    // mounted() tells whether the small disk could be mounted; without it there is no full disk to
    // write on and the test is skipped.
    if (!mounted.mounted())
        GTEST_SKIP() << "a small memory disk cannot be mounted here (root only)";
    const QString path = volume + "/lista.txt";
    put(path, "lista antiga\r\n");
    put(volume + "/ocupa", QByteArray(8192, 'x'));  // the rest of the disk
    for (const int size : {100, 3000000}) {  // in the buffer until the end; written on the way
        SCOPED_TRACE(size);
        ExportFile file(path);
        ASSERT_TRUE(file.open()) << file.failure().toStdString();
        // With 100 the two lines (104 bytes) are all taken and written stays true; with 3000000
        // the disk fills during the loop and a write can be refused, so written may be false.
        // finish receives that outcome, and in both cases must name the full disk and keep the
        // former file.
        const bool written = writeList(file.device(), size);
        EXPECT_FALSE(file.finish(written));
        EXPECT_EQ(file.failure(),
                  QStringLiteral("não foi possível gravar o arquivo \"%1\": o disco está cheio.").arg(path));
        EXPECT_EQ(bytesOf(path), "lista antiga\r\n");
        // No temporary file may be left on the small disk after either failure.
        EXPECT_EQ(othersIn(volume, {"lista.txt", "ocupa"}), QStringList());
    }
}

TEST_F(ExportFileTest, TargetsThatAreNotRegularFilesAreRefusedAndLeftAsTheyWere)
{
    const QString fifo = folder() + "/canal";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    struct Case {
        QString path;
        QString kind;
        unsigned type;  // what must still be there
    };
    // The FIFO case runs for any user; the device cases below are added only when they can be
    // made.
    std::vector<Case> cases = {{fifo, "um canal de comunicação (FIFO)", S_IFIFO}};
    // A device node of our own (the null device) and a link to it: root only.
    const QString node = folder() + "/nulo";
    // mknod of a character device needs root; when the test is not root or mknod fails, only the
    // FIFO case runs.
    if (::geteuid() == 0 && ::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        cases.push_back({node, "um dispositivo do sistema", S_IFCHR});
        const QString link = folder() + "/atalho";
        // The link to the device must be refused like the device itself; lstat below still finds a
        // link, not a file put in its place.
        ASSERT_TRUE(QFile::link(node, link));
        cases.push_back({link, "um dispositivo do sistema", S_IFLNK});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ExportFile file(c.path);
        EXPECT_FALSE(file.open());
        EXPECT_EQ(file.failure(),
                  QStringLiteral("\"%1\" é %2, não um arquivo comum, e não será substituído. Escolha outro nome de "
                                 "arquivo.")
                      .arg(c.path, c.kind));
        // lstat, not stat, so a link is checked as a link rather than as the device it names.
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(c.path).constData(), &st), 0);
        // S_IFMT keeps only the file-type bits, so permissions play no part in the comparison.
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    }
    // A link to a regular file is written through: the link stays, the file it names gets the list.
    const QString real = folder() + "/real.txt";
    const QString link = folder() + "/ligacao.txt";
    put(real, "antiga");
    ASSERT_TRUE(QFile::link(real, link));
    // A link to a regular file is accepted: the export goes through the link and must leave it a
    // link.
    ExportFile file(link);
    ASSERT_TRUE(file.open()) << file.failure().toStdString();
    ASSERT_TRUE(writeList(file.device(), 100));
    ASSERT_TRUE(file.finish()) << file.failure().toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(bytesOf(real).startsWith(" Nome do arquivo: "));
}

TEST_F(ExportFileTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace)
{
    const QString dir = folder() + "/somente-leitura";
    const QString path = dir + "/lista.txt";
    // Longer than the new list: what is left over goes.
    const ReadOnlyFolder readOnly(dir, path, QByteArray(20000, 'a'));
    // ok() is false when permission bits would not stop this user (as for root), and a read-only
    // folder would then prove nothing.
    if (!readOnly.ok())
        GTEST_SKIP() << "permission bits cannot be made to apply to this user";

    ExportFile file(path);
    ASSERT_TRUE(file.open()) << file.failure().toStdString();
    // A writable file in a folder where no new file can be made is written in place; inPlace()
    // reports that open() chose this way.
    EXPECT_TRUE(file.inPlace());
    ASSERT_TRUE(writeList(file.device(), 3000));
    ASSERT_TRUE(file.finish()) << file.failure().toStdString();
    const QByteArray now = bytesOf(path);
    EXPECT_TRUE(now.startsWith(" Nome do arquivo: "));
    // The new list is 3016 bytes (58 lines) and the old file 20000: no run of 'a' left means the
    // file was cut to the new length.
    EXPECT_FALSE(now.contains("aaaa"));
    EXPECT_EQ(othersIn(dir, {"lista.txt"}), QStringList());

    // A new file cannot be made there: said so, in Portuguese.
    ExportFile other(dir + "/nova.txt");
    // With the folder read-only a new name cannot be created, and the failure is the Create
    // wording for a refused permission.
    EXPECT_FALSE(other.open());
    EXPECT_EQ(other.failure(), QStringLiteral("não foi possível criar o arquivo \"%1\": sem permissão para criar "
                                              "arquivos nessa pasta.")
                                   .arg(dir + "/nova.txt"));
    // Nor can a file that is itself read-only be changed.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    ExportFile locked(path);
    // After chmod 0444 the file itself refuses writes: open() fails with the Replace wording and
    // the list written above stays.
    EXPECT_FALSE(locked.open());
    EXPECT_EQ(locked.failure(),
              QStringLiteral("não foi possível substituir o arquivo \"%1\": sem permissão para alterar esse arquivo.")
                  .arg(path));
    EXPECT_TRUE(bytesOf(path).startsWith(" Nome do arquivo: "));
}

TEST_F(ExportFileTest, WrittenInPlaceOntoAFullDiskTheFormerFileStays)
{
    const QString volume = folder() + "/pequeno";
    const SmallVolume mounted(volume, 12);
    if (!mounted.mounted())
        GTEST_SKIP() << "a small memory disk cannot be mounted here (root only)";
    const QString path = volume + "/lista.txt";
    put(path, "lista antiga\r\n");
    put(volume + "/ocupa", QByteArray(8192, 'x'));
    // Making the volume read-only after filling it leaves no place for a second file, so the
    // export has to take the in-place way onto the full disk.
    ASSERT_EQ(::chmod(QFile::encodeName(volume).constData(), 0555), 0);
    const PermissionBitsApply bits;
    // Stops the test when permission bits do not apply to this user, since the read-only volume
    // would then not force in-place writing.
    ASSERT_TRUE(bits.ok());
    ExportFile file(path);
    ASSERT_TRUE(file.open()) << file.failure().toStdString();
    EXPECT_TRUE(file.inPlace());
    // 20000 bytes round up to 385 lines (20020 bytes); every write must still be taken, the full
    // disk showing only at finish().
    ASSERT_TRUE(writeList(file.device(), 20000));  // more than the disk holds
    EXPECT_FALSE(file.finish());
    EXPECT_EQ(file.failure(),
              QStringLiteral("não foi possível gravar o arquivo \"%1\": o disco está cheio.").arg(path));
    // Even written in place, a failed export leaves the former contents exactly as they were.
    EXPECT_EQ(bytesOf(path), "lista antiga\r\n");
}

TEST_F(ExportFileTest, FailuresAreDescribedInPortuguese)
{
    const QString p = QStringLiteral("/dados/lista.txt");
    // Each case is a stage, an errno value and the exact text; one error reads differently by
    // stage (ENOSPC on Write and Create, EACCES on Create, Replace and Write), and 0 gets a
    // general text for each stage.
    const struct {
        FileStage stage;
        int err;
        QString text;
    } cases[] = {
        {FileStage::Write, ENOSPC, "não foi possível gravar o arquivo \"/dados/lista.txt\": o disco está cheio."},
        {FileStage::Create, ENOSPC, "não foi possível criar o arquivo \"/dados/lista.txt\": o disco está cheio."},
        {FileStage::Write, EDQUOT,
         "não foi possível gravar o arquivo \"/dados/lista.txt\": a cota de espaço em disco do usuário se esgotou."},
        {FileStage::Create, EACCES,
         "não foi possível criar o arquivo \"/dados/lista.txt\": sem permissão para criar arquivos nessa pasta."},
        {FileStage::Create, EPERM,
         "não foi possível criar o arquivo \"/dados/lista.txt\": sem permissão para criar arquivos nessa pasta."},
        {FileStage::Replace, EACCES,
         "não foi possível substituir o arquivo \"/dados/lista.txt\": sem permissão para alterar esse arquivo."},
        {FileStage::Write, EACCES,
         "não foi possível gravar o arquivo \"/dados/lista.txt\": sem permissão para gravar nesse local."},
        {FileStage::Create, ENOENT, "a pasta do arquivo \"/dados/lista.txt\" não existe."},
        {FileStage::Create, ENOTDIR, "a pasta do arquivo \"/dados/lista.txt\" não existe."},
        {FileStage::Write, ENOENT,
         "não foi possível gravar o arquivo \"/dados/lista.txt\": a pasta do arquivo foi removida durante a "
         "gravação."},
        {FileStage::Create, EISDIR, "\"/dados/lista.txt\" é uma pasta, não um arquivo."},
        {FileStage::Create, EROFS,
         "não foi possível criar o arquivo \"/dados/lista.txt\": o disco é somente para leitura."},
        {FileStage::Write, EIO,
         "não foi possível gravar o arquivo \"/dados/lista.txt\": erro de leitura ou gravação no disco (ele pode "
         "estar com defeito ou ter sido desconectado)."},
        {FileStage::Write, EFBIG,
         "não foi possível gravar o arquivo \"/dados/lista.txt\": o arquivo ficou maior do que o disco ou o sistema "
         "permite."},
        {FileStage::Create, ENAMETOOLONG, "o nome do arquivo \"/dados/lista.txt\" é longo demais."},
        {FileStage::Write, 0, "não foi possível gravar o arquivo \"/dados/lista.txt\": erro de gravação no disco."},
        {FileStage::Create, 0,
         "não foi possível criar o arquivo \"/dados/lista.txt\": o sistema não permitiu criar o arquivo nessa pasta."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(fileFailureText(p, c.stage, c.err), c.text);
    }
    // An empty path wins over the error number: ENOENT with no name gives the no-name text, the
    // same one noFileNameText() returns.
    EXPECT_EQ(fileFailureText(QString(), FileStage::Create, ENOENT), "nenhum nome de arquivo foi informado.");
    EXPECT_EQ(noFileNameText(), "nenhum nome de arquivo foi informado.");

    // Whatever the system says, none of its own (English) words: every error number, every stage.
    const char *english[] = {"error",     "file",     "such",     "denied", "unknown", "permission", "space", "device",
                             "directory", "writable", "existing", "not",    "left",    "operation",  "is",    "the"};
    // Each English word is matched whole (\b on both sides) and in any case, so Portuguese words
    // that merely contain the letters, such as "isso" for "is", do not count.
    std::vector<QRegularExpression> words;
    for (const char *word : english)
        words.emplace_back(QStringLiteral("\\b%1\\b").arg(QLatin1String(word)),
                           QRegularExpression::CaseInsensitiveOption);
    // Every error number from 0 to 133 at every stage, whether or not the table above lists it.
    for (int err = 0; err < 134; ++err) {
        for (const FileStage stage : {FileStage::Create, FileStage::Replace, FileStage::Write}) {
            const QString text = fileFailureText(p, stage, err);
            SCOPED_TRACE(text.toStdString());
            // The path is removed first, so its own letters never count as English words or as
            // words about room.
            const QString rest = QString(text).remove(p);
            for (const QRegularExpression &word : words)
                EXPECT_FALSE(rest.contains(word)) << word.pattern().toStdString();
            if (err != 0) {
                // strerror(err) is the system's own description in the current locale, and the
                // text may not contain it; error 0 is left out of this check.
                EXPECT_FALSE(rest.contains(QString::fromLocal8Bit(std::strerror(err)), Qt::CaseInsensitive));
            }
            // Room is spoken of only when room was the reason.
            EXPECT_EQ(rest.contains("cheio") || rest.contains("espaço"), err == ENOSPC || err == EDQUOT);
            // Every text ends as a sentence, with a full stop.
            EXPECT_TRUE(rest.endsWith('.'));
        }
    }
    // Sockets get their own kind in the not-a-regular-file sentence.
    EXPECT_EQ(notRegularFileText(p, S_IFSOCK | 0755),
              "\"/dados/lista.txt\" é um soquete de comunicação, não um arquivo comum, e não será substituído. "
              "Escolha outro nome de arquivo.");
}

TEST_F(ExportFileTest, NoNameAFolderAndAMissingFolderAreSaidSo)
{
    const struct {
        QString path, text;
    } cases[] = {
        {QString(), "nenhum nome de arquivo foi informado."},
        {folder(), "\"" + folder() + "\" é uma pasta, não um arquivo."},
        {folder() + "/falta/lista.txt", "a pasta do arquivo \"" + folder() + "/falta/lista.txt\" não existe."},
    };
    // Each path fails at open() with its own text: an empty name, the test folder itself, and a
    // file in a folder that does not exist.
    for (const auto &c : cases) {
        ExportFile file(c.path);
        EXPECT_FALSE(file.open());
        EXPECT_EQ(file.failure(), c.text);
    }
}

namespace {

// Takes writes until they would pass `room` bytes, then refuses.
class RefusingDevice final : public QIODevice {
public:
    // Opens itself write-only in the constructor, so QIODevice::write passes straight to
    // writeData.
    explicit RefusingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    qint64 taken = 0;
    int refused = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // All or nothing: a write that would pass m_room is refused whole with -1, counted in refused,
    // and leaves taken unchanged. With room 99, writes of 60 and 40 take 60 and refuse the second.
    qint64 writeData(const char *, qint64 len) override
    {
        if (taken + len > m_room) {
            ++refused;
            return -1;
        }
        taken += len;
        return len;
    }

private:
    qint64 m_room;
};

// Renders the rows into a memory buffer and returns the byte count, the amount a device must take
// for the same output to succeed.
qint64 pageBytes(int rows)
{
    QByteArray all;
    {
        // The inner scope ends out and buffer before all.size() is read.
        QBuffer buffer(&all);
        buffer.open(QIODevice::WriteOnly);
        HtmlOutput out(buffer);
        for (int i = 0; i < rows; ++i)
            out.markup("<tr><td>").text(std::string_view("Coração & <alma>")).line("</td></tr>");
        EXPECT_TRUE(out.flush());
    }
    return all.size();
}

}  // namespace

TEST(HtmlOutputRefusal, ADeviceRefusingTheLastWriteIsReported)
{
    // One piece (written by flush) and many (the last written by the writer's thread).
    for (const int rows : {10, 200000}) {
        SCOPED_TRACE(rows);
        const qint64 total = pageBytes(rows);
        ASSERT_GT(total, 0);
        // Room one byte short of the whole page: only the write carrying the last byte does not
        // fit; for a total of 5000 the device takes up to 4999.
        RefusingDevice device(total - 1);
        HtmlOutput out(device);
        for (int i = 0; i < rows; ++i)
            out.markup("<tr><td>").text(std::string_view("Coração & <alma>")).line("</td></tr>");
        EXPECT_FALSE(out.flush());
        EXPECT_TRUE(out.failed());
        // Exactly one refusal: once a write fails, HtmlOutput must not try that write or any later
        // one again.
        EXPECT_EQ(device.refused, 1);
        EXPECT_LT(device.taken, total);
        EXPECT_FALSE(out.flush());  // stays failed
    }
}
