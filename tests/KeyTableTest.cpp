// SPDX-License-Identifier: MIT
// The key strings of a terminal, and what one walk along a run of bytes finds.

#include "console/input/KeyTable.hpp"

#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using console::KeyKind;
using console::KeyTable;

struct WalkCase {
    // Printed after a failed check, because all the rows run inside one test.
    const char* name;
    std::string bytes;
    // Members that a row leaves out keep the defaults of Match and are compared as well. The
    // arrow's row names no key, so it expects the default one with a keyLength of 3.
    KeyTable::Match found;
};

// depth counts the bytes the walk could follow, while keyLength is the length of the last whole
// key passed on the way. For ESC [ 1 x the walk follows three bytes and stops at x. The longest
// key behind it is ESC [, so depth is 3 and keyLength 2, and longer stays true because ESC [ 1 5 ~
// goes on from there.
TEST(KeyTable, OneWalkFindsTheLongestKeyAndWhetherALongerOneGoesOn) {
    KeyTable table;
    table.add("kent", "\x1b[");
    table.add("kcuu1", "\x1b[A");
    table.add("kf5", "\x1b[15~");
    table.add("kbs", "\x1bOl");
    const WalkCase cases[] = {
        {"a start of key strings only", "\x1b", {.depth = 1, .longer = true}},
        {"a key that longer ones go on from",
         "\x1b[",
         {.depth = 2, .longer = true, .key = console::keyOf(KeyKind::enter), .keyLength = 2}},
        {"a longer one", "\x1b[A", {.depth = 3, .keyLength = 3}},
        {"bytes after a key", "\x1b[Axy", {.depth = 3, .keyLength = 3}},
        {"bytes that leave the strings",
         "\x1b[1x",
         {.depth = 3, .longer = true, .key = console::keyOf(KeyKind::enter), .keyLength = 2}},
        {"the start of a longer key only",
         "\x1b[15",
         {.depth = 4, .longer = true, .key = console::keyOf(KeyKind::enter), .keyLength = 2}},
        {"no key string at all", "x\x1b[A", {.depth = 0}},
        {"the entry's Backspace",
         "\x1bOl",
         {.depth = 3, .key = console::keyOf(KeyKind::backspace), .keyLength = 3}},
    };
    for (const WalkCase& c : cases) {
        const KeyTable::Match match = table.match(c.bytes);
        EXPECT_EQ(match.depth, c.found.depth) << c.name;
        EXPECT_EQ(match.longer, c.found.longer) << c.name;
        EXPECT_EQ(match.keyLength, c.found.keyLength) << c.name;
        EXPECT_EQ(match.key, c.found.key) << c.name;
    }
}

TEST(KeyTable, OfSeveralNamesForOneStringTheFirstThatDoesSomethingCounts) {
    // Both orders must give Backspace. A kf1 added first does not hold the string against kbs, and
    // kent, added last, does not replace a kbs already there.
    for (const bool backspaceFirst : {true, false}) {
        KeyTable table;
        table.add(backspaceFirst ? "kbs" : "kf1", "\x1b[Z");
        table.add(backspaceFirst ? "kf1" : "kbs", "\x1b[Z");
        table.add("kent", "\x1b[Z");
        EXPECT_EQ(table.match("\x1b[Z").key.kind, KeyKind::backspace) << backspaceFirst;
    }
    KeyTable keypad;
    keypad.add("ka1", "\x1bOq");
    EXPECT_EQ(keypad.match("\x1bOq").key, console::characterKey('1'));
}

TEST(KeyTable, LeavesOutWhatTheDecoderReadsAsKeysOfTheirOwn) {
    KeyTable table;
    // The first byte decides: CR before an ESC keeps the whole string out. A depth of 0 shows that
    // not even that byte was stored.
    for (const char* bytes : {"A", "\r\x1b", "\n", "\b", "\x7f", "\x03[", "\xc3\xa9", "\x01"}) {
        table.add("kf1", bytes);
        EXPECT_EQ(table.match(bytes).depth, 0U) << testing_support::escaped(bytes);
    }
    // One control byte is the entry's only as its Backspace or Enter.
    table.add("kbs", "\x1f");
    table.add("kent", "\x1e");
    EXPECT_EQ(table.match("\x1f").key, console::keyOf(KeyKind::backspace));
    EXPECT_EQ(table.match("\x1e").key, console::keyOf(KeyKind::enter));
}

TEST(KeyTable, HoldsAKeyStringAsLongAsAnEntryCanHold) {
    KeyTable table;
    // ESC counts towards the limit, so maxKeyString - 1 x's make a string of exactly maxKeyString
    // bytes.
    const std::string longest = "\x1b" + std::string(KeyTable::maxKeyString - 1, 'x');
    table.add("kent", longest);
    EXPECT_EQ(table.match(longest).keyLength, longest.size());
    EXPECT_EQ(table.match(longest).key, console::keyOf(KeyKind::enter));
}

TEST(KeyTable, AStringThatFindsNoRoomIsLeftOutWhole) {
    // ESC and a run of a's, until three nodes are left.
    KeyTable table;
    table.add("kf1", "\x1b" + std::string(KeyTable::maxNodes - 5, 'a'));
    // Four more nodes after ESC: none of them may be held.
    table.add("kf2", "\x1b[ab~");
    // The 1 is the ESC shared with kf1. A depth of 2 or more would mean that part of the refused
    // string stayed behind.
    EXPECT_EQ(table.match("\x1b[ab~").depth, 1U);
    // Needs [, a and b, which are exactly the three nodes left, so the refused string before it
    // must not have used up any.
    table.add("kf3", "\x1b[ab");
    EXPECT_EQ(table.match("\x1b[ab").keyLength, 4U) << "what fits is still held";
    // The table is full now, so even one more node after ESC is refused. The literal is split
    // because a b right after \x1b would be read as another hex digit.
    table.add("kf4", "\x1b"
                     "b");
    EXPECT_EQ(table
                  .match("\x1b"
                         "b")
                  .depth,
              1U);
}

} // namespace
