// SPDX-License-Identifier: MIT
#pragma once

#include "console/input/ByteWords.hpp"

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

// What the walk of TermInfoEntry::next(), a template and so defined in this
// header, needs to know of an entry's bytes.
namespace entryBytes {

// The standard string capabilities that are keys, by their index among the
// standard strings: the order of term(5) and of ncurses' Caps, in which
// every compiled entry stores its string offsets.
struct StandardKey {
    std::uint16_t index;
    char name[6];
};

inline constexpr StandardKey standardKeys[] = {
    {55, "kbs"},   {56, "ktbc"},  {57, "kclr"},  {58, "kctab"}, {59, "kdch1"}, {60, "kdl1"},
    {61, "kcud1"}, {62, "krmir"}, {63, "kel"},   {64, "ked"},   {65, "kf0"},   {66, "kf1"},
    {67, "kf10"},  {68, "kf2"},   {69, "kf3"},   {70, "kf4"},   {71, "kf5"},   {72, "kf6"},
    {73, "kf7"},   {74, "kf8"},   {75, "kf9"},   {76, "khome"}, {77, "kich1"}, {78, "kil1"},
    {79, "kcub1"}, {80, "kll"},   {81, "knp"},   {82, "kpp"},   {83, "kcuf1"}, {84, "kind"},
    {85, "kri"},   {86, "khts"},  {87, "kcuu1"}, {139, "ka1"},  {140, "ka3"},  {141, "kb2"},
    {142, "kc1"},  {143, "kc3"},  {148, "kcbt"}, {158, "kbeg"}, {159, "kcan"}, {160, "kclo"},
    {161, "kcmd"}, {162, "kcpy"}, {163, "kcrt"}, {164, "kend"}, {165, "kent"}, {166, "kext"},
    {167, "kfnd"}, {168, "khlp"}, {169, "kmrk"}, {170, "kmsg"}, {171, "kmov"}, {172, "knxt"},
    {173, "kopn"}, {174, "kopt"}, {175, "kprv"}, {176, "kprt"}, {177, "krdo"}, {178, "kref"},
    {179, "krfr"}, {180, "krpl"}, {181, "krst"}, {182, "kres"}, {183, "ksav"}, {184, "kspd"},
    {185, "kund"}, {186, "kBEG"}, {187, "kCAN"}, {188, "kCMD"}, {189, "kCPY"}, {190, "kCRT"},
    {191, "kDC"},  {192, "kDL"},  {193, "kslt"}, {194, "kEND"}, {195, "kEOL"}, {196, "kEXT"},
    {197, "kFND"}, {198, "kHLP"}, {199, "kHOM"}, {200, "kIC"},  {201, "kLFT"}, {202, "kMSG"},
    {203, "kMOV"}, {204, "kNXT"}, {205, "kOPT"}, {206, "kPRV"}, {207, "kPRT"}, {208, "kRDO"},
    {209, "kRPL"}, {210, "kRIT"}, {211, "kRES"}, {212, "kSAV"}, {213, "kSPD"}, {214, "kUND"},
    {216, "kf11"}, {217, "kf12"}, {218, "kf13"}, {219, "kf14"}, {220, "kf15"}, {221, "kf16"},
    {222, "kf17"}, {223, "kf18"}, {224, "kf19"}, {225, "kf20"}, {226, "kf21"}, {227, "kf22"},
    {228, "kf23"}, {229, "kf24"}, {230, "kf25"}, {231, "kf26"}, {232, "kf27"}, {233, "kf28"},
    {234, "kf29"}, {235, "kf30"}, {236, "kf31"}, {237, "kf32"}, {238, "kf33"}, {239, "kf34"},
    {240, "kf35"}, {241, "kf36"}, {242, "kf37"}, {243, "kf38"}, {244, "kf39"}, {245, "kf40"},
    {246, "kf41"}, {247, "kf42"}, {248, "kf43"}, {249, "kf44"}, {250, "kf45"}, {251, "kf46"},
    {252, "kf47"}, {253, "kf48"}, {254, "kf49"}, {255, "kf50"}, {256, "kf51"}, {257, "kf52"},
    {258, "kf53"}, {259, "kf54"}, {260, "kf55"}, {261, "kf56"}, {262, "kf57"}, {263, "kf58"},
    {264, "kf59"}, {265, "kf60"}, {266, "kf61"}, {267, "kf62"}, {268, "kf63"}, {355, "kmous"},
};

inline constexpr std::size_t noString = static_cast<std::size_t>(-1);

// The length of the NUL-terminated string at `start`, of which `size` bytes
// lie within its table, or noString where no NUL comes there: eight bytes
// are looked at in one word, so that a key string is one or two looks.
inline std::size_t lengthOf(const char* start, std::size_t size) {
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        if (const std::uint64_t nul = byteWords::nulBytes(byteWords::littleWord(start + at))) {
            return at + byteWords::firstNonZero(nul);
        }
    }
    for (; at < size; ++at) {
        if (start[at] == '\0') {
            return at;
        }
    }
    return noString;
}

// The length of the string at `offset` in the table of `size` bytes at
// `table`, or noString where there is none.
inline std::size_t lengthAt(const char* table, std::size_t size, int offset) {
    // Absent (-1), cancelled (-2) and other negative offsets are past any table.
    const auto at = static_cast<std::size_t>(offset);
    return at >= size ? noString : lengthOf(table + at, size - at);
}

// The name of a standard key, without a call to find its end: every name is
// three to five letters long.
inline std::string_view nameOf(const StandardKey& key) {
    return {key.name, key.name[3] == '\0' ? 3U : key.name[4] == '\0' ? 4U : 5U};
}

} // namespace entryBytes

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

    // Passes over no key string.
    struct NoneOver {
        bool operator()(const char* /*bytes*/, const char* /*limit*/, char /*second*/) const {
            return false;
        }
    };

    // Gives the next key string: each string capability whose name begins
    // with k, the standard ones in their order first, then the extended
    // ones; absent, cancelled and unreadable strings, and extended ones
    // without a readable name, are left out, and so are those that
    // `passOver` passes over. False after the last, and for bytes that are
    // no entry. `passOver(bytes, limit, second)` looks at a key string
    // before its end and its name's end are looked for: its bytes begin at
    // `bytes` and, if it is readable, end with a NUL before `limit`;
    // `second` is the second letter of its name, the one after the k, or
    // NUL. True passes over the string. It is a template, so that the walk
    // and the test are one loop.
    template <typename PassOver = NoneOver> bool next(KeyString& key, PassOver passOver = {});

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
    // How far next() has come: through the standard keys, up to the first
    // that the entry has no place for, then the extended strings.
    std::size_t standardDone_ = 0;
    std::size_t standardEnd_ = 0;
    std::size_t extendedDone_ = 0;
};

template <typename PassOver> bool TermInfoEntry::next(KeyString& key, PassOver passOver) {
    using namespace entryBytes;
    if (!valid_) {
        return false;
    }
    // The walk keeps where it is in locals: a call of `passOver` could
    // otherwise change any member, as far as the compiler knows.
    const char* const bytes = bytes_.data();
    const char* const table = bytes + table_;
    const std::size_t tableSize = tableSize_;
    const char* const offsets = bytes + offsets_;
    const std::size_t standardEnd = standardEnd_;
    for (std::size_t done = standardDone_; done < standardEnd; ++done) {
        const StandardKey& standard = standardKeys[done];
        // A negative offset is past the table too.
        const auto offset = static_cast<std::size_t>(
            byteWords::littleShort(offsets + 2 * std::size_t{standard.index}));
        if (offset >= tableSize || passOver(table + offset, table + tableSize, standard.name[1])) {
            continue;
        }
        const std::size_t length = lengthOf(table + offset, tableSize - offset);
        if (length != noString) {
            standardDone_ = done + 1;
            key = {nameOf(standard), {table + offset, length}};
            return true;
        }
    }
    standardDone_ = standardEnd;
    if (namesAt_ >= extendedTableSize_) {
        return false;
    }
    const char* const extended = bytes + extendedTable_;
    const std::size_t extendedSize = extendedTableSize_;
    const char* const extendedOffsets = bytes + extendedOffsets_;
    const char* const nameOffsets = bytes + extendedNames_;
    const char* const names = extended + namesAt_;
    const std::size_t namesSize = extendedSize - namesAt_;
    const std::size_t extendedCount = extendedCount_;
    for (std::size_t i = extendedDone_; i < extendedCount; ++i) {
        // Only a key's string is read: the name's first byte tells.
        const auto nameOffset =
            static_cast<std::size_t>(byteWords::littleShort(nameOffsets + 2 * i));
        if (nameOffset >= namesSize || names[nameOffset] != 'k') {
            continue;
        }
        const auto offset =
            static_cast<std::size_t>(byteWords::littleShort(extendedOffsets + 2 * i));
        const std::size_t second = nameOffset + 1;
        if (offset >= extendedSize || passOver(extended + offset, extended + extendedSize,
                                               second < namesSize ? names[second] : '\0')) {
            continue;
        }
        const std::size_t nameLength = lengthOf(names + nameOffset, namesSize - nameOffset);
        const std::size_t length = lengthOf(extended + offset, extendedSize - offset);
        if (nameLength != noString && length != noString) {
            extendedDone_ = i + 1;
            key = {{names + nameOffset, nameLength}, {extended + offset, length}};
            return true;
        }
    }
    extendedDone_ = extendedCount;
    return false;
}

} // namespace console
