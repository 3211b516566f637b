// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

// The largest compiled entry that is read, in either format: ncurses' tic
// writes entries of 16-bit numbers larger than 4,096 bytes too, and its
// libtinfo reads them, so that size is no limit of the legacy format.
inline constexpr std::size_t maxEntryBytes = 32768;

// One key string of an entry: the name of its capability and its bytes.
struct KeyString {
    std::string_view name;
    std::string_view bytes;
};

// The name of the standard string capability at `index` in an entry's
// order, if it names a key (its name begins with k); empty for any other.
std::string_view standardKeyName(std::size_t index);

// The key strings of a compiled terminfo entry, read where its bytes lie.
// term(5) lays an entry out as a header of six 16-bit numbers (the magic,
// 0432 for 16-bit numbers or 01036 for 32-bit ones, and the sizes of the
// names, the booleans, the numbers, the string offsets and the string
// table), then those sections in that order, the numbers at an even offset.
// After them, at an even offset, an extended section may follow: a header of
// five counts, its booleans, its numbers at an even offset, the offsets of
// its strings and of the names of all its capabilities, and one table that
// holds the strings and then the names. Offsets are 16-bit and signed; -1 is
// an absent string and -2 a cancelled one.
//
// Every count and offset is checked against the bytes: an entry whose
// sections do not fit in them is none, and a string whose offset lies
// outside its table, or that has no NUL there, is left out. Nothing is
// copied and nothing allocated.
class TermInfoEntry {
  public:
    // Looks at the bytes of an entry file. They are an entry when the magic
    // is one of the two, the file is no larger than maxEntryBytes, and its
    // sections, the extended section's too where there is one, fit in it.
    explicit TermInfoEntry(std::string_view bytes);

    [[nodiscard]] bool valid() const { return valid_; }

    // A test made of a key string before its end and its name's end are
    // looked for: its bytes begin at `bytes` and, if it is readable, end
    // with a NUL before `limit`; `second` is the second letter of its name,
    // the one after the k, or NUL. True passes over the string.
    using PassOver = bool (*)(const char* bytes, const char* limit, char second);

    // Gives the next key string: each string capability whose name begins
    // with k, the standard ones in their order first, then the extended
    // ones; absent, cancelled and unreadable strings, and extended ones
    // without a readable name, are left out, and so are those that
    // `passOver` (or null) passes over. False after the last, and for bytes
    // that are no entry.
    bool next(KeyString& key, PassOver passOver = nullptr);

    // The entry's bw: Backspace at the first column of a row goes on to the
    // last column of the row above. False for bytes that are no entry.
    [[nodiscard]] bool wrapsBack() const;
    // The entry's cuu1, which moves the cursor one row up; empty where it
    // has none, and for bytes that are no entry.
    [[nodiscard]] std::string_view cursorUp() const;

  private:
    // The 16-bit number at `at`, which the constructor has checked lies
    // within the bytes.
    [[nodiscard]] int shortAt(std::size_t at) const;
    void findExtended(std::size_t at, std::size_t numberSize);

    std::string_view bytes_;
    bool valid_ = false;
    // The standard booleans: where they begin, and how many there are.
    std::size_t booleans_ = 0;
    std::size_t booleanCount_ = 0;
    // The standard strings: where their offsets begin, how many there are,
    // and their table.
    std::size_t offsets_ = 0;
    std::size_t count_ = 0;
    std::size_t table_ = 0;
    std::size_t tableSize_ = 0;
    // The extended strings: their offsets, the offsets of their names, their
    // table and where in it the names begin.
    std::size_t extendedOffsets_ = 0;
    std::size_t extendedNames_ = 0;
    std::size_t extendedCount_ = 0;
    std::size_t extendedTable_ = 0;
    std::size_t extendedTableSize_ = 0;
    std::size_t namesAt_ = 0;
    // How far next() has come: through the standard keys, then the extended strings.
    std::size_t standardDone_ = 0;
    std::size_t extendedDone_ = 0;
};

} // namespace console
