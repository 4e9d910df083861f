// The entries of archives met on a disc (zip, tar.gz, 7z) listed when asked for: after their archive,
// with its path before theirs, typed as any file; damaged, encrypted and out-of-bounds archives kept as
// plain files and reported; the same rows from a folder and from its image; cancelling inside a big
// archive; the box ticked in the window as a person does.
#include "archivefixture.h"
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/textrules.h"
#include "discs/scan/archivecontents.h"
#include "discs/scan/discimage.h"
#include "discs/scan/discwalk.h"
#include "discs/store/discstore.h"
#include "discs/ui/frmcontrolemidia.h"
#include "imagefixture.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>

using namespace zel;
using namespace zel::discs;
using namespace zel::test;

namespace {

// The unreadable paths, relative to the root, sorted.
QStringList unreadableOf(const DiscListing &listing, const QString &root)
{
    QStringList out;
    for (const std::string &p : listing.unreadablePaths())
        out << QString::fromStdString(p).mid(root.size());
    out.sort();
    return out;
}

class ArchiveTest : public DiscTest {
protected:
    void SetUp() override
    {
        DiscTest::SetUp();
        drives.list = {{folder() + "/nenhum", QStringLiteral("VAZIO"), true}};
        tree = folder() + "/disco";
        makeArchiveTree(tree, folder() + "/preparo");
    }
    void TearDown() override
    {
        removeRawNames(folder());
        DiscTest::TearDown();
    }
    QString size(const QString &relative) const { return sizeText(QFileInfo(tree + relative).size()); }
    // The rows of the tree with archive contents, in listing order.
    QStringList expectedRows() const
    {
        return {
            "caixa.zip|" + size("/caixa.zip") + "|Arquivo ZIP|/caixa.zip|10",
            "x.txt|0,00 MB|Arquivo TXT|/caixa.zip/x.txt|5",
            "dentro.zip|0,00 MB|Arquivo ZIP|/caixa.zip/dentro.zip|10",
            "danificado.zip|" + size("/danificado.zip") + "|Arquivo ZIP|/danificado.zip|10",
            "docs.7z|" + size("/docs.7z") + "|Arquivo .7Z|/docs.7z|3",
            "a.pdf|0,00 MB|Arquivo PDF|/docs.7z/a.pdf|11",
            "b.doc|0,00 MB|Arquivo DOC|/docs.7z/sub/b.doc|12",
            "leia-me.txt|0,00 MB|Arquivo TXT|/leia-me.txt|5",
            "musicas.tar.gz|" + size("/musicas.tar.gz") + "|Arquivo .GZ|/musicas.tar.gz|10",
            "faixa.mp3|0,00 MB|Arquivo MP3|/musicas.tar.gz/cd1/faixa.mp3|1",
            "n\\xFF.txt|0,00 MB|Arquivo TXT|/musicas.tar.gz/cd1/n\\xFF.txt|5",
            "notas.txt.gz|" + size("/notas.txt.gz") + "|Arquivo .GZ|/notas.txt.gz|10",
            "secreto.zip|" + size("/secreto.zip") + "|Arquivo ZIP|/secreto.zip|10",
            "album.zip|" + size("/fotos/album.zip") + "|Arquivo ZIP|/fotos/album.zip|10",
            "praia.jpg|1,50 MB|Arquivo JPG|/fotos/album.zip/2011/praia.jpg|4",
            "mar.txt|0,00 MB|Arquivo TXT|/fotos/album.zip/2011/mar.txt|5",
            "capa.gif|0,00 MB|Arquivo GIF|/fotos/album.zip/capa.gif|4",
            "bytes.zip|" + size("/fotos/bytes.zip") + "|Arquivo ZIP|/fotos/bytes.zip|10",
            "n\\xFF.txt|0,00 MB|Arquivo TXT|/fotos/bytes.zip/cd1/n\\xFF.txt|5",
        };
    }
    const QStringList kUnreadable{"/danificado.zip", "/secreto.zip"};
    QString tree;
};

// Lists an archive file alone.
ArchiveRead listFile(const QString &path, std::vector<ArchiveEntry> &entries, size_t limit = kMaxEntriesPerArchive,
                     const std::function<bool()> &during = {})
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << name.constData();
    const ArchiveRead read = listArchive({fd, nullptr, QFileInfo(path).size()}, name.toStdString(), limit, entries,
                                         during);
    ::close(fd);
    return read;
}

}  // namespace

TEST_F(ArchiveTest, EntriesFollowTheirArchiveWithItsPathTypeIconAndSize)
{
    for (IconCaller caller : {IconCaller::Include, IconCaller::Verify}) {
        ListModel m(includeListHeaders());
        DiscWalk walk(tree);
        walk.setArchiveContents(true);
        ASSERT_EQ(scanDisc(walk, caller, m, kQuietScan), ScanOutcome::Listed);
        EXPECT_EQ(includeRows(m, tree), expectedRows());
        EXPECT_EQ(walk.fileCount(), size_t(expectedRows().size()));
        // Damaged and encrypted: kept as plain files (their rows above) and reported.
        EXPECT_EQ(walk.unreadableCount(), 2u);
        EXPECT_EQ(unreadableOf(walk, tree), kUnreadable);
    }
}

TEST_F(ArchiveTest, OffTheArchivesAreThePlainFilesTheyWere)
{
    QStringList plain;
    for (const QString &row : expectedRows()) {
        const QString path = row.section('|', 3, 3);
        const QString parent = path.section('/', 0, -2);
        if (!isArchiveName(parent.section('/', -1).toStdString()) && !parent.endsWith(".zip/2011") &&
            !parent.endsWith(".gz/cd1") && !parent.endsWith(".7z/sub") && !parent.endsWith(".zip/cd1"))
            plain << row;
    }
    ASSERT_EQ(plain.size(), 9);
    for (bool setOff : {false, true}) {
        ListModel m(includeListHeaders());
        DiscWalk walk(tree);
        if (setOff)
            walk.setArchiveContents(false);
        ASSERT_EQ(scanDisc(walk, IconCaller::Include, m, kQuietScan), ScanOutcome::Listed);
        EXPECT_EQ(includeRows(m, tree), plain);
        EXPECT_EQ(walk.unreadableCount(), 0u);
    }
    // The disc of the other tests, whose dados.gz and dados.tgz are not archives at all.
    const QString other = folder() + "/outro";
    makeDisc(other, folder() + "/fora.txt");
    ListModel m(includeListHeaders());
    DiscWalk walk(other);
    ASSERT_EQ(scanDisc(walk, IconCaller::Include, m, kQuietScan), ScanOutcome::Listed);
    QStringList paths;
    for (int r = 0; r < m.count(); ++r)
        paths << m.text(r, IncPath);
    EXPECT_EQ(paths, discPaths(other));
    EXPECT_EQ(walk.unreadableCount(), 0u);
}

TEST_F(ArchiveTest, ImageGivesTheRowsOfTheSameTreeAsAFolder)
{
    const QString iso = folder() + "/disco.iso";
    makeImage(tree, iso, true);
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        ListModel fromFolder(includeListHeaders()), fromImage(includeListHeaders());
        DiscWalk walk(tree);
        walk.setArchiveContents(on);
        ASSERT_EQ(scanDisc(walk, IconCaller::Include, fromFolder, kQuietScan), ScanOutcome::Listed);
        DiscImage disc(iso);
        disc.setArchiveContents(on);
        ASSERT_TRUE(disc.check()) << disc.error().toStdString();
        ASSERT_EQ(scanImage(disc, IconCaller::Include, fromImage, kQuietScan), ImageOutcome::Listed)
            << disc.error().toStdString();
        EXPECT_EQ(includeRows(fromImage, iso), includeRows(fromFolder, tree));
        EXPECT_EQ(unreadableOf(disc, iso), unreadableOf(walk, tree));
        EXPECT_EQ(includeRows(fromFolder, tree).size(), on ? 19 : 9);
    }
}

TEST_F(ArchiveTest, LargeArchiveInAnImageIsCopiedOutOfItAndListedAlike)
{
    // Beyond what is copied into memory: read through a temporary file.
    const QString big = folder() + "/grande";
    makeFolder(big);
    const qint64 length = kMaxArchiveInMemory + 3 * 1024 * 1024;
    writeTar(big + "/grande.tar", {{"um.bin", length - 8192}, {"dois/tres.txt", 10}});
    ASSERT_GT(QFileInfo(big + "/grande.tar").size(), kMaxArchiveInMemory);
    makeImage(big, folder() + "/grande.iso", true);
    ListModel fromFolder(includeListHeaders()), fromImage(includeListHeaders());
    DiscWalk walk(big);
    walk.setArchiveContents(true);
    ASSERT_EQ(scanDisc(walk, IconCaller::Include, fromFolder, kQuietScan), ScanOutcome::Listed);
    DiscImage disc(folder() + "/grande.iso");
    disc.setArchiveContents(true);
    ASSERT_EQ(scanImage(disc, IconCaller::Include, fromImage, kQuietScan), ImageOutcome::Listed);
    const QStringList rows = includeRows(fromFolder, big);
    EXPECT_EQ(includeRows(fromImage, folder() + "/grande.iso"), rows);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1], "um.bin|" + sizeText(length - 8192) + "|Arquivo BIN|/grande.tar/um.bin|5");
    EXPECT_EQ(rows[2], "tres.txt|0,00 MB|Arquivo TXT|/grande.tar/dois/tres.txt|5");
    EXPECT_EQ(disc.unreadableCount(), 0u);
}

TEST_F(ArchiveTest, WhatCannotBeReadOrPassesTheBoundsIsAPlainFile)
{
    const QString at = folder() + "/soltos";
    const QString staging = folder() + "/preparo";
    makeFolder(at);
    QFile::copy(tree + "/caixa.zip", at + "/cortado.zip");
    QFile(at + "/cortado.zip").resize(QFileInfo(tree + "/caixa.zip").size() / 2);
    runTool(staging, QStringLiteral("7z"),
            {"a", "-bd", "-bso0", "-psenha", "-mhe=on", at + "/nomes-cifrados.7z", "a.pdf"});
    writeFile(at + "/lixo.rar", 5000);
    writeFile(at + "/vazio.zip", 0);
    writeFile(at + "/falso.gz", 300);
    writeTar(at + "/enorme.tar", {{"a.txt", 5}, {"mentira.iso", 8589934591LL}}, 5);
    // Beside them, not walked: one entry beyond the bound, and the bound itself.
    const QString many = folder() + "/muitos";
    makeFolder(many);
    std::vector<std::pair<std::string, qint64>> names;
    for (size_t i = 0; i <= kMaxEntriesPerArchive; ++i)
        names.push_back({"f" + std::to_string(i) + ".txt", 0});
    writeTar(many + "/demais.tar", names);
    names.pop_back();
    writeTar(many + "/no-limite.tar", names);
    struct Case {
        QString file;
        ArchiveRead read;
        size_t entries;
    } cases[] = {
        {tree + "/danificado.zip", ArchiveRead::Unreadable, 0},
        {at + "/cortado.zip", ArchiveRead::Unreadable, 0},
        {tree + "/secreto.zip", ArchiveRead::Unreadable, 0},
        {at + "/nomes-cifrados.7z", ArchiveRead::Unreadable, 0},
        {at + "/lixo.rar", ArchiveRead::Unreadable, 0},
        {at + "/vazio.zip", ArchiveRead::Unreadable, 0},
        {at + "/falso.gz", ArchiveRead::Unreadable, 0},
        {at + "/enorme.tar", ArchiveRead::Unreadable, 0},  // 8 GiB declared in a 3 KB archive
        {many + "/demais.tar", ArchiveRead::Unreadable, 0},
        {many + "/no-limite.tar", ArchiveRead::Listed, kMaxEntriesPerArchive},
        {tree + "/notas.txt.gz", ArchiveRead::Plain, 0},
        {tree + "/caixa.zip", ArchiveRead::Listed, 2},
        {tree + "/docs.7z", ArchiveRead::Listed, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        std::vector<ArchiveEntry> entries{{"antes", 1}};
        EXPECT_EQ(listFile(c.file, entries), c.read);
        EXPECT_EQ(entries.size(), c.entries);
    }
    // The disc's bound: what is left of it limits the next archive.
    std::vector<ArchiveEntry> entries;
    EXPECT_EQ(listFile(tree + "/caixa.zip", entries, 1), ArchiveRead::Unreadable);
    EXPECT_EQ(listFile(tree + "/caixa.zip", entries, 0), ArchiveRead::Unreadable);
    EXPECT_EQ(listFile(tree + "/caixa.zip", entries, 2), ArchiveRead::Listed);

    // In a walk each is the plain file it is, reported.
    ListModel m(includeListHeaders());
    DiscWalk walk(at);
    walk.setArchiveContents(true);
    ASSERT_EQ(scanDisc(walk, IconCaller::Include, m, kQuietScan), ScanOutcome::Listed);
    EXPECT_EQ(m.count(), 6);
    EXPECT_EQ(walk.unreadableCount(), 6u);
    EXPECT_EQ(walk.unreadablePaths().size(), DiscListing::kUnreadableShown);
}

TEST_F(ArchiveTest, CancelInsideABigArchiveStopsThere)
{
    const QString big = folder() + "/grande";
    makeFolder(big);
    std::vector<std::pair<std::string, qint64>> many;
    for (int i = 0; i < 60000; ++i)
        many.push_back({"pasta/f" + std::to_string(i) + ".txt", 1});
    writeTar(big + "/muitos.tar", many);
    runTool(big, QStringLiteral("gzip"), {"muitos.tar"});
    makeImage(big, folder() + "/grande.iso", true);

    // Whole, it lists every entry.
    ListModel whole(includeListHeaders());
    DiscWalk all(big);
    all.setArchiveContents(true);
    ASSERT_EQ(scanDisc(all, IconCaller::Include, whole, kQuietScan), ScanOutcome::Listed);
    EXPECT_EQ(whole.count(), 60001);

    // "Cancelar" seen a few checks into the archive: stopped there, nothing listed.
    for (bool image : {false, true}) {
        SCOPED_TRACE(image);
        int asked = 0;
        int events = 0;
        ScanHooks hooks{[](int) {}, [](int) {}, [&](bool) { ++events; }, [&] { return ++asked >= 4; }};
        ListModel m(includeListHeaders());
        if (image) {
            DiscImage disc(folder() + "/grande.iso");
            disc.setArchiveContents(true);
            EXPECT_EQ(scanImage(disc, IconCaller::Include, m, hooks), ImageOutcome::Cancelled);
        } else {
            DiscWalk walk(big);
            walk.setArchiveContents(true);
            EXPECT_EQ(scanDisc(walk, IconCaller::Include, m, hooks), ScanOutcome::Cancelled);
        }
        EXPECT_EQ(m.count(), 0);
        EXPECT_EQ(asked, 4);  // not read again after the stop
        if (!image) {
            EXPECT_EQ(events, 5);  // the folder's, then one at each of the four checks inside the archive
        }
    }
}

TEST_F(ArchiveTest, BoxTickedWithAClickOrSpaceTheIncludeStoresTheEntries)
{
    createCatalogue();
    auto *w = openWindow<frmcontrolemidia>();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    chooseFolder(dialogs, w, tree);
    auto *box = child<QCheckBox>(w, "chkcompactados");
    EXPECT_EQ(box->text(), "Incluir o conteúdo de arquivos compactados (zip, tar, 7z, rar, gz)");
    EXPECT_FALSE(box->isChecked());
    auto include = [&](const QString &title) {
        auto *field = child<QLineEdit>(w, "txtititulo");
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, title);
        dialogs.clear();
        bool boxOffMeanwhile = false;
        QTimer::singleShot(0, [&] { boxOffMeanwhile = !box->isEnabled(); });
        QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
        EXPECT_TRUE(boxOffMeanwhile);
        EXPECT_TRUE(box->isEnabled());
    };
    auto stored = [&](const QString &title) {
        QStringList out;
        for (const QString &row :
             column("select nomearq || '|' || tamanho || '|' || tipomidia || '|' || LocalArq from arquivos "
                    "where titulocd = ? order by rowid",
                    {title}))
            out << row.section('|', 0, 2) + "|" + row.section('|', 3).mid(tree.size());
        return out;
    };
    auto withoutIcons = [](QStringList rows) {
        for (QString &r : rows)
            r = r.section('|', 0, 3);
        return rows;
    };

    // Ticked with a click.
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->isChecked());
    include(QStringLiteral("Compactados"));
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages()[0], "Todos os arquivos foram incluídos com sucesso no banco de dados");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Exclamation);
    EXPECT_TRUE(dialogs.last().text.startsWith("2 pastas ou arquivos deste cd/dvd não puderam ser lidos"));
    EXPECT_TRUE(dialogs.last().text.contains(tree + "/danificado.zip"));
    EXPECT_TRUE(dialogs.last().text.contains(tree + "/secreto.zip"));
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text().section('\n', 0, 0), "19 arquivos.");
    EXPECT_EQ(stored(QStringLiteral("Compactados")), withoutIcons(expectedRows()));

    // Unticked with Space: the rows of before, nothing reported.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_FALSE(box->isChecked());
    include(QStringLiteral("Simples"));
    EXPECT_EQ(dialogs.messages(), QStringList({"Todos os arquivos foram incluídos com sucesso no banco de dados"}));
    EXPECT_EQ(stored(QStringLiteral("Simples")).size(), 9);

    // Ticked with Space again, Verificar lists the entries too.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_TRUE(box->isChecked());
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdverificar"), Qt::LeftButton);
    EXPECT_EQ(w->includeModel()->count(), 19);
    EXPECT_EQ(column("select count(*) from arquivos").value(0), "28");
}

// A small compressed tar whose entry decompresses to far more than any archive holds (a bomb): the stop is
// read every few blocks decompressed, and past the bound the archive is one that could not be read.
TEST_F(ArchiveTest, ACompressedBombIsBoundedAndStoppable)
{
    // A tar of one entry of 1 GiB of zeros, compressed with bzip2: 868 bytes.
    const QByteArray bomb = QByteArray::fromBase64(
        "QlpoOTFBWSZTWZAW+V0FfkJ7gMkAAEBAAX+AAIByIZ4QAAggAHQRU1PSgAyeoNigipAyDQAA74lR8IgCqolSKgCqol84whKNZ0oo"
        "gCqokNI3i+kg2k8lOcxrE6RsVtW1Y4eJg1tn9fZwX5b4nND7nHFRAFVRP5igrJMprIcE8W+Ar8cgAGAAAAQQABhAJqMhUBLUhUBL"
        "mKCskymshwTxb4CvxyAAYAAABBAAGEAmoyFQEtSFQEuYoKyTKayHBPFvgK/HIABgAAAEEAAYQCajIVAS1IVAS5igrJMprIcE8W+A"
        "r8cgAGAAAAQQABhAJqMhUBLUhUBLmKCskymshwTxb4CvxyAAYAAABBAAGEAmoyFQEtSFQEuYoKyTKayHBPFvgK/HIABgAAAEEAAY"
        "QCajIVAS1IVAS5igrJMprIcE8W+Ar8cgAGAAAAQQABhAJqMhUBLUhUBLmKCskymshwTxb4CvxyAAYAAABBAAGEAmoyFQEtSFQEuY"
        "oKyTKayHBPFvgK/HIABgAAAEEAAYQCajIVAS1IVAS5igrJMprIcE8W+Ar8cgAGAAAAQQABhAJqMhUBLUhUBLmKCskymshwTxb4Cv"
        "xyAAYAAABBAAGEAmoyFQEtSFQEuYoKyTKayHBPFvgK/HIABgAAAEEAAYQCajIVAS1IVAS5igrJMprIcE8W+Ar8cgAGAAAAQQABhA"
        "JqMhUBLUhUBLmKCskymshwTxb4CvxyAAYAAABBAAGEAmoyFQEtSFQEuYoKyTKayHBPFvgK/HIABgAAAEEAAYQCajIVAS1IVAS5ig"
        "rJMprIcE8W+Ar8cgAGAAAAQQABhAJqMhUBLUhUBLmKCskymshwTxb4CvxyAAYAAABBAAGEAmoyFQEtSFQEuYoKyTKayHBPFvgK/H"
        "IABgAAAEEAAYQCajIVAS1IVAS5igrJMprIcE8W+Ar8cgAGAAAAQQABhAJqMhUBLUhUBLmKCskymshwTxb4CvxyAAYAAABBAAGEAm"
        "oyFQEtSFQEuYoKyTKayHBPFvgK/HIABgAAAEEAAYQCajIVAS1IVAS5igrJMprIcE8W+Ar8cgAGAAAAQQABhAJqMhUBLUhUBLmKCs"
        "kyms2E3xT4BFMbAAYAAAAIAEEAAYZgKU0yhRIbFQokPF3JFOFCQzyBW2QA==");
    const QString at = folder() + "/bomba";
    makeFolder(at);
    // Before it, a stream of its own: a tar entry of 32 KB that does not compress, so that the archive is long
    // enough for its entry's declared size to pass the bound on declared sizes.
    writeTar(at + "/ruido.tar", {{"ruido.bin", 32768}});
    QFile noise(at + "/ruido.tar");
    ASSERT_TRUE(noise.open(QIODevice::ReadWrite));
    QByteArray bytes(32768, '\0');
    quint32 x = 2463534242u;
    for (char &c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    noise.seek(512);
    noise.write(bytes);
    noise.resize(512 + 32768);  // no end of the archive: the bomb's stream goes on with it
    noise.close();
    runTool(at, QStringLiteral("sh"), {"-c", "bzip2 -c ruido.tar > bomba.tar && rm ruido.tar"});
    QFile f(at + "/bomba.tar");
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_EQ(f.write(bomb), 868);
    f.close();
    int checks = 0;
    std::vector<ArchiveEntry> entries;
    EXPECT_EQ(listFile(at + "/bomba.tar", entries, kMaxEntriesPerArchive, [&] { return ++checks < 20; }),
              ArchiveRead::Cancelled);
    EXPECT_EQ(checks, 20);
    EXPECT_EQ(listFile(at + "/bomba.tar", entries), ArchiveRead::Unreadable);
    EXPECT_TRUE(entries.empty());
}

// Entry paths that would climb out of the archive or hold empty parts are listed inside it, never dropped
// without a word.
TEST_F(ArchiveTest, PathsInsideStayInside)
{
    const QString at = folder() + "/caminhos";
    makeFolder(at);
    writeTar(at + "/subir.tar", {{"../x.txt", 1},
                                 {"a/../../y.txt", 1},
                                 {"..\\..\\w.txt", 1},
                                 {"a//b.txt", 1},
                                 {"./c.txt", 1},
                                 {"../.oculto.txt", 1}});
    std::vector<ArchiveEntry> entries;
    ASSERT_EQ(listFile(at + "/subir.tar", entries), ArchiveRead::Listed);
    QStringList inside;
    for (const ArchiveEntry &e : entries)
        inside << QString::fromStdString(e.inside);
    EXPECT_EQ(inside, QStringList({"x.txt", "y.txt", "w.txt", "a/b.txt", "c.txt"}));
    struct Case {
        const char *path, *inside;
    } cases[] = {{"../x", "x"},         {"a/../../y", "y"}, {"..\\..\\w", "w"}, {"a//b", "a/b"},
                 {"/abs/./z", "abs/z"}, {"..", ""},         {"a/b/..", "a"},    {"", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(pathInside(c.path), c.inside) << c.path;
}

// A zip keeps each name with its length, so a name may hold a NUL byte: it is listed whole, the NUL shown
// as \x00, and never taken for another entry named as the name's part before it.
TEST_F(ArchiveTest, AZipNameWithANulIsListedWhole)
{
    const QString at = folder() + "/nulo";
    makeFolder(at);
    writeFile(at + "/nuXl.txt", 3);
    writeFile(at + "/nu", 4);
    writeFile(at + "/fim.txt", 5);
    runTool(at, QStringLiteral("zip"), {"-q", "-X", "-0", "nulo.zip", "nu", "nuXl.txt", "fim.txt"});
    QFile f(at + "/nulo.zip");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.count("nuXl.txt"), 2);  // the entry's own header and the directory
    bytes.replace("nuXl.txt", QByteArray("nu\0l.txt", 8));
    f.seek(0);
    f.write(bytes);
    f.close();
    std::vector<ArchiveEntry> entries;
    ASSERT_EQ(listFile(at + "/nulo.zip", entries), ArchiveRead::Listed);
    std::map<std::string, qint64> listed;
    for (const ArchiveEntry &e : entries)
        listed[e.inside] = e.size;
    EXPECT_EQ(listed, (std::map<std::string, qint64>{{"nu", 4}, {"nu\\x00l.txt", 3}, {"fim.txt", 5}}));
    EXPECT_EQ(displayName(std::string_view("a\0b", 3)), "a\\x00b");
}

// The archives of a folder are read in the listing's order, whatever order the file system gives them in:
// what could not be read is told in that order too (and so is which archive meets the disc's bound).
TEST_F(ArchiveTest, ArchivesAreReadInTheListingsOrder)
{
    const QString at = folder() + "/ordem";
    makeFolder(at);
    QStringList names;
    for (int i = 0; i < 24; ++i)
        names << QStringLiteral("a%1.zip").arg(i, 2, 10, QLatin1Char('0'));
    for (const QString &n : names)
        writeFile(at + "/" + n, 100);  // not zips: each one unreadable
    ListModel m(includeListHeaders());
    DiscWalk walk(at);
    walk.setArchiveContents(true);
    ASSERT_EQ(scanDisc(walk, IconCaller::Include, m, kQuietScan), ScanOutcome::Listed);
    QStringList told;
    for (const std::string &p : walk.gaps().unreadable)
        told << QFileInfo(QString::fromStdString(p)).fileName();
    EXPECT_EQ(told, names);
}
