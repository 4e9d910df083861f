/*
 * Builds the duplicate-files report in four forms from one Duplicates value: cell rows for a list
 * (duplicateRows), an HTML page, a text file and a printout. Each form walks the groups and,
 * within each group, its copies. A group's copy count and extra space appear only once per group:
 * on its first copy's row in the list and HTML, and on the group's own line in the text and the
 * printout. The optional visit callback receives a running copy index, so a caller can follow
 * progress against the list's row numbers.
 */
#include "discs/store/duplicatelist.h"

#include "common/listmodel.h"
#include "common/shell.h"
#include "output/cp1252.h"
#include "output/htmloutput.h"
#include "output/modimpressao.h"
#include "output/printdevice.h"

#include <QIODevice>
#include <QLocale>

#include <cmath>
#include <string>
#include <string_view>

namespace zel::discs {
namespace {

std::string utf8(const QString &text) { return text.toStdString(); }

QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The cells of the list row of copy c of group g.
struct RowCells {
    // copies and extra own the text that two of the views point to; they stay empty for every copy
    // after the first, so those rows show blank count and extra-space cells. The other views point
    // into g, so a RowCells is used only where it is built.
    std::string copies, extra;
    std::string_view cells[6];
    RowCells(const DuplicateGroup &g, size_t c)
    {
        // Only the group's first row carries the count and the extra space, e.g. a group of 3
        // copies gives "3" on row 0 and blanks on rows 1 and 2.
        if (c == 0) {
            copies = std::to_string(g.copies.size());
            extra = utf8(megabytesText(g.extraHundredths()));
        }
        const DuplicateCopy &copy = g.copies[c];
        cells[DupName] = copy.name;
        cells[DupSize] = g.size;
        cells[DupCopies] = copies;
        cells[DupExtra] = extra;
        cells[DupTitle] = copy.title;
        cells[DupPath] = copy.path;
    }
};

}  // namespace

QString duplicatesCaveat()
{
    return QStringLiteral("Arquivos de mesmo nome (maiúsculas e minúsculas não contam) e mesmo tamanho guardados "
                          "mais de uma vez, em cd/dvd diferentes ou no mesmo. O tamanho é guardado em MB com duas "
                          "casas decimais: arquivos pequenos se agrupam só pelo nome.");
}

QString duplicatesSummary(const Duplicates &d)
{
    if (d.groups.empty())
        return QStringLiteral("Nenhum arquivo duplicado foi encontrado.");
    // groups and extra are qint64 so the singular and plural checks below compare whole counts,
    // e.g. 1 group and 2 extra copies give "grupo" and "cópias extras".
    const qint64 groups = qint64(d.groups.size()), extra = d.extraCopies();
    return QStringLiteral("%1 %2 de arquivos duplicados, %3 %4 ocupando %5.")
        .arg(groups)
        .arg(groups == 1 ? QStringLiteral("grupo") : QStringLiteral("grupos"))
        .arg(extra)
        .arg(extra == 1 ? QStringLiteral("cópia extra") : QStringLiteral("cópias extras"))
        .arg(megabytesText(d.extraHundredths()));
}

QString duplicatesTitle() { return QStringLiteral("RELATÓRIO DE ARQUIVOS DUPLICADOS"); }

RowBatch duplicateRows(const Duplicates &d)
{
    RowBatch rows;
    for (const DuplicateGroup &g : d.groups) {
        for (size_t c = 0; c < g.copies.size(); ++c) {
            const RowCells row(g, c);
            // The six cells are added in array order, which the Dup* indices fix, then endRow
            // closes the row.
            for (const std::string_view cell : row.cells)
                rows.add(cell);
            rows.endRow();
        }
    }
    return rows;
}

bool writeDuplicatesHtml(QIODevice &device, const Duplicates &d, const RowVisit &visit)
{
    reports::HtmlOutput out(device);
    for (const char *line :
         {"<html>", "<head>", "<meta http-equiv='Content-Language' content='pt-br'>",
          "<meta http-equiv='Content-Type' content='text/html; charset=windows-1252'>",
          "<title>Arquivos duplicados</title>", "<style fprolloverstyle>A:hover {color: red; font-weight: bold}",
          "</style>",
          "<body topmargin='0' leftmargin='0' rightmargin='0' bottommargin='0' marginwidth='0' marginheight='0'>",
          "<table border='1' width='100%' height='50'>", "<tr>", "<td bgcolor='#99CCFF'>", "<p align='center'>",
          "<font face='Courier' style='font-size: 20pt; font-style: italic'><b>", "Arquivos duplicados</b></font><br>"})
        out.line(line);
    out.markup("<font face='Courier' style='font-size: 10pt'>").markup(duplicatesCaveat()).line("</font></td>");
    for (const char *line : {"</tr>", "</table>", "<table border='1' width='100%'>", "<tr>"})
        out.line(line);
    for (const QString &h : duplicateHeaders())
        out.markup("<td bgcolor='#008080'><font color='#FFFFFF'><b>").markup(h).line("</b></font></td>");
    out.line("</tr>");

    // r numbers every copy row across all groups, the same numbering duplicateRows produces, and
    // visit is called before each row is written.
    int r = 0;
    for (const DuplicateGroup &g : d.groups) {
        for (size_t c = 0; c < g.copies.size(); ++c, ++r) {
            if (visit)
                visit(r);
            const RowCells row(g, c);
            // Writes the six cells of the row, with the given opening, separator and closing
            // markup around them.
            out.row("<tr><td>", row.cells, "</td><td>", "</td>\r\n</tr>\r\n");
        }
    }

    for (const char *line : {"</table>", "<table border='1' width='100%' height='50'>", "<tr>",
                             "<td bgcolor='#99CCFF'>", "<p align='center'>"})
        out.line(line);
    out.markup("<font face='Courier' style='font-size: 14pt'>").markup(duplicatesSummary(d)).line("<br>");
    out.line("Gerado com o Zelmora de CD/DVD/VHS e livro<br>");
    out.markup(QString::fromUtf8(rightsLine())).line("<br>");
    const QString site = reports::escapeHtml(zel::siteAddress());
    out.markup(QStringLiteral("<a href='%1'>%1</a> </font></td>").arg(site)).endLine();
    for (const char *line : {"</tr>", "</table>", "</body>", "</html>"})
        out.line(line);
    return out.flush();
}

bool writeDuplicatesText(QIODevice &device, const Duplicates &d, const QDateTime &now, const RowVisit &visit)
{
    // Gathered in UTF-8, then written in Windows-1252, or whole in UTF-8 when a text lies outside it.
    std::string text;
    // Each call joins its pieces and ends the line with CRLF; line({}) gives an empty line.
    const auto line = [&text](std::initializer_list<std::string_view> pieces) {
        for (const std::string_view piece : pieces)
            text.append(piece);
        text.append("\r\n");
    };
    const std::string rule(135, '-');
    line({"ARQUIVOS DUPLICADOS"});
    line({"Relatório gerado em TXT"});
    line({utf8(duplicatesCaveat())});
    line({rule});
    int r = 0;
    for (const DuplicateGroup &g : d.groups) {
        // Here visit runs once per group, with the index of the group's first copy: groups of 3
        // and 2 copies give visit(0), then visit(3), matching the list's row numbers.
        if (visit)
            visit(r);
        r += int(g.copies.size());
        const std::string copies = std::to_string(g.copies.size());
        const std::string extra = utf8(megabytesText(g.extraHundredths()));
        line({" Nome do arquivo: ", g.copies.front().name, "  -  Tamanho: ", g.size});
        line({" Cópias: ", copies, "  -  Espaço das cópias extras: ", extra});
        for (const DuplicateCopy &c : g.copies)
            line({"    Título do cd: ", c.title, "  -  Local do arquivo: ", c.path});
        line({"  "});
    }
    line({rule});
    line({utf8(duplicatesSummary(d))});
    line({utf8(generatedLine(now))});
    line({});
    line({"Zelmora de CD/DVD/VHS e livro"});
    line({rightsLine()});
    line({utf8(zel::siteAddress())});

    cp1252::Encoder encoder;
    std::string bytes;
    // The whole text is written in Windows-1252 only when every character fits; a single character
    // outside it sends the file out in UTF-8.
    if (encoder.encodable(text)) {
        bytes.resize(text.size());  // Windows-1252 never takes more bytes than UTF-8
        // write returns the end of what it wrote, so the buffer is shrunk to the bytes actually
        // produced.
        bytes.resize(size_t(encoder.write(text, bytes.data(), cp1252::Encoder::Form::Text) - bytes.data()));
    } else {
        // The UTF-8 byte-order mark lets a reader tell this file from a Windows-1252 one.
        bytes = "\xEF\xBB\xBF" + text;
    }
    // True only when the device took every byte.
    return device.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

namespace {

// Tab stops of the printout: a group's line, then one line per copy below it.
constexpr int kStopName = 0, kStopSize = 60, kStopCopies = 76, kStopExtra = 88;
// Copy lines are indented: the disc title at stop 4 and the path at stop 42, below the group
// line's four columns.
constexpr int kStopTitle = 4, kStopPath = 42;

void duplicatesHeader()
{
    const printing::PrintDevice::Cell headings[] = {{kStopName, QStringLiteral("NOME DO ARQUIVO")},
                                                    {kStopSize, QStringLiteral("TAMANHO")},
                                                    {kStopCopies, QStringLiteral("CÓPIAS")},
                                                    {kStopExtra, QStringLiteral("ESPAÇO EXTRA")}};
    modimpressao::cabecalhoColunas(headings);
}

}  // namespace

void printDuplicates(printing::PrintDevice &p, const Duplicates &d, const std::function<void()> &runEvents,
                     const RowVisit &visit)
{
    p.setFontName(QStringLiteral("Arial"));
    // The limit handed to quebraLinha: the page height less 1000, rounded.
    const double limit = std::round(p.height() - 1000);
    // The page counter is reset before the title and headings are set for this printout.
    modimpressao::pagina = 0;
    if (runEvents)
        runEvents();
    modimpressao::tituloRelatorio = duplicatesTitle();
    duplicatesHeader();

    int r = 0;
    for (const DuplicateGroup &g : d.groups) {
        if (visit)
            visit(r);
        r += int(g.copies.size());
        p.setFontSize(11);
        p.setBold(true);
        // Both the group line and its first copy are laid out before printing so their combined
        // height can decide the page break.
        const printing::PrintDevice::Row head = p.layoutRow({{kStopName, fromUtf8(g.copies.front().name)},
                                                             {kStopSize, fromUtf8(g.size)},
                                                             {kStopCopies, QString::number(g.copies.size())},
                                                             {kStopExtra, megabytesText(g.extraHundredths())}});
        p.setBold(false);
        const printing::PrintDevice::Row firstCopy = p.layoutRow(
            {{kStopTitle, fromUtf8(g.copies.front().title)}, {kStopPath, fromUtf8(g.copies.front().path)}});
        // The group's line stays with its first copy.
        modimpressao::quebraLinha(limit, head.height() + firstCopy.height(), duplicatesHeader);
        // Font size and bold are set again after quebraLinha, which may run duplicatesHeader on a
        // new page.
        p.setFontSize(11);
        p.setBold(true);
        p.printRow(head);
        p.setBold(false);
        p.printRow(firstCopy);
        // Each further copy is checked on its own, so a long group may continue on the next page
        // under repeated headings.
        for (size_t c = 1; c < g.copies.size(); ++c) {
            const printing::PrintDevice::Row copy = p.layoutRow(
                {{kStopTitle, fromUtf8(g.copies[c].title)}, {kStopPath, fromUtf8(g.copies[c].path)}});
            modimpressao::quebraLinha(limit, copy.height(), duplicatesHeader);
            p.setFontSize(11);
            p.printRow(copy);
        }
        // A tab back to column 0 and an empty line separate one group from the next.
        p.tab(0);
        p.printLine(QString());
    }
    // The summary closes the printout, after all the groups.
    printClosingBlock(p, duplicatesSummary(d));
}

}  // namespace zel::discs
