// "ADICIONAR CD/DVD" on a generated disc of 100,000 files in 5,000 folders,
// from the click to the success message with the windows shown, against the
// floor: `find` listing the same files with their sizes, plus a bulk insert of
// the same 100,000 rows into the same encrypted catalogue in one transaction.
// Then "Atualizar cd/dvd" of that disc once 1 % of its files changed (resized,
// removed, added), from the choice of the drive to the success message, beside
// the include: its target is 1.5 times the include.
#include "benchsupport.h"
#include "common/dialogs.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "discs/scan/drives.h"
#include "discs/ui/frmcontrolemidia.h"

#include <QListWidget>
#include <QMenu>

#include <QAbstractButton>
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

#include <fcntl.h>
#include <unistd.h>

namespace {

// Reports one volume, rooted at the generated disc and labelled BENCH, so the window's drive
// choices lead to that folder; systemRoot points at a path that does not exist.
class BenchDrives final : public zel::discs::Drives {
public:
    // volumes() reads this at each call, so main sets it before the drives are installed and the
    // window opens.
    QString root;
    QList<zel::discs::Drive> volumes() override { return {{root, QStringLiteral("BENCH"), true}}; }
    QString systemRoot() override { return QStringLiteral("/nonexistent"); }
};

// Records when the first message box is asked for.
class TimingDialogs final : public zel::Dialogs {
public:
    // Dereferenced without a check when a message arrives, so it must be set before any command
    // that can show one.
    QElapsedTimer *clock = nullptr;
    // Holds -1 until the first message arrives; main sets it back to -1 before the update so that
    // phase's first message is timed on its own.
    double at = -1;
    QString text;
    void message(QWidget *, zel::MsgIcon, const QString &, const QString &t) override
    {
        // Only the first message after a reset is kept, so later messages do not move the measured
        // end time.
        if (at < 0) {
            at = clock->nsecsElapsed() / 1e9;
            text = t;
        }
    }
    // The answer given to every question: No during the include, Yes during the update.
    bool yes = false;
    bool question(QWidget *, const QString &, const QString &t) override
    {
        // Keeps the text of the last question so it can be printed after the update.
        asked = t;
        return yes;
    }
    QString asked;
    QString input(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
};

// Reads the process's resident high-water mark from a line such as "VmHWM:   123456 kB": mid(6)
// and trimmed give "123456 kB", and the first word gives 123456. Returns -1 if the line is absent;
// the peak never falls, so later readings include earlier ones.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// A file takes its extension from (a + b + f) % 10; for example a = 1, b = 2, f = 3 gives 6, which
// is ".zip".
const char *kExtensions[] = {".mp3", ".txt", ".jpg", ".doc", ".html", ".dll", ".zip", ".avi", ".exe", ".pdf"};

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Folder folder(false);
    QTemporaryDir &dir = folder.dir;

    // The disc: 50 folders of 100 subfolders (5,000 folders below the root... plus 50), 20 files in each leaf.
    const QString root = dir.filePath("disco");
    int files = 0, folders = 0;
    for (int a = 0; a < 50; ++a) {
        for (int b = 0; b < 100; ++b) {
            // For example, a = 3 and b = 7 give "<root>/Pasta 03/Sub 007".
            const QString folder = QStringLiteral("%1/Pasta %2/Sub %3")
                                       .arg(root)
                                       .arg(a, 2, 10, QLatin1Char('0'))
                                       .arg(b, 3, 10, QLatin1Char('0'));
            QDir().mkpath(folder);
            ++folders;
            for (int f = 0; f < 20; ++f) {
                const QByteArray path = QFile::encodeName(
                    folder + QStringLiteral("/arquivo %1%2").arg(f).arg(QLatin1String(kExtensions[(a + b + f) % 10])));
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
                // Sizes cycle every 977 files: file 1,000 gets 23 * 4099 = 94,277 bytes, and the
                // largest is 976 * 4099 = 4,000,624. A failed open passes fd -1, so ftruncate
                // fails and the bench exits with 1.
                if (ftruncate(fd, qint64(files % 977) * 4099) != 0)
                    return 1;
                ::close(fd);
                ++files;
            }
        }
    }
    std::printf("disc: %d files in %d leaf folders (+51 above them)\n", files, folders);
    // Runs once untimed, so the timed find and the window's scan both start with the directory
    // data cached.
    QProcess::execute(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("find '%1' -type f -printf '%s %p\\n' > /dev/null").arg(root)});  // warm the cache

    // Floor, part 1: find listing the files with their sizes.
    QElapsedTimer clock;
    clock.start();
    QProcess find;
    // Prints each file's size in bytes, a space and its path, one line per file; find itself turns
    // the "\n" escape into a newline.
    find.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-printf"),
                                        QStringLiteral("%s %p\\n")});
    find.waitForFinished(-1);
    // The output ends with a newline, so the split leaves one empty element; the printout
    // subtracts it, and the loop skips it because it has no space.
    const QList<QByteArray> found = find.readAllStandardOutput().split('\n');
    const double findSeconds = clock.nsecsElapsed() / 1e9;

    // Floor, part 2: the same rows inserted in one transaction.
    const QString floorDb = dir.filePath("floor.mde");
    zel::createCatalogue(floorDb, zel::databaseKey());
    zel::Connection c;
    c.open(floorDb, zel::databaseKey());
    clock.restart();
    {
        zel::Transaction t(c);
        zel::Statement st(c,
                          "INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                          "comentarios) VALUES (?,?,?,?,?,?,?,?)");
        const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
        for (const QByteArray &line : found) {
            // Only the first space counts, because paths such as "Pasta 00/Sub 000/arquivo 0.mp3"
            // hold spaces of their own.
            const int space = line.indexOf(' ');
            if (space < 0)
                continue;
            const QByteArray path = line.mid(space + 1);
            const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
            st.bind(1, name).bind(2, "Bench").bind(3, path).bind(4, line.left(space) + " MB").bind(5, today);
            st.bind(6, "Arquivo " + name.right(3).toUpper()).bind(7, "Misto").bind(8, "");
            st.run();
            st.reset();
        }
        t.commit();
    }
    const double insertSeconds = clock.nsecsElapsed() / 1e9;
    c.close();
    // Taken before the window opens, so the next reading shows what the include added above the
    // floor's peak.
    const long floorPeak = peakKb();

    // Ours: the window, the click, the success message.
    zel::createCatalogue(zel::programFile("dados.mde"), zel::databaseKey());
    BenchDrives drives;
    drives.root = root;
    zel::discs::setDrives(&drives);
    TimingDialogs dialogs;
    dialogs.clock = &clock;
    zel::setDialogs(&dialogs);
    auto *w = zel::openWindow<frmcontrolemidia>();
    w->findChild<QPushButton *>("cmdincluirm")->click();
    w->findChild<QLineEdit *>("txtititulo")->setText(QStringLiteral("Disco de teste"));
    QApplication::processEvents();
    // Restarted after pending events are handled, so opening the window and its layout stay
    // outside the timing. The result is read from dialogs.at, the moment of the first message.
    clock.restart();
    w->findChild<QPushButton *>("cmdiinluir")->click();
    const double oursSeconds = dialogs.at;
    // Runs to the click's return, so it also includes any work done after the success message.
    const double total = clock.nsecsElapsed() / 1e9;

    std::printf("floor: find %.3f s + bulk insert %.3f s = %.3f s (%lld lines)\n", findSeconds, insertSeconds,
                findSeconds + insertSeconds, static_cast<long long>(found.size() - 1));
    std::printf("ours: ADICIONAR CD/DVD, click to success message: %.3f s (%.2fx the floor); status \"%s\"; to the end "
                "of the click %.3f s\n",
                oursSeconds, oursSeconds / (findSeconds + insertSeconds),
                w->findChild<QLabel *>("lblstat")->text().toUtf8().constData(), total);
    std::printf("message: %s\n", dialogs.text.toUtf8().constData());
    std::printf("peak memory: %ld KB after the floor, %ld KB after ours\n", floorPeak, peakKb());

    // 1 % of the files changed: 400 resized, 300 removed, 300 added.
    int resized = 0, removed = 0, added = 0;
    // Visits every fifth leaf folder, 1,000 in all. The first 400 visited have their first file
    // grown by 5 MiB. Folders where (a + b) % 3 == 0 lose their second file until 300 are gone;
    // the other folders gain a 1,000-byte file until 300 have been added.
    for (int a = 0; a < 50; ++a) {
        for (int b = 0; b < 100; b += 5) {
            const QString folder = QStringLiteral("%1/Pasta %2/Sub %3")
                                       .arg(root)
                                       .arg(a, 2, 10, QLatin1Char('0'))
                                       .arg(b, 3, 10, QLatin1Char('0'));
            const QDir d(folder);
            // The list is sorted by name, so the same two files are picked on every run; every
            // leaf has 20 files, so indexes 0 and 1 exist.
            const QStringList names = d.entryList(QDir::Files, QDir::Name);
            if (resized < 400) {
                QFile f(d.filePath(names.at(0)));
                f.open(QIODevice::ReadWrite);
                f.resize(f.size() + 5 * 1048576);
                ++resized;
            }
            if (removed < 300 && (a + b) % 3 == 0) {
                QFile::remove(d.filePath(names.at(1)));
                ++removed;
            } else if (added < 300) {
                // The running count in the name keeps each new file's name distinct.
                QFile n(d.filePath(QStringLiteral("novo %1.txt").arg(added)));
                n.open(QIODevice::WriteOnly);
                n.resize(1000);
                ++added;
            }
        }
    }
    std::printf("changed: %d resized, %d removed, %d added\n", resized, removed, added);
    // Caches the changed tree again, so the timed update does not pay for cold disk reads.
    QProcess::execute(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("find '%1' -type f -printf '%s %p\\n' > /dev/null").arg(root)});
    w->findChild<QPushButton *>("cmdlistam")->click();
    auto *discs = w->findChild<QListWidget *>("lstcds");
    // The catalogue holds only the disc just included, so row 0 is that disc.
    discs->setCurrentRow(0);  // lists its 100,000 files (untimed)
    QApplication::processEvents();
    auto *menu = w->findChild<QMenu *>("mnuatualizar");
    // Emitted by hand as opening the menu would, before its drive action is looked up.
    Q_EMIT menu->aboutToShow();
    QAction *drive = menu->findChild<QAction *>("mnuatualizarunidade");
    // Clears the recorded time and answers Yes to the update's questions before the clock starts.
    dialogs.at = -1;
    dialogs.yes = true;
    clock.restart();
    drive->trigger();
    const double updateSeconds = dialogs.at;
    std::printf("ours: Atualizar cd/dvd, choice of the drive to success message: %.3f s (%.2fx the include; "
                "target 1.5x); to the end of the operation %.3f s\n",
                updateSeconds, updateSeconds / oursSeconds, clock.nsecsElapsed() / 1e9);
    // Newlines in the question become spaces, so it prints on one line.
    std::printf("asked: %s\nmessage: %s\n", dialogs.asked.toUtf8().replace('\n', ' ').constData(),
                dialogs.text.toUtf8().constData());
    std::printf("peak memory after the update: %ld KB\n", peakKb());
    w->close();
    zel::setDialogs(nullptr);
    zel::discs::setDrives(nullptr);
    return 0;
}
