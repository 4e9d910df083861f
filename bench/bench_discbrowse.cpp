// Browsing a catalogue of 1,000,000 files on 1,000 discs, each operation side by
// side with the bare query that feeds it: "Lista de CD/DVD", a click on a disc
// of 5,000 files, "Localizar" by part of a name (few and many results) and
// "Exibir Tudo" of every row, with the longest time the window went without
// handling events and the memory it took.
#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "benchsupport.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "discs/frmcontrolemidia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <functional>

namespace {

class QuietDialogs final : public zel::Dialogs {
public:
    QStringList messages;
    void message(QWidget *, zel::MsgIcon, const QString &, const QString &t) override { messages << t; }
    bool question(QWidget *, const QString &, const QString &) override { return false; }
    QString input(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
};

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The bare query: every row stepped, every column's text read.
double bareOnce(const char *sql, const QStringList &values, long *rows)
{
    QElapsedTimer t;
    t.start();
    zel::Statement st(zel::conexao(), sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    long n = 0;
    size_t bytes = 0;
    while (st.next()) {
        for (int c = 0; c < st.columnCount(); ++c) {
            int len = 0;
            st.utf8(c, &len);
            bytes += size_t(len);
        }
        ++n;
    }
    if (rows)
        *rows = n;
    if (bytes == 0 && n > 0)
        std::printf("(no text read)\n");
    return t.nsecsElapsed() / 1e9;
}

// The bare query's second run (the first one brings its pages into the cache).
double bare(const char *sql, const QStringList &values, long *rows)
{
    bareOnce(sql, values, rows);
    return bareOnce(sql, values, rows);
}

// Runs an operation and measures it and the longest stretch without events.
struct Timed {
    double seconds = 0, longestFreeze = 0;
};
Timed timed(const std::function<void()> &operation)
{
    QElapsedTimer clock, gap;
    double longest = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed() / 1e9);
        gap.restart();
    });
    beat.start();
    clock.start();
    gap.start();
    operation();
    Timed r;
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.longestFreeze = std::max(longest, gap.nsecsElapsed() / 1e9);
    return r;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Folder folder;
    const QString path = folder.path;

    // 1,000 discs: "Disco 0000" holds 5,000 files, the others about 995 each; 1,000,000 rows in all.
    QElapsedTimer clock;
    clock.start();
    {
        zel::Connection c;
        c.open(path, zel::databaseKey());
        zel::Transaction t(c);
        zel::Statement st(c, "INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                             "comentarios) VALUES (?,?,?,?,?,?,?,?)");
        const char *ext[] = {"mp3", "txt", "jpg", "doc", "htm", "dll", "zip", "avi", "exe", "pdf"};
        const char *kinds[] = {"Programas", "Backup", "Músicas", "VideoClips", "Misto"};
        for (int i = 0; i < 1000000; ++i) {
            const int disc = i < 5000 ? 0 : 1 + (i - 5000) / 996;
            // One file in 100,000 carries the rare word of the few-results search.
            const QByteArray name = (i % 100000 == 7 ? QByteArray("relatorio-raro-") : QByteArray("arquivo ")) +
                                    QByteArray::number(i) + "." + ext[i % 10];
            const QByteArray title = "Disco " + QByteArray::number(disc).rightJustified(4, '0');
            st.bind(1, name).bind(2, title).bind(3, "/media/cdrom/pasta " + QByteArray::number(i % 300) + "/" + name);
            st.bind(4, QByteArray::number((i % 5000) / 100.0, 'f', 2).replace('.', ',') + " MB").bind(5, "2020-01-01");
            st.bind(6, QByteArray("Arquivo ") + QByteArray(ext[i % 10]).toUpper()).bind(7, kinds[disc % 5]);
            st.bind(8, "comentário do disco " + QByteArray::number(disc));
            st.run();
            st.reset();
        }
        t.commit();
    }
    std::printf("catalogue: 1,000,000 rows on 1,000 discs written in %.1f s; file %.0f MB\n", clock.nsecsElapsed() / 1e9,
                QFile(path).size() / 1048576.0);

    QuietDialogs dialogs;
    zel::setDialogs(&dialogs);
    auto *w = zel::openWindow<frmcontrolemidia>();
    QApplication::processEvents();
    modcontrole::abrirbanco();
    long rows = 0;
    // The file's pages in the database cache first, so every figure below is a warm one.
    bareOnce("SELECT * FROM arquivos", {}, &rows);
    auto report = [](const char *what, const Timed &ours, double bareSeconds, long n) {
        std::printf("%-34s ours %7.3f s | bare query %7.3f s | %5.2fx | rows %7ld | longest freeze %.3f s\n", what,
                    ours.seconds, bareSeconds, ours.seconds / bareSeconds, n, ours.longestFreeze);
    };

    // Lista de CD/DVD.
    const double bareList = bare("SELECT DISTINCT titulocd FROM arquivos order by titulocd collate ptbr", {}, &rows);
    Timed list = timed([&] { w->cmdlistam->click(); });
    list = timed([&] { w->cmdlistam->click(); });
    report("Lista de CD/DVD", list, bareList, w->lstcds->count());

    // A click on the disc of 5,000 files.
    const std::string discSql = std::string("select * from arquivos where (titulocd like ?") + zel::kLikeEscape + ")";
    const double bareDisc = bare(discSql.c_str(), {"Disco 0000"}, &rows);
    auto click = [&] {
        w->lstcds->setCurrentRow(0);
        Q_EMIT w->lstcds->itemClicked(w->lstcds->item(0));
    };
    Timed disc = timed(click);
    disc = timed(click);
    report("click on a disc of 5,000 files", disc, bareDisc, w->discFilesModel()->count());

    // Localizar by part of a name.
    const char *searchSql = "SELECT * FROM arquivos WHERE (titulocd like ?) AND (comentarios like ?) AND (nomearq like ?) "
                            "AND (tipodados like ?)";
    w->carregarloc();
    for (const char *word : {"raro", "raro", "mp3", "mp3"}) {
        const double b = bare(searchSql, {"%%", "%%", QStringLiteral("%%1%").arg(QLatin1String(word)), "%%"}, &rows);
        w->txtlnome->setText(QString::fromLatin1(word));
        const Timed t = timed([&] { w->cmdlocalizar->click(); });
        report(qstrcmp(word, "raro") == 0 ? "Localizar, few results" : "Localizar, many results", t, b,
               w->searchModel()->count());
    }

    // Exibir Tudo.
    const double bareAll = bare("SELECT * FROM arquivos", {}, &rows);
    const long before = statusKb("VmRSS:");
    const Timed all = timed([&] { w->cmdlexibirtudo->click(); });
    report("Exibir Tudo", all, bareAll, w->searchModel()->count());
    std::printf("memory: resident %ld MB before Exibir Tudo, %ld MB after; peak %ld MB\n", before / 1024,
                statusKb("VmRSS:") / 1024, statusKb("VmHWM:") / 1024);
    if (!dialogs.messages.isEmpty())
        std::printf("messages: %s\n", dialogs.messages.join(" / ").toUtf8().constData());
    w->close();
    zel::setDialogs(nullptr);
    return 0;
}
