// SPDX-License-Identifier: MIT
#include "console/input/CharacterWidth.hpp"

#include "console/input/WidthTable.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace console {

unsigned columnsOf(char32_t point) {
    if (point > 0x10FFFF) {
        return 0;
    }
    using widthTable::starts;
    // The last run of the point's plane that begins at or before it; the
    // first run of each plane begins with the plane.
    const std::uint32_t plane = point >> 16U;
    const auto* const first = starts.begin() + widthTable::planeRuns[plane];
    const auto* const last = starts.begin() + widthTable::planeRuns[plane + 1];
    const auto* const after = std::upper_bound(first, last, point & 0xFFFFU);
    const auto run = static_cast<std::size_t>(after - starts.begin()) - 1;
    return (widthTable::columns[run / 4] >> (run % 4 * 2)) & 3U;
}

unsigned columnsOf(const Key& key) {
    return key.kind == KeyKind::character ? columnsOf(key.codePoint()) : 0;
}

} // namespace console
