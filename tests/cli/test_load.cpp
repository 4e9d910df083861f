// Several computers on one catalogue at once, as real processes: five zelmora-cli catalogue a disc each while
// two others search and list, and this process adds, edits and removes media items on a connection of its
// own. Runs on the file and on the server (the server run of this program); each prints its figures.
// Every disc is stored whole and once, every item as last saved; on a server no search sees part of a disc.
#include "cli/clirun.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace zel;
using namespace zel::test;

namespace {

constexpr int kDiscs = 5;
constexpr int kFilesPerDisc = 20000;
constexpr int kItems = 30;

class Load : public AppTest {};

}  // namespace

TEST_F(Load, FiveDiscsTwoSearchersAndAnEditorAtOnce)
{
    const QString location = createCatalogue();
    const QString tree = folder() + "/carga";
    for (int d = 0; d < kFilesPerDisc / 1000; ++d) {
        const QString sub = tree + QStringLiteral("/pasta%1").arg(d, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(QDir().mkpath(sub));
        for (int f = 0; f < 1000; ++f) {
            QFile file(sub + QStringLiteral("/arquivo%1.txt").arg(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    const QProcessEnvironment env = cliUserEnvironment(folder(), location);
    QElapsedTimer clock;
    clock.start();

    // Another computer edits media items meanwhile: each added, renamed, and every third removed.
    std::atomic<bool> editorDone{false};
    qint64 longestEdit = 0;
    QString editorFailure;
    std::thread editor;
    // The editor is waited for however the test ends.
    struct Join {
        std::thread &t;
        ~Join()
        {
            if (t.joinable())
                t.join();
        }
    } join{editor};
    editor = std::thread([&] {
        try {
            Connection c;
            openCatalogue(c, location, databaseKey());
            c.setBusyTimeout(120000);
            for (int i = 0; i < kItems; ++i) {
                QElapsedTimer op;
                op.start();
                {
                    Transaction t(c);
                    Statement(c, "INSERT INTO cadcd (titulo) VALUES (?)")
                        .bind(1, QStringLiteral("Item %1").arg(i))
                        .run();
                    t.commit();
                }
                {
                    Transaction t(c);
                    Statement(c, "UPDATE cadcd SET titulo = ? WHERE titulo = ?")
                        .bindAll(QStringLiteral("Item %1 salvo").arg(i), QStringLiteral("Item %1").arg(i))
                        .run();
                    t.commit();
                }
                if (i % 3 == 0) {
                    Transaction t(c);
                    Statement(c, "DELETE FROM cadcd WHERE titulo = ?")
                        .bind(1, QStringLiteral("Item %1 salvo").arg(i))
                        .run();
                    t.commit();
                }
                longestEdit = std::max(longestEdit, op.elapsed());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } catch (const DbError &e) {
            editorFailure = e.description();
        }
        editorDone = true;
    });

    std::vector<std::unique_ptr<QProcess>> writers;
    for (int d = 1; d <= kDiscs; ++d)
        writers.push_back(startCli({"catalogar", QStringLiteral("Carga %1").arg(d), tree}, env));

    // Two searchers, one after another each, until the writers are done: every search sees whole discs only.
    int searches = 0, partial = 0;
    qint64 longestSearch = 0;
    auto writing = [&] {
        // (QProcess learns that a process ended only when asked.)
        return std::any_of(writers.begin(), writers.end(),
                           [](const auto &p) { return !p->waitForFinished(0) && p->state() != QProcess::NotRunning; });
    };
    while (writing()) {
        QElapsedTimer one;
        one.start();
        auto byName = startCli({"localizar", "--nome", "arquivo99"}, env);
        auto list = startCli({"discos"}, env);
        for (QProcess *p : {byName.get(), list.get()}) {
            ASSERT_TRUE(p->waitForFinished(300000));
            // Before the first disc is stored, nothing is found.
            const QByteArray err = p->readAllStandardError();
            EXPECT_TRUE(p->exitCode() == 0 || err.contains("Nenhum arquivo foi encontrado")) << err.toStdString();
        }
        longestSearch = std::max(longestSearch, one.elapsed());
        // "arquivo99" names 11 files in each folder of a disc (arquivo99, arquivo990…arquivo999).
        std::map<QString, int> found;
        for (const QByteArray &line : byName->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                ++found[QString::fromUtf8(line.split('\t').front())];
        for (const auto &[title, n] : found)
            partial += n != 11 * (kFilesPerDisc / 1000);
        for (const QByteArray &line : list->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                partial += line.split('\t').value(1).toInt() != kFilesPerDisc;
        searches += 2;
        // People look at what they found before they search again.
        QThread::msleep(200);
    }
    qint64 longestWriter = 0;
    int waitedWithMessage = 0;
    for (auto &p : writers) {
        if (p->state() != QProcess::NotRunning)
            EXPECT_TRUE(p->waitForFinished(300000));
        const QByteArray err = p->readAllStandardError();
        EXPECT_EQ(p->exitCode(), 0) << err.toStdString();
        waitedWithMessage += err.contains("aguardando para gravar");
    }
    longestWriter = clock.elapsed();
    editor.join();
    const qint64 total = clock.elapsed();

    EXPECT_TRUE(editorFailure.isEmpty()) << editorFailure.toStdString();
    // A server stores a disc in one transaction; a file commits it in slices, which readers may see before the
    // last one (the figures tell how often).
    if (onServer())
        EXPECT_EQ(partial, 0) << "a search saw part of a disc";
    EXPECT_GT(searches, 0);
    for (int d = 1; d <= kDiscs; ++d)
        EXPECT_EQ(column("SELECT count(*) FROM arquivos WHERE titulocd = ?", {QStringLiteral("Carga %1").arg(d)}),
                  QStringList{QString::number(kFilesPerDisc)});
    EXPECT_EQ(column("SELECT count(DISTINCT titulocd) FROM arquivos"), QStringList{QString::number(kDiscs)});
    QStringList items;
    for (int i = 0; i < kItems; ++i)
        if (i % 3 != 0)
            items << QStringLiteral("Item %1 salvo").arg(i);
    QStringList stored = column("SELECT titulo FROM cadcd");
    stored.sort();
    items.sort();
    EXPECT_EQ(stored, items);
    std::printf("load on the %s: %d discs of %d files, %d searches and lists (%d saw part of a disc), %d item "
                "edits: all in %.1f s; writers done in %.1f s (%d showed the waiting message); longest search and "
                "list %.2f s; longest item edit %.2f s\n",
                onServer() ? "server" : "file", kDiscs, kFilesPerDisc, searches, partial, kItems, total / 1000.0,
                longestWriter / 1000.0, waitedWithMessage, longestSearch / 1000.0, longestEdit / 1000.0);
    removeTree(tree);
}
