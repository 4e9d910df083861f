#pragma once
// An HTML page being written to an open device: Windows-1252 bytes, lines
// ending in CR LF. Texts taken from the data are escaped (&, <, >, ", ') and
// characters outside the code page become numeric character references, so
// the page shows exactly the texts of the list and no text turns into mark-up.
// The bytes are gathered and passed to the device in large pieces; once a
// page fills more than one piece, they are written on a thread of their own
// while the next piece is made (the device is then left alone until flush()).

#include "output/cp1252.h"
#include "output/packedrow.h"

#include <QStringView>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace zel::reports {

class HtmlOutput {
public:
    explicit HtmlOutput(QIODevice &device);
    HtmlOutput(const HtmlOutput &) = delete;
    HtmlOutput &operator=(const HtmlOutput &) = delete;
    // Passes what is left to the device (see flush()).
    ~HtmlOutput();

    // Mark-up of our own, written as it stands (letters outside ASCII in Windows-1252).
    HtmlOutput &markup(std::string_view ascii)
    {
        if (!room(ascii.size()))
            return writeThrough(ascii);
        std::memcpy(m_at, ascii.data(), ascii.size());
        m_at += ascii.size();
        return *this;
    }
    HtmlOutput &markup(QStringView text);
    // A text of the data: escaped, outside the code page as "&#N;".
    HtmlOutput &text(std::string_view utf8)
    {
        if (utf8.size() > kMaxPiece || !room(utf8.size() * cp1252::Encoder::kGrowth))
            return longText(utf8);
        m_at = m_encoder.write(utf8, m_at, cp1252::Encoder::Form::Html);
        return *this;
    }
    HtmlOutput &text(QStringView text);
    // A row of a table: before, the texts of the cells (escaped) with between written between each two,
    // then after; the mark-up ASCII. The same bytes as markup(before).text(cell 1).markup(between)…
    // .markup(after), written at once.
    HtmlOutput &row(std::string_view before, std::span<const std::string_view> cells, std::string_view between,
                    std::string_view after);
    // The same row from a row kept packed (ListModel::rowUtf8: each cell followed by '\0'), its first
    // `cells` cells (the cells a short row lacks empty) but those of the columns marked in skipped (bits 0 to
    // 63), written in one pass over the row. The cells of the columns marked in shownColumns are written as
    // shown(column, stored text) gives them (a date as the list shows it).
    template <typename Shown>
    HtmlOutput &packedRow(std::string_view before, std::string_view packed, size_t cells, uint64_t skipped,
                          uint64_t shownColumns, Shown shown, std::string_view between, std::string_view after);
    // CR LF.
    HtmlOutput &endLine()
    {
        room(2);
        *m_at++ = '\r';
        *m_at++ = '\n';
        return *this;
    }
    HtmlOutput &line(std::string_view ascii) { return markup(ascii).endLine(); }

    // Passes the gathered bytes to the device and waits until all are written; false once a write was refused.
    bool flush();
    bool failed() const { return m_failed; }

private:
    class Writer;
    static constexpr size_t kBuffer = 1 << 20;
    // The longest text written at once; a longer one is written in pieces (longText).
    static constexpr size_t kMaxPiece = kBuffer / cp1252::Encoder::kGrowth / 2;

    // Makes room for n more bytes in the buffer (passing it on when full); false when n is larger than it.
    bool room(size_t n)
    {
        if (size_t(m_end - m_at) >= n)
            return true;
        passOn();
        return size_t(m_end - m_at) >= n;
    }
    // Hands the full buffer to the writer's thread (started the first time) and goes on in an empty one.
    void passOn();
    HtmlOutput &writeThrough(std::string_view bytes);
    HtmlOutput &longText(std::string_view utf8);

    // The separator of packedRow() for between.
    const cp1252::Encoder::Separator &separator(std::string_view between)
    {
        if (m_separator.bytes() != between)
            m_separator = cp1252::Encoder::Separator(between);
        return m_separator;
    }

    QIODevice &m_device;
    std::unique_ptr<Writer> m_writer;
    std::unique_ptr<char[]> m_buffer;
    char *m_at;
    char *m_end;
    std::string m_scratch;
    cp1252::Encoder m_encoder;
    cp1252::Replacement m_reference;
    bool m_failed = false;
    cp1252::Encoder::Separator m_separator;
    std::vector<std::string_view> m_split;
};

template <typename Shown>
HtmlOutput &HtmlOutput::packedRow(std::string_view before, std::string_view packed, size_t cells, uint64_t skipped,
                                  uint64_t shownColumns, Shown shown, std::string_view between, std::string_view after)
{
    const auto marked = [](uint64_t marks, size_t column) { return column < 64 && (marks >> column & 1); };
    if (cells > 64 || packed.size() > kMaxPiece || between.size() > cp1252::Encoder::kBetween) {
        // Split, then written as any row.
        m_split.resize(cells);
        splitRow(packed, m_split);
        std::vector<std::string_view> kept;
        std::vector<std::string> owned;
        owned.reserve(64);
        for (size_t c = 0; c < cells; ++c) {
            if (marked(skipped, c))
                continue;
            if (marked(shownColumns, c) && !m_split[c].empty())
                kept.push_back(owned.emplace_back(shown(c, m_split[c])));
            else
                kept.push_back(m_split[c]);
        }
        return row(before, kept, between, after);
    }
    markup(before);
    const cp1252::Encoder::Separator &sep = separator(between);
    const char *in = packed.data();
    const char *const end = in + packed.size();
    bool wrote = false;
    size_t c = 0;
    while (c < cells) {
        // The cells up to the next one passed over or written as shown, in one pass, each followed by between.
        const size_t left = cells - c;
        const uint64_t marks = (shownColumns | skipped) >> c;
        const size_t run = marks ? std::min(size_t(std::countr_zero(marks)), left) : left;
        if (run > 0) {
            room(size_t(end - in) * cp1252::Encoder::kGrowth + run * cp1252::Encoder::kBetween);
            m_at = m_encoder.writeCells(in, end, run, {&sep, 1}, m_at, cp1252::Encoder::Form::Html);
            c += run;
            wrote = true;
            continue;
        }
        const char *cellEnds = cellEnd(in, end);
        const std::string_view stored(in, size_t(cellEnds - in));
        in = cellEnds < end ? cellEnds + 1 : end;
        if (!marked(skipped, c)) {
            if (!stored.empty())
                text(std::string_view(shown(c, stored)));
            markup(between);
            wrote = true;
        }
        ++c;
    }
    // No separator after the last cell (what follows a written between never passes the buffer on before this).
    if (wrote)
        m_at -= between.size();
    return markup(after);
}

// The text with &, <, >, " and ' written as character references (still UTF-8).
std::string escapeHtml(std::string_view utf8);
QString escapeHtml(const QString &text);

}  // namespace zel::reports
