#pragma once
// The cells of a row as the list model keeps it (ListModel::rowUtf8: cells
// separated by '\0'), split once for an export that writes them all, instead
// of looking each cell up from the start of the row.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace zel::reports {

// Where the cell that starts at p ends: at its '\0' separator or at the end of the row.
inline const char *cellEnd(const char *p, const char *end)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time; the lowest byte marked is the first zero (a later mark may be false).
        constexpr uint64_t ones = 0x0101010101010101u, highBits = 0x8080808080808080u;
        while (end - p >= 8) {
            uint64_t eight;
            std::memcpy(&eight, p, 8);
            if (const uint64_t zero = (eight - ones) & ~eight & highBits)
                return p + std::countr_zero(zero) / 8;
            p += 8;
        }
    }
    while (p < end && *p != '\0')
        ++p;
    return p;
}

// Fills cells (sized by the caller to the columns wanted) with the first cells of the packed row;
// the cells a short row lacks are empty.
inline void splitRow(std::string_view packed, std::vector<std::string_view> &cells)
{
    const char *p = packed.data();
    const char *const end = p + packed.size();
    size_t n = 0;
    while (n < cells.size()) {
        const char *e = cellEnd(p, end);
        cells[n++] = std::string_view(p, size_t(e - p));
        if (e == end)
            break;
        p = e + 1;
    }
    for (; n < cells.size(); ++n)
        cells[n] = std::string_view();
}

}  // namespace zel::reports
