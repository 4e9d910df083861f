#include "reports/htmloutput.h"

#include <QIODevice>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace zel::reports {
namespace {

constexpr size_t kPiece = 1 << 20;

// The reference of each character that must not stand as itself in a page; nullptr for the others.
constexpr std::array<const char *, 128> references()
{
    std::array<const char *, 128> r{};
    r['&'] = "&amp;";
    r['<'] = "&lt;";
    r['>'] = "&gt;";
    r['"'] = "&quot;";
    r['\''] = "&#39;";
    return r;
}
constexpr std::array<const char *, 128> kReferences = references();

// Bytes copied as they stand: ASCII without a reference.
constexpr std::array<bool, 256> plainBytes()
{
    std::array<bool, 256> plain{};
    for (int c = 0; c < 128; ++c)
        plain[size_t(c)] = kReferences[size_t(c)] == nullptr;
    return plain;
}
constexpr std::array<bool, 256> kPlain = plainBytes();

inline const char *referenceOf(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 128 ? kReferences[u] : nullptr;
}

// Calls plain(run) for each stretch without special characters and ref(reference) for each special one.
template <typename Plain, typename Ref>
void splitEscapes(std::string_view s, Plain plain, Ref ref)
{
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (const char *r = referenceOf(s[i])) {
            if (i > start)
                plain(s.substr(start, i - start));
            ref(r);
            start = i + 1;
        }
    }
    if (start < s.size())
        plain(s.substr(start));
}

}  // namespace

HtmlOutput::HtmlOutput(QIODevice &device)
    : m_device(device), m_buffer(new char[kPiece]), m_at(m_buffer.get()), m_end(m_buffer.get() + kPiece),
      m_reference(cp1252::numericReference)
{
}

HtmlOutput::~HtmlOutput() { flush(); }

HtmlOutput &HtmlOutput::writeThrough(std::string_view bytes)
{
    flush();
    if (!m_failed && m_device.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        m_failed = true;
    return *this;
}

HtmlOutput &HtmlOutput::markup(QStringView text)
{
    m_scratch.clear();
    m_encoder.append(text, m_scratch, m_reference);
    return markup(std::string_view(m_scratch));
}

HtmlOutput &HtmlOutput::text(std::string_view utf8)
{
    // Each byte becomes at most kGrowth bytes: "&quot;" takes 6, a byte that is no UTF-8 "&#65533;" 8, and a
    // character outside the code page (2 to 4 bytes) at most "&#1114111;". A piece fits in the room made for it.
    constexpr size_t kGrowth = 8;
    constexpr size_t kMaxPiece = kPiece / kGrowth / 2;
    while (!utf8.empty()) {
        size_t n = std::min(utf8.size(), kMaxPiece);
        // Never cut a character in two.
        while (n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
        room(n * kGrowth);
        textPiece(utf8.substr(0, n));
        utf8.remove_prefix(n);
    }
    return *this;
}

void HtmlOutput::textPiece(std::string_view utf8)
{
    // One pass: stretches of plain ASCII are copied whole, the five special characters become references,
    // and each stretch of other characters goes through the converter.
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    char *o = m_at;
    while (p < end) {
        const char *plain = p;
        while (p < end && kPlain[static_cast<unsigned char>(*p)])
            ++p;
        std::memcpy(o, plain, size_t(p - plain));
        o += p - plain;
        if (p == end)
            break;
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            const char *r = kReferences[c];
            const size_t len = std::strlen(r);
            std::memcpy(o, r, len);
            o += len;
            ++p;
            continue;
        }
        const char *other = p;
        while (p < end && static_cast<unsigned char>(*p) >= 0x80)
            ++p;
        m_scratch.clear();
        m_encoder.append(std::string_view(other, size_t(p - other)), m_scratch, m_reference);
        std::memcpy(o, m_scratch.data(), m_scratch.size());
        o += m_scratch.size();
    }
    m_at = o;
}

HtmlOutput &HtmlOutput::text(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    return this->text(std::string_view(utf8.constData(), size_t(utf8.size())));
}

bool HtmlOutput::flush()
{
    const size_t used = size_t(m_at - m_buffer.get());
    if (used > 0 && !m_failed && m_device.write(m_buffer.get(), qint64(used)) != qint64(used))
        m_failed = true;
    m_at = m_buffer.get();
    return !m_failed;
}

std::string escapeHtml(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    splitEscapes(
        utf8, [&out](std::string_view run) { out.append(run); }, [&out](const char *reference) { out.append(reference); });
    return out;
}

QString escapeHtml(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string e = escapeHtml(std::string_view(utf8.constData(), size_t(utf8.size())));
    return QString::fromUtf8(e.data(), qsizetype(e.size()));
}

}  // namespace zel::reports
