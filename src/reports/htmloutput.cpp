/*
 * Writes HTML to a QIODevice through a fixed buffer of kBuffer bytes: text is encoded into the
 * buffer by the cp1252 encoder after room has reserved the worst-case space for it. The first
 * failed device write sets m_failed, and from then on writeThrough and flush skip the device. The
 * destructor flushes whatever remains. The escapeHtml overloads use splitEscapes to copy text,
 * replacing each markup character with its reference.
 */
#include "reports/htmloutput.h"

#include <QIODevice>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace zel::reports {
namespace {

// Calls plain(run) for each stretch without mark-up characters and ref(reference) for each of those.
template <typename Plain, typename Ref>
void splitEscapes(std::string_view s, Plain plain, Ref ref)
{
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // An empty result marks an ordinary byte, which stays part of the current run.
        const std::string_view r = cp1252::markupReference(s[i]);
        if (!r.empty()) {
            if (i > start)
                plain(s.substr(start, i - start));
            ref(r);
            start = i + 1;
        }
    }
    // Sends any run left after the last markup character.
    if (start < s.size())
        plain(s.substr(start));
}

}  // namespace

HtmlOutput::HtmlOutput(QIODevice &device)
    : m_device(device), m_buffer(new char[kBuffer]), m_at(m_buffer.get()), m_end(m_buffer.get() + kBuffer),
      m_reference(cp1252::numericReference)
{
}

HtmlOutput::~HtmlOutput() { flush(); }

HtmlOutput &HtmlOutput::writeThrough(std::string_view bytes)
{
    // The buffer is flushed first so these bytes reach the device after everything written before
    // them.
    flush();
    if (!m_failed && m_device.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        m_failed = true;
    return *this;
}

HtmlOutput &HtmlOutput::markup(QStringView text)
{
    m_scratch.clear();
    // The text is encoded into m_scratch with m_reference, then the bytes go through the
    // string_view overload.
    m_encoder.append(text, m_scratch, m_reference);
    return markup(std::string_view(m_scratch));
}

HtmlOutput &HtmlOutput::longText(std::string_view utf8)
{
    // In pieces that fit in the room made for them, never cutting a character in two.
    while (!utf8.empty()) {
        size_t n = std::min(utf8.size(), kMaxPiece);
        // A byte of the form 10xxxxxx continues a character, so n steps back until it reaches a
        // lead byte and the piece ends just before that character starts.
        while (n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
        // Reserves the largest size n bytes can grow to once encoded.
        room(n * cp1252::Encoder::kGrowth);
        m_at = m_encoder.write(utf8.substr(0, n), m_at, cp1252::Encoder::Form::Html);
        utf8.remove_prefix(n);
    }
    return *this;
}

HtmlOutput &HtmlOutput::row(std::string_view before, std::span<const std::string_view> cells,
                            std::string_view between, std::string_view after)
{
    size_t need = before.size() + after.size();
    // A worst-case estimate: each cell can grow by kGrowth, plus kBetween bytes for the separator
    // that follows it.
    for (const std::string_view cell : cells)
        need += cell.size() * cp1252::Encoder::kGrowth + cp1252::Encoder::kBetween;
    // A separator longer than kBetween would break the estimate, so such rows also take the
    // piece-by-piece path.
    if (between.size() > cp1252::Encoder::kBetween || !room(need)) {
        // Longer than the buffer: piece by piece.
        markup(before);
        for (size_t i = 0; i < cells.size(); ++i)
            (i ? markup(between) : *this).text(cells[i]);
        return markup(after);
    }
    markup(before);
    m_at = m_encoder.writeJoined(cells, between, m_at, cp1252::Encoder::Form::Html);
    return markup(after);
}

HtmlOutput &HtmlOutput::text(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    return this->text(std::string_view(utf8.constData(), size_t(utf8.size())));
}

bool HtmlOutput::flush()
{
    const size_t used = size_t(m_at - m_buffer.get());
    // m_at is reset even after a failure, so the buffer is reused and the unwritten bytes are
    // dropped.
    if (used > 0 && !m_failed && m_device.write(m_buffer.get(), qint64(used)) != qint64(used))
        m_failed = true;
    m_at = m_buffer.get();
    return !m_failed;
}

std::string escapeHtml(std::string_view utf8)
{
    std::string out;
    // The output is at least as long as the input, since references only replace single bytes with
    // longer text.
    out.reserve(utf8.size());
    splitEscapes(
        utf8, [&out](std::string_view run) { out.append(run); }, [&out](std::string_view reference) { out.append(reference); });
    return out;
}

QString escapeHtml(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string e = escapeHtml(std::string_view(utf8.constData(), size_t(utf8.size())));
    return QString::fromUtf8(e.data(), qsizetype(e.size()));
}

}  // namespace zel::reports
