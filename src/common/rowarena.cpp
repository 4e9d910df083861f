#include "common/listmodel.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

// The rows' storage: packed rows, the arena of large blocks and its pool, row batches.

namespace zel {

void PackedRow::add(std::string_view utf8)
{
    m_data.append(utf8);
    m_data.push_back('\0');
}

void PackedRow::add(const QString &text)
{
    const QByteArray u = text.toUtf8();
    add(std::string_view(u.constData(), size_t(u.size())));
}

namespace {
constexpr size_t kLargestBlock = 32 * 1024 * 1024;
constexpr size_t kHugePage = 2 * 1024 * 1024;

#ifdef Q_OS_LINUX
// Large blocks given back by a list are kept for the next load (up to kPoolBytes): its pages are then
// already there, and the next million rows are not paid for again in pages the system zeroes. Kept
// blocks are marked free to the system (MADV_FREE), which takes them back when memory runs short.
constexpr size_t kPoolBytes = 256 * 1024 * 1024;
struct BlockPool {
    std::mutex lock;
    std::vector<std::pair<char *, size_t>> blocks;
    size_t bytes = 0;
};
BlockPool &pool()
{
    static BlockPool p;
    return p;
}

char *takePooled(size_t capacity)
{
    BlockPool &p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    for (size_t i = p.blocks.size(); i-- > 0;) {
        if (p.blocks[i].second == capacity) {
            char *data = p.blocks[i].first;
            p.blocks.erase(p.blocks.begin() + qsizetype(i));
            p.bytes -= capacity;
            return data;
        }
    }
    return nullptr;
}

// False when the pool is full: the caller unmaps the block.
bool givePooled(char *data, size_t capacity)
{
    BlockPool &p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.bytes + capacity > kPoolBytes)
        return false;
#ifdef MADV_FREE
    madvise(data, capacity, MADV_FREE);
#endif
    p.blocks.emplace_back(data, capacity);
    p.bytes += capacity;
    return true;
}
#endif
}  // namespace

RowArena::RowArena(RowArena &&other) noexcept : m_blocks(std::move(other.m_blocks)), m_rowStart(other.m_rowStart)
{
    other.m_blocks.clear();
    other.m_rowStart = 0;
}

RowArena &RowArena::operator=(RowArena &&other) noexcept
{
    if (this != &other) {
        clear();
        m_blocks = std::move(other.m_blocks);
        m_rowStart = other.m_rowStart;
        other.m_blocks.clear();
        other.m_rowStart = 0;
    }
    return *this;
}

void RowArena::appendSlow(std::string_view bytes)
{
    // The open row moves whole to a new block, with room for these bytes and a separator.
    const size_t open = m_blocks.empty() ? 0 : m_blocks.back().used - m_rowStart;
    const size_t needed = open + bytes.size() + 1;
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < bytes.size() + 1) {
        const char *from = m_blocks.empty() ? nullptr : m_blocks.back().data + m_rowStart;
        newBlock(needed);
        Block &b = m_blocks.back();
        if (open > 0) {
            std::memcpy(b.data, from, open);
            m_blocks[m_blocks.size() - 2].used -= open;
        }
        b.used = open;
        m_rowStart = 0;
    }
    Block &b = m_blocks.back();
    if (!bytes.empty())
        std::memcpy(b.data + b.used, bytes.data(), bytes.size());
    b.used += bytes.size();
}

void RowArena::newBlock(size_t atLeast)
{
    // Blocks double up to 32 MB: small lists stay small, big ones take few blocks.
    size_t capacity = m_blocks.empty() ? kFirstBlock : std::min(m_blocks.back().capacity * 2, kLargestBlock);
    capacity = std::max(capacity, atLeast);
    Block b{nullptr, capacity, 0, false};
#ifdef Q_OS_LINUX
    if (capacity >= kHugePage && (b.data = takePooled(capacity)) != nullptr) {
        b.mapped = true;
    } else if (capacity >= kHugePage) {
        void *p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            madvise(p, capacity, MADV_HUGEPAGE);
            b.data = static_cast<char *>(p);
            b.mapped = true;
        }
    }
#endif
    if (!b.data)
        b.data = static_cast<char *>(std::malloc(capacity));
    if (!b.data)
        throw std::bad_alloc();
    m_blocks.push_back(b);
}

std::string_view RowArena::store(std::string_view bytes)
{
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < bytes.size())
        newBlock(bytes.size());
    Block &b = m_blocks.back();
    char *at = b.data + b.used;
    if (!bytes.empty())
        std::memcpy(at, bytes.data(), bytes.size());
    b.used += bytes.size();
    m_rowStart = b.used;
    return {at, bytes.size()};
}

void RowArena::adopt(RowArena &&other)
{
    // The adopted blocks go before the last one, so the block still being filled stays last.
    if (m_blocks.empty()) {
        m_blocks = std::move(other.m_blocks);
        m_rowStart = other.m_rowStart;
    } else {
        m_blocks.insert(m_blocks.end() - 1, other.m_blocks.begin(), other.m_blocks.end());
    }
    other.m_blocks.clear();
}

size_t RowArena::bytesUsed() const
{
    size_t n = 0;
    for (const Block &b : m_blocks)
        n += b.used;
    return n;
}

void RowArena::clear()
{
    for (const Block &b : m_blocks) {
#ifdef Q_OS_LINUX
        if (b.mapped) {
            if (!givePooled(b.data, b.capacity))
                munmap(b.data, b.capacity);
            continue;
        }
#endif
        std::free(b.data);
    }
    m_blocks.clear();
    m_rowStart = 0;
}

void RowBatch::add(const QString &text)
{
    const QByteArray u = text.toUtf8();
    add(std::string_view(u.constData(), size_t(u.size())));
}

void RowBatch::clear()
{
    m_rows.clear();
    m_arena.clear();
}

}  // namespace zel
