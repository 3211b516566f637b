// SPDX-License-Identifier: MIT
#pragma once
// Bytes looked at eight at a time: a word read where they lie, whose lowest
// byte is the first of them on every machine, and the tests of its bytes
// that a walk over a terminal's entry makes with it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace console::byteWords {

// The signed 16-bit number, low byte first, at `at`.
inline int littleShort(const char* at) {
    const auto low = static_cast<unsigned char>(at[0]);
    const auto high = static_cast<unsigned char>(at[1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8U)));
}

// The eight bytes at `at`, the first of them the word's lowest.
inline std::uint64_t littleWord(const char* at) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, at, sizeof word);
    } else {
        for (std::size_t i = 0; i < sizeof word; ++i) {
            word |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
        }
    }
    return word;
}

// Each byte of the word once: 0x7F in each.
inline constexpr std::uint64_t lowSevenBits = 0x7F7F7F7F7F7F7F7FU;

// A word whose bytes are non-zero exactly where those of `word` are NUL.
inline std::uint64_t nulBytes(std::uint64_t word) {
    return ~(((word & lowSevenBits) + lowSevenBits) | word | lowSevenBits);
}

// A word whose bytes are non-zero exactly where those of `word` are not
// parameter bytes of a control sequence (0x30 to 0x3F).
inline std::uint64_t nonParameterBytes(std::uint64_t word) {
    return (word ^ 0x3030303030303030U) & 0xF0F0F0F0F0F0F0F0U;
}

// The place of the first byte that is not zero in `bytes`, which is not zero.
inline std::size_t firstNonZero(std::uint64_t bytes) {
    return static_cast<std::size_t>(std::countr_zero(bytes)) / 8;
}

} // namespace console::byteWords
