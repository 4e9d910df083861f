#include "output/htmloutput.h"

#include <QIODevice>
#include <QString>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace zel::reports {
namespace {

// Calls plain(run) for each stretch without mark-up characters and ref(reference) for each of those.
template <typename Plain, typename Ref>
void splitEscapes(std::string_view s, Plain plain, Ref ref)
{
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const std::string_view r = cp1252::markupReference(s[i]);
        if (!r.empty()) {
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

// The thread that writes the full buffers to the device in the order they were passed, while the page goes on
// in another buffer. Only it touches the device between the first passOn() and finish().
class HtmlOutput::Writer {
public:
    explicit Writer(QIODevice &device) : m_device(device), m_thread([this] { run(); }) {}
    ~Writer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Queues the first used bytes of a full buffer and gives back an empty one (waiting while all are queued).
    std::unique_ptr<char[]> pass(std::unique_ptr<char[]> full, size_t used)
    {
        std::unique_lock lock(m_mutex);
        m_queue.emplace_back(std::move(full), used);
        m_changed.notify_all();
        if (m_free.empty() && m_buffers < kBuffers) {
            ++m_buffers;
            return std::unique_ptr<char[]>(new char[kBuffer]);
        }
        m_changed.wait(lock, [this] { return !m_free.empty(); });
        std::unique_ptr<char[]> empty = std::move(m_free.back());
        m_free.pop_back();
        return empty;
    }

    // Waits until every queued buffer was written; false once a write was refused.
    bool finish()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.empty() && !m_writing; });
        return !m_failed;
    }

private:
    // The buffers in use at once: the one being filled, one being written, one waiting.
    static constexpr int kBuffers = 3;

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            auto [buffer, used] = std::move(m_queue.front());
            m_queue.pop_front();
            m_writing = true;
            const bool skip = m_failed;
            lock.unlock();
            const bool wrote = skip || m_device.write(buffer.get(), qint64(used)) == qint64(used);
            lock.lock();
            m_writing = false;
            m_failed = m_failed || !wrote;
            m_free.push_back(std::move(buffer));
            m_changed.notify_all();
        }
    }

    QIODevice &m_device;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::unique_ptr<char[]>, size_t>> m_queue;
    std::vector<std::unique_ptr<char[]>> m_free;
    int m_buffers = 1;  // made so far (the first came with the output)
    bool m_writing = false;
    bool m_failed = false;
    bool m_stop = false;
    std::thread m_thread;  // last: started once the rest is set up
};

HtmlOutput::HtmlOutput(QIODevice &device)
    : m_device(device),
      m_buffer(new char[kBuffer]),
      m_at(m_buffer.get()),
      m_end(m_buffer.get() + kBuffer),
      m_reference(cp1252::numericReference)
{
}

HtmlOutput::~HtmlOutput() { flush(); }

void HtmlOutput::passOn()
{
    const size_t used = size_t(m_at - m_buffer.get());
    if (m_failed)
        m_at = m_buffer.get();  // nothing more goes out after a refused write
    if (used == 0 || m_failed)
        return;
    if (!m_writer)
        m_writer = std::make_unique<Writer>(m_device);
    m_buffer = m_writer->pass(std::move(m_buffer), used);
    m_at = m_buffer.get();
    m_end = m_at + kBuffer;
}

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

HtmlOutput &HtmlOutput::longText(std::string_view utf8)
{
    // In pieces that fit in the room made for them, never cutting a character in two.
    while (!utf8.empty()) {
        size_t n = std::min(utf8.size(), kMaxPiece);
        while (n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
        room(n * cp1252::Encoder::kGrowth);
        m_at = m_encoder.write(utf8.substr(0, n), m_at, cp1252::Encoder::Form::Html);
        utf8.remove_prefix(n);
    }
    return *this;
}

HtmlOutput &HtmlOutput::row(std::string_view before, std::span<const std::string_view> cells, std::string_view between,
                            std::string_view after)
{
    size_t need = before.size() + after.size();
    for (const std::string_view cell : cells)
        need += cell.size() * cp1252::Encoder::kGrowth + cp1252::Encoder::kBetween;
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
    if (m_writer) {
        passOn();
        if (!m_writer->finish())
            m_failed = true;
        return !m_failed;
    }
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
        utf8, [&out](std::string_view run) { out.append(run); },
        [&out](std::string_view reference) { out.append(reference); });
    return out;
}

QString escapeHtml(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string e = escapeHtml(std::string_view(utf8.constData(), size_t(utf8.size())));
    return QString::fromUtf8(e.data(), qsizetype(e.size()));
}

}  // namespace zel::reports
