/*
 * Writes the disc window's two file lists (the Include list and the disc list) from a ListModel's
 * packed UTF-8 rows in three forms: an HTML page, a text file and a printout. The page goes
 * through reports::HtmlOutput, whose packedRow() puts out each row's kept cells between fixed
 * markup. The text file goes through TextOutput, a 1 MiB buffer whose encoding, Windows-1252 or
 * UTF-8 after a byte-order mark, needsUtf8() settles before the first byte is written. The
 * printout lays each row out on a PrintDevice and relies on modimpressao's shared page counter,
 * report title and header functions, so printFileList() sets those before it prints the first
 * header.
 */
#include "discs/store/fileexports.h"

#include "common/listmodel.h"
#include "common/shell.h"
#include "output/cp1252.h"
#include "output/htmloutput.h"
#include "output/modimpressao.h"
#include "output/packedrow.h"
#include "output/printdevice.h"

#include <QIODevice>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zel::discs {
namespace {

// Columns of the two lists (see includeListHeaders and fileListHeaders).
namespace inc {
// Cell positions in an Include row as it is packed, not the order in which the exports show them.
constexpr int name = 0, size = 1, type = 2, path = 3;
}
namespace disc {
// In the disc row the size comes last, after the path, although the text file and the printout
// show the size before the path.
constexpr int name = 0, title = 1, comment = 2, dataType = 3, mediaType = 4, path = 5, size = 6;
}

const char *const kRightsLine = "© Zelmora. Todos os direitos reservados.";

// The cells a list's exports use, in the order of its HTML row.
std::vector<int> exportedColumns(FileList list)
{
    // needsUtf8() uses these columns only, so the disc list also checks the media type and size;
    // the page leaves those two out, but the text file writes them.
    if (list == FileList::Include)
        return {inc::name, inc::size, inc::type, inc::path};
    return {disc::name, disc::title, disc::comment, disc::dataType, disc::mediaType, disc::path, disc::size};
}

// The cells of one row of the list at a time, split once (the columns of both lists, hidden ones included).
class RowCells {
public:
    // At least 8 slots, so every index in inc and disc stays in range even when the model reports
    // fewer columns.
    explicit RowCells(const ListModel &model) : m_model(model), m_cells(size_t(std::max(model.columnCount(), 8))) {}
    void read(int row) { reports::splitRow(m_model.rowUtf8(row), m_cells); }
    std::string_view operator[](int column) const { return m_cells[size_t(column)]; }

private:
    const ListModel &m_model;
    std::vector<std::string_view> m_cells;
};

// Lines of a text file gathered and passed to the device in large pieces, in Windows-1252
// or, when asked, in UTF-8 after a byte-order mark.
class TextOutput {
public:
    // The byte-order mark goes in through put() as the buffer's first bytes, so it comes before
    // every line; a Windows-1252 file gets none.
    TextOutput(QIODevice &device, bool utf8) : m_device(device), m_utf8(utf8), m_buffer(new char[kBuffer])
    {
        if (utf8)
            put("\xEF\xBB\xBF");
    }
    TextOutput &put(std::string_view utf8)
    {
        // Neither form makes more bytes than the text has.
        if (kBuffer - m_used < utf8.size()) {
            // When the text does not fit in the room left, the buffer is emptied first so the
            // bytes keep their order. Only a text longer than the whole buffer skips it. For
            // example, with 10 bytes free a 20-byte text flushes and is then copied to offset 0.
            flush();
            if (kBuffer < utf8.size())
                return writeThrough(utf8);
        }
        char *const at = m_buffer.get() + m_used;
        // memcpy needs a valid pointer even for zero bytes, and an empty string_view may carry a
        // null data().
        if (m_utf8 && !utf8.empty())
            std::memcpy(at, utf8.data(), utf8.size());
        // Characters outside the code page never come here (the texts were checked); "?" if they did.
        char *const end = m_utf8 ? at + utf8.size() : m_encoder.write(utf8, at, cp1252::Encoder::Form::Text);
        m_used = size_t(end - m_buffer.get());
        return *this;
    }
    TextOutput &put(const char *utf8) { return put(std::string_view(utf8)); }
    // toStdString() gives UTF-8. The temporary string lives until put() returns, which has already
    // copied or encoded it.
    TextOutput &putText(const QString &text) { return put(std::string_view(text.toStdString())); }
    TextOutput &endLine() { return put("\r\n"); }
    TextOutput &line(std::string_view utf8) { return put(utf8).endLine(); }
    // A line of several pieces (labels and cells) written at once.
    TextOutput &line(std::initializer_list<std::string_view> pieces)
    {
        // Room is reserved as each piece's size plus the encoder's kBetween allowance per piece,
        // so writeJoined() cannot run past the buffer.
        size_t need = 0;
        for (const std::string_view piece : pieces)
            need += piece.size() + cp1252::Encoder::kBetween;
        if (kBuffer - m_used < need) {
            flush();
            // Even an empty buffer cannot hold the line, so each piece goes through put(), which
            // writes an oversized piece straight to the device.
            if (kBuffer < need) {
                for (const std::string_view piece : pieces)
                    put(piece);
                return endLine();
            }
        }
        char *end = m_buffer.get() + m_used;
        if (m_utf8) {
            for (const std::string_view piece : pieces)
                if (!piece.empty())
                    end = static_cast<char *>(std::memcpy(end, piece.data(), piece.size())) + piece.size();
        } else {
            // The empty separator joins the pieces directly, as in the UTF-8 branch above.
            end = m_encoder.writeJoined(pieces, {}, end, cp1252::Encoder::Form::Text);
        }
        m_used = size_t(end - m_buffer.get());
        return endLine();
    }
    // The lines of one row of a list, written from its packed form in one pass (see rowLines()).
    TextOutput &row(std::string_view packed, FileList list)
    {
        // The labels are converted to the file's code once, on the first row, and then reused for
        // every later row.
        if (m_rowLines.empty())
            rowLines(list);
        // The bound uses kRowStart's UTF-8 size, which the encoded m_rowStart never exceeds, plus
        // the packed row and an allowance per line and for the two extra writes.
        const size_t need = packed.size() + kRowStart.size() + (m_rowLines.size() + 2) * cp1252::Encoder::kBetween;
        if (kBuffer - m_used < need) {
            flush();
            if (kBuffer < need)
                return rowInPieces(packed, list);
        }
        char *at = m_buffer.get() + m_used;
        std::memcpy(at, m_rowStart.data(), m_rowStart.size());
        at += m_rowStart.size();
        const char *in = packed.data();
        const char *const end = in + packed.size();
        const auto form = m_utf8 ? cp1252::Encoder::Form::Utf8 : cp1252::Encoder::Form::Text;
        if (list == FileList::Include) {
            at = m_encoder.writeCells(in, end, m_rowLines.size(), m_rowLines, at, form);
        } else {
            // The size comes before the path, which comes after it in the row.
            at = m_encoder.writeCells(in, end, 5, std::span(m_rowLines).first(5), at, form);
            // When the path is the row's last cell there is no separator after it, so reading
            // resumes at the end and the size cell comes out empty.
            const char *const pathEnd = reports::cellEnd(in, end);
            const std::string_view path(in, size_t(pathEnd - in));
            in = pathEnd < end ? pathEnd + 1 : end;
            at = m_encoder.writeCells(in, end, 1, std::span(m_rowLines).subspan(5, 1), at, form);
            at = m_encoder.write(path, at, form);
            std::memcpy(at, m_rowLines[6].bytes().data(), m_rowLines[6].bytes().size());
            at += m_rowLines[6].bytes().size();
        }
        m_used = size_t(at - m_buffer.get());
        return *this;
    }
    // A failed write makes every later write a no-op, and the call returns false. m_used is still
    // reset, so the buffer keeps taking text. The writers return this final flush as their result.
    bool flush()
    {
        if (!m_failed && m_used > 0 && m_device.write(m_buffer.get(), qint64(m_used)) != qint64(m_used))
            m_failed = true;
        m_used = 0;
        return !m_failed;
    }

private:
    // The Windows-1252 form is never longer than the UTF-8 text, so a copy of the text's size
    // holds it and is then cut to what the encoder wrote. The caller has flushed first, so the
    // order holds.
    TextOutput &writeThrough(std::string_view utf8)
    {
        // Longer than the buffer: converted whole.
        std::string bytes(utf8);
        if (!m_utf8)
            bytes.resize(size_t(m_encoder.write(utf8, bytes.data(), cp1252::Encoder::Form::Text) - bytes.data()));
        if (!m_failed && m_device.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            m_failed = true;
        return *this;
    }

    // What a row's lines hold besides its cells, in this file's code: m_rowStart, then a cell and the text
    // after it (in the order of the row's cells; on the disc list the size, then the path, last).
    static constexpr std::string_view kRowStart = " Nome do arquivo: ";
    // There is one label for each cell of the list: 4 for the Include list and 7 for the disc
    // list, matching the writeCells() counts in row().
    void rowLines(FileList list)
    {
        const std::vector<std::string_view> texts =
            list == FileList::Include
                ? std::vector<std::string_view>{"  -  Tamanho: ", "\r\n Tipo de arquivo: ", "\r\n Local do arquivo: ",
                                                "\r\n  \r\n"}
                : std::vector<std::string_view>{
                      "  -  Título do cd: ", "\r\n Comentários: ",      " - Tipo de dados: ", "\r\n Tipo de mídia: ",
                      " - Tamanho: ",        "\r\n Local do arquivo: ", "\r\n  \r\n"};
        const auto inCode = [this](std::string_view text) {
            std::string bytes(text);
            if (!m_utf8)
                bytes.resize(size_t(m_encoder.write(text, bytes.data(), cp1252::Encoder::Form::Text) - bytes.data()));
            return bytes;
        };
        m_rowStart = inCode(kRowStart);
        for (const std::string_view text : texts)
            m_rowLines.emplace_back(inCode(text));
    }
    // A row longer than the buffer: its cells one by one.
    TextOutput &rowInPieces(std::string_view packed, FileList list)
    {
        std::vector<std::string_view> cells(8);
        reports::splitRow(packed, cells);
        put(kRowStart);
        if (list == FileList::Include) {
            for (size_t i = 0; i < m_rowLines.size(); ++i)
                put(cells[i]).putEncoded(m_rowLines[i].bytes());
        } else {
            for (size_t i = 0; i < 5; ++i)
                put(cells[i]).putEncoded(m_rowLines[i].bytes());
            put(cells[6]).putEncoded(m_rowLines[5].bytes());
            put(cells[5]).putEncoded(m_rowLines[6].bytes());
        }
        return *this;
    }
    // Bytes already in this file's code.
    TextOutput &putEncoded(std::string_view bytes)
    {
        // The labels given to this method are at most a few dozen bytes, so they fit once the
        // buffer has been flushed.
        if (kBuffer - m_used < bytes.size())
            flush();
        std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
        m_used += bytes.size();
        return *this;
    }

    // 1 MiB, so most files reach the device in a few large writes.
    static constexpr size_t kBuffer = 1 << 20;
    QIODevice &m_device;
    bool m_utf8;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    cp1252::Encoder m_encoder;
    bool m_failed = false;
    std::string m_rowStart;
    std::vector<cp1252::Encoder::Separator> m_rowLines;
};

// True when the generated line or any exported cell holds a character Windows-1252 cannot encode.
// A row holding such a character only in an unexported column, such as a hidden one, still leaves
// the file in Windows-1252.
bool needsUtf8(const ListModel &model, FileList list, const QString &generated)
{
    cp1252::Encoder encoder;
    if (!encoder.encodable(QStringView(generated)))
        return true;
    const std::vector<int> columns = exportedColumns(list);
    // Most rows hold nothing outside the code page: a row is asked whole, its exported cells only when it does.
    RowCells row(model);
    for (int r = 0; r < model.count(); ++r) {
        if (encoder.encodable(model.rowUtf8(r)))
            continue;
        row.read(r);
        for (int c : columns)
            if (!encoder.encodable(row[c]))
                return true;
    }
    return false;
}

}  // namespace

// The page declares windows-1252, and HtmlOutput writes the stored texts escaped. visit(r) runs
// before row r is written. Returns false when the device refused a write.
bool writeFileListHtml(QIODevice &device, const ListModel &model, FileList list, const RowVisit &visit)
{
    const bool include = list == FileList::Include;
    reports::HtmlOutput out(device);
    for (const char *line :
         {"<html>", "<head>", "<meta http-equiv='Content-Language' content='pt-br'>",
          "<meta http-equiv='Content-Type' content='text/html; charset=windows-1252'>",
          "<title>Lista de Arquivos do cd/dvd</title>",
          "<style fprolloverstyle>A:hover {color: red; font-weight: bold}", "</style>",
          "<body topmargin='0' leftmargin='0' rightmargin='0' bottommargin='0' marginwidth='0' marginheight='0'>",
          "<table border='1' width='100%' height='50'>", "<tr>", "<td bgcolor='#99CCFF'>", "<p align='center'>",
          "<font face='Courier' style='font-size: 20pt; font-style: italic'><b>",
          "Lista de Arquivos do CD/DVD</b></font></td>", "</tr>", "</table>", "<table border='1' width='100%'>",
          "<tr>"})
        out.line(line);
    const std::vector<const char *> headings = include
                                                   ? std::vector<const char *>{"Nome do arquivo", "Tamanho",
                                                                               "Tipo de arquivo", "Local do arquivo"}
                                                   : std::vector<const char *>{"Nome do arquivo", "Titulo do cd",
                                                                               "Comentários", "Tipo de dados",
                                                                               "Local do arquivo"};
    // The headings match the kept cells: 4 for the Include list, and 5 for the disc list because
    // two of its 7 cells are skipped.
    for (const char *h : headings)
        out.markup("<td bgcolor='#008080'><font color='#FFFFFF'><b>")
            .markup(QString::fromUtf8(h))
            .line("</b></font></td>");
    out.line("</tr>");

    // The disc list's page leaves out the media type and the size.
    const size_t cells = include ? 4 : 7;
    // Bits 4 (media type) and 6 (size) make a mask of 80, telling packedRow() to drop those cells
    // from the disc rows.
    const uint64_t skipped = include ? 0 : uint64_t(1) << disc::mediaType | uint64_t(1) << disc::size;
    // The cells go out as stored, with no change per column.
    const auto stored = [](size_t, std::string_view text) { return text; };
    for (int r = 0; r < model.count(); ++r) {
        if (visit)
            visit(r);
        out.packedRow("<tr><td>", model.rowUtf8(r), cells, skipped, 0, stored, "</td><td>", "</td>\r\n</tr>\r\n");
    }

    for (const char *line : {"</table>", "<table border='1' width='100%' height='50'>", "<tr>",
                             "<td bgcolor='#99CCFF'>", "<p align='center'>"})
        out.line(line);
    out.line(include ? "<font face='Courier' style='font-size: 14pt'>Gerado com o Zelmora de CD/DVD/VHS<br>"
                     : "<font face='Courier' style='font-size: 14pt'>Gerado com o Zelmora de CD/DVD/VHS e livro<br>");
    out.markup(QString::fromUtf8(kRightsLine)).line("<br>");
    // Escaped once because markup() writes the text as it stands; the address is both the link's
    // target and its text.
    const QString site = reports::escapeHtml(zel::siteAddress());
    out.markup(QStringLiteral("<a href='%1'>%1</a> </font></td>").arg(site)).endLine();
    for (const char *line : {"</tr>", "</table>", "</body>", "</html>"})
        out.line(line);
    return out.flush();
}

// Lets a caller learn before writing whether the text file will be UTF-8, judging the generated
// line by the current time.
bool textNeedsUtf8(const ListModel &model, FileList list)
{
    return needsUtf8(model, list, generatedLine(QDateTime::currentDateTime()));
}

bool writeFileListText(QIODevice &device, const ListModel &model, FileList list, const QDateTime &now,
                       const RowVisit &visit)
{
    const bool include = list == FileList::Include;
    const QString generated = generatedLine(now);
    // The encoding must be known before anything is written, since the byte-order mark comes first
    // and every line, the closing ones included, uses the same code.
    TextOutput out(device, needsUtf8(model, list, generated));
    const std::string rule(135, '-');
    out.line("LISTA DE ARQUIVOS DO CD/DVD");
    out.line("Relatório gerado em TXT");
    out.line(rule);
    for (int r = 0; r < model.count(); ++r) {
        if (visit)
            visit(r);
        out.row(model.rowUtf8(r), list);
    }
    out.line(rule);
    out.putText(generated).endLine();
    out.endLine();
    out.line(include ? "Zelmora de CD/DVD/VHS" : "Zelmora de CD/DVD/VHS e livro");
    out.line(kRightsLine);
    out.putText(zel::siteAddress()).endLine();
    return out.flush();
}

QString fileListTitle() { return QStringLiteral("RELATÓRIO DE ARQUIVOS EM CD-ROM/DVD-ROM"); }

// Uses the default QLocale's long date and time formats, so the text follows the program's locale.
QString generatedLine(const QDateTime &now)
{
    const QLocale locale;
    return QStringLiteral("Gerado em ") + locale.toString(now.date(), QLocale::LongFormat) + QStringLiteral(" às ") +
           locale.toString(now.time(), QLocale::LongFormat);
}

const char *rightsLine() { return kRightsLine; }

// The count text is printed between two 132-character rules of underscores, under the
// "Estatísticas" line.
void printClosingBlock(printing::PrintDevice &p, const QString &count)
{
    modimpressao::quebraPagina();
    p.tab(0);
    p.printLine(QStringLiteral("Estatísticas"));
    p.printRule(QLatin1Char('_'), 132);
    p.printLine(QString());
    p.tab(0);
    p.printLine(count);
    p.printRule(QLatin1Char('_'), 132);
    modimpressao::rodape();
}

void printFileList(printing::PrintDevice &p, const ListModel &model, FileList list, const QString &count,
                   const std::function<void()> &runEvents, const RowVisit &visit)
{
    const bool include = list == FileList::Include;
    // The same header function is called for the first page and passed to quebraLinha() with each
    // row's height.
    void (*header)() = include ? &modimpressao::cabecalhoLivro : &modimpressao::cabecalhoCD;
    auto cell = [&model](int r, int c) {
        const std::string_view s = model.cellUtf8(r, c);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    };

    p.setFontName(QStringLiteral("Arial"));
    // The printable limit is the device height less 1000, rounded, and is computed before any row
    // is laid out.
    const double limit = std::round(p.height() - 1000);
    // The page counter and the report title are shared globals, set here before the first header()
    // call. runEvents runs between the two.
    modimpressao::pagina = 0;
    if (runEvents)
        runEvents();
    modimpressao::tituloRelatorio = fileListTitle();
    header();

    const QString dataTypeLabel = QStringLiteral("Tipo de dados: ");
    const QString mediaTypeLabel = QStringLiteral("Tipo de mídia: ");
    const QString sizeLabel = QStringLiteral("Tamanho: ");
    const int n = model.count();
    for (int r = 0; r < n; ++r) {
        // The font size is set again before each layout and print, since quebraLinha() gets the
        // header function and may run it between rows.
        p.setFontSize(11);
        if (visit)
            visit(r);
        // Every cell wraps within its column; the row's lines count for the limit and the page's end.
        if (include) {
            // Prints three columns, with the type before the size, unlike the row's own order; the
            // path is not printed.
            const printing::PrintDevice::Row row = p.layoutRow(
                {{0, cell(r, inc::name)}, {90, cell(r, inc::type)}, {108, cell(r, inc::size)}});
            modimpressao::quebraLinha(limit, row.height(), header);
            p.setFontSize(11);
            p.printRow(row);
        } else {
            const printing::PrintDevice::Row first = p.layoutRow(
                {{0, cell(r, disc::name)}, {92, cell(r, disc::title)}});
            const printing::PrintDevice::Row second = p.layoutRow({{0, dataTypeLabel + cell(r, disc::dataType)},
                                                                   {50, mediaTypeLabel + cell(r, disc::mediaType)},
                                                                   {92, sizeLabel + cell(r, disc::size)}});
            // Both rows' heights are passed together, so the break decision covers the whole
            // two-line entry. The disc printout leaves out the comment and the path.
            modimpressao::quebraLinha(limit, first.height() + second.height(), header);
            p.setFontSize(11);
            p.printRow(first);
            p.printRow(second);
        }
        p.tab(0);
        p.printLine(QString());
    }
    printClosingBlock(p, count);
}

}  // namespace zel::discs
