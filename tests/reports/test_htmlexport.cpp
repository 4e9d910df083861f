// "Salvar em HTML" of the list windows: the Windows-1252 encoder, the page line by line, the page read back
// as a browser reads it, and the save command of frmcd and frmlivros (dialog, bar, pointer, question, failures).
#include "books/bookfixture.h"
#include "books/frmlivros.h"
#include "common/listmodel.h"
#include "pagejson.h"
#include "common/windows.h"
#include "media/frmcd.h"
#include "output/c_relatorios.h"
#include "output/cp1252.h"
#include "output/htmloutput.h"
#include "output/salvarhtml.h"
#include "support/smallvolume.h"

#include <QAction>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <span>
#include <string>

#include <sys/stat.h>

using namespace zel;
using namespace zel::test;

namespace {

// Bytes of a text in Windows-1252, written out for comparisons.
std::string bytes(std::initializer_list<int> b)
{
    // Each int is cast to one char, so 0xE9 becomes the single byte 0xE9 and not a UTF-8 pair;
    // expected Windows-1252 output can then be spelled byte by byte and compared with std::string
    // equality.
    std::string s;
    for (int c : b)
        s += char(c);
    return s;
}

// The lines of a page (split at CR LF); a bare LF or CR anywhere fails the test.
QStringList pageLines(const QByteArray &page)
{
    // Without a final CR LF the last line would have no '\n' after it, and the split would hand it
    // on without its CR check.
    EXPECT_TRUE(page.endsWith("\r\n"));
    QStringList lines;
    // Splitting "a\r\nb\r\n" at LF gives "a\r", "b\r" and a final empty piece. A page's own empty
    // line arrives as "\r" and is kept, so only the piece after the last CR LF stops the loop.
    for (QByteArray line : page.split('\n')) {
        if (line.isEmpty())
            break;  // after the last CR LF
        // A line split at a bare LF has no CR at its end and fails here, with the line in the
        // message.
        EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
        line.chop(1);
        // With the trailing CR removed, any CR still in the line was a bare one.
        EXPECT_FALSE(line.contains('\r')) << line.toStdString();
        // Windows-1252 read back through the same converter's reverse, Latin-1 being its subset here.
        lines << QString::fromLatin1(line);
    }
    return lines;
}

// A failed open is recorded with the path, but the function still returns what readAll gives, so
// the test goes on and its later checks fail too.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// The page of a list built from the given rows, through a list view as the windows have it.
QByteArray pageOf(const QStringList &headers, const QList<QStringList> &rows, const reports::HtmlPage &page,
                  QProgressBar *bar = nullptr)
{
    // The model holds the texts and the view shows them, as the list windows do; the exporter
    // reads through the view.
    ListModel model(headers);
    for (const QStringList &r : rows)
        model.appendTexts(r);
    // The view gets no parent, so it is deleted by hand below, while the model it shows is still
    // alive.
    QTreeView *view = makeListView(nullptr, "lstlista", &model);
    c_relatorios exporter;
    // The bar is passed on as given; only the bar test supplies one, and the other callers leave
    // it null.
    exporter.Progresbar(bar);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // writeListPage reports success as a bool; the page bytes stay in the buffer for the caller.
    EXPECT_TRUE(reports::writeListPage(buffer, page, view, exporter));
    delete view;
    // The buffer's bytes are returned after the view is gone; the page was written in full inside
    // writeListPage.
    return buffer.data();
}

// The first three lines of every page, the charset line naming windows-1252 to match the encoder.
const QStringList kHead = {"<html>", "<head>",
                           "<meta http-equiv='Content-Type' content='text/html; charset=windows-1252'>"};

// The closing lines, items 8 to 15; the "Gerado" line is checked by its beginning and end.
void expectClosing(const QStringList &lines, qsizetype from)
{
    // The closing block is exactly eight lines and nothing may follow it, so the size fixes both
    // where it starts and that the page ends there.
    ASSERT_EQ(lines.size(), from + 8);
    EXPECT_EQ(lines[from], "<BR><p><font face='Arial'><center>");
    // The "Gerado" line holds the moment of writing, so only its fixed parts are checked; " às "
    // must arrive as the single Latin-1 byte 0xE0.
    EXPECT_TRUE(lines[from + 1].startsWith("Gerado ")) << lines[from + 1].toStdString();
    EXPECT_TRUE(lines[from + 1].contains(QString::fromLatin1(" \xe0s "))) << "às in Windows-1252";
    EXPECT_TRUE(lines[from + 1].endsWith("<br>"));
    EXPECT_EQ(lines[from + 2], "<br>");
    EXPECT_EQ(lines[from + 3], "ZELMORA CD/DVD/VHS E LIVROS<br>");
    EXPECT_EQ(lines[from + 4], "<br>");
    // Only this line's ending is fixed by the test; its text is not compared.
    EXPECT_TRUE(lines[from + 5].endsWith("<br>"));
    EXPECT_EQ(lines[from + 6], "<p><a href='https://www.zelmora.com.br'>https://www.zelmora.com.br</a></p><br>");
    EXPECT_EQ(lines[from + 7], "</center></font></p>");
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The encoder.

TEST(Cp1252, EncodesThroughTheConverterAndHandsOverWhatItCannotHold)
{
    // One UTF-8 input with its two expected outputs: characters Windows-1252 cannot hold become
    // numeric references in html and one '?' each in plain.
    struct Case {
        const char *utf8;
        std::string html;  // with numeric references
        std::string plain;  // with question marks
    };
    const Case cases[] = {
        {"abc <&>", "abc <&>", "abc <&>"},
        {"ação Ó", bytes({'a', 0xE7, 0xE3, 'o', ' ', 0xD3}), bytes({'a', 0xE7, 0xE3, 'o', ' ', 0xD3})},
        {"€ “x” — …", bytes({0x80, ' ', 0x93, 'x', 0x94, ' ', 0x97, ' ', 0x85}),
         bytes({0x80, ' ', 0x93, 'x', 0x94, ' ', 0x97, ' ', 0x85})},
        {"あ日", "&#12354;&#26085;", "??"},
        {"a😀b", "a&#128512;b", "a?b"},
        {"Ωé", "&#937;" + bytes({0xE9}), "?" + bytes({0xE9})},
        {"x\xff"
         "y",
         "x&#65533;y", "x?y"},  // a byte that is no UTF-8
        {"é\xc3", bytes({0xE9}) + "&#65533;", bytes({0xE9}) + "?"},  // a sequence cut short
        {"\xc2\x81", "&#129;", "?"},  // a control Windows-1252 leaves undefined
        // Characters met again (the converter's answer is remembered), before and after bytes that are no UTF-8.
        {"éΩ\xffé\xc3\xa9Ω", bytes({0xE9}) + "&#937;&#65533;" + bytes({0xE9, 0xE9}) + "&#937;",
         bytes({0xE9}) + "??" + bytes({0xE9, 0xE9}) + "?"},
    };
    // One encoder serves every case and both forms, so answers remembered from earlier cases are
    // in play when later ones meet the same characters.
    cp1252::Encoder encoder;
    for (const Case &c : cases) {
        std::string html, plain;
        // The third argument picks what an unencodable character becomes; the two calls differ
        // only in that.
        encoder.append(std::string_view(c.utf8), html, cp1252::numericReference);
        encoder.append(std::string_view(c.utf8), plain, cp1252::questionMark);
        EXPECT_EQ(html, c.html) << c.utf8;
        EXPECT_EQ(plain, c.plain) << c.utf8;
    }
    // "あ" appears twice but is reported once: the result lists each code point the page cannot
    // hold once, in the order first met. "ação" and "€" are absent because the code page holds
    // them.
    EXPECT_EQ(encoder.unencodable(QStringView(u"ação € あ😀あ")), (std::vector<char32_t>{0x3042, 0x1F600}));
    // The same check is taken from a QStringView here and from UTF-8 bytes below.
    EXPECT_TRUE(encoder.encodable(QStringView(u"Ópera “€”")));
    EXPECT_FALSE(encoder.encodable(std::string_view("Ελλάδα")));
}

// markup and line pass their bytes through, text escapes and encodes, and line adds CR LF; the
// calls chain because each returns the output.
TEST(HtmlOutput, EscapesDataTextsButNotMarkup)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        reports::HtmlOutput out(buffer);
        out.markup("<td>").text(std::string_view("<img src=x onerror=\"alert('1')\"> & é")).line("</td>");
    }
    // All five HTML-special characters are escaped in text: the quote as &quot; and the apostrophe
    // as &#39;, so data cannot close an attribute or open a tag.
    EXPECT_EQ(buffer.data().toStdString(),
              "<td>&lt;img src=x onerror=&quot;alert(&#39;1&#39;)&quot;&gt; &amp; " + bytes({0xE9}) + "</td>\r\n");
    // escapeHtml on a QString gives the same escaping as text() does on bytes.
    EXPECT_EQ(reports::escapeHtml(QStringLiteral("a<b>&\"c'")), QStringLiteral("a&lt;b&gt;&amp;&quot;c&#39;"));
}

TEST(HtmlOutput, LongTextsAreNeverCutInsideACharacter)
{
    // Long enough to be written in several pieces; the pattern puts piece ends inside "é" and "あ".
    std::string text, expected;
    // Each repeat is 7 input bytes (x, two for é, &, three for あ) and 15 output bytes (x, 0xE9,
    // "&amp;", "&#12354;"): 280000 bytes in and 600000 out. Any cut inside é or あ would show up as
    // a reference or '?' where the expected bytes differ.
    for (int i = 0; i < 40000; ++i) {
        text += "xé&あ";
        expected += "x" + bytes({0xE9}) + "&amp;&#12354;";
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        reports::HtmlOutput out(buffer);
        out.text(text);
    }
    // Byte equality over the whole text shows no piece boundary split a character.
    EXPECT_EQ(buffer.data().toStdString(), expected);
}

// A device that takes at most limit bytes, then refuses every write.
class LimitedDevice final : public QBuffer {
public:
    // limit is the total the device accepts over its life, counted from its current size.
    explicit LimitedDevice(qint64 limit) : m_limit(limit) {}

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        // A write that would pass the limit is refused whole; returning -1 is how a QIODevice
        // reports a failed write. With limit 0 even the first write fails.
        if (size() + len > m_limit)
            return -1;
        return QBuffer::writeData(data, len);
    }

private:
    qint64 m_limit;
};

// A page of more than 4 MiB must arrive byte for byte and in order; a device that stops taking
// bytes must be reported by flush() and failed().
TEST(HtmlOutput, LargePagesArriveWholeAndInOrderAndARefusedWriteIsReported)
{
    // Several megabytes: the buffers are passed on to the writing thread one after another.
    std::string expected;
    // The lambda rebuilds expected on every call, so the same page is known for the full write and
    // for each limited device.
    const auto write = [&expected](reports::HtmlOutput &out) {
        expected.clear();
        for (int i = 0; i < 60000; ++i) {
            const std::string n = std::to_string(i);
            // Each row is about 40 bytes, so 60000 rows give a little over 2 MiB of escaped and
            // encoded text.
            out.markup("<tr><td>").text(std::string_view("linha " + n + " <é>")).line("</td></tr>");
            expected += "<tr><td>linha " + n + " &lt;" + bytes({0xE9}) + "&gt;</td></tr>\r\n";
        }
        // One mark-up piece of 3 MiB (3 << 20 bytes), larger than any row, followed by a thousand
        // short lines after it.
        out.markup("<big>").markup(std::string(3 << 20, 'x')).line("</big>");
        expected += "<big>" + std::string(3 << 20, 'x') + "</big>\r\n";
        for (int i = 0; i < 1000; ++i)
            out.line("fim");
        for (int i = 0; i < 1000; ++i)
            expected += "fim\r\n";
    };
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        bool flushed = false;
        {
            reports::HtmlOutput out(buffer);
            write(out);
            // flush() returns whether every byte reached the device; it is checked while the
            // output still exists, and failed() must agree.
            flushed = out.flush();
            EXPECT_FALSE(out.failed());
        }
        EXPECT_TRUE(flushed);
        // The page must pass 4 MiB (4 << 20 bytes), which the 3 MiB piece plus the rows ensure.
        ASSERT_GT(expected.size(), size_t(4 << 20));
        // Compared with == so that a mismatch reports one line instead of printing megabytes.
        EXPECT_TRUE(buffer.data().toStdString() == expected) << "the page differs";
    }
    // Limit 0 refuses the first write, 1500000 and 4500000 stop mid-page (before and inside or
    // after the big piece), and expected.size() - 1 refuses only the last byte. expected still
    // holds the page from the block above.
    for (const qint64 limit : {qint64(0), qint64(1500000), qint64(4500000), qint64(expected.size() - 1)}) {
        SCOPED_TRACE(limit);
        LimitedDevice device(limit);
        device.open(QIODevice::WriteOnly);
        reports::HtmlOutput out(device);
        write(out);
        // A refused write must surface as a false flush and a set failed flag, even when only one
        // byte was missing.
        EXPECT_FALSE(out.flush());
        EXPECT_TRUE(out.failed());
        // What was taken is the start of the page, nothing after a refused piece.
        const std::string taken = device.data().toStdString();
        // The device itself never holds more than its limit, so this checks the output did not
        // write around a refusal.
        EXPECT_LE(qint64(taken.size()), limit);
        // The bytes taken must equal the page's start: a later piece may not land after a refused
        // one.
        EXPECT_TRUE(expected.compare(0, taken.size(), taken) == 0);
    }
}

TEST(Cp1252, MarkupAndOtherCharactersAnywhereInLongerTexts)
{
    // Texts are copied eight bytes at a time until one needs a look: each odd piece at every place
    // around those blocks, and the # $ % = that share their stretches with mark-up characters.
    struct Piece {
        std::string utf8, html, plain, reference;  // reference: append() with numericReference (no escaping)
    };
    // Each piece gives its UTF-8 text, its Html form (escaped and encoded), its Text form
    // (encoded, '?' for the rest) and append()'s result with references and no escaping.
    const Piece pieces[] = {
        {"<", "&lt;", "<", "<"},
        {"&", "&amp;", "&", "&"},
        {"\"", "&quot;", "\"", "\""},
        {"'", "&#39;", "'", "'"},
        {">", "&gt;", ">", ">"},
        {"#$%=", "#$%=", "#$%=", "#$%="},
        {"é", bytes({0xE9}), bytes({0xE9}), bytes({0xE9})},
        {"€", bytes({0x80}), bytes({0x80}), bytes({0x80})},
        {"千", "&#21315;", "?", "&#21315;"},
        {"😀", "&#128512;", "?", "&#128512;"},
        {"\xff", "&#65533;", "?", "&#65533;"},
    };
    cp1252::Encoder encoder;
    // before runs 0 to 17 and after takes 0, 1, 7, 8 and 9, so each piece starts at every offset
    // across two eight-byte blocks and ends before, at and across a block edge.
    for (const Piece &piece : pieces)
        for (size_t before = 0; before <= 17; ++before)
            for (size_t after : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9)}) {
                const std::string utf8 = std::string(before, 'a') + piece.utf8 + std::string(after, 'z');
                const std::string html = std::string(before, 'a') + piece.html + std::string(after, 'z');
                const std::string plain = std::string(before, 'a') + piece.plain + std::string(after, 'z');
                const std::string reference = std::string(before, 'a') + piece.reference + std::string(after, 'z');
                // write() fills a raw buffer and returns its new end; kGrowth output bytes per
                // input byte are reserved for the largest form, such as "<" becoming "&lt;".
                std::string out(utf8.size() * cp1252::Encoder::kGrowth, '\0');
                out.resize(size_t(encoder.write(utf8, out.data(), cp1252::Encoder::Form::Html) - out.data()));
                EXPECT_EQ(out, html) << utf8;
                // The Text form gets only as many bytes as the input, holding it to never grow:
                // each character becomes at most one byte, "€" going from three bytes to one,
                // "\xff" to one '?'.
                out.assign(utf8.size(), '\0');
                out.resize(size_t(encoder.write(utf8, out.data(), cp1252::Encoder::Form::Text) - out.data()));
                EXPECT_EQ(out, plain) << utf8;
                std::string appended;
                // append() with numericReference encodes but leaves mark-up as is, which the
                // reference column shows for < & " ' >.
                encoder.append(utf8, appended, cp1252::numericReference);
                EXPECT_EQ(appended, reference) << utf8;
            }
}

TEST(HtmlOutput, RowsWrittenAtOnceAreTheTextsWrittenOneByOne)
{
    // Odd cells, short and long; the last row is longer than the buffer and is written piece by piece.
    std::string huge;
    for (int i = 0; i < 40000; ++i)
        huge += "xé&あ";
    // "a\\xFFb" is a literal backslash text, while "\xff\xc3" are bytes that are no UTF-8; empty
    // cells and a row of one cell test the separators, and the huge cell is longer than the
    // buffer.
    const std::vector<std::vector<std::string>> rows = {
        {"", "", ""},
        {"a", "Ação", "€ 5", "千と千尋", "😀", "<&\"'>", "a\\xFFb", "\xff\xc3", "", "Ωé", "#$%="},
        {"<img src=x onerror=\"alert('1')\">", "Título do cd", "", "12345678", "123456789"},
        {"one"},
        {huge, "é"},
    };
    for (const auto &row : rows) {
        // row() takes views; the strings in rows outlive them.
        const std::vector<std::string_view> cells(row.begin(), row.end());
        QBuffer atOnce, oneByOne;
        atOnce.open(QIODevice::WriteOnly);
        oneByOne.open(QIODevice::WriteOnly);
        {
            reports::HtmlOutput out(atOnce);
            // row() writes the opening, the cells with the separator between them, then the
            // closing, all in one call.
            out.row("<tr>\r\n<td nowrap>", cells, "&nbsp;</td>\r\n<td nowrap>", "&nbsp;</td>\r\n</tr>\r\n");
        }
        {
            reports::HtmlOutput out(oneByOne);
            out.markup("<tr>\r\n<td nowrap>");
            for (size_t i = 0; i < cells.size(); ++i)
                (i ? out.markup("&nbsp;</td>\r\n<td nowrap>") : out).text(cells[i]);
            out.markup("&nbsp;</td>\r\n</tr>\r\n");
        }
        // The first 40 bytes of the first cell identify the row in a failure message without
        // printing the huge one.
        EXPECT_EQ(atOnce.data(), oneByOne.data()) << row[0].substr(0, 40);
    }
}

// Cells written from a packed row (each followed by '\0') are the cells written one by one with their
// separators, whatever lies where: mark-up, accents, CJK, bad bytes at the end of a cell, short cells,
// a row shorter or longer than the cells asked, a last cell without its '\0'.
TEST(Cp1252, PackedCellsAreTheCellsWrittenOneByOne)
{
    // Lengths 7, 8 and 9 and "12345678é" set cell ends against the eight-byte blocks; "\xff" and
    // "\xc3" put bad bytes at a cell's end, just before its '\0'.
    const std::vector<std::string> odd = {"",        "a",    "<",       "é",        "千",        "😀",
                                          "\xff",    "\xc3", "abcdefg", "abcdefgh", "abcdefghi", "Ação <&> 'x' \"y\"",
                                          "a\\xFFb", "Ωé€",  "#$%=",    "12345678é"};
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < odd.size(); ++i)
        for (size_t j = 0; j < odd.size(); ++j)
            rows.push_back({odd[i], odd[j], std::string(i % 9, 'x') + odd[(i + j) % odd.size()]});
    // An empty row, one cell and five cells test rows shorter and longer than the three cells
    // asked.
    rows.push_back({});
    rows.push_back({"one"});
    rows.push_back({"a", "b", "c", "d", "e"});
    // Separator i is written after cell i; the last one follows the third cell.
    const std::vector<cp1252::Encoder::Separator> separators = {
        cp1252::Encoder::Separator("&nbsp;</td>\r\n<td nowrap>"), cp1252::Encoder::Separator(""),
        cp1252::Encoder::Separator("\r\n Local do arquivo: ")};
    cp1252::Encoder encoder;
    for (const auto form : {cp1252::Encoder::Form::Html, cp1252::Encoder::Form::Text, cp1252::Encoder::Form::Utf8})
        for (const auto &row : rows)
            for (const bool closed : {true, false}) {
                std::string packed;
                for (const std::string &cell : row)
                    packed += cell + '\0';
                if (!closed && !packed.empty())
                    packed.pop_back();
                // Three cells are always asked; a row that runs out gives empty cells, each still
                // followed by its separator.
                const size_t count = 3;
                std::string expected;
                for (size_t i = 0; i < count; ++i) {
                    const std::string cell = i < row.size() ? row[i] : std::string();
                    std::string bytes(cell.size() * cp1252::Encoder::kGrowth + 8, '\0');
                    bytes.resize(size_t(encoder.write(cell, bytes.data(), form) - bytes.data()));
                    expected += bytes;
                    expected += separators[i].bytes();
                }
                // kBetween bytes are reserved per cell for its separator, on top of kGrowth per
                // input byte.
                std::string out(packed.size() * cp1252::Encoder::kGrowth + count * cp1252::Encoder::kBetween, '\0');
                const char *in = packed.data();
                // in is passed by reference and left just after the last cell read.
                out.resize(
                    size_t(encoder.writeCells(in, packed.data() + packed.size(), count, separators, out.data(), form) -
                           out.data()));
                EXPECT_EQ(out, expected) << packed;
                // in stops after the cells written.
                size_t after = 0;
                for (size_t i = 0; i < std::min(count, row.size()); ++i)
                    after += row[i].size() + 1;
                EXPECT_EQ(size_t(in - packed.data()), std::min(after, packed.size())) << packed;
                // One separator for all.
                out.assign(packed.size() * cp1252::Encoder::kGrowth + count * cp1252::Encoder::kBetween, '\0');
                in = packed.data();
                // A span of one separator puts that separator after every cell.
                out.resize(size_t(encoder.writeCells(in, packed.data() + packed.size(), count,
                                                     std::span(separators).first(1), out.data(), form) -
                                  out.data()));
                std::string joined;
                for (size_t i = 0; i < count; ++i) {
                    const std::string cell = i < row.size() ? row[i] : std::string();
                    std::string bytes(cell.size() * cp1252::Encoder::kGrowth + 8, '\0');
                    bytes.resize(size_t(encoder.write(cell, bytes.data(), form) - bytes.data()));
                    joined += bytes;
                    joined += separators[0].bytes();
                }
                EXPECT_EQ(out, joined) << packed;
            }
}

// A table row from a packed row is the row of its cells (dates, at any column, as shown; cells passed over).
TEST(HtmlOutput, PackedRowsAreTheRowsOfTheirCells)
{
    std::string huge;
    for (int i = 0; i < 40000; ++i)
        huge += "xé&あ";
    // The date text sits in column 1, then in column 0 before a huge cell, so a shown date can
    // land beside cells of any length.
    const std::vector<std::vector<std::string>> rows = {
        {"", "", ""},
        {"a", "2011-05-02", "€ 5", "千と千尋", "😀", "<&\"'>", "a\\xFFb", "\xff\xc3", "", "Ωé", "#$%="},
        {"<img src=x onerror=\"alert('1')\">", "", "Título do cd", "12345678", "123456789"},
        {"one"},
        {huge, "é", "x"},
        {"2011-05-02", huge},
    };
    // The shown form wraps the column and stored text in brackets, so each use of it is visible in
    // the bytes.
    const auto shown = [](size_t column, std::string_view stored) {
        return "[" + std::to_string(column) + std::string(stored) + "]";
    };
    for (const auto &row : rows)
        for (const uint64_t dates : {uint64_t(0), uint64_t(2), uint64_t(1) | uint64_t(1) << 2})
            for (const uint64_t skipped : {uint64_t(0), uint64_t(1), uint64_t(1) << 4 | uint64_t(1) << 6, ~uint64_t(0)})
                for (const size_t count : {size_t(1), size_t(3), size_t(7), size_t(11)}) {
                    std::string packed;
                    for (const std::string &cell : row)
                        packed += cell + '\0';
                    std::vector<std::string> cells;
                    // Column i beyond the row is an empty stored cell; skipped columns leave no
                    // cell; a date column goes through the shown form only when its cell is not
                    // empty.
                    for (size_t i = 0; i < count; ++i) {
                        const std::string stored = i < row.size() ? row[i] : std::string();
                        // Example: row 2 with dates 2 and nothing skipped makes cell 1
                        // "[12011-05-02]"; with every bit skipped no cell is left, and the row
                        // holds only its opening and closing.
                        if (!(skipped >> i & 1))
                            cells.push_back((dates >> i & 1) && !stored.empty() ? shown(i, stored) : stored);
                    }
                    const std::vector<std::string_view> views(cells.begin(), cells.end());
                    QBuffer fromPacked, fromCells;
                    fromPacked.open(QIODevice::WriteOnly);
                    fromCells.open(QIODevice::WriteOnly);
                    {
                        reports::HtmlOutput out(fromPacked);
                        // The arguments are the opening, the packed bytes, how many cells to read,
                        // the two masks, the shown form, the separator and the closing.
                        out.packedRow("<tr>\r\n<td nowrap>", packed, count, skipped, dates, shown,
                                      "&nbsp;</td>\r\n<td nowrap>", "&nbsp;</td>\r\n</tr>\r\n");
                    }
                    {
                        reports::HtmlOutput out(fromCells);
                        out.row("<tr>\r\n<td nowrap>", views, "&nbsp;</td>\r\n<td nowrap>", "&nbsp;</td>\r\n</tr>\r\n");
                    }
                    EXPECT_EQ(fromPacked.data(), fromCells.data())
                        << row[0].substr(0, 40) << " " << dates << " " << skipped << " " << count;
                }
}

// A list whose dates are stored as ISO dates and shown in the short format gives the page of the
// same texts held by any other model (read through data()), in languages whose short dates hold
// numbers, month names or other digits, over many days of every month.
TEST(HtmlPage, DateColumnsAsShown)
{
    // Valid dates, including a leap day, mixed with texts that are no ISO date: a non-leap 29
    // February, month 13, day 0, a trailing letter, missing zeros, slashes, empty.
    QStringList dates = {"2011-05-02",  "",           "2011-05-02", "1799-12-31", "2011-13-40", "abc",
                         "2011-05-02x", "9999-01-01", "2024-02-29", "2023-02-29", "1800-01-01", "2311-12-31",
                         "2011-00-10",  "2011-05-00", "2011-5-02",  "2011/05/02", "2312-01-01", "1999-01-09"};
    // Steps of 2311 days from 1800-01-01 reach about eighty dates below 2312, each at a different
    // day and month.
    for (QDate d(1800, 1, 1); d.year() < 2312; d = d.addDays(2311))
        dates << d.toString(Qt::ISODate);
    // The default locale is kept to be restored after the loop, since setDefault changes it for
    // the whole process.
    const QLocale former;
    const QList<QLocale> locales = {
        QLocale(QLocale::Portuguese, QLocale::Brazil),    QLocale::c(),
        QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::Arabic, QLocale::Egypt),         QLocale(QLocale::Japanese, QLocale::Japan)};
    for (const QLocale &locale : locales) {
        // ListModel shows dates in the default locale's short format, so each pass makes it show
        // them differently.
        QLocale::setDefault(locale);
        ListModel list({"Número", "Data", "Título"});
        // Only column 1 holds dates; the other columns are shown as stored.
        list.setDateColumns({1});
        // This model holds the texts the list shows, read through text(), so its page is the one
        // the list's page must match.
        QStandardItemModel shown(0, 3);
        shown.setHorizontalHeaderLabels({"Número", "Data", "Título"});
        for (int i = 0; i < dates.size(); ++i) {
            const QString title = QStringLiteral("<%1> é").arg(i);
            list.appendTexts({QString::number(i), dates[i], title});
            shown.appendRow(
                {new QStandardItem(QString::number(i)), new QStandardItem(list.text(i, 1)), new QStandardItem(title)});
        }
        // In every locale the first date must be shown in another form than its stored ISO text,
        // or the comparison would prove nothing.
        ASSERT_NE(list.text(0, 1), dates[0]);  // the ISO date is shown otherwise
        // The page is cut at "</table>" so the closing block, whose "Gerado" line holds the time
        // of writing, does not enter the comparison.
        const auto page = [](QAbstractItemModel *model) {
            QTreeView view;
            view.setModel(model);
            c_relatorios exporter;
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            EXPECT_TRUE(reports::writeListPage(buffer, reports::mediaListPage(), &view, exporter));
            QByteArray bytes = buffer.data();
            return bytes.left(bytes.indexOf("</table>"));
        };
        const QByteArray fromList = page(&list);
        EXPECT_EQ(fromList, page(&shown)) << locale.name().toStdString();
        std::string first;
        // The expected first date cell is encoded with numeric references, so a date in digits
        // outside Windows-1252 is looked for the way the page writes it.
        cp1252::Encoder().append(QString("<td nowrap>%1&nbsp;</td>").arg(list.text(0, 1)), first,
                                 cp1252::numericReference);
        EXPECT_TRUE(fromList.contains(first.c_str())) << locale.name().toStdString();
    }
    // Restores the locale the process had, so later tests see their usual defaults.
    QLocale::setDefault(former);
}

// ---------------------------------------------------------------------------------------------------------------
// The page, line by line.

TEST(HtmlPage, LineByLine)
{
    // Accented headers check that header cells are encoded too: ó, í and ê come out as single
    // Latin-1 bytes.
    const QStringList headers = {"Código", "Título", "Gênero"};
    struct Case {
        const char *name;
        reports::HtmlPage page;
        QList<QStringList> rows;
        QStringList head;  // lines 4 to 6 (after the charset line)
        QStringList table;  // the table lines
    };
    // The table opens with an empty line after its tag, then one TH line per header, in the
    // headers' order.
    const QStringList headerRow = {"<table border='2' align='center'>",
                                   "",
                                   "<tr>",
                                   QString::fromLatin1("<TH nowrap bgcolor='#FFFFCC'>C\xf3"
                                                       "digo</th>"),
                                   QString::fromLatin1("<TH nowrap bgcolor='#FFFFCC'>T\xedtulo</th>"),
                                   QString::fromLatin1("<TH nowrap bgcolor='#FFFFCC'>G\xeanero</th>"),
                                   "</tr>"};
    const auto withRows = [&](const QStringList &rowLines) { return headerRow + rowLines + QStringList{"</table>"}; };
    const QString mediaHead = QString::fromLatin1("<center><b>RELAT\xd3RIOS DE CD/DVD/VHS EM HTML</b><br></center>");
    const QString mediaTitle = QString::fromLatin1("<title>Relat\xf3rios de CD/DVD/VHS em HTMLL</title>");
    // An empty list gives no table lines at all, not even headers. Empty cells and a cell of one
    // space still end in "&nbsp;". Mark-up in data arrives escaped, and characters beyond the code
    // page arrive as references.
    const Case cases[] = {
        {"an empty list writes no table", reports::mediaListPage(), {}, {mediaTitle, mediaHead, "<br>"}, {}},
        {"one full row",
         reports::mediaListPage(),
         {{"1", "Abbey Road", "Rock"}},
         {mediaTitle, mediaHead, "<br>"},
         withRows({"<tr>", "<td nowrap>1&nbsp;</td>", "<td nowrap>Abbey Road&nbsp;</td>", "<td nowrap>Rock&nbsp;</td>",
                   "</tr>"})},
        {"an empty first cell and an empty further cell",
         reports::bookListPage(),
         {{"", "Sem código", ""}, {"2", "", " "}},
         {QString::fromLatin1("<title>Relat\xf3rios de livros em HTML</title>"),
          QString::fromLatin1("<center><b>RELAT\xd3RIOS DE LIVROS EM HTML</b><br></center>"), "<br>"},
         withRows({"<tr>", "<td nowrap>&nbsp;</td>",
                   QString::fromLatin1("<td nowrap>Sem c\xf3"
                                       "digo&nbsp;</td>"),
                   "<td nowrap>&nbsp;</td>", "</tr>", "<tr>", "<td nowrap>2&nbsp;</td>", "<td nowrap>&nbsp;</td>",
                   "<td nowrap> &nbsp;</td>", "</tr>"})},
        {"mark-up and characters outside the code page in the data",
         reports::mediaListPage(),
         {{"3", "<b>Tom & Jerry</b>", "あ😀 €"}},
         {mediaTitle, mediaHead, "<br>"},
         withRows({"<tr>", "<td nowrap>3&nbsp;</td>", "<td nowrap>&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;&nbsp;</td>",
                   QString::fromLatin1("<td nowrap>&#12354;&#128512; \x80&nbsp;</td>"), "</tr>"})},
        {"a statistics page has its caption and what it counts",
         reports::statisticsPage(QStringLiteral("Estatísticas por gênero <&>"), QStringLiteral("De filmes")),
         {},
         {QString::fromLatin1("<title>Estat\xedsticas por g\xeanero &lt;&amp;&gt;</title>"),
          QString::fromLatin1("<center><b>ESTAT\xcdSTICAS POR G\xcaNERO &lt;&amp;&gt;</b><br></center>"), "De filmes",
          "<br>"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = pageLines(pageOf(headers, c.rows, c.page));
        // Makes sure the slices below lie inside the page before they are compared.
        ASSERT_GE(lines.size(), 3 + c.head.size() + c.table.size());
        EXPECT_EQ(lines.mid(0, 3), kHead);
        EXPECT_EQ(lines.mid(3, c.head.size()), c.head);
        EXPECT_EQ(lines.mid(3 + c.head.size(), c.table.size()), c.table);
        // The closing block follows the table directly, or the head when there is no table.
        expectClosing(lines, 3 + c.head.size() + c.table.size());
    }
}

TEST(HtmlPage, BarFollowsTheRowsAndEndsEmpty)
{
    // Every value the bar takes is recorded, so the sequence shows each step, not just the end.
    QProgressBar bar;
    QList<int> values;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int v) { values << v; });
    QList<QStringList> rows;
    for (int i = 0; i < 8; ++i)
        rows << QStringList{QString::number(i)};
    pageOf({"Código"}, rows, reports::mediaListPage(), &bar);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    // For eight rows the values are i * 100 / 8 in integer division: 12.5 becomes 12, 37.5 becomes
    // 37. After the last row the bar returns to 0.
    EXPECT_EQ(values, (QList<int>{12, 25, 37, 50, 62, 75, 87, 100, 0}));
}

TEST(HtmlPage, ColumnsInTheOrderShownAfterAHeaderIsDragged)
{
    ListModel model({"A", "B", "C"});
    model.appendTexts({"a", "", "c"});
    QTreeView *view = makeListView(nullptr, "lstlista", &model);
    // Moving the header section changes only the shown order; the model still holds A, B, C.
    view->header()->moveSection(2, 0);  // C dragged before A
    c_relatorios exporter;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    reports::HtmlOutput out(buffer);
    // This call writes only the table, without the head and closing lines, so the page is the
    // table lines alone.
    exporter.Exportar_listaparaHTML(view, out);
    // The output is flushed before the buffer is read because it is still alive at that point.
    out.flush();
    delete view;
    EXPECT_EQ(pageLines(buffer.data()),
              (QStringList{"<table border='2' align='center'>", "", "<tr>", "<TH nowrap bgcolor='#FFFFCC'>C</th>",
                           "<TH nowrap bgcolor='#FFFFCC'>A</th>", "<TH nowrap bgcolor='#FFFFCC'>B</th>", "</tr>",
                           "<tr>", "<td nowrap>c&nbsp;</td>", "<td nowrap>a&nbsp;</td>", "<td nowrap>&nbsp;</td>",
                           "</tr>", "</table>"}));
}

// ---------------------------------------------------------------------------------------------------------------
// The windows' save command.

namespace {

// Fixture for the save command; folder, dialogs, shell, exec, openWindow and field come from
// BookTest.
class HtmlSave : public BookTest {
protected:
    // Each page goes into the test's own folder, under a name chosen per test.
    QString target(const char *name = "lista.html") const { return QDir(folder()).filePath(name); }

    void click(QWidget *w, const char *button) { QTest::mouseClick(field<QPushButton>(w, button), Qt::LeftButton); }
    // ASSERT_TRUE returns from this helper only, so a missing action fails the test without a null
    // call.
    void trigger(QWidget *w, const char *action)
    {
        QAction *a = w->findChild<QAction *>(action);
        ASSERT_TRUE(a) << action;
        a->trigger();
    }

    // The 15 values are bound in order to the 15 placeholders, so v must hold them in the column
    // order of the insert.
    void addItem(const QStringList &v)
    {
        exec("insert into cadcd (\"código\", numero_cd, data, titulo, artista, tipo, conteudo, genero, direcao, "
             "classificacao, idioma, ano, duracao, dist, comentario) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
             v);
    }
    // Items whose titles hold mark-up, accents, "€", CJK and an emoji.
    void addOddItems()
    {
        // Many values carry trailing spaces, and the titles hold mark-up, accents, CJK and emoji,
        // to see the page keep the shown texts.
        addItem({"1", "001 ", "2024-03-05", "<img src=x onerror=alert(1)>", "Tom & Jerry ", "CD", "MÚSICA", "Rock ",
                 " ", "Livre ", "Inglês ", "1969 ", "47 min ", "Apple ", " "});
        addItem({"2", "002 ", "2023-01-10", "Ópera do Malandro", "Chico Buarque ", "DVD", "SHOW", "MPB ", "",
                 "12 anos ", "Português ", "1985 ", "105 min ", "Globo ", "Custa 10 € \"novo\" 'sim'"});
        addItem({"3", "003 ", "2025-07-01", "千と千尋の神隠し", "宮崎駿 ", "DVD", "FILME", "Animação ", "Hayao ",
                 "Livre ", "Japonês ", "2001 ", "125 min ", "Ghibli ", "Ελληνικά "});
        addItem({"4", "004 ", "2022-11-20", "Emoji 🎬😀", "Banda 🎸 ", "VHS", "MISTO", "blues ", "Andy ", "Livre ",
                 "Inglês ", "1971 ", "46 min ", "Rolling ", " "});
    }

    // The table rows of a saved page: each row's cell lines, without the mark-up around them.
    static QList<QStringList> tableRows(const QStringList &lines)
    {
        // The header row has TH lines and no td lines, so it gives an empty list that is dropped
        // at the end.
        QList<QStringList> rows;
        bool inRow = false;
        for (const QString &l : lines) {
            if (l == "<tr>") {
                rows << QStringList();
                inRow = true;
            } else if (l == "</tr>") {
                inRow = false;
            } else if (inRow && l.startsWith("<td nowrap>")) {
                // The 11 characters of "<td nowrap>" and the trailing "&nbsp;</td>" are stripped,
                // leaving the encoded cell text.
                rows.last() << l.mid(11).chopped(QStringLiteral("&nbsp;</td>").size());
            }
        }
        rows.removeAll(QStringList());
        return rows;
    }

    static QStringList firstCells(const QList<QStringList> &rows)
    {
        // value(0) gives an empty string for a row with no cell, so every row keeps its place in
        // the list.
        QStringList out;
        for (const QStringList &r : rows)
            out << r.value(0);
        return out;
    }
};

}  // namespace

TEST_F(HtmlSave, MediaListAsShownAfterAReorderWithBarAndBusyPointer)
{
    addOddItems();
    auto *w = openWindow<frmcd>();
    auto *bar = field<QProgressBar>(w, "barraprogresso");
    // The user re-sorts by title before saving.
    field<QRadioButton>(w, "opttitulo")->click();
    const QStringList order = codes(w->model());
    ASSERT_EQ(order.size(), 4);

    // Each bar value is stored with whether the bar was visible and a wait cursor was set at that
    // moment.
    struct Seen {
        int value;
        bool barShown;
        bool busy;
    };
    QList<Seen> seen;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
        seen << Seen{v, bar->isVisible(),
                     QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor};
    });

    // Dialog answers are queued in the order asked: the file name for the save dialog, then Yes
    // for the question after saving.
    dialogs.answerFile(target());
    dialogs.answerYes();
    click(w, "mnusalvarhtml");

    // Exactly two dialogs: the save dialog, then the question offering to open the page; no error
    // in between.
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[0].kind, "save");
    EXPECT_EQ(dialogs.calls()[0].title, "Salvar relatório em html");
    EXPECT_EQ(dialogs.calls()[0].preset, "Arquivos HTML(*.html)");
    EXPECT_EQ(dialogs.calls()[1].kind, "question");
    EXPECT_EQ(dialogs.calls()[1].title, "Visualizar");
    EXPECT_EQ(dialogs.calls()[1].text, "Os dados foram salvos com sucesso para arquivo, deseja abrir o arquivo agora?");
    // Answering Yes opens the saved file, and only it.
    EXPECT_EQ(shell.opened, QStringList{target()});

    const QList<QStringList> rows = tableRows(pageLines(readFile(target())));
    // The page's rows come in the order the list showed after re-sorting.
    EXPECT_EQ(firstCells(rows), order);
    ASSERT_FALSE(seen.isEmpty());
    // The bar is shown and the pointer busy for every step, the final 0 included.
    for (const Seen &s : seen) {
        EXPECT_TRUE(s.barShown) << s.value;
        EXPECT_TRUE(s.busy) << s.value;
    }
    // After the save the bar ends at 0 and hidden, and no override cursor is left.
    EXPECT_EQ(seen.last().value, 0);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(HtmlSave, PopupEntriesRunTheSameCommand)
{
    addFixture();
    addOddItems();
    struct Case {
        const char *entry;
        std::function<QWidget *()> open;
        QString titleLine;
    };
    // Each popup entry belongs to its own window; the title line tells which page each wrote.
    const Case cases[] = {
        {"mnusalvarpop", [] { return static_cast<QWidget *>(openWindow<frmcd>()); },
         QString::fromLatin1("<title>Relat\xf3rios de CD/DVD/VHS em HTMLL</title>")},
        {"mnuhtmlpop", [] { return static_cast<QWidget *>(openWindow<frmlivros>()); },
         QString::fromLatin1("<title>Relat\xf3rios de livros em HTML</title>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        QWidget *w = c.open();
        // The entry's name is used as the file name, so the two pages do not overwrite each other.
        const QString path = target(c.entry);
        // Clears what the earlier window's save recorded, so calls() counts only this case.
        dialogs.clear();
        dialogs.answerFile(path);
        dialogs.answerNo();
        trigger(w, c.entry);
        ASSERT_EQ(dialogs.calls().size(), 2u);
        EXPECT_EQ(dialogs.calls()[1].title, "Visualizar");
        const QStringList lines = pageLines(readFile(path));
        ASSERT_GT(lines.size(), 3);
        EXPECT_EQ(lines[3], c.titleLine);
        // Both windows list four rows here.
        EXPECT_EQ(tableRows(lines).size(), 4);
        EXPECT_TRUE(shell.opened.isEmpty()) << "No keeps the page closed";
    }
}

TEST_F(HtmlSave, TheBrowserShowsTheListsTexts)
{
    addOddItems();
    auto *w = openWindow<frmcd>();
    dialogs.answerFile(target());
    click(w, "mnusalvarhtml");
    ASSERT_TRUE(QFile::exists(target()));

    // The texts the list shows, written as JSON, are what the script must find in the page.
    const QString expected = QDir(folder()).filePath("shown.json");
    QFile json(expected);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(QJsonDocument(shownAsJson(w->model(), reports::mediaListPage())).toJson());
    json.close();

    QProcess python;
    // The script reads the saved page and the JSON and compares what a browser would show.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(ZELMORA_TESTS_DIR "/reports/page_cells.py"), target(), expected});
    // Waits up to 60000 ms; this fails when python3 cannot be started or does not finish in that
    // time.
    ASSERT_TRUE(python.waitForFinished(60000)) << "python3 is needed to read the page as a browser does";
    EXPECT_EQ(python.exitStatus(), QProcess::NormalExit);
    // A nonzero exit means the page and the shown texts differ; the script's output and errors are
    // printed with the failure.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString()
                                    << python.readAllStandardError().toStdString();
}

TEST_F(HtmlSave, CancelWritesNothingAndSaysNothing)
{
    addFixture();
    auto *w = openWindow<frmlivros>();
    click(w, "mnusalvarhtml");  // no file name queued: the dialog is cancelled
    // Only the save dialog appears: no question, no error message.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].kind, "save");
    EXPECT_EQ(QDir(folder()).entryList({"*.html"}, QDir::Files), QStringList());
    EXPECT_FALSE(field<QProgressBar>(w, "barraprogresso")->isVisible());
}

TEST_F(HtmlSave, AnUnwritableTargetIsReportedAndNotOffered)
{
    addFixture();
    // A folder named like a page, so the chosen target is a folder and not a file.
    QDir(folder()).mkdir("pasta.html");
    // A former page stays as it was when the new one cannot be written in its place.
    struct Case {
        QString path;
        QString message;
    };
    const QString missing = QDir(folder()).filePath("nao-existe/lista.html");
    const QString folderTarget = QDir(folder()).filePath("pasta.html");
    // The messages show the paths with native separators, for a target in a missing folder and for
    // a target that is a folder.
    const Case cases[] = {
        {missing,
         "Ocorreu o seguinte erro: a pasta do arquivo \"" + QDir::toNativeSeparators(missing) + "\" não existe."},
        {folderTarget,
         "Ocorreu o seguinte erro: \"" + QDir::toNativeSeparators(folderTarget) + "\" é uma pasta, não um arquivo."},
    };
    auto *w = openWindow<frmlivros>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        dialogs.clear();
        dialogs.answerFile(c.path);
        dialogs.answerYes();  // would open the page if asked
        click(w, "mnusalvarhtml");
        // The second dialog is the error, in place of the question, so nothing is offered for
        // opening.
        ASSERT_EQ(dialogs.calls().size(), 2u);
        EXPECT_EQ(dialogs.calls()[1].kind, "message");
        EXPECT_EQ(dialogs.calls()[1].icon, MsgIcon::Critical);
        EXPECT_EQ(dialogs.calls()[1].title, "Erro");
        EXPECT_EQ(dialogs.calls()[1].text, c.message);
        EXPECT_TRUE(shell.opened.isEmpty());
        EXPECT_FALSE(field<QProgressBar>(w, "barraprogresso")->isVisible());
        // Drop the queued Yes nobody asked for.
        dialogs = ScriptedDialogs();
    }
}

TEST_F(HtmlSave, AFullDiskKeepsTheFormerPageAndSaysWhy)
{
    addOddItems();
    const QString volume = folder() + "/M";
    // The volume is made small so that it can be filled before the save; it is mounted for this
    // test only.
    const SmallVolume mounted(volume, 12);
    if (!mounted.mounted())
        GTEST_SKIP() << "a small memory disk cannot be mounted here (root only)";
    const QString page = volume + "/lista.html";
    // True only when the whole byte array was written.
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    // A former page is put first, so the test can check it stays unchanged after the failed save.
    ASSERT_TRUE(put(page, "<html>antiga</html>\r\n"));
    ASSERT_TRUE(put(volume + "/ocupa", QByteArray(8192, 'x')));  // no room left
    auto *w = openWindow<frmcd>();
    dialogs.answerFile(page);
    dialogs.answerYes();  // would open the page if asked
    click(w, "mnusalvarhtml");
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.last().kind, "message");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    // The message names the page and says the disk is full.
    EXPECT_EQ(dialogs.last().text,
              QStringLiteral("Ocorreu o seguinte erro: não foi possível gravar o arquivo \"%1\": o disco está cheio.")
                  .arg(page));
    EXPECT_TRUE(shell.opened.isEmpty());
    QFile kept(page);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The former page is left byte for byte as it was.
    EXPECT_EQ(kept.readAll(), "<html>antiga</html>\r\n");
    // Only the two files put there remain, hidden ones included, so the failed save left no other
    // file on the volume.
    EXPECT_EQ(QDir(volume).entryList(QDir::Files | QDir::Hidden), QStringList({"lista.html", "ocupa"}));
}

TEST_F(HtmlSave, ASpecialFileIsNotReplaced)
{
    addFixture();
    const QString fifo = target("canal.html");
    // A FIFO under an .html name; mode 0644 is read and write for the owner, read for the rest.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    auto *w = openWindow<frmlivros>();
    dialogs.answerFile(fifo);
    click(w, "mnusalvarhtml");
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().text,
              QStringLiteral("Ocorreu o seguinte erro: \"%1\" é um canal de comunicação (FIFO), não um arquivo comum, "
                             "e não será substituído. Escolha outro nome de arquivo.")
                  .arg(fifo));
    struct stat st {};
    // lstat looks at the path itself, so this checks the FIFO is still there and was not replaced
    // by a regular file.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(HtmlSave, EachWindowDrivesOnlyItsOwnBar)
{
    addFixture();
    addOddItems();
    QWidget *media = openWindow<frmcd>();
    QWidget *books = openWindow<frmlivros>();
    // Each window's bar records its own values, so a value on the wrong bar shows up in the other
    // list.
    QList<int> mediaValues, bookValues;
    QObject::connect(field<QProgressBar>(media, "barraprogresso"), &QProgressBar::valueChanged,
                     [&](int v) { mediaValues << v; });
    QObject::connect(field<QProgressBar>(books, "barraprogresso"), &QProgressBar::valueChanged,
                     [&](int v) { bookValues << v; });

    dialogs.answerFile(target("livros.html"));
    click(books, "mnusalvarhtml");
    // Four rows give 25, 50, 75, 100, then 0 at the end; the other window's bar stays still.
    EXPECT_EQ(bookValues, (QList<int>{25, 50, 75, 100, 0}));
    EXPECT_TRUE(mediaValues.isEmpty());

    bookValues.clear();
    dialogs.answerFile(target("midia.html"));
    click(media, "mnusalvarhtml");
    EXPECT_EQ(mediaValues, (QList<int>{25, 50, 75, 100, 0}));
    EXPECT_TRUE(bookValues.isEmpty());

    // With the book window gone, the media window still saves and drives its bar.
    books->close();
    // Runs pending deferred deletes, so anything closing the window queued for deletion is gone
    // before the next save.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mediaValues.clear();
    dialogs.answerFile(target("midia2.html"));
    click(media, "mnusalvarhtml");
    EXPECT_EQ(mediaValues, (QList<int>{25, 50, 75, 100, 0}));
    // The page saved after the other window closed still holds the four rows.
    EXPECT_EQ(tableRows(pageLines(readFile(target("midia2.html")))).size(), 4);
}
