// SPDX-License-Identifier: MIT
#include "console/input/TermInfoEntry.hpp"

#include <cstring>
#include <iterator>

namespace console {

namespace {

// The standard string capabilities that are keys, by their index among the
// standard strings: the order of term(5) and of ncurses' Caps, in which
// every compiled entry stores its string offsets.
struct StandardKey {
    std::uint16_t index;
    char name[6];
};

constexpr StandardKey standardKeys[] = {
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

// The indexes of term(5) among the standard booleans and strings.
constexpr std::size_t bwIndex = 0;
constexpr std::size_t cuu1Index = 19;

constexpr int legacyMagic = 0432;    // numbers of 16 bits
constexpr int extendedMagic = 01036; // numbers of 32 bits
constexpr std::size_t headerSize = 12;
constexpr std::size_t extendedHeaderSize = 10;

std::size_t even(std::size_t at) {
    return at + (at & 1U);
}

constexpr std::size_t noString = static_cast<std::size_t>(-1);

// The length of the NUL-terminated string at `offset` in the table of `size`
// bytes at `table`, or noString where there is none.
inline std::size_t lengthAt(const char* table, std::size_t size, int offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= size) {
        return noString; // absent (-1), cancelled (-2), or outside the table
    }
    const char* const start = table + offset;
    const void* const end = std::memchr(start, '\0', size - static_cast<std::size_t>(offset));
    return end == nullptr ? noString
                          : static_cast<std::size_t>(static_cast<const char*>(end) - start);
}

// The name of a standard key, without a call to find its end: every name is
// three to five letters long.
std::string_view nameOf(const StandardKey& key) {
    return {key.name, key.name[3] == '\0' ? 3U : key.name[4] == '\0' ? 4U : 5U};
}

// The 16-bit number at `at`, which lies within the bytes.
inline int shortOf(const char* at) {
    const auto low = static_cast<unsigned char>(at[0]);
    const auto high = static_cast<unsigned char>(at[1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8U)));
}

} // namespace

std::string_view standardKeyName(std::size_t index) {
    for (const StandardKey& key : standardKeys) {
        if (key.index == index) {
            return key.name;
        }
    }
    return {};
}

TermInfoEntry::TermInfoEntry(std::string_view bytes) : bytes_(bytes) {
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
    if (names < 0 || booleans < 0 || numbers < 0 || strings < 0 || tableSize < 0) {
        return;
    }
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
    const auto names = static_cast<std::size_t>(booleans) + static_cast<std::size_t>(numbers) +
                       static_cast<std::size_t>(strings);
    extendedOffsets_ = even(at + extendedHeaderSize + static_cast<std::size_t>(booleans)) +
                       static_cast<std::size_t>(numbers) * numberSize;
    // The names of the strings follow those of the booleans and numbers.
    extendedNames_ = extendedOffsets_ + 2 * names;
    extendedTable_ = extendedOffsets_ + 2 * (static_cast<std::size_t>(strings) + names);
    if (extendedTable_ + static_cast<std::size_t>(tableSize) > bytes_.size()) {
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
        const std::size_t length = lengthAt(table, extendedTableSize_, shortOf(offsets + 2 * i));
        namesAt += length == noString ? 0 : length + 1;
    }
    namesAt_ = namesAt;
}

int TermInfoEntry::shortAt(std::size_t at) const {
    return shortOf(bytes_.data() + at);
}

bool TermInfoEntry::wrapsBack() const {
    // 1 is true; 0 false, and -2 (0xFE) cancelled.
    return valid_ && bwIndex < booleanCount_ && bytes_[booleans_ + bwIndex] == 1;
}

std::string_view TermInfoEntry::cursorUp() const {
    if (!valid_ || cuu1Index >= count_) {
        return {};
    }
    const char* const table = bytes_.data() + table_;
    const int offset = shortAt(offsets_ + 2 * cuu1Index);
    const std::size_t length = lengthAt(table, tableSize_, offset);
    return length == noString ? std::string_view{} : std::string_view(table + offset, length);
}

bool TermInfoEntry::next(KeyString& key, PassOver passOver) {
    if (!valid_) {
        return false;
    }
    // The walk keeps where it is in locals: a call of `passOver` could
    // otherwise change any member, as far as the compiler knows.
    const char* const bytes = bytes_.data();
    std::size_t done = standardDone_;
    const std::size_t count = count_;
    const char* const table = bytes + table_;
    const std::size_t tableSize = tableSize_;
    const char* const offsets = bytes + offsets_;
    for (; done < std::size(standardKeys) && standardKeys[done].index < count; ++done) {
        const StandardKey& standard = standardKeys[done];
        const int offset = shortOf(offsets + 2 * static_cast<std::size_t>(standard.index));
        if (offset < 0 || static_cast<std::size_t>(offset) >= tableSize ||
            (passOver != nullptr &&
             passOver(table + offset, table + tableSize, standard.name[1]))) {
            continue;
        }
        const std::size_t length = lengthAt(table, tableSize, offset);
        if (length != noString) {
            standardDone_ = done + 1;
            key = {nameOf(standard), {table + offset, length}};
            return true;
        }
    }
    standardDone_ = std::size(standardKeys);
    if (namesAt_ >= extendedTableSize_) {
        return false;
    }
    const char* const extended = bytes + extendedTable_;
    const std::size_t extendedSize = extendedTableSize_;
    const char* const extendedOffsets = bytes + extendedOffsets_;
    const char* const nameOffsets = bytes + extendedNames_;
    const char* const names = extended + namesAt_;
    const std::size_t namesSize = extendedSize - namesAt_;
    for (std::size_t i = extendedDone_; i < extendedCount_; ++i) {
        // Only a key's string is read: the name's first byte tells.
        const int nameOffset = shortOf(nameOffsets + 2 * i);
        if (nameOffset < 0 || static_cast<std::size_t>(nameOffset) >= namesSize ||
            names[nameOffset] != 'k') {
            continue;
        }
        const int offset = shortOf(extendedOffsets + 2 * i);
        const std::size_t second = static_cast<std::size_t>(nameOffset) + 1;
        if (offset < 0 || static_cast<std::size_t>(offset) >= extendedSize ||
            (passOver != nullptr && passOver(extended + offset, extended + extendedSize,
                                             second < namesSize ? names[second] : '\0'))) {
            continue;
        }
        const std::size_t nameLength = lengthAt(names, namesSize, nameOffset);
        const std::size_t length = lengthAt(extended, extendedSize, offset);
        if (nameLength != noString && length != noString) {
            extendedDone_ = i + 1;
            key = {{names + nameOffset, nameLength}, {extended + offset, length}};
            return true;
        }
    }
    extendedDone_ = extendedCount_;
    return false;
}

} // namespace console
