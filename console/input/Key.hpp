// SPDX-License-Identifier: MIT
#pragma once

#include "console/input/Ecma48.hpp"

#include <array>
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
