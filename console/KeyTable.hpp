// SPDX-License-Identifier: MIT
#pragma once

#include "console/Key.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace console {

// The key strings of one terminal, as its terminfo entry records them, with
// what each does: the entry's Backspace and Enter, a keypad character, or an
// extended key that is ignored whole. Fixed in size; nothing is allocated.
class KeyTable {
  public:
    static constexpr std::size_t maxKeys = 512;
    static constexpr std::size_t maxBytes = 4096;
    // Longer strings are no keys of any terminal known; they are left out.
    static constexpr std::size_t maxKeyLength = 16;

    // What a run of bytes is to the table.
    struct Match {
        const Key* key = nullptr; // the key whose string the bytes are, if any
        bool longer = false;      // true when a longer key string begins with the bytes
    };

    // True for a byte that a key string may begin with: ESC, a C1 control,
    // or a C0 control other than CR, LF, BS and Ctrl-C (nor DEL).
    static bool mayLead(char byte);

    // Adds the terminfo capability `name` with the string `bytes`. Strings that
    // a key decoder reads as keys of their own are left out: those that begin
    // with a printable byte, a byte above the C1 controls, CR, LF, BS, DEL or
    // Ctrl-C, and single bytes that are editing keys. A mouse prefix `kmous`
    // is no key; it only tells whether mouse reports are ESC [ M and 3 bytes.
    void add(std::string_view name, std::string_view bytes);

    // The key whose string `bytes` is, preferring one that does something
    // where several names share the string, and whether a longer key string
    // begins with `bytes`.
    [[nodiscard]] Match match(std::string_view bytes) const;
    // True when ESC [ M (or CSI M) starts a mouse report of 3 more bytes.
    [[nodiscard]] bool mouseReports() const { return mouseReports_; }

  private:
    struct Entry {
        std::uint16_t offset;
        std::uint8_t length;
        Key key;
    };
    std::array<Entry, maxKeys> entries_{};
    std::array<char, maxBytes> bytes_{};
    std::size_t count_ = 0;
    std::size_t used_ = 0;
    bool mouseReports_ = false;
};

// The character or Enter that a VT100 application-keypad code gives (ESC O x
// or SS3 x, with x one of p..y, k, m, j, o, n, l, X, M), if `final` is one.
const Key* keypadKey(char final);

} // namespace console
