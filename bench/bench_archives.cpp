// "ADICIONAR CD/DVD" on a tree holding 1,000 zip files of 100 entries each (in 10 folders, beside 1,000
// plain files), with "Incluir o conteúdo de arquivos compactados" off and on: the click to its end (walk,
// listing, write, messages), with the longest stretch it left events waiting, and the walk and listing
// alone (best of a few runs). Beside them the floor of the archives'
// part: libarchive itself listing the 1,000 zips' headers (open, next header, skip), in this process.
#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "discs/scan/discwalk.h"
#include "discs/scan/drives.h"
#include "discs/store/discstore.h"
#include "discs/ui/frmcontrolemidia.h"
#include "windowbench.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>

namespace {

class BenchDrives final : public zel::discs::Drives {
public:
    QString root;
    QList<zel::discs::Drive> volumes() override { return {{root, QStringLiteral("BENCH"), true}}; }
    QString systemRoot() override { return QStringLiteral("/nonexistent"); }
};

const char *kExtensions[] = {".mp3", ".txt", ".jpg", ".doc", ".html", ".dll", ".pdf", ".avi", ".exe", ".gif"};

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The zone named as the program names it when it loads libarchive (archivelibrary.cpp), so that the
    // floor's mktime calls do not each look at /etc/localtime again.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    bench::Folder folder(false);
    QTemporaryDir &dir = folder.dir;

    // One zip of 100 entries in 5 folders, made by zip, copied 1,000 times into 10 folders of the disc.
    const QString staging = dir.filePath("preparo");
    for (int f = 0; f < 100; ++f) {
        const QString sub = QStringLiteral("%1/ano %2").arg(staging).arg(2000 + f % 5);
        QDir().mkpath(sub);
        QFile file(QStringLiteral("%1/foto %2%3").arg(sub).arg(f).arg(QLatin1String(kExtensions[f % 10])));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(200 + f * 37, char('a' + f % 26)));
    }
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd '%1' && zip -q -r -X "
                                                                                      "../modelo.zip .")
                                                                           .arg(staging)}) != 0) {
        std::fprintf(stderr, "zip failed (scripts/deps.sh installs it)\n");
        return 1;
    }
    const QString root = dir.filePath("disco");
    QStringList zips;
    for (int a = 0; a < 10; ++a) {
        const QString sub = QStringLiteral("%1/Pasta %2").arg(root).arg(a);
        QDir().mkpath(sub);
        for (int b = 0; b < 100; ++b) {
            const QString zip = QStringLiteral("%1/album %2.zip").arg(sub).arg(b, 3, 10, QLatin1Char('0'));
            QFile::copy(dir.filePath("modelo.zip"), zip);
            zips << zip;
            QFile plain(QStringLiteral("%1/nota %2.txt").arg(sub).arg(b));
            plain.open(QIODevice::WriteOnly);
            plain.write("nota");
        }
    }
    std::printf("disc: %lld zip files of 100 entries (%lld bytes each) and 1,000 plain files in 10 folders\n",
                static_cast<long long>(zips.size()), static_cast<long long>(QFile(dir.filePath("modelo.zip")).size()));

    // Floor: libarchive listing the headers of the 1,000 zips.
    auto floor = [&] {
        long entries = 0;
        for (const QString &zip : zips) {
            archive *a = archive_read_new();
            archive_read_support_format_zip(a);
            archive_read_open_filename(a, QFile::encodeName(zip).constData(), 64 * 1024);
            archive_entry *e = nullptr;
            while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
                ++entries;
                archive_read_data_skip(a);
            }
            archive_read_free(a);
        }
        return entries;
    };
    floor();  // warm the cache
    double floorMs = 1e9, floorCpu = 1e9;
    long floorEntries = 0;
    for (int i = 0; i < 3; ++i) {
        double cpu = 0;
        floorMs = std::min(floorMs, bench::ms([&] { cpu = bench::cpuMs([&] { floorEntries = floor(); }); }));
        floorCpu = std::min(floorCpu, cpu);
    }

    // The walk and listing alone, off and on.
    auto scan = [&](bool on, int &rows) {
        zel::ListModel list(zel::discs::includeListHeaders());
        zel::discs::DiscWalk walk(root);
        walk.setArchiveContents(on);
        const zel::discs::ScanHooks quiet{[](int) {}, [](int) {}, [](bool) {}, [] { return false; }};
        zel::discs::scanDisc(walk, zel::discs::IconCaller::Include, list, quiet);
        rows = list.count();
    };
    double scanMs[2] = {1e9, 1e9}, scanCpu[2] = {1e9, 1e9};
    int scanRows[2] = {0, 0};
    for (int i = 0; i < 3; ++i) {
        for (int on = 0; on < 2; ++on) {
            double cpu = 0;
            scanMs[on] = std::min(scanMs[on],
                                  bench::ms([&] { cpu = bench::cpuMs([&] { scan(on != 0, scanRows[on]); }); }));
            scanCpu[on] = std::min(scanCpu[on], cpu);
        }
    }

    // The window: click to the success message, off then on, each a disc of its own.
    zel::createCatalogue(zel::programFile("dados.mde"), zel::databaseKey());
    BenchDrives drives;
    drives.root = root;
    zel::discs::setDrives(&drives);
    auto *w = zel::openWindow<frmcontrolemidia>();
    w->findChild<QPushButton *>("cmdincluirm")->click();
    bench::Timed include[2];
    QString status[2];
    bench::QuietDialogs dialogs;
    zel::setDialogs(&dialogs);
    for (int on = 0; on < 2; ++on) {
        w->findChild<QCheckBox *>("chkcompactados")->setChecked(on != 0);
        w->findChild<QLineEdit *>("txtititulo")->setText(on ? QStringLiteral("Com") : QStringLiteral("Sem"));
        QApplication::processEvents();
        include[on] = bench::timed([&] { w->findChild<QPushButton *>("cmdiinluir")->click(); });
        status[on] = w->findChild<QLabel *>("lblstat")->text();
    }
    zel::setDialogs(nullptr);

    std::printf("floor: libarchive lists the 1,000 zips' headers: %.1f ms, processor %.1f ms (%ld entries)\n", floorMs,
                floorCpu, floorEntries);
    std::printf("walk and listing, off: %.1f ms, processor %.1f ms (%d rows)\n", scanMs[0], scanCpu[0], scanRows[0]);
    std::printf("walk and listing, on: %.1f ms, processor %.1f ms (%d rows); beyond off: %.2fx the floor elapsed, "
                "%.2fx in processor time\n",
                scanMs[1], scanCpu[1], scanRows[1], (scanMs[1] - scanMs[0]) / floorMs,
                (scanCpu[1] - scanCpu[0]) / floorCpu);
    for (int on = 0; on < 2; ++on)
        std::printf("ADICIONAR CD/DVD, box %s: %.3f s to the end of the click (processor %.0f ms, longest stretch "
                    "without events %.0f ms), \"%s\"\n",
                    on ? "on" : "off", include[on].seconds, include[on].cpuMs, include[on].longestFreeze * 1e3,
                    status[on].toUtf8().constData());
    std::printf("on / off: %.2fx; messages: %s\n", include[1].seconds / include[0].seconds,
                dialogs.messages.join(QStringLiteral(" / ")).toUtf8().constData());
    w->close();
    zel::discs::setDrives(nullptr);
    return 0;
}
