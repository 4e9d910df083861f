#include "reports/htmloutput.h"

#include <QIODevice>
#include <QString>

#include <array>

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

HtmlOutput::HtmlOutput(QIODevice &device) : m_device(device) { m_buffer.reserve(kPiece + 4096); }

HtmlOutput::~HtmlOutput() { flush(); }

HtmlOutput &HtmlOutput::markup(std::string_view ascii)
{
    m_buffer.append(ascii);
    return *this;
}

HtmlOutput &HtmlOutput::markup(QStringView text)
{
    m_encoder.append(text, m_buffer, cp1252::numericReference);
    return *this;
}

HtmlOutput &HtmlOutput::text(std::string_view utf8)
{
    splitEscapes(
        utf8, [this](std::string_view run) { m_encoder.append(run, m_buffer, cp1252::numericReference); },
        [this](const char *reference) { m_buffer.append(reference); });
    return *this;
}

HtmlOutput &HtmlOutput::text(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    return this->text(std::string_view(utf8.constData(), size_t(utf8.size())));
}

HtmlOutput &HtmlOutput::endLine()
{
    m_buffer.append("\r\n");
    flushWhenLarge();
    return *this;
}

void HtmlOutput::flushWhenLarge()
{
    if (m_buffer.size() >= kPiece)
        flush();
}

bool HtmlOutput::flush()
{
    if (!m_buffer.empty() && !m_failed) {
        if (m_device.write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size()))
            m_failed = true;
    }
    m_buffer.clear();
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
