// The disc walk: breadth first, name order, ordinary non-hidden files, links,
// unreadable folders, names that are not UTF-8, cancelling.
#include "common/listmodel.h"
#include "discfixture.h"
#include "discs/scan/discwalk.h"
#include "discs/store/discstore.h"

#include <dirent.h>

#include <QTemporaryDir>

using namespace zel::discs;
using namespace zel::test;

namespace {

// Each list has one entry per model row at the same index, so a name's index also finds its path,
// size, type and icon.
struct Listed {
    QStringList paths, names, sizes, types;
    QList<int> icons;
};

// Walks and lists root with hooks that show no progress and never cancel, and expects the full
// listing.
Listed listAll(const QString &root, IconCaller caller = IconCaller::Include)
{
    DiscWalk walk(root);
    zel::ListModel model(includeListHeaders());
    ScanHooks hooks{[](int) {}, [](int) {}, [](bool) {}, [] { return false; }};
    EXPECT_EQ(scanDisc(walk, caller, model, hooks), ScanOutcome::Listed);
    Listed out;
    for (int r = 0; r < model.count(); ++r) {
        // The model's columns are 0 name, 1 size, 2 type and 3 path.
        out.names << model.text(r, 0);
        out.sizes << model.text(r, 1);
        out.types << model.text(r, 2);
        out.paths << model.text(r, 3);
        out.icons << model.icon(r);
    }
    return out;
}

// Each test gets a fresh temporary directory holding the disc tree and, beside it, a file that
// lies outside the disc.
class DiscWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath("disco");
        // The second path is the file outside the disc, used as a link target that must not be
        // listed.
        makeDisc(root, dir.filePath("fora-do-disco.txt"));
    }
    QTemporaryDir dir;
    QString root;
};

}  // namespace

TEST_F(DiscWalkTest, RootFilesFirstThenLevelByLevelInNameOrder)
{
    DiscWalk walk(root);
    ASSERT_TRUE(walk.readable());
    ASSERT_TRUE(walk.walk({}, [] { return true; }));
    QStringList folders;
    for (size_t i = 0; i < walk.folderCount(); ++i)
        folders << QString::fromStdString(walk.folder(i));
    // The root keeps its separator; hidden folders and links to folders are not walked.
    EXPECT_EQ(folders, QStringList({root + "/", root + "/alfa", root + "/Beta", root + "/Zeta", root + "/alfa/sub",
                                    root + "/alfa/sub/fundo"}));

    const Listed l = listAll(root);
    EXPECT_EQ(l.paths, discPaths(root));
    EXPECT_FALSE(l.names.contains(".oculto.txt"));
    EXPECT_FALSE(l.names.contains("h.txt"));
    EXPECT_FALSE(l.names.contains("laco"));
    EXPECT_FALSE(l.names.contains("fora.txt"));  // its target is outside the disc
}

TEST_F(DiscWalkTest, RowsCarryIconSizeAndMediaType)
{
    const Listed l = listAll(root);
    auto row = [&](const char *name) { return l.names.indexOf(name); };
    ASSERT_GE(row("LEIAME"), 0);
    // The type uses the name's last three characters, upper-cased, so LEIAME gives AME and
    // pagina.html gives TML. "ab" has only two characters and gives AB.
    EXPECT_EQ(l.types[row("LEIAME")], "Arquivo AME");
    EXPECT_EQ(l.icons[row("LEIAME")], 3);
    EXPECT_EQ(l.types[row("ab")], "Arquivo AB");
    // Sizes are megabytes with two decimals and a decimal comma: 1,50 MB is 1.5 MB.
    EXPECT_EQ(l.sizes[row("musica.mp3")], "1,50 MB");
    EXPECT_EQ(l.sizes[row("vazio.dat")], "0,00 MB");
    EXPECT_EQ(l.sizes[row("f1.txt")], "0,00 MB");
    EXPECT_EQ(l.types[row("pagina.html")], "Arquivo TML");
    EXPECT_EQ(l.icons[row("dados.gz")], 10);
    EXPECT_EQ(l.icons[row("dados.tgz")], 3);
    EXPECT_EQ(l.icons[row("tema.mid")], 1);
    EXPECT_EQ(l.icons[row("tema.midi")], 1);
    EXPECT_EQ(l.types[row("tema.midi")], "Arquivo IDI");
    // A link to a file of the disc is listed with its target's length.
    EXPECT_EQ(l.paths[row("link.txt")], root + "/Beta/link.txt");
    EXPECT_EQ(l.sizes[row("link.txt")], "0,00 MB");

    const Listed verify = listAll(root, IconCaller::Verify);
    // Verify assigns different icons than Include for the same files.
    EXPECT_EQ(verify.icons[verify.names.indexOf("tema.mid")], 3);
    EXPECT_EQ(verify.icons[verify.names.indexOf("tema.midi")], 3);
    EXPECT_EQ(verify.icons[verify.names.indexOf("musica.mp3")], 1);
}

TEST_F(DiscWalkTest, UnreadableFolderIsSkippedAndTheWalkGoesOn)
{
    makeFolder(root + "/Gama");
    writeFile(root + "/Gama/g.txt");
    // Mode 0 takes every permission away from Gama, so its files can be listed by no one but root.
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/Gama").constData(), 0), 0);
    // A folder whose path the system cannot take is unreadable for every user, root included:
    // Zeta/p.../p... (16 levels) holds such a folder and, after it in name order, "zz" with fim.txt.
    const QByteArray longName(240, 'p');
    // The levels are made with mkdirat and openat relative to an open folder. After 17 components
    // of 241 bytes each, the path reaches 4097 bytes, past Linux's PATH_MAX of 4096.
    int fd = ::open(QFile::encodeName(root + "/Zeta").constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < 17; ++level) {
        ASSERT_EQ(::mkdirat(fd, longName.constData(), 0755), 0);
        if (level == 16)
            break;
        const int next = ::openat(fd, longName.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    // zz sits beside the deepest p folder and comes after it in name order.
    ASSERT_EQ(::mkdirat(fd, "zz", 0755), 0);
    const int zz = ::openat(fd, "zz", O_RDONLY | O_DIRECTORY);
    ::close(::openat(zz, "fim.txt", O_CREAT | O_WRONLY, 0644));
    ::close(zz);
    ::close(fd);
    const Listed l = listAll(root);
    ::chmod(QFile::encodeName(root + "/Gama").constData(), 0755);
    if (!runningAsRoot()) {
        EXPECT_FALSE(l.names.contains("g.txt"));
    }
    EXPECT_TRUE(l.names.contains("z1.txt"));
    EXPECT_TRUE(l.names.contains("fim.txt"));  // listed after the folder that could not be read
    removeTree(root + "/Zeta");
}

TEST_F(DiscWalkTest, FileWhoseLengthCannotBeReadSaysSo)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root reads every length";
    makeFolder(root + "/Sem");
    writeFile(root + "/Sem/s.txt");
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/Sem").constData(), 0444), 0);  // names readable, lengths not
    const Listed l = listAll(root);
    ::chmod(QFile::encodeName(root + "/Sem").constData(), 0755);
    ASSERT_TRUE(l.names.contains("s.txt"));
    EXPECT_EQ(l.sizes[l.names.indexOf("s.txt")], unknownSizeText());
}

TEST_F(DiscWalkTest, NameThatIsNotUtf8IsListedReadably)
{
    // A single 0xE9 byte in a name is not valid UTF-8.
    const QByteArray raw = QFile::encodeName(root) + "/caf\xE9.mp3";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const Listed l = listAll(root);
    // The name is shown with that byte written as a backslash escape.
    const int at = l.names.indexOf("caf\\xE9.mp3");
    ASSERT_GE(at, 0);
    EXPECT_EQ(l.paths[at], root + "/caf\\xE9.mp3");
    EXPECT_EQ(l.types[at], "Arquivo MP3");
}

TEST_F(DiscWalkTest, RootThatCannotBeReadIsReported) { EXPECT_FALSE(DiscWalk(dir.filePath("sem-disco")).readable()); }

TEST_F(DiscWalkTest, CancelDuringTheWalkListsNothing)
{
    DiscWalk walk(root);
    zel::ListModel model(includeListHeaders());
    int checks = 0;
    // cancelled turns true on its second check.
    ScanHooks hooks{[](int) {}, [](int) {}, [](bool) {}, [&] { return ++checks >= 2; }};
    EXPECT_EQ(scanDisc(walk, IconCaller::Include, model, hooks), ScanOutcome::Cancelled);
    EXPECT_EQ(checks, 2);  // seen right after the second folder was queued
    EXPECT_EQ(model.count(), 0);
}

TEST_F(DiscWalkTest, CancelDuringTheListingKeepsTheFoldersListed)
{
    DiscWalk walk(root);
    zel::ListModel model(includeListHeaders());
    QList<int> range, values;
    bool listing = false;
    int folders = 0;
    ScanHooks hooks;
    // setRange is called when listing begins, with the number of folders; the listing flag marks
    // that moment.
    hooks.setRange = [&](int end) {
        range << end;
        listing = true;
    };
    hooks.setValue = [&](int v) { values << v; };
    hooks.events = [](bool) {};
    hooks.cancelled = [&] { return listing && ++folders > 1; };  // pressed after the root's files
    EXPECT_EQ(scanDisc(walk, IconCaller::Include, model, hooks), ScanOutcome::Cancelled);
    // 6 is the number of folders walked, the six shown in the first test.
    EXPECT_EQ(range, QList<int>({6}));
    EXPECT_EQ(model.count(), 9);  // the root's nine files
    // vazio.dat is the last of the root's files in name order.
    EXPECT_EQ(model.text(8, 0), "vazio.dat");
}
