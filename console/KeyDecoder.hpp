// SPDX-License-Identifier: MIT
#pragma once

#include "console/Key.hpp"
#include "console/KeyTable.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace console {

// The keys that one byte, or one timeout, completes: none, one, or several
// when bytes held back for a longer key turn out to be keys of their own.
class KeyList {
  public:
    static constexpr std::size_t capacity = 40;

    void push(const Key& key) {
        if (count_ < capacity) {
            keys_[count_++] = key;
        }
    }
    void clear() { count_ = 0; }
    [[nodiscard]] const Key* begin() const { return keys_.data(); }
    [[nodiscard]] const Key* end() const { return keys_.data() + count_; }
    [[nodiscard]] std::size_t size() const { return count_; }

  private:
    std::array<Key, capacity> keys_{};
    std::size_t count_ = 0;
};

// Turns the bytes a terminal sends into keys. Printable text and valid UTF-8
// become characters, control bytes the editing keys or ignored keys. Bytes that
// are no valid UTF-8 (overlong forms, UTF-16 surrogates, code points above
// U+10FFFF, stray continuation bytes, a lead byte cut short) are an ignored
// key, as a C1 control is. A key string of
// the terminal's own (its KeyTable) is matched whole, the longest match first;
// what the table does not list is read by a generic grammar:
//   ESC [ or CSI (0x9B), parameters, intermediates and a final byte, or up to
//     rxvt's $; ESC [ [ x of the Linux console; ESC [ M and 3 bytes of a mouse
//     report where the table says so;
//   ESC O or SS3 (0x8F), parameters and a final byte; the application keypad
//     types its character or Enter;
//   control strings (ESC P, ESC ], ESC _, ESC ^, ESC X and their C1 forms) up
//     to ST or BEL;
//   ESC and any other key is that key with Alt;
//   a C1 control, raw or as UTF-8, is a control key.
// Only the editing keys and the keypad do anything; every other key is
// ignored whole. While the bytes so far may still grow into a longer key the
// decoder waits; the caller reports a pause with timeout(), which settles
// them (an ESC alone is a lone Esc). An LF right after a CR belongs to the
// same Enter.
class KeyDecoder {
  public:
    // Gives the terminal's key table, or null where there is none; asked once,
    // when the first byte comes that a key string may begin with.
    using TableLoader = const KeyTable* (*)();

    explicit KeyDecoder(TableLoader loader = nullptr) noexcept : loader_(loader) {}

    // Feeds one byte; appends the keys that it completes to `out`.
    void feed(char byte, KeyList& out);
    // True while bytes are held back for a key still unfinished.
    [[nodiscard]] bool pending() const { return size_ > 0 || swallowing_; }
    // No further byte came in time: settles the bytes held back.
    void timeout(KeyList& out);

    static constexpr std::size_t maxPending = 32;

  private:
    void drain(KeyList& out);
    void ground(char byte, KeyList& out);
    void step(KeyList& out);
    void settle(KeyList& out, bool final);
    void swallow(char byte);
    // Puts bytes back in front of those still to read.
    void unread(std::string_view bytes);
    const KeyTable* table();

    std::array<char, maxPending> pending_{};
    std::size_t size_ = 0;
    // Bytes still to read: the one fed, and those that a settled key left over.
    std::array<char, 2 * maxPending> replay_{};
    std::size_t replaySize_ = 0;
    bool afterCr_ = false;
    bool swallowing_ = false;
    bool swallowedEsc_ = false;
    TableLoader loader_;
    const KeyTable* table_ = nullptr;
    bool asked_ = false;
};

} // namespace console
