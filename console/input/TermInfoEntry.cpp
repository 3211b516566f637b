// SPDX-License-Identifier: MIT
#include "console/input/TermInfoEntry.hpp"

#include <algorithm>
#include <iterator>

namespace console {

namespace {

// The indexes of term(5) among the standard booleans and strings.
constexpr std::size_t bwIndex = 0;
constexpr std::size_t cuu1Index = 19;

constexpr int legacyMagic = 0432;    // numbers of 16 bits
constexpr int extendedMagic = 01036; // numbers of 32 bits
constexpr std::size_t headerSize = 12;
constexpr std::size_t extendedHeaderSize = 10;

// Rounds an odd offset up to the next even one and leaves an even one alone: 25 becomes 26, 26
// stays.
std::size_t even(std::size_t at) {
    return at + (at & 1U);
}

} // namespace

// A linear scan of the key table. The name returned points into that constant table, so it stays
// good for the whole run.
std::string_view standardKeyName(std::size_t index) {
    for (const entryBytes::StandardKey& key : entryBytes::standardKeys) {
        if (key.index == index) {
            return key.name;
        }
    }
    return {};
}

// valid_ stays false on each early return and is set only once the standard sections are known to
// fit; findExtended() may still take it back.
TermInfoEntry::TermInfoEntry(std::string_view bytes) : bytes_(bytes) {
    // The size is checked first because shortAt() reads without a check of its own, and the
    // header's reads go up to byte 11.
    if (bytes.size() < headerSize || bytes.size() > maxEntryBytes) {
        return;
    }
    const int magic = shortAt(0);
    if (magic != legacyMagic && magic != extendedMagic) {
        return;
    }
    const std::size_t numberSize = magic == legacyMagic ? 2 : 4;
    const int names = shortAt(2);
    const int booleans = shortAt(4);
    const int numbers = shortAt(6);
    const int strings = shortAt(8);
    const int tableSize = shortAt(10);
    // A negative count has to be turned away before the casts below, which would make a huge size
    // of it.
    if (names < 0 || booleans < 0 || numbers < 0 || strings < 0 || tableSize < 0) {
        return;
    }
    // With 10 bytes of names, 3 booleans, 4 numbers of two bytes and 20 strings, the numbers begin
    // at 26 (25 made even), the string offsets at 34 and the table at 74.
    offsets_ = even(headerSize + static_cast<std::size_t>(names + booleans)) +
               static_cast<std::size_t>(numbers) * numberSize;
    table_ = offsets_ + 2 * static_cast<std::size_t>(strings);
    const std::size_t end = table_ + static_cast<std::size_t>(tableSize);
    if (end > bytes.size()) {
        return;
    }
    count_ = static_cast<std::size_t>(strings);
    tableSize_ = static_cast<std::size_t>(tableSize);
    booleans_ = headerSize + static_cast<std::size_t>(names);
    booleanCount_ = static_cast<std::size_t>(booleans);
    // The standard keys are in the order of their places: those past the
    // entry's count are none of its.
    const auto& keys = entryBytes::standardKeys;
    standardEnd_ = std::size(keys);
    // An entry with room for the last key has room for all of them and needs no search. Otherwise
    // the search finds the first key past the count: with 60 strings, the keys at 55 to 59 remain
    // and standardEnd_ is 5. This bound keeps next() from reading offsets beyond the entry's own.
    if (keys[standardEnd_ - 1].index >= count_) {
        standardEnd_ = static_cast<std::size_t>(
            std::partition_point(std::begin(keys), std::end(keys),
                                 [this](const auto& key) { return key.index < count_; }) -
            std::begin(keys));
    }
    valid_ = true;
    findExtended(even(end), numberSize);
}

void TermInfoEntry::findExtended(std::size_t at, std::size_t numberSize) {
    // Fewer bytes than its header: an entry without an extended section.
    if (at + extendedHeaderSize > bytes_.size()) {
        return;
    }
    const int booleans = shortAt(at);
    const int numbers = shortAt(at + 2);
    const int strings = shortAt(at + 4);
    const int tableSize = shortAt(at + 8);
    if (booleans < 0 || numbers < 0 || strings < 0 || tableSize < 0) {
        valid_ = false;
        return;
    }
    // Each capability has a name, but only strings have a value offset too. With 1 boolean, 2
    // numbers and 3 strings there are 6 names: the value offsets take bytes 0 to 5, the names'
    // offsets 6 to 17, those of the strings from 12, and the table follows at 18.
    const auto names = static_cast<std::size_t>(booleans) + static_cast<std::size_t>(numbers) +
                       static_cast<std::size_t>(strings);
    extendedOffsets_ = even(at + extendedHeaderSize + static_cast<std::size_t>(booleans)) +
                       static_cast<std::size_t>(numbers) * numberSize;
    // The names of the strings follow those of the booleans and numbers.
    extendedNames_ = extendedOffsets_ + 2 * names;
    extendedTable_ = extendedOffsets_ + 2 * (static_cast<std::size_t>(strings) + names);
    if (extendedTable_ + static_cast<std::size_t>(tableSize) > bytes_.size()) {
        // A broken extended section makes the whole entry invalid, its standard strings included.
        valid_ = false;
        return;
    }
    extendedCount_ = static_cast<std::size_t>(strings);
    extendedTableSize_ = static_cast<std::size_t>(tableSize);
    // As ncurses reads them, the names begin right after the strings that
    // are there, each with its NUL.
    const char* const table = bytes_.data() + extendedTable_;
    const char* const offsets = bytes_.data() + extendedOffsets_;
    std::size_t namesAt = 0;
    for (std::size_t i = 0; i < extendedCount_; ++i) {
        const std::size_t length = entryBytes::lengthAt(table, extendedTableSize_,
                                                        byteWords::littleShort(offsets + 2 * i));
        // Absent strings take no room in the table: lengths 3 and 4 with an absent one between
        // them put the names at 4 + 5 = 9.
        namesAt += length == entryBytes::noString ? 0 : length + 1;
    }
    namesAt_ = namesAt;
}

int TermInfoEntry::shortAt(std::size_t at) const {
    return byteWords::littleShort(bytes_.data() + at);
}

bool TermInfoEntry::wrapsBack() const {
    // 1 is true; 0 false, and -2 (0xFE) cancelled.
    return valid_ && bwIndex < booleanCount_ && bytes_[booleans_ + bwIndex] == 1;
}

// The view returned points into the entry's bytes and lasts only as long as they do.
std::string_view TermInfoEntry::cursorUp() const {
    if (!valid_ || cuu1Index >= count_) {
        return {};
    }
    const char* const table = bytes_.data() + table_;
    const int offset = shortAt(offsets_ + 2 * cuu1Index);
    const std::size_t length = entryBytes::lengthAt(table, tableSize_, offset);
    // A negative or too large offset has already given noString, so the pointer is formed only for
    // a string within the table.
    return length == entryBytes::noString ? std::string_view{}
                                          : std::string_view(table + offset, length);
}

} // namespace console
