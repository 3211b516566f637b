// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace console {

// What a key does to the line being edited.
enum class KeyKind : std::uint8_t {
    ignored,    // other control keys, and extended keys: arrows, function keys, Alt
    character,  // a printable character, one to four bytes of UTF-8
    enter,      // CR or LF, or the terminal's Enter key
    removeLast, // Backspace (BS or DEL, or the terminal's own) and Ctrl-S
    removeAll,  // a lone Esc and Ctrl-A
    recallOne,  // Ctrl-D
    recallAll,  // Ctrl-F
    // Ctrl-C that reaches the program as a key, where the terminal sends no
    // signal for it: the break, as SIGINT is.
    breakRequest,
};

// One key as the line editor takes it, whichever platform typed it.
struct Key {
    KeyKind kind = KeyKind::ignored;
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;

    [[nodiscard]] std::string_view text() const { return {bytes.data(), size}; }
    friend bool operator==(const Key&, const Key&) = default;
};

// A key that does `kind` and types nothing.
constexpr Key keyOf(KeyKind kind) {
    return Key{kind, {}, 0};
}

// The key that types the ASCII character `ch`.
constexpr Key characterKey(char ch) {
    return Key{KeyKind::character, {ch}, 1};
}

} // namespace console
