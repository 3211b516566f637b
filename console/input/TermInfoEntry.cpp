// SPDX-License-Identifier: MIT
#include "console/input/TermInfoEntry.hpp"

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
    if ((magic != legacyMagic || bytes.size() > maxLegacyEntryBytes) && magic != extendedMagic) {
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
    for (std::size_t i = 0; i < extendedCount_; ++i) {
        if (const auto value =
                stringAt(extendedTable_, extendedTableSize_, shortAt(extendedOffsets_ + 2 * i))) {
            namesAt_ += value->size() + 1;
        }
    }
}

int TermInfoEntry::shortAt(std::size_t at) const {
    const auto low = static_cast<unsigned char>(bytes_[at]);
    const auto high = static_cast<unsigned char>(bytes_[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8U)));
}

std::optional<std::string_view> TermInfoEntry::stringAt(std::size_t table, std::size_t size,
                                                        int offset) const {
    if (offset < 0 || static_cast<std::size_t>(offset) >= size) {
        return std::nullopt; // absent (-1), cancelled (-2), or outside the table
    }
    // Key strings are a few bytes long: a plain loop finds their ends
    // sooner than a call would.
    const char* const start = bytes_.data() + table + offset;
    const char* const limit = bytes_.data() + table + size;
    const char* end = start;
    while (end != limit && *end != '\0') {
        ++end;
    }
    if (end == limit) {
        return std::nullopt;
    }
    return std::string_view(start, static_cast<std::size_t>(end - start));
}

bool TermInfoEntry::wrapsBack() const {
    // 1 is true; 0 false, and -2 (0xFE) cancelled.
    return valid_ && bwIndex < booleanCount_ && bytes_[booleans_ + bwIndex] == 1;
}

std::string_view TermInfoEntry::cursorUp() const {
    if (!valid_ || cuu1Index >= count_) {
        return {};
    }
    return stringAt(table_, tableSize_, shortAt(offsets_ + 2 * cuu1Index)).value_or("");
}

bool TermInfoEntry::next(KeyString& key) {
    if (!valid_) {
        return false;
    }
    while (standardDone_ < std::size(standardKeys) && standardKeys[standardDone_].index < count_) {
        const StandardKey& standard = standardKeys[standardDone_++];
        if (const auto value =
                stringAt(table_, tableSize_,
                         shortAt(offsets_ + 2 * static_cast<std::size_t>(standard.index)))) {
            key = {standard.name, *value};
            return true;
        }
    }
    standardDone_ = std::size(standardKeys);
    while (extendedDone_ < extendedCount_) {
        const std::size_t i = extendedDone_++;
        // Only a key's string is read: the name's first byte tells.
        const int nameOffset = shortAt(extendedNames_ + 2 * i);
        const std::size_t names = extendedTable_ + namesAt_;
        if (namesAt_ >= extendedTableSize_ || nameOffset < 0 ||
            static_cast<std::size_t>(nameOffset) >= extendedTableSize_ - namesAt_ ||
            bytes_[names + static_cast<std::size_t>(nameOffset)] != 'k') {
            continue;
        }
        const auto name = stringAt(names, extendedTableSize_ - namesAt_, nameOffset);
        const auto value =
            stringAt(extendedTable_, extendedTableSize_, shortAt(extendedOffsets_ + 2 * i));
        if (name && value) {
            key = {*name, *value};
            return true;
        }
    }
    return false;
}

} // namespace console
