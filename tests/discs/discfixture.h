#pragma once
// Fixtures of the disc tests: a disc made of folders in a temporary place, a
// drive list that offers it, and a catalogue filled with a few discs.

#include "discs/scan/drives.h"
#include "support/testenv.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::test {

// Drives of the tests: the fixture disc, and a system drive elsewhere.
class FakeDrives final : public zel::discs::Drives {
public:
    QList<zel::discs::Drive> list;
    QString system = QStringLiteral("/nonexistent-system-drive");
    QList<zel::discs::Drive> volumes() override { return list; }
    QString systemRoot() override { return system; }
};

inline void writeFile(const QString &path, qint64 size = 10)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(("cannot write " + path).toStdString());
    f.resize(size);  // sparse: a megabyte costs nothing
}

inline void makeFolder(const QString &path) { QDir().mkpath(path); }

inline bool runningAsRoot() { return ::geteuid() == 0; }

// The disc of most tests, three levels deep:
//   ab  dados.gz  dados.tgz  LEIAME  musica.mp3 (1.5 MiB)  pagina.html  tema.mid  tema.midi  vazio.dat (0 bytes)
//   .oculto.txt (hidden)   .escondida/h.txt (hidden folder)
//   alfa/a1.txt   alfa/sub/s1.txt   alfa/sub/fundo/f1.txt
//   Beta/b1.doc   Beta/laco -> ..  (loop)   Beta/link.txt -> ../LEIAME   Beta/fora.txt -> outside the disc
//   Zeta/z1.txt
inline void makeDisc(const QString &root, const QString &outside)
{
    makeFolder(root);
    for (const char *name : {"ab", "dados.gz", "dados.tgz", "LEIAME", "pagina.html", "tema.mid", "tema.midi"})
        writeFile(root + "/" + name);
    writeFile(root + "/musica.mp3", 1572864);
    writeFile(root + "/vazio.dat", 0);
    writeFile(root + "/.oculto.txt");
    makeFolder(root + "/.escondida");
    writeFile(root + "/.escondida/h.txt");
    makeFolder(root + "/alfa/sub/fundo");
    writeFile(root + "/alfa/a1.txt");
    writeFile(root + "/alfa/sub/s1.txt");
    writeFile(root + "/alfa/sub/fundo/f1.txt", 2048);
    makeFolder(root + "/Beta");
    writeFile(root + "/Beta/b1.doc");
    QFile::link(QStringLiteral(".."), root + "/Beta/laco");
    QFile::link(QStringLiteral("../LEIAME"), root + "/Beta/link.txt");
    writeFile(outside);
    QFile::link(outside, root + "/Beta/fora.txt");
    makeFolder(root + "/Zeta");
    writeFile(root + "/Zeta/z1.txt");
}

// Below folder, a file 18 folders of 250-byte names deep (past what the system opens by path at once), and
// beside it a link to it: the link cannot be resolved by its path, so a walk counts it among the parts it
// cannot read. Throws when the tree cannot be made. Remove it with removeTree().
inline void makeTooDeepLink(const QString &folder)
{
    const QByteArray longName(250, 'p');
    int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; fd >= 0 && level < 18; ++level) {  // 18 x 251 bytes: past 4096
        const int next = ::mkdirat(fd, longName.constData(), 0755) == 0
                             ? ::openat(fd, longName.constData(), O_RDONLY | O_DIRECTORY)
                             : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        throw std::runtime_error("cannot make the deep tree");
    ::close(::openat(fd, "fundo.txt", O_CREAT | O_WRONLY, 0644));
    const int linked = ::symlinkat("fundo.txt", fd, "elo.txt");
    ::close(fd);
    if (linked != 0)
        throw std::runtime_error("cannot make the deep link");
}

// The root of the disc window's chosen drive, folder or image: what a walk reads.
inline QString chosenRoot(const QWidget *window)
{
    return child<QComboBox>(window, "driverlocal")->currentData().toString();
}

// "..." -> "Uma pasta..." in the disc window, the folder picker answered with folder.
inline void chooseFolder(ScriptedDialogs &dialogs, QWidget *window, const QString &folder)
{
    dialogs.answerFile(folder);
    child<QAction>(window, "mnupasta")->trigger();
}

// Paths, in listing order, of the files of makeDisc.
inline QStringList discPaths(const QString &root)
{
    QStringList names = {"ab",          "dados.gz",      "dados.tgz",   "LEIAME",          "musica.mp3",
                         "pagina.html", "tema.mid",      "tema.midi",   "vazio.dat",       "alfa/a1.txt",
                         "Beta/b1.doc", "Beta/link.txt", "Zeta/z1.txt", "alfa/sub/s1.txt", "alfa/sub/fundo/f1.txt"};
    for (QString &n : names)
        n = root + "/" + n;
    return names;
}

// A test whose drives are a FakeDrives it fills: set as the program's drives for the test, taken back after.
class DiscTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        zel::discs::setDrives(&drives);
    }
    void TearDown() override
    {
        zel::discs::setDrives(nullptr);
        AppTest::TearDown();
    }

    // The fixture disc (makeDisc) in folder()/disco, offered as the drive "DISCO"; its root.
    QString offerFixtureDisc()
    {
        const QString root = folder() + "/disco";
        makeDisc(root, folder() + "/fora.txt");
        drives.list = {{root, QStringLiteral("DISCO"), true}};
        return root;
    }

    FakeDrives drives;
};

}  // namespace zel::test
