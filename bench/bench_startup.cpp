// Start-up: from starting the program to its main window painted, against an
// empty QMainWindow started and painted the same way. Each run is a new process
// (a cold start of the process, the files in the system's cache), ours and the
// floor taking turns so both see the same load; medians are reported. For reference, the same empty window
// with one status bar line is timed too: the empty window draws no text, so it never starts the font system.
//   bench_startup [runs]      (the zelmora program is taken from this program's folder)
#include "benchsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

// Quits once the watched window has been painted the first time (as the program does with
// ZELMORA_SAIR_APOS_MOSTRAR=1).
class QuitAfterFirstPaint final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    bool m_done = false;
};

// The empty window; with withText, a status bar line too (the font system's first use, which a window
// that draws no text never pays).
int emptyWindow(int argc, char **argv, bool withText)
{
    QApplication app(argc, argv);
    QMainWindow w;
    if (withText)
        w.statusBar()->showMessage(QStringLiteral("Seja bem vindo ao software"));
    w.resize(1024, 700);
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.installEventFilter(new QuitAfterFirstPaint(&w));
    w.show();
    return QApplication::exec();
}

// Milliseconds from starting the process to its end.
double run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::printf("%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--empty") == 0)
        return emptyWindow(argc, argv, false);
    if (argc > 1 && qstrcmp(argv[1], "--text") == 0)
        return emptyWindow(argc, argv, true);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString dir = QCoreApplication::applicationDirPath();
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("ZELMORA_SAIR_APOS_MOSTRAR"), QStringLiteral("1"));
    // One run of each first: the programs' files come into the system's cache.
    run(dir + "/zelmora", {}, env);
    run(QCoreApplication::applicationFilePath(), {QStringLiteral("--empty")}, env);
    run(QCoreApplication::applicationFilePath(), {QStringLiteral("--text")}, env);
    std::vector<double> ours, floor, texted;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(run(dir + "/zelmora", {}, env));
        floor.push_back(run(QCoreApplication::applicationFilePath(), {QStringLiteral("--empty")}, env));
        texted.push_back(run(QCoreApplication::applicationFilePath(), {QStringLiteral("--text")}, env));
    }
    const double o = bench::medianOf(ours), f = bench::medianOf(floor), t = bench::medianOf(texted);
    // Each run of ours beside the floor's run right after it: this machine's speed drifts between runs, and
    // the ratio of neighbours follows the drift less than the ratio of medians.
    std::vector<double> pairs;
    for (size_t i = 0; i < ours.size(); ++i)
        pairs.push_back(ours[i] / floor[i]);
    std::printf("start to first paint (median of %d new processes): ours %.1f ms | empty QMainWindow %.1f ms | "
                "%.2fx\n",
                runs, o, f, o / f);
    std::printf("median of each run's ratio to the empty window's run beside it: %.2fx\n", bench::medianOf(pairs));
    std::printf("for reference: the empty window with one status bar line %.1f ms | ours %.2fx that\n", t, o / t);
    return 0;
}
