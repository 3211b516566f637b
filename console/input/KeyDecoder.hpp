// SPDX-License-Identifier: MIT
#pragma once

#include "console/input/ByteWords.hpp"
#include "console/input/Ecma48.hpp"
#include "console/input/Key.hpp"
#include "console/input/KeyTable.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

// The longest key that the generic grammar holds whole: a longer run of
// bytes that still makes no key is decided at this length. A key string of
// the terminal's own is held whole however long it is.
inline constexpr std::size_t grammarHold = 32;

// What the bytes at the front of those not yet taken make.
struct Decision {
    enum class Kind : std::uint8_t {
        more,       // they may still grow into a longer key: wait for more
        key,        // `key`, whose bytes are the first `length`
        openString, // the first `length` bytes of a control string too long to
                    // hold: an ignored key, and the rest of the string goes unread
    };
    Kind kind = Kind::more;
    Key key{};
    std::size_t length = 0;
};

// The key that `bytes` begin with. Printable text and valid UTF-8 are
// characters, a C0 control byte or DEL is the key that it is on its own
// (keyOfControlByte). Bytes that are
// no valid UTF-8 (overlong forms, UTF-16 surrogates, code points above
// U+10FFFF, stray continuation bytes, a lead byte cut short) are an ignored
// key, as a C1 control is. A key string of the terminal's own (`table`, or
// null) is matched whole, however long, the longest match first; what the
// table does not list is read by a generic grammar:
//   ESC [ or CSI (0x9B), parameters, intermediates and a final byte, or up to
//     rxvt's $; ESC [ [ x of the Linux console; ESC [ M and 3 bytes of a mouse
//     report where the table says so, if none of them is a C0 control or DEL
//     (else, or after a pause before all 3, ESC [ M alone);
//   ESC O or SS3 (0x8F), parameters and a final byte; the application keypad
//     types its character or Enter;
//   control strings (ESC P, ESC ], ESC _, ESC ^, ESC X and their C1 forms) up
//     to ST or BEL; a byte that cannot be inside one (any but ASCII's
//     graphic characters) or a pause before the end shows it was none: its
//     introducer alone is an ignored key;
//   an 8-bit CSI, raw or as UTF-8, before bytes that make no sequence, is an
//     ignored key alone;
//   ESC and any other key is that key with Alt;
//   a C1 control, raw or as UTF-8, is an ignored key.
// The grammar reads only the first grammarHold bytes. With `paused` no more
// bytes come: an ESC alone, or before another ESC, is a lone Esc, and
// anything else unfinished is dropped as one ignored key, the whole start of
// a key string of the table's where the bytes are one.
Decision decide(std::string_view bytes, bool paused, const KeyTable* table);

// How the generic grammar reads a key string of a terminal's, whether or not
// the table takes ESC [ M for a mouse report.
enum class Reading : std::uint8_t {
    asKey,     // all of it, and nothing less, as the key given: a key string
               // that reads so needs no place in the terminal's table
    asStart,   // as the start of a longer key, for which it waits
    otherwise, // as another key, or a shorter one, or more than it holds
};
Reading grammarReading(std::string_view bytes, const Key& key);

// Where the parameters of the string at `bytes` end, if it begins with
// ESC [ or ESC O, has a byte after its parameters before `limit`, and they
// end within the grammar's hold; null otherwise.
inline const char* parametersEnd(const char* bytes, const char* limit) {
    const std::ptrdiff_t size = limit - bytes;
    const auto hold = static_cast<std::ptrdiff_t>(grammarHold);
    const char* end = bytes + 2;
    if (size > hold) {
        // No limit within the grammar's hold: the introducer, and the first
        // byte past the parameters, are found in one look at the first eight
        // bytes, which a terminal's key strings rarely fill.
        const std::uint64_t word = byteWords::littleWord(bytes);
        const std::uint64_t introducer = word & 0xFFFFU;
        if (introducer != (ecma48::esc | std::uint64_t{'['} << 8U) &&
            introducer != (ecma48::esc | std::uint64_t{'O'} << 8U)) {
            return nullptr;
        }
        // ESC and [ or O are no parameters.
        const std::uint64_t past = byteWords::nonParameterBytes(word) & ~std::uint64_t{0xFFFF};
        end = bytes + byteWords::firstNonZero(past);
        while (end - bytes < hold && ecma48::isParameter(static_cast<unsigned char>(*end))) {
            ++end;
        }
        // A string that reaches the hold is no key of the grammar's.
        return end - bytes == hold ? nullptr : end;
    }
    if (size < 4 || static_cast<unsigned char>(bytes[0]) != ecma48::esc ||
        (bytes[1] != '[' && bytes[1] != 'O')) {
        return nullptr;
    }
    while (end != limit && ecma48::isParameter(static_cast<unsigned char>(*end))) {
        ++end;
    }
    return limit - end < 2 ? nullptr : end;
}

// The key that the grammar reads all of the NUL-terminated key string at
// `bytes` as, where it is ESC [ or ESC O, parameters and a final byte, the
// shape of nearly every terminal's keys: found in one pass, without its end
// looked for first. Null for any other string, for ESC [ [ and ESC [ M,
// which the grammar reads otherwise, and where no NUL comes before `limit`.
// Inline: a terminal's entry is walked with it, a string at a time.
inline const Key* plainKeyString(const char* bytes, const char* limit) {
    static constexpr Key ignored = keyOf(KeyKind::ignored);
    const char* const final = parametersEnd(bytes, limit);
    if (final == nullptr || !ecma48::isFinal(static_cast<unsigned char>(final[0])) ||
        final[1] != '\0') {
        return nullptr;
    }
    if (final - bytes > 2) {
        return &ignored;
    }
    if (bytes[1] == 'O') {
        const Key* keypad = keypadKey(final[0]);
        return keypad != nullptr ? keypad : &ignored;
    }
    return final[0] == '[' || final[0] == 'M' ? nullptr : &ignored;
}

// Turns the bytes a terminal sends into keys, one at a time: it holds the
// bytes not yet taken, decides at their front, and takes what the key used.
// A pause ends what waits for more. An LF right after a CR belongs to the
// same Enter. The rest of a control string too long to hold goes unread up to
// its end: its terminator, a byte that cannot be inside it, or a pause.
class KeyDecoder {
  public:
    // Gives the terminal's key table, or null where there is none; asked once,
    // by prepare(), or else when a byte that a key string may begin with
    // first comes to the front.
    using TableLoader = const KeyTable* (*)();

    // Room for bytes not yet taken: the longest key string of a table, and
    // as much again as the grammar holds. Untouched, it costs no memory.
    static constexpr std::size_t capacity = KeyTable::maxKeyString + grammarHold;

    explicit KeyDecoder(TableLoader loader = nullptr) noexcept : loader_(loader) {}

    // Adds bytes that came from the terminal, as many as there is room for;
    // gives how many it took. There is always room after next() gave false.
    std::size_t add(std::string_view bytes);
    // Takes the next key from the bytes held; false while they may still
    // grow into a longer key, or none are held.
    bool next(Key& key);
    // True while bytes held wait for more, or the rest of a control string
    // is being passed over: a pause of the Esc delay ends it.
    [[nodiscard]] bool waiting() const { return begin_ < end_ || inString_; }
    // No byte came within the Esc delay: next() takes the bytes held as the
    // keys they are now.
    void pause() { paused_ = true; }
    // Asks for the terminal's key table now, if it has not been asked for:
    // while the game waits for a key and none is held, the table is read off
    // the key's path.
    void prepare() { table(); }

  private:
    [[nodiscard]] std::string_view held() const { return {bytes_.data() + begin_, end_ - begin_}; }
    void take(std::size_t count);
    // Passes over the rest of a control string; false while it goes on.
    bool passString();
    const KeyTable* table();

    // Only the bytes held are ever read: the room is not cleared first, so
    // that a decoder of static storage costs nothing until bytes come.
    std::array<char, capacity> bytes_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool paused_ = false;
    bool afterCr_ = false;
    bool inString_ = false;
    TableLoader loader_;
    const KeyTable* table_ = nullptr;
    bool asked_ = false;
};

} // namespace console
