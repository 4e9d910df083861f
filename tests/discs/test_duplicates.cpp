// "Arquivos duplicados": the grouping (letter case of any script, one disc holding two copies, %, _ and
// apostrophes plain), the size text read back, reading stopped and rows changed meanwhile, the page read as
// a browser reads it, the text file, the printout on the recording device and on a real PDF file, and the
// window driven from its buttons.
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/textrules.h"
#include "discfixture.h"
#include "discs/store/discstore.h"
#include "discs/store/duplicatelist.h"
#include "discs/ui/frmduplicados.h"
#include "output/modimpressao.h"
#include "output/printdevice.h"
#include "support/recordingprinter.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace zel;
using namespace zel::test;
using namespace zel::discs;
using namespace zel::printing;

namespace {

// One catalogue row: file name, disc title, stored path and size text.
struct Row {
    const char *name, *title, *path, *size;
};

// Groups, largest room first: Grande.iso on three discs; a name of wildcards and apostrophes twice on one
// disc; ÁGUA.TXT and água.txt. The rest stands alone: another size, names a wildcard would have matched.
const Row kRows[] = {
    {"ÁGUA.TXT", "Disco B", "/b/ÁGUA.TXT", "1,50 MB"},
    {"100%_it's.doc", "Disco A", "/a/x/100%_it's.doc", "3,25 MB"},
    {"Grande.iso", "Disco C", "/c/Grande.iso", "1.234,56 MB"},
    {"água.txt", "Disco A", "/a/água.txt", "1,50 MB"},
    {"água.txt", "Disco C", "/c/água.txt", "2,00 MB"},
    {"100x_it's.doc", "Disco A", "/a/100x_it's.doc", "3,25 MB"},
    {"100%_its.doc", "Disco B", "/b/100%_its.doc", "3,25 MB"},
    {"GRANDE.ISO", "Disco A", "/a/GRANDE.ISO", "1.234,56 MB"},
    {"100%_IT'S.DOC", "Disco A", "/a/y/100%_IT'S.DOC", "3,25 MB"},
    {"grande.iso", "Disco B", "/b/grande.iso", "1.234,56 MB"},
    {"só.txt", "Disco B", "/b/só.txt", "0,01 MB"},
};

// What the groups hold, as "name|size|copies|extra" then "title|path" per copy.
QStringList describe(const Duplicates &d)
{
    QStringList out;
    for (const DuplicateGroup &g : d.groups) {
        // A group's line carries its first copy's name, the size text, the copy count and the
        // space taken by its extra copies.
        out << QString::fromStdString(g.copies.front().name + "|" + g.size + "|" + std::to_string(g.copies.size())) +
                   "|" + megabytesText(g.extraHundredths());
        for (const DuplicateCopy &c : g.copies)
            out << QString::fromStdString("  " + c.title + "|" + c.path);
    }
    return out;
}

// RecordingPrinter supplies rec and recordOn, which capture printouts instead of sending them to a
// device.
class Duplicados : public AppTest, protected RecordingPrinter {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Each test starts from an empty catalogue.
        createCatalogue();
    }
    void TearDown() override
    {
        // Tests change the page rows and the device factory; both are set back so later tests
        // start from 8192 rows per page and no factory.
        setServerPageRows(8192);
        setDeviceFactory({});
        AppTest::TearDown();
    }
    void insert(const char *name, const char *title, const char *path, const char *size)
    {
        // Only name, title, path and size vary; date, media type, data type and comment are fixed.
        exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
             "comentarios) values (?,?,?,?,?,?,?,?)",
             {QString::fromUtf8(name), QString::fromUtf8(title), QString::fromUtf8(path), QString::fromUtf8(size),
              "2011-05-02", "Arquivo TXT", "Misto", ""});
    }
    void insertAll()
    {
        for (const Row &r : kRows)
            insert(r.name, r.title, r.path, r.size);
    }
    // An empty tick is passed through unchanged; the stopping tests pass their own.
    Duplicates find(const ReadTick &tick = {})
    {
        Connection *db = catalogueConnection();
        EXPECT_NE(db, nullptr);
        return findDuplicates(*db, tick);
    }
};

TEST(SizeText, HundredthsOfAMegabyteInAnyLocalesForm)
{
    const struct {
        const char *text;
        qint64 hundredths;
    } cases[] = {
        {"0,00 MB", 0},
        {"0,01 MB", 1},
        {"1,50 MB", 150},
        {"1.234,56 MB", 123456},
        {"1,234.56 MB", 123456},
        {"1\u00a0234,56 MB", 123456},
        {"12.345.678,90 MB", 1234567890},
        {"tamanho não lido", -1},
        {"", -1},
        {"1,5 MB", -1},
        {",50 MB", -1},
        {"1..234,56 MB", -1},
        {"abc", -1},
    };
    // Both grouping styles are accepted, so "1.234,56 MB" and "1,234.56 MB" both give 123456.
    // Exactly two decimals and well-formed groups are required, so "1,5 MB", ",50 MB" and
    // "1..234,56 MB" give -1.
    for (const auto &c : cases)
        EXPECT_EQ(sizeTextHundredths(c.text), c.hundredths) << c.text;
    // Every size text the program writes reads back.
    for (const qint64 bytes : {qint64(0), qint64(10), qint64(1572864), qint64(1294536499), qint64(123456789012345)})
        EXPECT_EQ(sizeTextHundredths(sizeText(bytes).toStdString()),
                  qint64(std::llround(double(bytes) / 1048576.0 * 100)))
            << bytes;
}

TEST_F(Duplicados, GroupsByNameLetterCaseAsideAndSizeLargestRoomFirst)
{
    insertAll();
    const Duplicates d = find();
    ASSERT_TRUE(d.complete);
    // A group needs the same name, case aside, and the same size, so the 2,00 MB água.txt stays
    // out. 100x_it's.doc and 100%_its.doc also stay out, though % or _ as wildcards would have
    // joined them. Groups run largest extra space first: 246912, then 325, then 150 hundredths.
    EXPECT_EQ(describe(d), QStringList({
                               "GRANDE.ISO|1.234,56 MB|3|2.469,12 MB",
                               "  Disco A|/a/GRANDE.ISO",
                               "  Disco B|/b/grande.iso",
                               "  Disco C|/c/Grande.iso",
                               "100%_it's.doc|3,25 MB|2|3,25 MB",
                               "  Disco A|/a/x/100%_it's.doc",
                               "  Disco A|/a/y/100%_IT'S.DOC",
                               "água.txt|1,50 MB|2|1,50 MB",
                               "  Disco A|/a/água.txt",
                               "  Disco B|/b/ÁGUA.TXT",
                           }))
        << describe(d).join('\n').toStdString();
    // 4 extra copies: two of GRANDE.ISO plus one in each of the other two groups.
    EXPECT_EQ(d.extraCopies(), 4);
    // GRANDE.ISO's extra space is (3 − 1) × 123456 = 246912 hundredths.
    EXPECT_EQ(d.extraHundredths(), 246912 + 325 + 150);
    // 246912 + 325 + 150 = 247387 hundredths, shown as 2.473,87 MB.
    EXPECT_EQ(duplicatesSummary(d), QStringLiteral("3 grupos de arquivos duplicados, 4 cópias extras ocupando "
                                                   "2.473,87 MB."));
}

TEST_F(Duplicados, NoneAndOne)
{
    EXPECT_TRUE(find().groups.empty());
    // The two names match with case aside, but the sizes differ (0,01 and 0,02 MB), so no group
    // forms.
    insert("a.txt", "Disco A", "/a/a.txt", "0,01 MB");
    insert("A.TXT", "Disco A", "/a/b/A.TXT", "0,02 MB");
    const Duplicates none = find();
    EXPECT_TRUE(none.complete);
    EXPECT_TRUE(none.groups.empty());
    EXPECT_EQ(duplicatesSummary(none), QStringLiteral("Nenhum arquivo duplicado foi encontrado."));
    insert("a.TXT", "Disco B", "/b/a.TXT", "0,01 MB");
    // The third row matches the first in name and size, making one group and the singular wording.
    EXPECT_EQ(duplicatesSummary(find()), QStringLiteral("1 grupo de arquivos duplicados, 1 cópia extra ocupando "
                                                        "0,01 MB."));
}

TEST_F(Duplicados, AStopReturnsNothingAndRowsChangedMeanwhileAreNeverMisfiled)
{
    insertAll();
    // On a server the reading looks up between pages: small ones.
    setServerPageRows(2);
    int ticks = 0;
    // The tick returns false on its second call, which stops the reading.
    const Duplicates stopped = find([&] { return ++ticks < 2; });
    EXPECT_FALSE(stopped.complete);
    // A stopped reading returns no groups at all, not a partial list.
    EXPECT_TRUE(stopped.groups.empty());
    EXPECT_GE(ticks, 2);

    // At the first look, another computer removes a copy of GRANDE.ISO and adds one of água.txt: either the
    // reading saw them or not (a server reads the rows of the moment its statement began), but every copy
    // listed is a row of its group.
    bool changed = false;
    // This tick always lets the reading go on; only its first call changes the rows.
    const Duplicates d = find([&] {
        if (!changed) {
            changed = true;
            exec("delete from arquivos where LocalArq = ?", {"/b/grande.iso"});
            insert("ÁgUa.TxT", "Disco E", "/e/ÁgUa.TxT", "1,50 MB");
        }
        return true;
    });
    ASSERT_TRUE(changed);
    ASSERT_TRUE(d.complete);
    // The deleted path is added back, so a copy read before the deletion still counts as a stored
    // row.
    const QStringList stored = column("select LocalArq from arquivos") << QStringLiteral("/b/grande.iso");
    for (const DuplicateGroup &g : d.groups) {
        EXPECT_GE(g.copies.size(), 2u);
        for (const DuplicateCopy &c : g.copies) {
            EXPECT_TRUE(stored.contains(QString::fromStdString(c.path))) << c.path;
            // The name must equal the path's last component, so no copy is paired with another
            // row's name.
            EXPECT_EQ(c.name, c.path.substr(c.path.rfind('/') + 1)) << "misfiled: " << c.path;
            EXPECT_EQ(QString::fromStdString(c.name).toCaseFolded(),
                      QString::fromStdString(g.copies.front().name).toCaseFolded());
        }
    }
    // Read afresh, GRANDE.ISO keeps two copies and água.txt gains a third, so three groups remain.
    EXPECT_EQ(find().groups.size(), 3u);
}

// The page's rows as a browser shows them (page_rows.py), or an empty list when it cannot be read.
QJsonObject pageAsShown(const QString &page)
{
    QProcess python;
    // ZELMORA_TESTS_DIR is pasted into the path at compile time; the script prints the page's
    // title and table rows as JSON.
    python.start(QStringLiteral("python3"), {QStringLiteral(ZELMORA_TESTS_DIR "/discs/page_rows.py"), page});
    EXPECT_TRUE(python.waitForFinished(60000)) << "python3 is needed to read the page as a browser does";
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Output that is not JSON gives an empty object, so the later checks fail instead of crashing.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Names a page and a text file must carry unchanged.
const Row kOdd[] = {
    {"<b>&amp;\"x\".txt", "Disco A \"1\" & <2>", "/m/<b>&amp;\"x\".txt", "0,50 MB"},
    {"<B>&AMP;\"X\".TXT", "Disco B 'três'", "/n/<B>&AMP;\"X\".TXT", "0,50 MB"},
    {"ÁGUA.TXT", "Disco Ü", "/a/ÁGUA.TXT", "1,00 MB"},
    {"água.txt", "Disco Ü", "/b/água.txt", "1,00 MB"},
};

TEST_F(Duplicados, PageShowsTheListsTextsExactly)
{
    for (const Row &r : kOdd)
        insert(r.name, r.title, r.path, r.size);
    // The emoji lies outside the Basic Multilingual Plane, so it takes two UTF-16 units.
    insert("fita 📼.mp4", "Disco 日本", "/j/fita 📼.mp4", "2,00 MB");
    insert("FITA 📼.MP4", "Disco 😀", "/k/FITA 📼.MP4", "2,00 MB");
    const Duplicates d = find();
    // Three groups: the two mark-up names with case aside, ÁGUA.TXT with água.txt, and the two
    // tape names.
    ASSERT_EQ(d.groups.size(), 3u);
    ListModel list(duplicateHeaders());
    list.append(duplicateRows(d));
    // One row per copy: six copies in three groups.
    ASSERT_EQ(list.count(), 6);

    const QString page = folder() + "/duplicados.html";
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    std::vector<int> visited;
    // The callback receives each row index as that row is written.
    ASSERT_TRUE(writeDuplicatesHtml(f, d, [&](int r) { visited.push_back(r); }));
    f.close();
    EXPECT_EQ(visited, std::vector<int>({0, 1, 2, 3, 4, 5}));

    QFile bytes(page);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    const QByteArray raw = bytes.readAll();
    EXPECT_FALSE(raw.contains("<b>&amp;")) << "a name turned into mark-up";
    // 128252 is the decimal code point of the tape emoji.
    EXPECT_TRUE(raw.contains("&#128252;")) << "the emoji as a numeric reference";
    // Every line feed must follow a carriage return, because the page uses CRLF line endings.
    EXPECT_FALSE(QString::fromLatin1(raw).contains(QRegularExpression(QStringLiteral("[^\r]\n"))));

    const QJsonObject shown = pageAsShown(page);
    EXPECT_EQ(shown.value("title").toString(), QStringLiteral("Arquivos duplicados"));
    EXPECT_EQ(shown.value("foreign").toArray(), QJsonArray());
    QList<QStringList> tableRows;
    for (const QJsonValue &row : shown.value("rows").toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        // Only six-cell rows belong to the duplicates table; the page's other rows are skipped.
        if (cells.size() == 6)
            tableRows << cells;
    }
    // The header plus six copy rows.
    ASSERT_EQ(tableRows.size(), 7);
    EXPECT_EQ(tableRows.takeFirst(), duplicateHeaders());
    for (int r = 0; r < list.count(); ++r) {
        QStringList expected;
        for (int c = 0; c < 6; ++c)
            expected << list.text(r, c);
        EXPECT_EQ(tableRows.at(r), expected) << r;
    }
    // The copy count shows only on a group's first row; the later copies leave it blank.
    EXPECT_EQ(list.text(0, DupCopies), QStringLiteral("2"));
    EXPECT_EQ(list.text(1, DupCopies), QString());
}

// The lines of a text export, decoded as a person's tools read it.
QStringList textLines(const QByteArray &bytes, bool *utf8)
{
    *utf8 = bytes.startsWith("\xEF\xBB\xBF");
    // Without a byte-order mark the bytes are read as Latin-1, which agrees with Windows-1252 for
    // the letters used here.
    const QString text = *utf8 ? QString::fromUtf8(bytes.mid(3)) : QString::fromLatin1(bytes);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The text ends with CRLF, so splitting leaves one empty last element.
    EXPECT_EQ(lines.takeLast(), QString());
    return lines;
}

TEST_F(Duplicados, TextFileInWindows1252OrWholeInUtf8)
{
    for (const Row &r : kOdd)
        insert(r.name, r.title, r.path, r.size);
    // A fixed time is passed in rather than the clock's.
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 30, 0));
    QBuffer plain;
    plain.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeDuplicatesText(plain, find(), now));
    bool utf8 = true;
    const QStringList lines = textLines(plain.data(), &utf8);
    EXPECT_FALSE(utf8);
    EXPECT_TRUE(plain.data().contains("\xC1GUA.TXT")) << "Á in Windows-1252";
    // The rule line is 135 dashes.
    const QString rule(135, QLatin1Char('-'));
    ASSERT_GE(lines.size(), 20);
    EXPECT_EQ(lines.mid(0, 4),
              QStringList({"ARQUIVOS DUPLICADOS", "Relatório gerado em TXT", duplicatesCaveat(), rule}));
    // Each group takes a name line, a copies line, one line per copy and a line of two spaces. The
    // 1,00 MB group comes first because its extra space is larger.
    EXPECT_EQ(lines.mid(4, 10), QStringList({
                                    " Nome do arquivo: ÁGUA.TXT  -  Tamanho: 1,00 MB",
                                    " Cópias: 2  -  Espaço das cópias extras: 1,00 MB",
                                    "    Título do cd: Disco Ü  -  Local do arquivo: /a/ÁGUA.TXT",
                                    "    Título do cd: Disco Ü  -  Local do arquivo: /b/água.txt",
                                    "  ",
                                    " Nome do arquivo: <b>&amp;\"x\".txt  -  Tamanho: 0,50 MB",
                                    " Cópias: 2  -  Espaço das cópias extras: 0,50 MB",
                                    "    Título do cd: Disco A \"1\" & <2>  -  Local do arquivo: /m/<b>&amp;\"x\".txt",
                                    "    Título do cd: Disco B 'três'  -  Local do arquivo: /n/<B>&AMP;\"X\".TXT",
                                    "  ",
                                }));
    EXPECT_EQ(lines.at(14), rule);
    EXPECT_EQ(lines.at(15), QStringLiteral("2 grupos de arquivos duplicados, 2 cópias extras ocupando 1,50 MB."));
    // Only the start of this line is checked.
    EXPECT_TRUE(lines.at(16).startsWith(QStringLiteral("Gerado em "))) << lines.at(16).toStdString();

    // An emoji anywhere: the whole file in UTF-8 after a byte-order mark, nothing lost.
    insert("fita 📼.mp4", "Disco 日本", "/j/fita 📼.mp4", "2,00 MB");
    insert("FITA 📼.MP4", "Disco 😀", "/k/FITA 📼.MP4", "2,00 MB");
    QBuffer wide;
    wide.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeDuplicatesText(wide, find(), now));
    const QStringList wideLines = textLines(wide.data(), &utf8);
    EXPECT_TRUE(utf8);
    EXPECT_TRUE(wideLines.contains(QStringLiteral("    Título do cd: Disco 😀  -  Local do arquivo: /k/FITA 📼.MP4")));
    EXPECT_TRUE(wideLines.contains(QStringLiteral("    Título do cd: Disco Ü  -  Local do arquivo: /a/ÁGUA.TXT")));
}

TEST_F(Duplicados, PrintoutGroupsEachWithItsCopies)
{
    insertAll();
    recordOn();
    const Duplicates d = find();
    // The nullptr parent means no window owns the printout here.
    ASSERT_TRUE(runPrintout(nullptr, [&](PrintDevice &p) { printDuplicates(p, d); }));
    ASSERT_TRUE(rec.ended);
    QStringList texts;
    for (const PrintedText &t : rec.texts)
        texts << t.text;
    // Joining with | lets texts printed next to one another read as one line in the checks below.
    const QString all = texts.join(QLatin1Char('|'));
    EXPECT_TRUE(all.contains(QStringLiteral("RELATÓRIO DE ARQUIVOS DUPLICADOS")));
    EXPECT_TRUE(all.contains(QStringLiteral("NOME DO ARQUIVO|TAMANHO|CÓPIAS|ESPAÇO EXTRA"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("GRANDE.ISO|1.234,56 MB|3|2.469,12 MB|Disco A|/a/GRANDE.ISO|Disco B|"
                                            "/b/grande.iso|Disco C|/c/Grande.iso")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("100%_it's.doc|3,25 MB|2|3,25 MB|Disco A|/a/x/100%_it's.doc|Disco A|"
                                            "/a/y/100%_IT'S.DOC")));
    EXPECT_TRUE(all.contains(QStringLiteral("3 grupos de arquivos duplicados, 4 cópias extras ocupando 2.473,87 MB.")));
    // The group's line is bold, its copies are not, and the copies stand indented below it.
    for (const PrintedText &t : rec.texts) {
        if (t.text == QStringLiteral("GRANDE.ISO")) {
            EXPECT_TRUE(t.bold);
        }
        if (t.text == QStringLiteral("Disco A")) {
            EXPECT_FALSE(t.bold);
        }
    }
}

TEST_F(Duplicados, PrintoutOnARealPdfFileReadsBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    insertAll();
    // Enough groups for a second page.
    for (int i = 0; i < 40; ++i)
        for (const char *title : {"Backup 1", "Backup 2"})
            insert(QStringLiteral("Foto_%1 d'água.jpg").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData(), title,
                   "/fotos", "0,75 MB");
    const Duplicates d = find();
    ASSERT_EQ(d.groups.size(), 43u);
    const QString pdf = folder() + "/duplicados.pdf";
    // The factory makes runPrintout write a real PDF file.
    setDeviceFactory([&](QWidget *) { return openPdfDevice(pdf); });
    ASSERT_TRUE(runPrintout(nullptr, [&](PrintDevice &p) { printDuplicates(p, d); }));
    // When ZELMORA_GRAB_FOLDER is set, the PDF is copied there to be looked at.
    if (const QByteArray grab = qgetenv("ZELMORA_GRAB_FOLDER"); !grab.isEmpty())
        QFile::copy(pdf, QString::fromLocal8Bit(grab) + "/duplicados.pdf");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
    const QString pages = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so two form feeds mean at least two pages.
    EXPECT_GE(pages.count(QLatin1Char('\f')), 2) << "two pages";
    // Each cell in one piece, wherever the reader puts line breaks between cells.
    const QString text = pages.simplified();
    for (const char *word :
         {"RELATÓRIO DE ARQUIVOS DUPLICADOS", "GRANDE.ISO", "2.469,12 MB", "/a/y/100%_IT'S.DOC", "ÁGUA.TXT",
          "/a/água.txt", "Foto_39 d'água.jpg", "43 grupos de arquivos duplicados, 44 cópias extras ocupando"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();
}

// ---- The window -----------------------------------------------------------------------------------------

class DuplicadosWindow : public Duplicados {
protected:
    frmduplicados *open()
    {
        // abrir returns null when the reading is stopped, as a later test shows; otherwise the
        // test waits until the window is shown.
        frmduplicados *w = frmduplicados::abrir();
        if (w) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        return w;
    }
};

TEST_F(DuplicadosWindow, ListsTheGroupsAndSavesAndPrintsThem)
{
    insertAll();
    frmduplicados *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("frmduplicados"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Arquivos duplicados"));
    EXPECT_TRUE(
        child<QLabel>(w, "lblaviso")->text().contains(QStringLiteral("arquivos pequenos se agrupam só pelo nome")));
    EXPECT_EQ(child<QLabel>(w, "lbltotal")->text(),
              QStringLiteral("3 grupos de arquivos duplicados, 4 cópias extras ocupando 2.473,87 MB."));
    const ListModel *m = w->model();
    // 7 rows: three copies of GRANDE.ISO and two each in the other groups.
    ASSERT_EQ(m->count(), 7);
    EXPECT_EQ(m->headers(), duplicateHeaders());
    EXPECT_EQ(m->text(0, DupName), QStringLiteral("GRANDE.ISO"));
    EXPECT_EQ(m->text(0, DupExtra), QStringLiteral("2.469,12 MB"));
    EXPECT_EQ(m->text(6, DupPath), QStringLiteral("/b/ÁGUA.TXT"));
    if (const QByteArray grab = qgetenv("ZELMORA_GRAB_FOLDER"); !grab.isEmpty())
        w->grab().save(QString::fromLocal8Bit(grab) + "/frmduplicados.png");

    // Opening it again shows the same window.
    EXPECT_EQ(frmduplicados::abrir(), w);

    const QString html = folder() + "/dup.html";
    dialogs.answerFile(html);
    QTest::mouseClick(child<QPushButton>(w, "cmdsalvarhtml"), Qt::LeftButton);
    // Saving runs with the window busy, so the test waits for it to finish before checking the
    // message.
    EXPECT_TRUE(QTest::qWaitFor([w] { return !w->busy(); }));
    EXPECT_EQ(dialogs.messages(), QStringList({"Lista salva com sucesso!"}));
    EXPECT_EQ(pageAsShown(html).value("title").toString(), QStringLiteral("Arquivos duplicados"));
    auto *list = child<QTableView>(w, "lstduplicados");
    EXPECT_EQ(list->selectionModel()->selectedRows().value(0).row(), 6) << "the last row written";

    dialogs.clear();
    dialogs.answerFile(folder() + "/dup.txt");
    QTest::mouseClick(child<QPushButton>(w, "cmdsalvartxt"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([w] { return !w->busy(); }));
    EXPECT_EQ(dialogs.messages(), QStringList({"Lista salva com sucesso!"}));
    QFile txt(folder() + "/dup.txt");
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    EXPECT_TRUE(txt.readAll().startsWith("ARQUIVOS DUPLICADOS\r\n"));

    // Cancelling the dialog writes nothing and says nothing.
    dialogs.clear();
    // No file is queued this time, so the dialog is answered with nothing.
    QTest::mouseClick(child<QPushButton>(w, "cmdsalvarhtml"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    recordOn();
    QTest::mouseClick(child<QPushButton>(w, "cmdimprimir"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([w] { return !w->busy(); }));
    EXPECT_TRUE(rec.ended);
    EXPECT_FALSE(rec.texts.empty());

    QTest::mouseClick(child<QPushButton>(w, "cmdsair"), Qt::LeftButton);
    // The window may close after the click returns, so the test waits for it to be gone.
    EXPECT_TRUE(QTest::qWaitFor([] { return existingWindow<frmduplicados>() == nullptr; }));
}

TEST_F(DuplicadosWindow, CancelarWhileReadingLeavesNoWindow)
{
    insertAll();
    // One row per page makes the reading consult its stop check between every row, which gives
    // Cancelar a chance to act.
    setServerPageRows(1);
    // "Cancelar", or the loading box closed by its title bar: either stops the reading.
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose);
        bool clicked = false;
        // The zero timer fires while abrir is reading, with its loading box shown.
        QTimer::singleShot(0, [&] {
            frmcarregando *d = existingWindow<frmcarregando>();
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->cmdcancelar->isVisibleTo(d));
            if (byClose)
                d->close();
            else
                QTest::mouseClick(d->cmdcancelar, Qt::LeftButton);
            clicked = true;
        });
        // A stopped reading gives no window.
        EXPECT_EQ(frmduplicados::abrir(), nullptr);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(existingWindow<frmduplicados>(), nullptr);
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
    // Afterwards it reads again in full.
    frmduplicados *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->model()->count(), 7);
    w->close();
}

TEST_F(DuplicadosWindow, AnEmptyCatalogueSaysSo)
{
    frmduplicados *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->model()->count(), 0);
    EXPECT_EQ(child<QLabel>(w, "lbltotal")->text(), QStringLiteral("Nenhum arquivo duplicado foi encontrado."));
    w->close();
}

}  // namespace
