// "ADICIONAR CD/DVD" on a disc image (.iso, Rock Ridge + Joliet) of 100,000
// files in 5,000 folders, from the click to the success message with the
// windows shown, against the floor: `bsdtar -tvf` listing the same image (the
// same libarchive reading), plus a bulk insert of the same 100,000 rows into
// the same encrypted catalogue in one transaction. Target: within 1.5x.
#include "benchsupport.h"
#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "discs/scan/discimage.h"
#include "discs/scan/drives.h"
#include "discs/store/discstore.h"
#include "discs/ui/frmcontrolemidia.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

class BenchDrives final : public zel::discs::Drives {
public:
    QList<zel::discs::Drive> volumes() override { return {}; }
    QString systemRoot() override { return QStringLiteral("/nonexistent"); }
};

// Records when the first message box is asked for; answers the file dialog with file.
class TimingDialogs final : public zel::Dialogs {
public:
    QElapsedTimer *clock = nullptr;
    double at = -1;
    QString text;
    QString file;
    void message(QWidget *, zel::MsgIcon, const QString &, const QString &t) override
    {
        if (at < 0) {
            at = clock->nsecsElapsed() / 1e9;
            text = t;
        }
    }
    bool question(QWidget *, const QString &, const QString &) override { return false; }
    QString input(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return file; }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
};

const char *kExtensions[] = {".mp3", ".txt", ".jpg", ".doc", ".html", ".dll", ".zip", ".avi", ".exe", ".pdf"};

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Folder folder(false);
    QTemporaryDir &dir = folder.dir;

    // The disc: 50 folders of 100 subfolders, 20 files in each; one file in ten holds data.
    const QString root = dir.filePath("disco");
    int files = 0, folders = 0;
    for (int a = 0; a < 50; ++a) {
        for (int b = 0; b < 100; ++b) {
            const QString sub = QStringLiteral("%1/Pasta %2/Sub %3")
                                    .arg(root)
                                    .arg(a, 2, 10, QLatin1Char('0'))
                                    .arg(b, 3, 10, QLatin1Char('0'));
            QDir().mkpath(sub);
            ++folders;
            for (int f = 0; f < 20; ++f) {
                const QByteArray path = QFile::encodeName(
                    sub + QStringLiteral("/arquivo %1%2").arg(f).arg(QLatin1String(kExtensions[(a + b + f) % 10])));
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
                if (fd < 0 || ftruncate(fd, files % 10 == 0 ? files % 5000 + 1 : 0) != 0)
                    return 1;
                ::close(fd);
                ++files;
            }
        }
    }
    const QString iso = dir.filePath("disco.iso");
    QElapsedTimer clock;
    clock.start();
    if (QProcess::execute(QStringLiteral("xorriso"),
                          {"-as", "mkisofs", "-quiet", "-R", "-J", "-joliet-long", "-o", iso, root}) != 0) {
        std::fprintf(stderr, "xorriso failed (scripts/deps.sh installs it)\n");
        return 1;
    }
    std::printf("image: %d files in %d leaf folders (+51 above them), %.1f MB, made in %.1f s\n", files, folders,
                QFileInfo(iso).size() / 1048576.0, clock.nsecsElapsed() / 1e9);
    QProcess::execute(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("bsdtar -tvf '%1' > /dev/null").arg(iso)});  // warm the cache

    // Floor, part 1: bsdtar listing the image with sizes.
    clock.restart();
    QProcess bsdtar;
    bsdtar.start(QStringLiteral("bsdtar"), {QStringLiteral("-tvf"), iso});
    bsdtar.waitForFinished(-1);
    const QList<QByteArray> listed = bsdtar.readAllStandardOutput().split('\n');
    const double listSeconds = clock.nsecsElapsed() / 1e9;

    // Floor, part 2: the same rows (regular files) inserted in one transaction.
    const QString floorDb = dir.filePath("floor.mde");
    zel::createCatalogue(floorDb, zel::databaseKey());
    zel::Connection c;
    c.open(floorDb, zel::databaseKey());
    int floorRows = 0;
    clock.restart();
    {
        zel::Transaction t(c);
        zel::Statement st(c,
                          "INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                          "comentarios) VALUES (?,?,?,?,?,?,?,?)");
        const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
        for (const QByteArray &line : listed) {
            // -rw-r--r--  0 0      0       123 Dec 13 12:56 Pasta 00/Sub 000/arquivo 0.mp3
            if (!line.startsWith('-'))
                continue;
            // Eight fields (mode, links, owner, group, size, month, day, time), then the path, blanks and all.
            int at = 0;
            QByteArray size;
            for (int field = 0; field < 8 && at < line.size(); ++field) {
                while (at < line.size() && line[at] == ' ')
                    ++at;
                const int end = line.indexOf(' ', at);
                if (field == 4)
                    size = line.mid(at, end - at);
                at = end < 0 ? int(line.size()) : end;
            }
            const QByteArray path = line.mid(at + 1);
            const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
            st.bind(1, name).bind(2, "Bench").bind(3, "/imagem.iso/" + path).bind(4, size + " MB").bind(5, today);
            st.bind(6, "Arquivo " + name.right(3).toUpper()).bind(7, "Misto").bind(8, "");
            st.run();
            st.reset();
            ++floorRows;
        }
        t.commit();
    }
    const double insertSeconds = clock.nsecsElapsed() / 1e9;
    c.close();

    // For reference: libarchive's bare header loop in this process, nothing printed or stored.
    clock.restart();
    int entries = 0;
    {
        archive *a = archive_read_new();
        archive_read_support_format_iso9660(a);
        archive_entry *e = nullptr;
        if (archive_read_open_filename(a, QFile::encodeName(iso).constData(), 64 * 1024) == ARCHIVE_OK) {
            while (archive_read_next_header(a, &e) == ARCHIVE_OK)
                ++entries;
        }
        archive_read_free(a);
    }
    const double bareSeconds = clock.nsecsElapsed() / 1e9;
    // And our reading alone: the image's walk and listing into an include list, no window.
    clock.restart();
    zel::ListModel listed2(zel::discs::includeListHeaders());
    {
        zel::discs::DiscImage image(iso);
        image.check();
        zel::discs::scanImage(image, zel::discs::IconCaller::Include, listed2,
                              {[](int) {}, [](int) {}, [](bool) {}, [] { return false; }});
    }
    const double scanSeconds = clock.nsecsElapsed() / 1e9;

    // Ours: the window, the image chosen with "...", the click, the success message.
    zel::createCatalogue(zel::programFile("dados.mde"), zel::databaseKey());
    BenchDrives drives;
    zel::discs::setDrives(&drives);
    TimingDialogs dialogs;
    dialogs.clock = &clock;
    zel::setDialogs(&dialogs);
    auto *w = zel::openWindow<frmcontrolemidia>();
    w->findChild<QPushButton *>("cmdincluirm")->click();
    dialogs.file = iso;  // "..." -> "Uma imagem de cd/dvd (.iso)..."
    w->findChild<QAction *>("mnuimagem")->trigger();
    w->findChild<QLineEdit *>("txtititulo")->setText(QStringLiteral("Imagem de teste"));
    QApplication::processEvents();
    clock.restart();
    w->findChild<QPushButton *>("cmdiinluir")->click();
    const double oursSeconds = dialogs.at;
    const double floor = listSeconds + insertSeconds;

    std::printf("floor: bsdtar -tvf %.3f s + bulk insert %.3f s = %.3f s (%d files)\n", listSeconds, insertSeconds,
                floor, floorRows);
    std::printf("ours: ADICIONAR CD/DVD on the image, click to success message: %.3f s (%.2fx the floor; target 1.5x); "
                "status \"%s\"\n",
                oursSeconds, oursSeconds / floor, w->findChild<QLabel *>("lblstat")->text().toUtf8().constData());
    std::printf(
        "reference: libarchive's bare header loop %.3f s (%d entries); ours is %.2fx (bare read + bulk insert)\n",
        bareSeconds, entries, oursSeconds / (bareSeconds + insertSeconds));
    std::printf("reference: our image walk and listing alone %.3f s (%d rows)\n", scanSeconds, listed2.count());
    std::printf("message: %s\n", dialogs.text.toUtf8().constData());
    w->close();
    zel::setDialogs(nullptr);
    zel::discs::setDrives(nullptr);
    return 0;
}
