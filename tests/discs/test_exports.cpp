// The file lists of the disc window saved as HTML and text and printed:
// the files line by line, escaping and the characters outside Windows-1252,
// cancel and the empty-list refusals, the printouts on the recording device.
#include "common/listmodel.h"
#include "common/windows.h"
#include "discfixture.h"
#include "discs/ui/frmcontrolemidia.h"
#include "output/printdevice.h"
#include "support/recordingprinter.h"
#include "support/smallvolume.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTableView>

#include <sys/stat.h>

using namespace zel;
using namespace zel::test;
using namespace zel::printing;

namespace {

// Tests that the disc window writes its two file lists as HTML and text pages and prints them on a
// recording device. SetUp fills a catalogue with three rows for one disc title, builds a folder of
// four files, and opens the window. verify fills the include list and listDisc fills the disc
// list; save answers the next file dialog, clicks an export button and waits until the window is
// idle. Written files are read back by readLines and compared with lines built by htmlHead,
// htmlFoot, esc and refs. Printouts are grouped by linesOf, and the recorded dialogs are checked
// after each action.
const QString kEmpty = QStringLiteral("A lista de arquivos está vazia!");
// The success text is also checked for absence in the failure tests, so an error must never be
// followed by this message.
const QString kSaved = QStringLiteral("Lista salva com sucesso!");
const QString kDialogTitle = QStringLiteral("Define o local para salvar o arquivo");
// The include printout shows this text as is; the disc list printout shows it with "!" appended.
const QString kPrintError = QStringLiteral(
    "Ocorreu um erro ao tentar imprimir verifique se a impressora está ligada e conectada ao seu computador");

// The disc of these tests: odd names at the top, one in a folder.
const char *const kNames[] = {"a&b<c>.txt", "ação.doc", "日本.mp3"};

// The rows of the disc "Disco & <Um>" in the catalogue: name, path, size, media type, data type, comment.
struct Stored {
    // Only four columns vary per row: the insert in SetUp adds the same date, data type "Misto"
    // and comment for every row.
    const char *name, *path, *size, *media;
};
// The third name holds a backslash followed by the characters "xFF", not a byte; the text export
// must write those four characters unchanged.
const Stored kStored[] = {
    {"a&b<c>.txt", "/media/cdrom/a&b<c>.txt", "0,01 MB", "Arquivo TXT"},
    {"ação.doc", "/media/cdrom/ação.doc", "1,50 MB", "Arquivo DOC"},
    {"bad\\xFF.bin", "/media/cdrom/bad\\xFF.bin", "0,00 MB", "Arquivo BIN"},
};
// The title contains &, < and >, so the HTML pages must escape it while the text file and the
// printout keep it literal.
const char *const kTitle = "Disco & <Um>";

// The text of the exports' files as a person's tools read them: Windows-1252 (all Latin-1 here) or UTF-8
// after a byte-order mark; lines split at CR LF (the last one, ended too, leaves an empty piece).
struct ReadFile {
    // True only when the file began with the UTF-8 byte-order mark; otherwise the bytes were
    // decoded as Latin-1.
    bool utf8 = false;
    QStringList lines;
};
// Reads the whole file, strips a leading byte-order mark, requires CR LF endings and decodes the
// rest. For example the bytes "a\r\nb\r\n" split into "a", "b" and "", and the trailing empty
// piece is dropped, giving two lines.
ReadFile readLines(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QByteArray bytes = f.readAll();
    ReadFile out;
    // The mark is removed before decoding so it cannot appear as a character at the start of the
    // first line.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out.utf8 = true;
        bytes.remove(0, 3);
    }
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Latin-1 maps each byte to the code point of the same value, so the byte 0xE7 decodes to ç as
    // Windows-1252 would.
    const QString text = out.utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    // Any LF that follows a character other than CR fails the test, so bare Unix line ends are
    // caught.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    out.lines = text.split(QStringLiteral("\r\n"));
    // split always returns at least one piece, so removeLast always has an element to drop, even
    // for an empty file.
    out.lines.removeLast();
    return out;
}

// The ampersand is replaced first so the & of the later entities is not escaped again: "a&b<c>"
// becomes "a&amp;b&lt;c&gt;", and "it's" becomes "it&#39;s".
QString esc(QString s)
{
    return s.replace('&', "&amp;")
        .replace('<', "&lt;")
        .replace('>', "&gt;")
        .replace('"', "&quot;")
        .replace('\'', "&#39;");
}

// Builds the expected opening lines of an exported page, adding one heading cell per column name
// and closing the heading row.
QStringList htmlHead(const QStringList &headings)
{
    QStringList l = {
        "<html>",
        "<head>",
        "<meta http-equiv='Content-Language' content='pt-br'>",
        "<meta http-equiv='Content-Type' content='text/html; charset=windows-1252'>",
        "<title>Lista de Arquivos do cd/dvd</title>",
        "<style fprolloverstyle>A:hover {color: red; font-weight: bold}",
        "</style>",
        "<body topmargin='0' leftmargin='0' rightmargin='0' bottommargin='0' marginwidth='0' marginheight='0'>",
        "<table border='1' width='100%' height='50'>",
        "<tr>",
        "<td bgcolor='#99CCFF'>",
        "<p align='center'>",
        "<font face='Courier' style='font-size: 20pt; font-style: italic'><b>",
        "Lista de Arquivos do CD/DVD</b></font></td>",
        "</tr>",
        "</table>",
        "<table border='1' width='100%'>",
        "<tr>"};
    for (const QString &h : headings)
        l << "<td bgcolor='#008080'><font color='#FFFFFF'><b>" + h + "</b></font></td>";
    l << "</tr>";
    return l;
}

// The product text is the only part that varies: "CD/DVD/VHS" for the include list and "CD/DVD/VHS
// e livro" for the disc list.
QStringList htmlFoot(const QString &product)
{
    return {"</table>",
            "<table border='1' width='100%' height='50'>",
            "<tr>",
            "<td bgcolor='#99CCFF'>",
            "<p align='center'>",
            "<font face='Courier' style='font-size: 14pt'>Gerado com o Zelmora de " + product + "<br>",
            QStringLiteral("© Zelmora. Todos os direitos reservados.<br>"),
            "<a href='https://www.zelmora.com.br'>https://www.zelmora.com.br</a> </font></td>",
            "</tr>",
            "</table>",
            "</body>",
            "</html>"};
}

// Characters outside Latin-1 as the page writes them.
QString refs(const QString &s)
{
    // Iterating UCS-4 code points keeps a character outside the Basic Multilingual Plane as a
    // single reference. Each code point from 256 up becomes a decimal reference, so 日 (U+65E5)
    // becomes "&#26085;". It is applied after esc, which leaves only characters below 256 in the
    // entities.
    QString out;
    for (char32_t c : s.toUcs4())
        out += c < 256 ? QString(QChar(c)) : QStringLiteral("&#%1;").arg(uint(c));
    return out;
}

// The fixture uses folder(), dialogs, drives and exec for the disc side, and rec, recordOn and
// failAtText for the printouts.
class Exports : public DiscTest, protected RecordingPrinter {
protected:
    // Files and catalogue rows must exist before the window opens. The disc folder holds four
    // files: three at the top and it's.txt in the subfolder, which is why verify expects four
    // rows.
    void SetUp() override
    {
        DiscTest::SetUp();
        createCatalogue();
        root = folder() + "/disco";
        makeFolder(root + "/pasta");
        for (const char *n : kNames)
            writeFile(root + "/" + QString::fromUtf8(n));
        writeFile(root + "/pasta/it's.txt");
        // The only drive offered to the window is the fixture folder, so "Verificar" scans exactly
        // these four files.
        drives.list = {{root, QStringLiteral("DISCO"), true}};
        // The shared comment contains an accented letter and double quotes, so the HTML test sees
        // &quot; and the text test sees the quotes unchanged.
        for (const Stored &s : kStored)
            exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                 "comentarios) "
                 "values (?,?,?,?,?,?,?,?)",
                 {QString::fromUtf8(s.name), QString::fromUtf8(kTitle), QString::fromUtf8(s.path), s.size, "2011-05-02",
                  s.media, QStringLiteral("Misto"), QStringLiteral("cópias \"boas\"")});
        w = openWindow<frmcontrolemidia>();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    void TearDown() override
    {
        // The device factory is cleared before the base TearDown so the recording device set by
        // recordOn does not outlive the test.
        setDeviceFactory({});
        DiscTest::TearDown();
    }
    // The include list of the fixture disc, through "Verificar".
    void verify()
    {
        QTest::mouseClick(child<QPushButton>(w, "cmdincluirm"), Qt::LeftButton);
        child<QLineEdit>(w, "txtititulo")->setText(QStringLiteral("Teste"));
        QTest::mouseClick(child<QPushButton>(w, "cmdverificar"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !w->busy(); }));
        dialogs.clear();
        ASSERT_EQ(w->includeModel()->count(), 4);
    }
    // The disc list with the catalogue's disc clicked.
    void listDisc()
    {
        // The disc must appear exactly once in the list. The row count is awaited before busy, so
        // the three catalogue rows are present before anything is exported or printed.
        QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !w->busy(); }));
        const auto found = child<QListWidget>(w, "lstcds")->findItems(QString::fromUtf8(kTitle), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(child<QListWidget>(w, "lstcds")->viewport(), Qt::LeftButton, {},
                          child<QListWidget>(w, "lstcds")->visualItemRect(found.first()).center());
        ASSERT_TRUE(QTest::qWaitFor([this] { return w->discFilesModel()->count() == 3; }));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !w->busy(); }));
        dialogs.clear();
    }
    // Clicks an export button answering the save dialog with a file of the test folder.
    QString save(QPushButton *button, const QString &name)
    {
        const QString path = folder() + "/" + name;
        dialogs.answerFile(path);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !w->busy(); }));
        return path;
    }
    // Returns the row of the single selected row, or -1 when none or several rows are selected.
    int selected(QAbstractItemView *view) const
    {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    QString root;
    frmcontrolemidia *w = nullptr;
};

}  // namespace

// Each export makes two dialog calls: first the save dialog with its title and filter, then the
// information message.
TEST_F(Exports, IncludeListAsHtmlLineByLine)
{
    verify();
    ListModel *m = w->includeModel();
    const QString path = save(child<QPushButton>(w, "cmdihtml"), "inc.html");
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[0].kind, "save");
    EXPECT_EQ(dialogs.calls()[0].title, kDialogTitle);
    EXPECT_EQ(dialogs.calls()[0].preset, "Arquivos HTML(*.html)");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.last().title, "Info");
    EXPECT_EQ(dialogs.last().text, kSaved);

    // The expected rows follow the model's order, so the test does not depend on how the list is
    // sorted. The names are sorted only to compare them as a set.
    QStringList expected = htmlHead({"Nome do arquivo", "Tamanho", "Tipo de arquivo", "Local do arquivo"});
    QStringList names;
    for (int r = 0; r < m->count(); ++r) {
        names << m->text(r, 0);
        // The name and path go through esc and then refs, while size and type only go through esc:
        // only the name and path can contain characters outside Latin-1.
        expected << "<tr><td>" + refs(esc(m->text(r, 0))) + "</td><td>" + esc(m->text(r, 1)) + "</td><td>" +
                        esc(m->text(r, 2)) + "</td><td>" + refs(esc(m->text(r, 3))) + "</td>"
                 << "</tr>";
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"a&b<c>.txt", "ação.doc", "it's.txt", "日本.mp3"}));
    expected << htmlFoot("CD/DVD/VHS");
    // All four names are written without a byte-order mark, because the page declares windows-1252
    // and writes the CJK name as references.
    const ReadFile f = readLines(path);
    EXPECT_FALSE(f.utf8);
    EXPECT_EQ(f.lines, expected);
    // Literally: mark-up escaped, the accented name in Windows-1252, the CJK one as references.
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Checked on the raw bytes: ç and ã must each be one byte (E7, E3), not UTF-8 pairs.
    EXPECT_TRUE(bytes.contains("<tr><td>a&amp;b&lt;c&gt;.txt</td>"));
    EXPECT_TRUE(bytes.contains("<tr><td>a\xE7\xE3o.doc</td>"));
    EXPECT_TRUE(bytes.contains("<tr><td>&#26085;&#26412;.mp3</td>"));
    EXPECT_TRUE(bytes.contains("<tr><td>it&#39;s.txt</td>"));
    // After the export the last of the four rows is selected.
    EXPECT_EQ(selected(child<QTableView>(w, "lstarquivoinc")), 3);
}

// The text file has no character references, so the name 日本 cannot be written in Windows-1252 and
// the whole file falls back to UTF-8 with a byte-order mark.
TEST_F(Exports, IncludeListAsTextFallsBackToUtf8ForTheCjkName)
{
    verify();
    ListModel *m = w->includeModel();
    const QString path = save(child<QPushButton>(w, "cmditxt"), "inc.txt");
    EXPECT_EQ(dialogs.calls()[0].preset, "Arquivos de texto (*.txt)");
    EXPECT_EQ(dialogs.last().text, kSaved);
    // The page layout is a title, a subtitle, a rule of 135 dashes, then four lines per file
    // ending in two spaces, and a closing rule.
    const QString rule(135, '-');
    QStringList expected = {"LISTA DE ARQUIVOS DO CD/DVD", QStringLiteral("Relatório gerado em TXT"), rule};
    for (int r = 0; r < m->count(); ++r)
        expected << " Nome do arquivo: " + m->text(r, 0) + "  -  Tamanho: " + m->text(r, 1)
                 << " Tipo de arquivo: " + m->text(r, 2) << " Local do arquivo: " + m->text(r, 3) << "  ";
    expected << rule;
    const ReadFile f = readLines(path);
    EXPECT_TRUE(f.utf8);
    ASSERT_EQ(f.lines.size(), expected.size() + 5);
    EXPECT_EQ(f.lines.mid(0, expected.size()), expected);
    const QString generated = f.lines[expected.size()];
    // Only the prefix with the date in the default locale's long format is compared, because the
    // time after " às " changes between runs.
    EXPECT_TRUE(generated.startsWith(QStringLiteral("Gerado em ") +
                                     QLocale().toString(QDate::currentDate(), QLocale::LongFormat) +
                                     QStringLiteral(" às ")))
        << generated.toStdString();
    EXPECT_EQ(f.lines.mid(expected.size() + 1),
              (QStringList{"", "Zelmora de CD/DVD/VHS", QStringLiteral("© Zelmora. Todos os direitos reservados."),
                           "https://www.zelmora.com.br"}));
    EXPECT_EQ(selected(child<QTableView>(w, "lstarquivoinc")), 3);
}

// The disc list comes from the catalogue rows, so its columns and order follow kStored rather than
// the files on disk.
TEST_F(Exports, DiscListAsHtmlAndTextLineByLine)
{
    listDisc();
    const QString html = save(child<QPushButton>(w, "cmdcsalvarhtml"), "disco.html");
    EXPECT_EQ(dialogs.last().text, kSaved);
    const QString comment = QStringLiteral("cópias \"boas\"");
    QStringList expected = htmlHead(
        {"Nome do arquivo", "Titulo do cd", QStringLiteral("Comentários"), "Tipo de dados", "Local do arquivo"});
    for (const Stored &s : kStored)
        expected << "<tr><td>" + esc(QString::fromUtf8(s.name)) + "</td><td>" + esc(QString::fromUtf8(kTitle)) +
                        "</td><td>" + esc(comment) + "</td><td>Misto</td><td>" + esc(QString::fromUtf8(s.path)) +
                        "</td>"
                 << "</tr>";
    expected << htmlFoot("CD/DVD/VHS e livro");
    ReadFile f = readLines(html);
    EXPECT_FALSE(f.utf8);
    EXPECT_EQ(f.lines, expected);

    // Every name here fits Windows-1252; \xFF stays written as the list shows it.
    const QString text = save(child<QPushButton>(w, "cmdcsalvartxt"), "disco.txt");
    EXPECT_EQ(dialogs.last().text, kSaved);
    const QString rule(135, '-');
    expected = QStringList{"LISTA DE ARQUIVOS DO CD/DVD", QStringLiteral("Relatório gerado em TXT"), rule};
    for (const Stored &s : kStored)
        expected << " Nome do arquivo: " + QString::fromUtf8(s.name) + QStringLiteral("  -  Título do cd: ") +
                        QString::fromUtf8(kTitle)
                 << QStringLiteral(" Comentários: ") + comment + " - Tipo de dados: Misto"
                 << QStringLiteral(" Tipo de mídia: ") + s.media + " - Tamanho: " + s.size
                 << " Local do arquivo: " + QString::fromUtf8(s.path) << "  ";
    expected << rule;
    f = readLines(text);
    EXPECT_FALSE(f.utf8);
    ASSERT_EQ(f.lines.size(), expected.size() + 5);
    EXPECT_EQ(f.lines.mid(0, expected.size()), expected);
    EXPECT_TRUE(f.lines[expected.size()].startsWith("Gerado em "));
    EXPECT_EQ(f.lines.mid(expected.size() + 1),
              (QStringList{"", "Zelmora de CD/DVD/VHS e livro",
                           QStringLiteral("© Zelmora. Todos os direitos reservados."), "https://www.zelmora.com.br"}));
    QFile raw(text);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // In the raw bytes í is the single byte ED, and the title's & and angle brackets stay
    // unescaped in the text file.
    EXPECT_TRUE(raw.readAll().contains(" Nome do arquivo: bad\\xFF.bin  -  T\xEDtulo do cd: Disco & <Um>\r\n"));
    // After the export the last of the three rows is selected.
    EXPECT_EQ(selected(child<QTableView>(w, "lstcdsarquivos")), 2);
}

// With no disc clicked, the HTML export is still written, holding only the heading row. This
// button is not among the ones refused in EmptyListsAreRefusedWithoutAFileDialog.
TEST_F(Exports, DiscListPageWithNoDiscClickedHasTheHeadingRowOnly)
{
    const QString path = save(child<QPushButton>(w, "cmdcsalvarhtml"), "vazio.html");
    EXPECT_EQ(dialogs.last().text, kSaved);
    QStringList expected = htmlHead(
        {"Nome do arquivo", "Titulo do cd", QStringLiteral("Comentários"), "Tipo de dados", "Local do arquivo"});
    expected << htmlFoot("CD/DVD/VHS e livro");
    EXPECT_EQ(readLines(path).lines, expected);
}

TEST_F(Exports, EmptyListsAreRefusedWithoutAFileDialog)
{
    // Four of the five buttons need a filled list, and the disc list HTML button is left out. Each
    // click must show exactly one exclamation message and no save dialog.
    for (QPushButton *b :
         {child<QPushButton>(w, "cmdihtml"), child<QPushButton>(w, "cmditxt"), child<QPushButton>(w, "cmdiimprimir"),
          child<QPushButton>(w, "cmdcsalvartxt"), child<QPushButton>(w, "cmdcimprimir")}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // The dialogs are cleared on each pass so the count of one belongs to this button only.
        dialogs.clear();
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(dialogs.calls().size(), 1u);
        EXPECT_EQ(dialogs.last().kind, "message");
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Exclamation);
        EXPECT_EQ(dialogs.last().title, "Info");
        EXPECT_EQ(dialogs.last().text, kEmpty);
    }
    // No page was started and no text was drawn for either printout button.
    EXPECT_EQ(rec.pages, 0);
    EXPECT_TRUE(rec.texts.empty());
}

TEST_F(Exports, CancelWritesNothingAndSaysNothingAndTheDialogRemembersTheLastFile)
{
    verify();
    // First export: the dialog starts empty; cancelled, nothing is written.
    QTest::mouseClick(child<QPushButton>(w, "cmditxt"), Qt::LeftButton);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, "save");
    EXPECT_EQ(dialogs.last().text, QString());
    const QString chosen = save(child<QPushButton>(w, "cmdihtml"), "lista.html");
    EXPECT_TRUE(QFile::exists(chosen));
    dialogs.clear();
    // Cancelled after an earlier export: offered the same folder and name, nothing written or said.
    QFile::remove(chosen);
    QTest::mouseClick(child<QPushButton>(w, "cmdihtml"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "cmditxt"), Qt::LeftButton);
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[0].kind, "save");
    // The HTML dialog offers the full path chosen before. The text dialog offers the same folder
    // and base name with the .txt extension.
    EXPECT_EQ(dialogs.calls()[0].text, chosen);
    EXPECT_EQ(dialogs.calls()[1].kind, "save");
    EXPECT_EQ(dialogs.calls()[1].text, folder() + "/lista.txt");
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_FALSE(QFile::exists(folder() + "/lista.txt"));
}

TEST_F(Exports, FileThatCannotBeWrittenIsReportedAndNotCalledSaved)
{
    verify();
    // There are two failure cases: a file in a folder that does not exist, and a path that is
    // itself a folder. Each must give the save dialog followed by one critical message.
    const struct {
        QPushButton *button;
        QString path, text;
    } cases[] = {
        {child<QPushButton>(w, "cmdihtml"), folder() + "/nao/existe.html",
         QStringLiteral("Ocorreu o seguinte erro: a pasta do arquivo \"%1\" não existe.")
             .arg(folder() + "/nao/existe.html")},
        {child<QPushButton>(w, "cmditxt"), folder(),
         QStringLiteral("Ocorreu o seguinte erro: \"%1\" é uma pasta, não um arquivo.").arg(folder())},
    };
    for (const auto &c : cases) {
        dialogs.clear();
        dialogs.answerFile(c.path);
        QTest::mouseClick(c.button, Qt::LeftButton);
        ASSERT_EQ(dialogs.calls().size(), 2u);
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_EQ(dialogs.last().title, "Erro");
        EXPECT_EQ(dialogs.last().text, c.text);
        EXPECT_FALSE(dialogs.messages().contains(kSaved));
    }
}

TEST_F(Exports, SavingOntoAFullDiskKeepsTheFormerListAndSaysWhy)
{
    listDisc();
    const QString volume = folder() + "/M";
    // If the small volume cannot be mounted, the test is skipped rather than failed.
    const SmallVolume mounted(volume, 12);
    if (!mounted.mounted())
        GTEST_SKIP() << "a small memory disk cannot be mounted here (root only)";
    const QString list = volume + "/lista.txt";
    // Returns true only when the file opened and every byte was written.
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(put(list, "lista antiga\r\n"));
    // This filler is written after the old list so the export has no room to write into.
    ASSERT_TRUE(put(volume + "/ocupa", QByteArray(8192, 'x')));  // no room left
    for (const char *button : {"cmdcsalvartxt", "cmdcsalvarhtml"}) {
        SCOPED_TRACE(button);
        dialogs.clear();
        dialogs.answerFile(list);
        QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !w->busy(); }));
        ASSERT_EQ(dialogs.calls().size(), 2u);
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_EQ(dialogs.last().title, "Erro");
        EXPECT_EQ(
            dialogs.last().text,
            QStringLiteral("Ocorreu o seguinte erro: não foi possível gravar o arquivo \"%1\": o disco está cheio.")
                .arg(list));
        EXPECT_FALSE(dialogs.messages().contains(kSaved));
        QFile kept(list);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The old list must be byte for byte unchanged after each failed export.
        EXPECT_EQ(kept.readAll(), "lista antiga\r\n");
        // Hidden files are listed too, so a temporary file left next to the list would also fail
        // this check.
        EXPECT_EQ(QDir(volume).entryList(QDir::Files | QDir::Hidden), QStringList({"lista.txt", "ocupa"}));
    }
}

TEST_F(Exports, ASpecialFileIsNotReplaced)
{
    verify();
    const QString fifo = folder() + "/canal.txt";
    // A FIFO with mode 0644 stands where the list would go. The test stops at once if it cannot be
    // created.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    for (const char *button : {"cmditxt", "cmdihtml"}) {
        SCOPED_TRACE(button);
        dialogs.clear();
        dialogs.answerFile(fifo);
        QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !w->busy(); }));
        ASSERT_EQ(dialogs.calls().size(), 2u);
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_EQ(dialogs.last().text,
                  QStringLiteral("Ocorreu o seguinte erro: \"%1\" é um canal de comunicação (FIFO), não um arquivo "
                                 "comum, e não será substituído. Escolha outro nome de arquivo.")
                      .arg(fifo));
        struct stat st {};
        // lstat does not follow links, so the path itself must still be a FIFO after each refused
        // export.
        ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

namespace {

// Texts of the recording grouped in printed lines (page, y), in order.
struct Line {
    int page;
    double y;
    QStringList texts;
    QList<double> xs;
};
// Consecutive texts with the same page and y are joined into one line, in recording order. Nothing
// is sorted, so a text that returns to an earlier y after another line starts a new entry. A line
// that draws nothing produces no entry.
std::vector<Line> linesOf(const Recording &rec)
{
    std::vector<Line> out;
    for (const PrintedText &t : rec.texts) {
        if (out.empty() || out.back().page != t.page || out.back().y != t.y)
            out.push_back({t.page, t.y, {}, {}});
        out.back().texts << t.text;
        out.back().xs << t.x;
    }
    return out;
}

}  // namespace

TEST_F(Exports, IncludePrintoutOfA120FileDisc)
{
    ListModel *m = w->includeModel();
    // The 120 rows are appended to the model directly, so no scan is needed. The page height of
    // 16000 forces several pages.
    for (int i = 1; i <= 120; ++i)
        m->appendTexts(
            {QStringLiteral("arq%1.txt").arg(i), "0,01 MB", "Arquivo TXT", QStringLiteral("/m/arq%1.txt").arg(i)});
    const double height = 16000;
    recordOn(height);
    QTest::mouseClick(child<QPushButton>(w, "cmdiimprimir"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.calls().empty());
    ASSERT_TRUE(rec.ended);
    const std::vector<Line> lines = linesOf(rec);
    // One line per file (name at stop 0, type at 90, size at 108; 10 twips a character at 11 points) and an empty one.
    int rows = 0;
    // Rows may only start above this limit, 1000 twips short of the page height.
    const double limit = height - 1000;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].texts.first().startsWith("arq"))
            continue;
        ++rows;
        EXPECT_EQ(lines[i].texts, (QStringList{QStringLiteral("arq%1.txt").arg(rows), "Arquivo TXT", "0,01 MB"}));
        // The stops are 89 × 110 = 9790 for the type and 107 × 110 = 11770 for the size.
        EXPECT_EQ(lines[i].xs, (QList<double>{0, 89 * 110, 107 * 110}));
        EXPECT_LT(lines[i].y, limit);
        // The empty line (nothing drawn) then the next file: two lines of 220 twips further down.
        ASSERT_LT(i + 1, lines.size());
        // Only two file lines on the same page are compared, because a page break resets y to the
        // top.
        if (lines[i + 1].page == lines[i].page && lines[i + 1].texts.first().startsWith("arq")) {
            EXPECT_EQ(lines[i + 1].y, lines[i].y + 440);
        }
    }
    EXPECT_EQ(rows, 120);
    ASSERT_GE(rec.pages, 3);
    // Each new page starts with the page header, and a row begins it once the position reached the limit.
    const auto header = [&](int page) {
        QStringList out;
        for (const PrintedText &t : rec.page(page)) {
            if (t.text.startsWith("arq"))
                break;
            if (!t.text.contains(QStringLiteral("Página"), Qt::CaseInsensitive))
                out << t.text;
        }
        return out;
    };
    EXPECT_TRUE(header(1).contains(QStringLiteral("RELATÓRIO DE ARQUIVOS EM CD-ROM/DVD-ROM")));
    EXPECT_EQ(header(2), header(1));
    EXPECT_EQ(rec.page(1).front().face, "Arial");
    // The last file of a page left the position (after its empty line) at or past the limit.
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].page != lines[i - 1].page && lines[i - 1].texts.first().startsWith("arq")) {
            EXPECT_GE(lines[i - 1].y + 440, limit);
        }
    // The statistics block, then the closing lines.
    QStringList all;
    for (const Line &l : lines)
        all << l.texts.join('|');
    const qsizetype at = all.indexOf(QStringLiteral("Estatísticas"));
    ASSERT_GE(at, 0);
    const QString rule(120, '_');  // 132 asked, as many as fit the width: 13200 / 110
    // (the empty text between the rule and the count draws nothing)
    EXPECT_EQ(all.mid(at, 4), (QStringList{QStringLiteral("Estatísticas"), rule,
                                           QStringLiteral("Você tem 120 arquivos neste cd-rom/dvd-rom"), rule}));
    // After printing the last of the 120 rows is selected.
    EXPECT_EQ(selected(child<QTableView>(w, "lstarquivoinc")), 119);
}

TEST_F(Exports, IncludePrintoutWrapsALongNameInItsColumn)
{
    ListModel *m = w->includeModel();
    // The name is 29 + 120 + 4 = 153 characters, more than the 89 that fit before the type's stop,
    // so it must wrap onto further lines.
    const QString name = QStringLiteral("Fotos Viagem Nordeste 2019 - ") + QString(120, 'x') + QStringLiteral(".jpg");
    m->appendTexts({name, "2,50 MB", "Arquivo de imagem", "/m/foto.jpg"});
    m->appendTexts({QStringLiteral("depois.txt"), "0,01 MB", "Arquivo TXT", "/m/depois.txt"});
    recordOn();
    QTest::mouseClick(child<QPushButton>(w, "cmdiimprimir"), Qt::LeftButton);
    ASSERT_TRUE(rec.ended);
    QString printed;
    double firstY = -1, lastY = -1;
    for (const PrintedText &t : rec.texts) {
        // Nothing past the width (13200 twips; 110 a character at 11 points).
        EXPECT_LE(t.x + 10 * t.size * t.text.size(), 13200) << t.text.toStdString();
        // Only the pieces at the left margin in 11-point text that begin the name or continue its
        // run of x's are collected, and their first and last y are kept.
        if (t.x == 0 && t.size == 11 && (t.text.startsWith("Fotos") || t.text.startsWith("xx"))) {
            printed += (printed.isEmpty() ? "" : " ") + t.text;
            if (firstY < 0)
                firstY = t.y;
            lastY = t.y;
        }
    }
    // The name goes on below in its column (89 characters to the type's stop), the type beside its first line.
    EXPECT_EQ(QString(printed).remove(' '), QString(name).remove(' '));
    EXPECT_GT(lastY, firstY);
    const PrintedText *type = nullptr, *next = nullptr;
    for (const PrintedText &t : rec.texts) {
        if (t.text == "Arquivo de imagem")
            type = &t;
        if (t.text == "depois.txt")
            next = &t;
    }
    ASSERT_TRUE(type && next);
    EXPECT_EQ(type->y, firstY);
    EXPECT_EQ(type->x, 89 * 110);
    EXPECT_EQ(next->y, lastY + 440);  // the empty line after the row's last line
}

TEST_F(Exports, DiscListPrintoutHasTwoLinesAndAnEmptyOnePerFile)
{
    // Each file prints as two lines and an empty one, so consecutive files are 660 twips apart.
    listDisc();
    recordOn();
    QTest::mouseClick(child<QPushButton>(w, "cmdcimprimir"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.calls().empty());
    ASSERT_TRUE(rec.ended);
    const std::vector<Line> lines = linesOf(rec);
    size_t i = 0;
    while (i < lines.size() && lines[i].texts.first() != QString::fromUtf8(kStored[0].name))
        ++i;
    for (const Stored &s : kStored) {
        ASSERT_LT(i + 2, lines.size());
        EXPECT_EQ(lines[i].texts, (QStringList{QString::fromUtf8(s.name), QString::fromUtf8(kTitle)}));
        // The title is placed at 91 × 110 = 10010 twips.
        EXPECT_EQ(lines[i].xs, (QList<double>{0, 91 * 110}));
        EXPECT_EQ(lines[i + 1].texts, (QStringList{"Tipo de dados: Misto", QStringLiteral("Tipo de mídia: ") + s.media,
                                                   QStringLiteral("Tamanho: ") + s.size}));
        // The second line has stops at 0, 49 × 110 = 5390 and 10010.
        EXPECT_EQ(lines[i + 1].xs, (QList<double>{0, 49 * 110, 91 * 110}));
        EXPECT_EQ(lines[i + 1].y, lines[i].y + 220);
        // Then an empty line (nothing drawn): the next file three lines below.
        EXPECT_EQ(lines[i + 2].y, lines[i].y + 660);
        // The index moves by two because the empty line drew nothing and so has no entry in lines.
        i += 2;
    }
    bool counted = false;
    // The count line must appear somewhere as a line with that single text.
    for (const Line &l : lines)
        counted |= l.texts == QStringList{QStringLiteral("Este cd/dvd possuí 3 arquivos.")};
    EXPECT_TRUE(counted);
    EXPECT_EQ(selected(child<QTableView>(w, "lstcdsarquivos")), 2);
}

TEST_F(Exports, DiscListPrintoutWithoutAChosenDisc)
{
    // The row is added directly without a disc being clicked, so the printout is refused with a
    // message and nothing is drawn.
    w->discFilesModel()->appendTexts({"a", "b", "c", "d", "e", "f", "g", "2011-01-01"});
    recordOn();
    QTest::mouseClick(child<QPushButton>(w, "cmdcimprimir"), Qt::LeftButton);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Exclamation);
    EXPECT_EQ(dialogs.last().title, "Info");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Selecione um cd-rom/dvd-rom!"));
    EXPECT_TRUE(rec.texts.empty());
}

TEST_F(Exports, PrinterFailureTexts)
{
    verify();
    // With failAtText set, the include printout must end in one critical message and an aborted
    // recording.
    failAtText = 5;
    recordOn(16000);
    QTest::mouseClick(child<QPushButton>(w, "cmdiimprimir"), Qt::LeftButton);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, "Erro");
    EXPECT_EQ(dialogs.last().text, kPrintError);
    EXPECT_TRUE(rec.aborted);

    listDisc();
    // Only the recording is reset. failAtText keeps its value and listDisc has cleared the
    // dialogs, so the disc list printout fails as well and its message is counted alone.
    rec = {};
    QTest::mouseClick(child<QPushButton>(w, "cmdcimprimir"), Qt::LeftButton);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().text, kPrintError + "!");
    EXPECT_TRUE(rec.aborted);
    // After the failure the print button is enabled again.
    EXPECT_TRUE(child<QPushButton>(w, "cmdcimprimir")->isEnabled());
}

TEST_F(Exports, ADiscClickedWhileTheListPrintsIsListedAfterwardsAndNoRowIsLost)
{
    // A second disc is inserted after the window opened. It must not change the three rows printed
    // for the first disc.
    exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios) "
         "values (?,?,?,?,?,?,?,?)",
         {"outro.txt", "Outro disco", "/media/cdrom/outro.txt", "0,00 MB", "2012-01-01", "Arquivo TXT", "Misto", ""});
    listDisc();
    recordOn();
    // Clicked when the printout lets events run, before its first page.
    QTimer::singleShot(0, w, [this] {
        const auto found = child<QListWidget>(w, "lstcds")->findItems(QStringLiteral("Outro disco"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(child<QListWidget>(w, "lstcds")->viewport(), Qt::LeftButton, {},
                          child<QListWidget>(w, "lstcds")->visualItemRect(found.first()).center());
        EXPECT_FALSE(child<QPushButton>(w, "cmdcsalvarhtml")->isEnabled());
    });
    QTest::mouseClick(child<QPushButton>(w, "cmdcimprimir"), Qt::LeftButton);
    ASSERT_TRUE(rec.ended);
    QStringList names;
    // Only lines whose second text is the first disc's title are taken, so these must be exactly
    // its three names in order.
    for (const Line &l : linesOf(rec))
        if (l.texts.size() == 2 && l.texts[1] == QString::fromUtf8(kTitle))
            names << l.texts[0];
    EXPECT_EQ(names, (QStringList{"a&b<c>.txt", QStringLiteral("ação.doc"), "bad\\xFF.bin"}));
    // The disc clicked meanwhile is listed once the printout has ended.
    ASSERT_TRUE(QTest::qWaitFor([this] { return w->discFilesModel()->count() == 1 && !w->busy(); }));
    EXPECT_EQ(w->discFilesModel()->text(0, 0), "outro.txt");
}
