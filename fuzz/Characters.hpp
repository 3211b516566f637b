// SPDX-License-Identifier: MIT
#pragma once

// What the fuzz targets require of the text that keys type: whole, printable
// characters of valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzzing {

// Ends the run with a crash that the fuzzer reports, unless `condition` holds.
inline void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// The length of the UTF-8 form that `lead` begins, or 0 where it begins none.
inline std::size_t formLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC0 || lead >= 0xF8) {
        return 0;
    }
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Requires `form` to be one character of valid UTF-8 in its shortest form,
// of a code point that is no control, no UTF-16 surrogate and no higher than
// U+10FFFF; gives the code point.
inline std::uint32_t requireCharacter(std::string_view form) {
    require(!form.empty() && formLength(static_cast<unsigned char>(form[0])) == form.size());
    const auto lead = static_cast<unsigned char>(form[0]);
    std::uint32_t point = form.size() == 1 ? lead : lead & (0x7FU >> form.size());
    for (const char ch : form.substr(1)) {
        const auto next = static_cast<unsigned char>(ch);
        require((next & 0xC0) == 0x80);
        point = (point << 6U) | (next & 0x3FU);
    }
    constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    require(point >= shortest[form.size()] && point <= 0x10FFFF);
    require(point >= 0x20 && (point < 0x7F || point >= 0xA0));
    require(point < 0xD800 || point > 0xDFFF);
    return point;
}

// Counts the characters of `text`, requiring each to be a whole character.
inline std::size_t wholeCharacters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const std::size_t length = formLength(static_cast<unsigned char>(text[i]));
        require(length > 0 && i + length <= text.size());
        requireCharacter(text.substr(i, length));
        i += length;
    }
    return count;
}

} // namespace fuzzing
