// SPDX-License-Identifier: MIT
// The reader of compiled terminfo entries, against ncurses' libtinfo: every
// installed entry, entries compiled here in both formats, entries compiled
// here and garbled in every way that a file can be wrong, and files that are
// no entry at all.

#include "console/input/TermInfoEntry.hpp"

#include "console/input/KeyDecoder.hpp"
#include "console/input/KeyExceptions.hpp"
#include "console/platform/posix/TermInfo.hpp"
#include "support/TermInfoFiles.hpp"
#include "support/TermInfoKeys.hpp"
#include "support/TestNames.hpp"

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#undef lines
#undef columns

namespace {

namespace fs = std::filesystem;
using testing_support::KeyList;
using testing_support::TemporaryDirectory;

// The keys that the reader gives for `bytes`, nothing where they are no
// entry. The bytes lie in a buffer of their exact size, so that a read past
// them is a read past the buffer, which AddressSanitizer reports.
std::optional<KeyList> readerKeys(std::string_view bytes) {
    const auto exact = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), exact.get());
    console::TermInfoEntry entry({exact.get(), bytes.size()});
    // No entry at all gives nullopt, while a valid entry without keys gives an empty list; the
    // comparisons below tell the two apart.
    if (!entry.valid()) {
        return std::nullopt;
    }
    KeyList keys;
    console::KeyString key;
    while (entry.next(key)) {
        // The end must lie strictly before the buffer's end, which leaves at least one byte after
        // the key for its closing NUL.
        EXPECT_TRUE(key.bytes.data() >= exact.get() &&
                    key.bytes.data() + key.bytes.size() < exact.get() + bytes.size());
        keys.emplace_back(key.name, key.bytes);
    }
    return keys;
}

// The magic is the first two bytes, low byte first: 0x1A 0x01 gives 0x011A, which is octal 0432.
// Input too short to hold one gives 0, which matches neither format.
int magicOf(std::string_view bytes) {
    return bytes.size() < 2 ? 0
                            : static_cast<unsigned char>(bytes[0]) |
                                  (static_cast<unsigned char>(bytes[1]) << 8U);
}

// Both are octal. The legacy format stores numbers in 16 bits, the extended one in 32; "extended"
// here is about the width of numbers, not about the section of extended capabilities, which either
// format can have.
constexpr int legacyMagic = 0432;
constexpr int extendedMagic = 01036;

// A compiled entry stores standard strings by position, without names, so the reader's table must
// agree with libtinfo's strnames index by index. Names that do not begin with k are no keys and
// must come back empty.
TEST(StandardKeyNames, AreLibtinfosInItsOrder) {
    std::size_t count = 0;
    for (; strnames[count] != nullptr; ++count) {
        const std::string name = strnames[count];
        EXPECT_EQ(console::standardKeyName(count), name[0] == 'k' ? name : "") << count;
    }
    // This keeps the loop from passing on a nearly empty list; after it, `count` is the first
    // index past the table, which must give an empty name too.
    EXPECT_GT(count, 400U);
    EXPECT_EQ(console::standardKeyName(count), "");
}

// Every installed entry file, each once, whatever links lead to it.
std::vector<fs::path> installedEntryFiles() {
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<fs::path> files;
    for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code error;
        for (const auto& file : fs::recursive_directory_iterator(directory, error)) {
            struct stat status {};
            if (file.path().parent_path().filename().string().size() <= 2 &&
                ::stat(file.path().c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                seen.insert({status.st_dev, status.st_ino}).second) {
                files.push_back(file.path());
            }
        }
    }
    return files;
}

constexpr std::size_t fullDatabase = 1000;

TEST(TermInfoEntry, ReadsEveryInstalledEntryAsLibtinfoDoes) {
    const std::vector<fs::path> files = installedEntryFiles();
    std::set<int> magics;
    for (const fs::path& file : files) {
        const std::string bytes = testing_support::readBytes(file);
        magics.insert(magicOf(bytes));
        // What libtinfo makes of an entry it rejects differs from one ncurses
        // release to the next: the garbled entries below pin the reader's own
        // outcome.
        if (const auto theirs = testing_support::fileKeys(file)) {
            EXPECT_EQ(readerKeys(bytes), theirs) << file;
        }
    }
    if (files.size() < fullDatabase) {
        GTEST_SKIP() << "the full terminfo database is not installed (apt-get install "
                        "ncurses-term): "
                     << files.size() << " entries";
    }
    EXPECT_EQ(magics, (std::set<int>{legacyMagic, extendedMagic})) << "both formats are installed";
}

// The table that the decoders of keysOf() are given.
const console::KeyTable* decodedTable = nullptr;

// The keys that `bytes` make through a decoder with `table`, given to it
// whole or a byte at a time, and a pause after them.
std::vector<console::Key> keysOf(const console::KeyTable* table, std::string_view bytes,
                                 bool byteAtATime) {
    decodedTable = table;
    console::KeyDecoder decoder([] { return decodedTable; });
    std::vector<console::Key> keys;
    const auto takeKeys = [&] {
        console::Key key;
        while (decoder.next(key)) {
            keys.push_back(key);
        }
    };
    while (!bytes.empty()) {
        const std::size_t taken = decoder.add(bytes.substr(0, byteAtATime ? 1 : bytes.size()));
        bytes.remove_prefix(taken);
        takeKeys();
    }
    decoder.pause();
    takeKeys();
    return keys;
}

TEST(KeyExceptions, EveryInstalledEntryDecodesAsThroughATableOfAllItsKeyStrings) {
    const std::vector<fs::path> files = installedEntryFiles();
    auto full = std::make_unique<console::KeyTable>();
    auto lean = std::make_unique<console::KeyTable>();
    std::size_t strings = 0;
    std::size_t exceptions = 0;
    for (const fs::path& file : files) {
        const std::string bytes = testing_support::readBytes(file);
        const console::TermInfoEntry entry(bytes);
        if (!entry.valid()) {
            continue;
        }
        *full = console::KeyTable{};
        *lean = console::KeyTable{};
        console::addKeyExceptions(*lean, entry);
        console::TermInfoEntry keys = entry;
        console::KeyString key;
        std::string all;
        while (keys.next(key)) {
            full->add(key.name, key.bytes);
            all.append(key.bytes);
        }
        keys = entry;
        while (keys.next(key)) {
            ++strings;
            exceptions += lean->match(key.bytes).keyLength == key.bytes.size() ? 1 : 0;
            for (const std::string& typed : {std::string(key.bytes), std::string(key.bytes) + "1",
                                             std::string(key.bytes) + "xyz", "1" + all}) {
                for (const bool byteAtATime : {false, true}) {
                    ASSERT_EQ(keysOf(lean.get(), typed, byteAtATime),
                              keysOf(full.get(), typed, byteAtATime))
                        << file << ": " << key.name << " " << testing_support::escaped(typed)
                        << (byteAtATime ? " a byte at a time" : " at once");
                }
            }
            // The full stream only once for each entry.
            all.clear();
        }
    }
    if (files.size() < fullDatabase) {
        GTEST_SKIP() << "the full terminfo database is not installed: " << files.size()
                     << " entries";
    }
    // Most key strings follow the grammar: a table of the others is small.
    EXPECT_LT(exceptions * 5, strings) << exceptions << " of " << strings;
}

// The table that addKeyExceptions() makes of an entry compiled from `source`.
std::unique_ptr<console::KeyTable> exceptionsOf(const std::string& source,
                                                const std::string& name) {
    TemporaryDirectory directory;
    EXPECT_TRUE(testing_support::compileEntry(directory.path(), source));
    const std::string bytes =
        testing_support::readBytes(testing_support::entryPath(directory.path(), name));
    auto table = std::make_unique<console::KeyTable>();
    console::addKeyExceptions(*table, console::TermInfoEntry(bytes));
    return table;
}

TEST(KeyExceptions, HoldOnlyWhatTheGrammarReadsOtherwiseAndThoseWin) {
    using console::KeyKind;
    const auto table = exceptionsOf("zx|keys the grammar reads otherwise,\n"
                                    "\tkbs=\\E[3~, kent=\\EOq, kcuu1=^AA, kcud1=\\E[B, kf1=\\EOP,\n"
                                    "\tkf0=\\EO, kf2=\\EOQ, kf3=\\E[13~, ka3=\\217s,\n"
                                    "\tkmous=\\E[M, kf4=\\E[M,\n",
                                    "zx");
    const console::Key ignored = console::keyOf(KeyKind::ignored);
    const struct {
        const char* name;
        std::string keyString;
        std::vector<console::Key> keys; // what the key string makes, and " 1" after it
        bool held;                      // whether the table holds the string
    } cases[] = {
        {"a Backspace the grammar reads as an ignored key",
         "\x1b[3~",
         {console::keyOf(KeyKind::backspace)},
         true},
        {"an Enter the grammar reads as the keypad's 1",
         "\x1bOq",
         {console::keyOf(KeyKind::enter)},
         true},
        {"an arrow the grammar reads as Ctrl-A and a letter",
         "\x01"
         "A",
         {ignored},
         true},
        {"a key the grammar takes for a start of others", "\x1bO", {ignored}, true},
        {"a key of the grammar's that goes on from it", "\x1bOQ", {ignored}, true},
        {"a key that the grammar, with mouse reports, takes for a report's start",
         "\x1b[M",
         {ignored},
         true},
        {"an arrow of the grammar's", "\x1b[B", {ignored}, false},
        {"a function key of the grammar's", "\x1b[13~", {ignored}, false},
        {"a keypad key of the grammar's", "\x8fs", {console::characterKey('3')}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table->match(c.keyString).keyLength == c.keyString.size(), c.held) << c.name;
        std::vector<console::Key> keys = c.keys;
        keys.push_back(console::characterKey(' '));
        keys.push_back(console::characterKey('1'));
        for (const bool byteAtATime : {false, true}) {
            EXPECT_EQ(keysOf(table.get(), c.keyString + " 1", byteAtATime), keys) << c.name;
        }
    }
}

TEST(KeyExceptions, OfSeveralNamesForAKeypadCodeTheFirstCounts) {
    // ka1 comes before kent in an entry's order.
    const auto table =
        exceptionsOf("zy|a keypad code named twice,\n\tka1=\\EOq, kent=\\EOq,\n", "zy");
    EXPECT_EQ(keysOf(table.get(), "\x1bOq", false),
              std::vector<console::Key>{console::characterKey('1')});
}

// The entry's bw and cuu1, which the echo of a line wider than the screen
// needs, for terminals that have them, that lack them and that give cuu1
// shapes of their own; and for entries compiled here with each and without.
TEST(TermInfoEntry, ReadsBwAndCuu1AsLibtinfoDoes) {
    std::size_t checked = 0;
    for (const char* name : {"xterm", "xterm-256color", "tmux-256color", "screen", "linux", "vt100",
                             "vt52", "dumb", "st-256color", "putty", "rxvt-unicode", "adm3a"}) {
        int error = 0;
        if (::setupterm(name, -1, &error) != 0) {
            continue;
        }
        const int bw = ::tigetflag(const_cast<char*>("bw"));
        const char* cuu1 = ::tigetstr(const_cast<char*>("cuu1"));
        const std::string up = cuu1 != nullptr ? cuu1 : "";
        ::del_curterm(cur_term);
        std::array<char, console::platform::posix::maxEntryPath> room{};
        const auto found =
            console::platform::posix::findEntry(name, nullptr, nullptr, nullptr, room);
        ASSERT_TRUE(found.entry.valid()) << name;
        EXPECT_EQ(found.entry.wrapsBack(), bw == 1) << name;
        EXPECT_EQ(found.entry.cursorUp(), up) << name;
        ++checked;
    }
    EXPECT_GT(checked, 3U);
    for (const char* source :
         {"zw|wraps back,\n\tbw, am, cuu1=\\EA,\n", "zw|cancelled,\n\tbw@, cuu1@, cols#80,\n"}) {
        TemporaryDirectory directory;
        ASSERT_TRUE(testing_support::compileEntry(directory.path(), source));
        const std::string bytes =
            testing_support::readBytes(testing_support::entryPath(directory.path(), "zw"));
        const console::TermInfoEntry entry(bytes);
        ASSERT_TRUE(entry.valid()) << source;
        const bool has = std::string_view(source).find('@') == std::string_view::npos;
        EXPECT_EQ(entry.wrapsBack(), has) << source;
        EXPECT_EQ(entry.cursorUp(), has ? "\x1b"
                                          "A"
                                        : "")
            << source;
    }
}

// Strings that look like the grammar's in their first eight bytes, or end
// past them or near its hold: the lean table decodes each as a table of
// every string does, alone and with more after it.
TEST(KeyExceptions, StringsAroundOneWordAndTheHoldDecodeAsThroughAFullTable) {
    const std::string thirty(28, '1'); // ESC [, the parameters, the final: 31 bytes
    TemporaryDirectory directory;
    ASSERT_TRUE(testing_support::compileEntry(
        directory.path(), "zw|key strings at the edges of a look,\n"
                          "\tkf1=\\E[ 1A, kf2=\\E[1/A, kf3=\\E[1;2;3;4;5A, kf4=\\E[12345~,\n"
                          "\tkf5=\\E[123456~, kf6=\\E[1;2A\\E, kf7=\\E[1\\EA, kf8=\\EOp1,\n"
                          "\tkf9=\\E[" +
                              thirty + "A, kf10=\\E[" + thirty + "1A, kf11=\\E[" + thirty +
                              "11A,\n"));
    const std::string bytes =
        testing_support::readBytes(testing_support::entryPath(directory.path(), "zw"));
    const console::TermInfoEntry entry(bytes);
    ASSERT_TRUE(entry.valid());
    auto full = std::make_unique<console::KeyTable>();
    auto lean = std::make_unique<console::KeyTable>();
    console::addKeyExceptions(*lean, entry);
    console::TermInfoEntry keys = entry;
    console::KeyString key;
    std::vector<std::string> strings;
    while (keys.next(key)) {
        full->add(key.name, key.bytes);
        strings.emplace_back(key.bytes);
    }
    ASSERT_EQ(strings.size(), 11U);
    for (const std::string& string : strings) {
        for (const std::string& typed : {string, string + " 1"}) {
            for (const bool byteAtATime : {false, true}) {
                EXPECT_EQ(keysOf(lean.get(), typed, byteAtATime),
                          keysOf(full.get(), typed, byteAtATime))
                    << testing_support::escaped(typed);
            }
        }
    }
}

// An entry with keys of every kind: standard ones, extended ones (some of
// names of its own), an extended boolean and number, a cancelled key, an
// empty one, and strings that are no keys; its names and booleans, its string
// table and its extended booleans of odd sizes, so that each is padded.
// `numbers` picks the format: a number above 32,767 needs 32 bits.
std::string sampleSource(const std::string& name, const std::string& numbers) {
    // In this source `@` cancels a capability (kend, kLFT3) and a bare `=` gives an empty string
    // (kich1, kEmpty). The sizes of the compiled sections follow from this text and from the
    // length of `name`; the garbling test asserts that they are odd, so an edit here can make it
    // stop there.
    return name +
           "|zantil's sample keys,\n"
           "\tam, km, xenl, " +
           numbers +
           ",\n"
           "\tkbs=^?, kcub1=\\EOD, kcuu1=\\EOA, kdch1=\\E[3~, kent=\\EOM, kf1=\\EOP,\n"
           "\tkf63=\\E[1;4R, kmous=\\E[M, kich1=, kend@, cup=\\E[%i%p1%d;%p2%dHH,\n"
           "\tAX, XT, Tc, U8#1, kUP5=\\E[1;5A, kDN5=\\E[1;5B, kxyz=\\E[99~, kLFT3@,\n"
           "\tMs=\\E]52;%p1%s;%p2%s\\007, kEmpty=, kq=\\E[1;2q,\n";
}

// 8 and 80 fit in 16 bits, while 0x1000000 is 16,777,216 and forces the 32-bit format.
const std::string legacyNumbers = "colors#8, cols#80";
const std::string wideNumbers = "colors#0x1000000, cols#80";

TEST(TermInfoEntry, ReadsEntriesCompiledHereInBothFormatsAsLibtinfoDoes) {
    struct Compiled {
        const char* name;
        std::string numbers;
        bool extended;
        int magic;
    };
    const Compiled formats[] = {
        {"16-bit numbers, extended", legacyNumbers, true, legacyMagic},
        {"32-bit numbers, extended", wideNumbers, true, extendedMagic},
        {"16-bit numbers, standard only", legacyNumbers, false, legacyMagic},
        {"32-bit numbers, standard only", wideNumbers, false, extendedMagic},
    };
    for (const Compiled& format : formats) {
        SCOPED_TRACE(format.name);
        TemporaryDirectory directory;
        ASSERT_TRUE(testing_support::compileEntry(
            directory.path(), sampleSource("zs", format.numbers), format.extended));
        const fs::path file = testing_support::entryPath(directory.path(), "zs");
        const std::string bytes = testing_support::readBytes(file);
        // The compiler picks the format from the numbers; without this check two cases could test
        // the same one unnoticed.
        ASSERT_EQ(magicOf(bytes), format.magic);
        const auto theirs = testing_support::fileKeys(file);
        // Two missing results would compare equal below, so libtinfo must have read the entry
        // first.
        ASSERT_TRUE(theirs.has_value());
        EXPECT_EQ(readerKeys(bytes), theirs);
        // kxyz is no standard name and can come only from the extended section, so its count shows
        // that the `extended` switch took effect.
        EXPECT_EQ(std::count_if(theirs->begin(), theirs->end(),
                                [](const auto& key) { return key.first == "kxyz"; }),
                  format.extended ? 1 : 0);
    }
}

// Entries of 16-bit numbers larger than 4,096 bytes, which ncurses 6.5's tic
// writes for xterm-16color and others: read whole, their key strings too
// where they lie past byte 4,096.
TEST(TermInfoEntry, ReadsLegacyEntriesLargerThan4096BytesWhole) {
    using testing_support::Filler;
    const std::string keys = "zb|zantil's large entry,\n\tam, cols#80,\n"
                             "\tkbs=\\EOp, kf1=\\EOP, kcub1=\\EOD, kcuu1=\\EOA,\n"
                             "\tkUP5=\\E[1;5A, kxyz=\\E[99~,\n";
    const KeyList expected = {{"kbs", "\x1bOp"},   {"kf1", "\x1bOP"},     {"kcub1", "\x1bOD"},
                              {"kcuu1", "\x1bOA"}, {"kUP5", "\x1b[1;5A"}, {"kxyz", "\x1b[99~"}};
    // The filler, and how many of the keys then lie past byte 4,096.
    const std::pair<Filler, std::size_t> fillers[] = {{Filler::standard, 6}, {Filler::extended, 2}};
    for (const auto& [filler, past] : fillers) {
        SCOPED_TRACE(filler == Filler::standard ? "every key past byte 4,096"
                                                : "the extended keys past byte 4,096");
        TemporaryDirectory directory;
        ASSERT_TRUE(testing_support::compileEntry(directory.path(),
                                                  keys + testing_support::fillerSource(filler)));
        const std::string bytes =
            testing_support::readBytes(testing_support::entryPath(directory.path(), "zb"));
        ASSERT_EQ(magicOf(bytes), legacyMagic);
        ASSERT_GT(bytes.size(), 4096U);
        EXPECT_EQ(readerKeys(bytes), expected);
        console::TermInfoEntry entry(bytes);
        std::size_t beyond = 0;
        for (console::KeyString key; entry.next(key);) {
            beyond += key.bytes.data() - bytes.data() >= 4096 ? 1 : 0;
        }
        EXPECT_EQ(beyond, past);
    }
}

// Where the sections of a compiled entry lie, as its header says.
struct Layout {
    // Bytes for each number: 2 in the legacy format, 4 in the extended one.
    std::size_t numberSize;
    std::size_t names;    // the names, right after the header
    std::size_t booleans; // the booleans, after the names
    std::size_t numbers;  // the numbers, at an even offset
    std::size_t offsets;  // the offsets of the strings
    std::size_t table;    // the string table
    std::size_t tableEnd; // its end, maybe odd
    std::size_t extended; // the extended section's header, at an even offset
    std::size_t extendedBooleans;
    std::size_t extendedNumbers; // at an even offset
    std::size_t extendedOffsets;
    std::size_t extendedTable;
    // Counted from extendedTable, unlike the other positions, which count from the start of the
    // file.
    std::size_t extendedNames; // where the names begin in the extended table
    std::size_t end;
};

// Reads a signed 16-bit value, low byte first. The cast keeps the sign, on which the offsets
// depend: FF FF is -1, not 65,535. Both bytes must lie inside `bytes`.
int shortAt(const std::string& bytes, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8U));
}

// The inverse of shortAt, negative values included: -3 is stored as FD FF and reads back as -3.
void setShort(std::string& bytes, std::size_t at, int value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Rounds up to an even offset, as the format pads: 13 becomes 14, and 14 stays.
std::size_t even(std::size_t at) {
    return at + (at & 1U);
}

// Walks the header's counts from section to section, each offset building on the one before. It
// trusts those counts and expects an extended section, so it is meant for an ungarbled entry; the
// garbling test compares `end` with the file's size to confirm the walk.
Layout layoutOf(const std::string& bytes) {
    Layout l{};
    l.numberSize = magicOf(bytes) == extendedMagic ? 4 : 2;
    // The header is six shorts: the magic, then the size of the names, the counts of booleans,
    // numbers and strings, and the size of the string table, at offsets 2, 4, 6, 8 and 10.
    l.names = 12;
    l.booleans = l.names + static_cast<std::size_t>(shortAt(bytes, 2));
    l.numbers = even(l.booleans + static_cast<std::size_t>(shortAt(bytes, 4)));
    l.offsets = l.numbers + static_cast<std::size_t>(shortAt(bytes, 6)) * l.numberSize;
    l.table = l.offsets + 2 * static_cast<std::size_t>(shortAt(bytes, 8));
    l.tableEnd = l.table + static_cast<std::size_t>(shortAt(bytes, 10));
    l.extended = even(l.tableEnd);
    // The extended header is five shorts, hence the 10 bytes below. Index 0 counts booleans, 1
    // numbers and 2 strings; 4 is the size of the extended table.
    const auto count = [&](std::size_t i) {
        return static_cast<std::size_t>(shortAt(bytes, l.extended + 2 * i));
    };
    l.extendedBooleans = l.extended + 10;
    l.extendedNumbers = even(l.extendedBooleans + count(0));
    l.extendedOffsets = l.extendedNumbers + count(1) * l.numberSize;
    // Each string has an offset for its value and one for its name; booleans and numbers have only
    // the name's. With 3 booleans, 1 number and 9 strings that is 2 * (18 + 3 + 1) = 44 bytes.
    l.extendedTable = l.extendedOffsets + 2 * (2 * count(2) + count(0) + count(1));
    l.end = l.extendedTable + count(4);
    // The values come first in the extended table, so their lengths with their NULs add up to
    // where the names begin. A value of six bytes adds 7. Negative offsets mark absent or
    // cancelled strings, which take no room.
    for (std::size_t i = 0; i < count(2); ++i) {
        const int offset = shortAt(bytes, l.extendedOffsets + 2 * i);
        if (offset >= 0) {
            l.extendedNames += std::string_view(bytes.data() + l.extendedTable + offset).size() + 1;
        }
    }
    return l;
}

// Takes the list by value, so the caller's list stays whole for the next garbling.
KeyList without(KeyList keys, const std::string& name) {
    std::erase_if(keys, [&](const auto& key) { return key.first == name; });
    return keys;
}

// Keeps the keys that strnames lists, in their order; extended ones such as kUP5 or kxyz drop out.
KeyList standardOnly(const KeyList& keys) {
    KeyList kept;
    for (const auto& key : keys) {
        bool isStandard = false;
        for (std::size_t i = 0; strnames[i] != nullptr; ++i) {
            isStandard = isStandard || key.first == strnames[i];
        }
        if (isStandard) {
            kept.push_back(key);
        }
    }
    return kept;
}

// A garbling of an entry, and the keys that the reader gives for it:
// nothing, where it is no entry. libtinfo is no judge here: its releases
// differ on garbled entries (ncurses 6.5 rejects a whole entry where 6.4
// keeps its valid strings), so each outcome is the reader's own rule.
struct Garbled {
    std::string name;
    std::string bytes;
    std::optional<KeyList> keys;
};

std::vector<Garbled> garblings(const std::string& entry, const KeyList& keys) {
    const Layout l = layoutOf(entry);
    const std::optional<KeyList> none;
    const KeyList standard = standardOnly(keys);
    // A file cut short: inside the standard sections it is no entry; before
    // the extended header is whole, an entry without an extended section;
    // after that, no entry again.
    const auto cutAt = [&](std::size_t size) {
        return size < l.tableEnd || size >= l.extendedBooleans ? none
                                                               : std::optional<KeyList>(standard);
    };
    std::vector<Garbled> all;
    const std::pair<const char*, std::size_t> boundaries[] = {
        {"the header", l.names},
        {"the names", l.booleans},
        {"the booleans", l.numbers},
        {"the numbers", l.offsets},
        {"the string offsets", l.table},
        {"the string table", l.tableEnd},
        {"the padding", l.extended},
        {"the extended header", l.extendedBooleans},
        {"the extended booleans", l.extendedNumbers},
        {"the extended numbers", l.extendedOffsets},
        {"the extended offsets", l.extendedTable},
        {"the extended strings", l.extendedTable + l.extendedNames},
        {"the extended names", l.end},
    };
    for (const auto& [section, end] : boundaries) {
        all.push_back({std::string("cut short before the end of ") + section,
                       entry.substr(0, end - 1), cutAt(end - 1)});
        if (end < l.end) {
            all.push_back(
                {std::string("cut short after ") + section, entry.substr(0, end), cutAt(end)});
        }
    }
    const auto changed = [&](std::size_t at, int value) {
        std::string bytes = entry;
        setShort(bytes, at, value);
        return bytes;
    };
    all.push_back({"names larger than the file", changed(2, 0x7FFF), none});
    all.push_back({"more strings than the file holds", changed(8, 0x7FFF), none});
    all.push_back({"a string table larger than the file", changed(10, 0x7FFF), none});
    all.push_back({"a negative count", changed(4, -5), none});
    all.push_back({"an unknown magic", changed(0, 0433), none});
    all.push_back(
        {"more extended strings than the file holds", changed(l.extended + 4, 0x7FFF), none});
    all.push_back(
        {"an extended table larger than the file", changed(l.extended + 8, 0x7FFF), none});
    all.push_back({"a negative extended count", changed(l.extended + 2, -1), none});
    // kcuu1 is standard string 87.
    const std::size_t kcuu1 = l.offsets + 2 * std::size_t{87};
    const int tableSize = shortAt(entry, 10);
    all.push_back(
        {"an offset past the string table", changed(kcuu1, tableSize + 7), without(keys, "kcuu1")});
    all.push_back({"an offset at the end of the string table", changed(kcuu1, tableSize),
                   without(keys, "kcuu1")});
    all.push_back({"a negative offset that is neither absent nor cancelled", changed(kcuu1, -3),
                   without(keys, "kcuu1")});
    // The standard strings lie in the order of their capabilities, and the
    // last of the sample's is kmous.
    std::string unterminated = entry;
    unterminated[l.tableEnd - 1] = 'x';
    all.push_back({"the last string without its NUL", unterminated, without(keys, "kmous")});
    std::string unnamed = entry;
    unnamed[l.end - 1] = 'x';
    all.push_back({"the last name without its NUL", unnamed, without(keys, "kxyz")});
    std::string nameless = changed(l.extended + 8, static_cast<int>(l.extendedNames));
    nameless.resize(l.extendedTable + l.extendedNames);
    all.push_back({"an extended section whose names are missing", nameless, standard});
    std::string farNames = entry;
    const std::size_t firstStringName =
        l.extendedOffsets + 2 * (static_cast<std::size_t>(shortAt(entry, l.extended + 4)) +
                                 static_cast<std::size_t>(shortAt(entry, l.extended)) +
                                 static_cast<std::size_t>(shortAt(entry, l.extended + 2)));
    for (std::size_t at = firstStringName; at < l.extendedTable; at += 2) {
        setShort(farNames, at, 0x7000);
    }
    all.push_back({"names of extended strings past their table", farNames, standard});
    // Without its padding the extended header is read a byte late, where its
    // counts come out larger than the file.
    std::string unpadded = entry;
    unpadded.erase(l.tableEnd, 1);
    all.push_back({"no padding after a string table of odd size", unpadded, none});
    std::string largest = entry;
    largest.resize(console::maxEntryBytes, '\0');
    all.push_back({"as large as an entry may be", largest, keys});
    std::string tooLarge = entry;
    tooLarge.resize(console::maxEntryBytes + 1, '\0');
    all.push_back({"a byte larger than an entry may be", tooLarge, none});
    all.push_back({"nothing at all", "", none});
    all.push_back({"garbage", std::string(300, '\x9a'), none});
    return all;
}

TEST(TermInfoEntry, ReadsGarbledEntriesAsNoneOrTheirValidStrings) {
    for (const auto& [format, numbers] :
         {std::pair{"16-bit", legacyNumbers}, std::pair{"32-bit", wideNumbers}}) {
        TemporaryDirectory compiled;
        ASSERT_TRUE(testing_support::compileEntry(compiled.path(), sampleSource("zg", numbers)));
        const std::string entry =
            testing_support::readBytes(testing_support::entryPath(compiled.path(), "zg"));
        const Layout l = layoutOf(entry);
        ASSERT_EQ(l.end, entry.size());
        ASSERT_EQ(l.tableEnd % 2, 1U) << "the string table is padded";
        ASSERT_EQ((l.booleans + static_cast<std::size_t>(shortAt(entry, 4))) % 2, 1U)
            << "the booleans are padded";
        ASSERT_EQ(shortAt(entry, l.extended) % 2, 1) << "the extended booleans are padded";
        const auto keys = readerKeys(entry);
        ASSERT_EQ(keys,
                  testing_support::fileKeys(testing_support::entryPath(compiled.path(), "zg")));
        ASSERT_TRUE(keys.has_value());
        for (const Garbled& garbled : garblings(entry, *keys)) {
            SCOPED_TRACE(std::string(format) + " numbers, " + garbled.name);
            EXPECT_EQ(readerKeys(garbled.bytes), garbled.keys);
        }
    }
}

// What the game's search finds for `term`: the path of its file, or empty.
std::string gameFinds(const std::string& term, const fs::path& terminfo, const fs::path& home) {
    std::array<char, console::platform::posix::maxEntryPath> room{};
    return std::string(console::platform::posix::findEntry(term.c_str(), terminfo.c_str(),
                                                           home.c_str(), nullptr, room)
                           .path);
}

// Files in the place of an entry that are no entry: the search passes over
// each, as ncurses does over a file that it cannot read, and finds the next.
TEST(EntryFiles, ThatAreNoEntryArePassedOverWithoutWaiting) {
    // The good entry lies under the home directory and each bad file under `terminfo`, so finding
    // the good one shows that the search went on past the bad one.
    TemporaryDirectory root;
    const fs::path home = root.path() / "home";
    const fs::path found = testing_support::entryPath(home / ".terminfo", "zf");
    ASSERT_TRUE(testing_support::compileEntry(home / ".terminfo", sampleSource("zf", wideNumbers)));
    const std::string entry = testing_support::readBytes(found);
    // The function returned holds its own copy of the bytes, since the strings passed in below are
    // temporaries.
    const auto writeEntry = [&](const std::string& bytes) {
        return [bytes](const fs::path& at) { testing_support::writeBytes(at, bytes); };
    };
    // Each function puts one bad file at the path it is given. The 32,769 bytes are one more than
    // the largest entry of the 32-bit format, in which `entry` is compiled.
    const std::pair<const char*, std::function<void(const fs::path&)>> files[] = {
        {"a FIFO with no writer", [](const fs::path& at) { ::mkfifo(at.c_str(), 0644); }},
        {"a directory", [](const fs::path& at) { fs::create_directory(at); }},
        {"a link to itself", [](const fs::path& at) { fs::create_symlink(at, at); }},
        {"a loop of two links",
         [](const fs::path& at) {
             // The first link names the second before that exists, which a symbolic link may do;
             // the second then closes the loop.
             fs::create_symlink(at.string() + "-other", at);
             fs::create_symlink(at, at.string() + "-other");
         }},
        {"a link to a device that reads as zeros",
         [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
        {"a link to the null device",
         [](const fs::path& at) { fs::create_symlink("/dev/null", at); }},
        {"an empty file", writeEntry("")},
        {"a file cut short", writeEntry(entry.substr(0, entry.size() / 2))},
        {"a file of 32,769 bytes", writeEntry(entry + std::string(32769 - entry.size(), '\0'))},
        {"garbage", writeEntry(std::string(2000, 'g'))},
    };
    for (const auto& [name, make] : files) {
        SCOPED_TRACE(name);
        const fs::path terminfo = root.path() / testing_support::nameOf(name);
        // The functions create only the file itself, so its one-letter directory must be there
        // first.
        fs::create_directories(terminfo / "z");
        make(testing_support::entryPath(terminfo, "zf"));
        // An open that waited would never end: the alarm ends the test.
        ::alarm(10);
        EXPECT_EQ(gameFinds("zf", terminfo, home), found.string());
        ::alarm(0);
    }
}

TEST(EntryFiles, AnUnreadableOneIsPassedOver) {
    TemporaryDirectory root;
    // The child may run as another user, who needs to pass through this directory to reach either
    // entry.
    fs::permissions(root.path(), fs::perms::all, fs::perm_options::add);
    const fs::path home = root.path() / "home";
    const fs::path unreadable = root.path() / "unreadable";
    ASSERT_TRUE(testing_support::compileEntry(home / ".terminfo", sampleSource("zu", wideNumbers)));
    ASSERT_TRUE(testing_support::compileEntry(unreadable, sampleSource("zu", wideNumbers)));
    fs::permissions(testing_support::entryPath(unreadable, "zu"), fs::perms::none);
    // Run by no one in particular, for whom the mode counts even where the
    // tests run as root.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, the process may not change it.
        // Status 2 marks a failed change, apart from 1 for a wrong path.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        ::_exit(gameFinds("zu", unreadable, home) ==
                        testing_support::entryPath(home / ".terminfo", "zu").string()
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child reports through its exit status alone, 0 meaning that it found the entry under the
    // home directory.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
