// SPDX-License-Identifier: MIT
#pragma once

#include "console/input/Ecma48.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

// What a key is, whichever platform typed it. What it does is the line
// editor's to say.
enum class KeyKind : std::uint8_t {
    ignored,   // a key that is none of the others: arrows, function keys, keys
               // with Alt, mouse reports, C1 controls, bytes of no valid UTF-8
    character, // a printable character, one to four bytes of UTF-8
    enter,     // CR or LF, or the terminal's Enter key
    backspace, // BS or DEL, or the terminal's own Backspace
    escape,    // a lone Esc
    control,   // Ctrl and a letter, or and one of @ [ \ ] ^ _
};

// One key as a platform typed it.
struct Key {
    KeyKind kind = KeyKind::ignored;
    // A character's UTF-8, `size` bytes of it; a control key's letter, upper
    // case, in the first.
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;

    // The UTF-8 that a character types; empty for any other key.
    [[nodiscard]] std::string_view text() const { return {bytes.data(), size}; }
    // The code point that a character types, from its UTF-8, which whoever
    // made the key has checked; 0 for any other key.
    [[nodiscard]] constexpr char32_t codePoint() const {
        if (kind != KeyKind::character || size == 0) {
            return 0;
        }
        const auto lead = static_cast<unsigned char>(bytes[0]);
        char32_t point = size == 1 ? lead : lead & (0x7FU >> size);
        for (std::size_t i = 1; i < size; ++i) {
            point = (point << 6U) | (static_cast<unsigned char>(bytes[i]) & 0x3FU);
        }
        return point;
    }
    friend bool operator==(const Key&, const Key&) = default;
};

// A key of `kind` that carries nothing.
constexpr Key keyOf(KeyKind kind) {
    return Key{kind, {}, 0};
}

// The key that types the ASCII character `ch`.
constexpr Key characterKey(char ch) {
    return Key{KeyKind::character, {ch}, 1};
}

// The key that types the code point `point`, U+0000 to U+10FFFF but for the
// UTF-16 surrogates, as UTF-8.
constexpr Key characterKeyOf(char32_t point) {
    Key key{KeyKind::character, {}, 0};
    auto put = [&key](char32_t value) { key.bytes[key.size++] = static_cast<char>(value); };
    if (point < 0x80) {
        put(point);
    } else if (point < 0x800) {
        put(0xC0U | (point >> 6U));
        put(0x80U | (point & 0x3FU));
    } else if (point < 0x10000) {
        put(0xE0U | (point >> 12U));
        put(0x80U | ((point >> 6U) & 0x3FU));
        put(0x80U | (point & 0x3FU));
    } else {
        put(0xF0U | (point >> 18U));
        put(0x80U | ((point >> 12U) & 0x3FU));
        put(0x80U | ((point >> 6U) & 0x3FU));
        put(0x80U | (point & 0x3FU));
    }
    return key;
}

// Ctrl and `letter`: an upper-case letter, or one of @ [ \ ] ^ _.
constexpr Key ctrl(char letter) {
    return Key{KeyKind::control, {letter}, 0};
}

// The control byte that Ctrl and `letter` sends.
constexpr char controlByte(char letter) {
    return static_cast<char>(letter ^ 0x40);
}

// The key that a C0 control byte or DEL is on its own: CR and LF are Enter,
// BS and DEL Backspace, ESC is Esc, and any other is Ctrl and its letter.
constexpr Key keyOfControlByte(char byte) {
    switch (static_cast<unsigned char>(byte)) {
    case '\r':
    case '\n':
        return keyOf(KeyKind::enter);
    case '\b':
    case ecma48::del:
        return keyOf(KeyKind::backspace);
    case ecma48::esc:
        return keyOf(KeyKind::escape);
    default:
        return ctrl(controlByte(byte));
    }
}

} // namespace console
