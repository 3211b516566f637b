// SPDX-License-Identifier: MIT
#pragma once

#include "console/input/Ecma48.hpp"
#include "console/input/Key.hpp"
#include "console/input/TermInfoEntry.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

// The key strings of one terminal, as its terminfo entry records them, with
// what each does: the entry's Backspace and Enter, a keypad character, or an
// extended key that is ignored whole. They are held as a trie: a node for
// each start of a key string, in a pool of fixed size; nothing is allocated.
class KeyTable {
  public:
    // Room for the starts of all key strings of any entry: an entry's strings,
    // each with its NUL, take fewer bytes than its file, and a byte of a key
    // string takes at most one node. Only an entry made by hand whose strings
    // share their bytes can need more; what finds no room is left out. The
    // nodes that a table does not use are never touched, and cost no memory.
    static constexpr std::size_t maxNodes = maxEntryBytes;
    // The longest key string that the table can hold.
    static constexpr std::size_t maxKeyString = maxNodes - 1;

    // What the table holds along a run of bytes.
    struct Match {
        std::size_t depth = 0;     // how many of the bytes begin a key string
        bool longer = false;       // true when a key string goes on from those: where
                                   // they are all the bytes, a longer key may still come
        Key key{};                 // the longest key string that the bytes begin with,
        std::size_t keyLength = 0; // and its length; 0 where they begin none
    };

    // True for a byte that a key string may begin with: ESC, a C1 control,
    // or a C0 control other than CR, LF, BS and Ctrl-C (nor DEL).
    static constexpr bool mayLead(char byte) {
        // Bytes whose meaning no terminal's key string may take over: text,
        // the line ends, the Backspaces, and Ctrl-C, which the terminal
        // itself sends as its interrupt.
        const auto u = static_cast<unsigned char>(byte);
        return (ecma48::isC0(u) || ecma48::isC1(u)) && byte != '\r' && byte != '\n' &&
               byte != '\b' && byte != controlByte('C');
    }

    // What the key string `bytes` of the terminfo capability `name` does in
    // the table: the entry's Backspace (kbs) or Enter (kent), the character or
    // Enter of an application-keypad code, or else an ignored key.
    static Key meaningOf(std::string_view name, std::string_view bytes);

    // Adds the terminfo capability `name` with the string `bytes`. Strings that
    // a key decoder reads as keys of their own are left out: those that begin
    // with a printable byte, a byte above the C1 controls, CR, LF, BS, DEL or
    // Ctrl-C, and single control bytes other than the entry's Backspace and
    // Enter, which are keys of their own already. Where several names
    // share a string, the first that does something counts. A mouse prefix
    // `kmous` is no key; it only tells whether mouse reports are ESC [ M and
    // 3 bytes.
    void add(std::string_view name, std::string_view bytes);

    // Walks `bytes` into the key strings, once.
    [[nodiscard]] Match match(std::string_view bytes) const;
    // True when ESC [ M (or CSI M) starts a mouse report of 3 more bytes,
    // each 32 or more and no DEL.
    [[nodiscard]] bool mouseReports() const { return mouseReports_; }

  private:
    // One start of a key string: its last byte, what the key string that
    // ends here does (a kind and, for a keypad key, its character), and the
    // links to its first longer start and to the next start of its length
    // that shares all bytes but the last. Link 0, the root, is no link.
    struct Node {
        char byte = 0;
        bool ends = false;
        KeyKind kind = KeyKind::ignored;
        char typed = 0;
        std::uint16_t child = 0;
        std::uint16_t next = 0;
    };

    [[nodiscard]] std::uint16_t childOf(std::uint16_t node, char byte) const;

    static_assert(maxNodes <= 65536, "a link is 16 bits");
    std::array<Node, maxNodes> nodes_{};
    // Nodes in use beyond the root; a table of none is all zeros.
    std::size_t added_ = 0;
    bool mouseReports_ = false;
};

// The character or Enter that a VT100 application-keypad code gives (ESC O x
// or SS3 x, with x one of p..y, k, m, j, o, n, l, X, M), if `final` is one.
const Key* keypadKey(char final);

} // namespace console
