// SPDX-License-Identifier: MIT
// The line editor: what each key does to the line, and what shows it.

#include "console/input/LineEditor.hpp"

#include "support/Keyboard.hpp"
#include "support/Screen.hpp"
#include "support/TestNames.hpp"
#include "support/Utf8.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using console::Key;
using console::KeyKind;
using console::LineEditor;
using testing_support::Keyboard;
using testing_support::pause;
using testing_support::TypedLine;
using testing_support::utf8;
using namespace std::string_literals;

// Its cases are written in the order name, keys typed, line without its end, echo. The keys
// "123\x7f\r" give the line "12", while the echo keeps the 3 and what wiped it: "123\b \b\r\n".
// The two INSTANTIATE blocks run this fixture as Keys/EditLine and Widths/EditLine, so the plain
// TESTs named EditLine further down form a suite of their own and don't derive from it.
class EditLine : public ::testing::TestWithParam<TypedLine> {};

TEST_P(EditLine, GivesTheLineAndEchoesEachEdit) {
    testing_support::expectTyped(GetParam());
}

// Removed text stays behind the cursor for recall: in "123\x01" "9\x06\r" Ctrl-A removes 123, the
// 9 takes the place of the 1, and Ctrl-F brings back 2 and 3, giving "923". Literals are split
// after an escape when the next character is a hex digit, or "\x7f" "4" would be read as one
// longer escape. The case with \x00 needs its s suffix, since a plain literal would be cut at the
// NUL. The pause after Esc is what makes it a lone Esc.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditLine,
    ::testing::Values(TypedLine{"plain", "12 7\r", "12 7", "12 7\r\n"},
                      TypedLine{"LF ends a line too", "5\n", "5", "5\r\n"},
                      TypedLine{"backspace DEL", "123\x7f\r", "12", "123\b \b\r\n"},
                      TypedLine{"backspace BS", "123\b\r", "12", "123\b \b\r\n"},
                      TypedLine{"Ctrl-S removes the last", "123\x13\r", "12", "123\b \b\r\n"},
                      TypedLine{"backspace on an empty line",
                                "\x7f"
                                "4\r",
                                "4", "4\r\n"},
                      TypedLine{"Ctrl-A removes all",
                                "12\x01"
                                "3\r",
                                "3", "12\b \b\b \b3\r\n"},
                      TypedLine{"lone Esc removes all", std::string("12\x1b") + pause + "3\r", "3",
                                "12\b \b\b \b3\r\n"},
                      TypedLine{"Esc Esc: the first is lone",
                                std::string("12\x1b\x1b") + pause + "3\r", "3",
                                "12\b \b\b \b3\r\n"},
                      TypedLine{"Ctrl-D brings back a removed character", "123\x7f\x7f\x04\r", "12",
                                "123\b \b\b \b2\r\n"},
                      TypedLine{"Ctrl-F brings back all removed", "123\x01\x06\r", "123",
                                "123\b \b\b \b\b \b123\r\n"},
                      TypedLine{"Ctrl-D past the text does nothing", "12\x04\r", "12", "12\r\n"},
                      TypedLine{"typing over removed text keeps the rest for recall",
                                "123\x01"
                                "9\x06\r",
                                "923", "123\b \b\b \b\b \b923\r\n"},
                      TypedLine{"other control keys are ignored",
                                "1\x1a\x1c\x16\x0f\x11\t\x02\x00"
                                "2\r"s,
                                "12", "12\r\n"},
                      TypedLine{"a UTF-8 character is echoed and removed whole",
                                "1\xc3\xa9\x7f"
                                "2\r",
                                "12",
                                "1\xc3\xa9\b \b"
                                "2\r\n"},
                      TypedLine{"four-byte UTF-8", "\xf0\x9f\x8e\xb2\r", "\xf0\x9f\x8e\xb2",
                                "\xf0\x9f\x8e\xb2\r\n"}),
    testing_support::caseName<TypedLine>);

// Characters that terminals give two columns, one, or none of their own.
const std::string han = utf8(0x4E2D);          // a CJK ideograph: East Asian Wide
const std::string fullwidthOne = utf8(0xFF11); // East Asian Fullwidth
const std::string grinning = utf8(0x1F600);    // an emoji
const std::string smiling = utf8(0x263A);      // an emoji of text presentation
const std::string section = utf8(0x00A7);      // of ambiguous width
const std::string acute = utf8(0x0301);        // a combining mark
// Takes no column, so if it entered the line, a Backspace would wipe a column that belongs to its
// neighbour.
const std::string zeroWidthSpace = utf8(0x200B);
// On many terminals it fuses the emoji around it into one picture, whose width is no longer the
// sum of its parts. The cases below expect it to be dropped, so the two emoji stay separate with
// two columns each.
const std::string joiner = utf8(0x200D);
// What removes a character of one column, and of two.
const std::string erase = "\b \b";
// Steps back over both columns, blanks them and steps back again, so the cursor ends where the
// character began.
const std::string eraseWide = "\b\b  \b\b";

// An ignored character is neither echoed nor stored, and the Backspaces in the cases prove it.
// After "1e" and the combining mark, two Backspaces remove e and 1, so the line is "2"; had the
// mark been stored, the 1 would remain. Removing all goes from the last character to the first, so
// han, a, fullwidthOne are wiped as eraseWide, erase, eraseWide.
INSTANTIATE_TEST_SUITE_P(
    Widths, EditLine,
    ::testing::Values(
        TypedLine{"a wide character is removed as two columns", "1" + han + "\x7f" + "2\r", "12",
                  "1" + han + eraseWide + "2\r\n"},
        TypedLine{"a fullwidth digit", "1" + fullwidthOne + "\x7f" + "2\r", "12",
                  "1" + fullwidthOne + eraseWide + "2\r\n"},
        TypedLine{"an emoji", "1" + grinning + "\x13" + "2\r", "12",
                  "1" + grinning + eraseWide + "2\r\n"},
        TypedLine{"an emoji of text presentation takes one column", "1" + smiling + "\x7f" + "2\r",
                  "12", "1" + smiling + erase + "2\r\n"},
        TypedLine{"an ambiguous character takes one column", "1" + section + "\x7f" + "2\r", "12",
                  "1" + section + erase + "2\r\n"},
        TypedLine{"a spacing mark takes one column",
                  utf8(0x0915) + utf8(0x093E) + "\x7f\x7f" + "1\r", "1",
                  utf8(0x0915) + utf8(0x093E) + erase + erase + "1\r\n"},
        TypedLine{"regional indicators take one column each",
                  "1"s + utf8(0x1F1E9) + utf8(0x1F1EA) + "\x7f\x7f" + "2\r", "12",
                  "1"s + utf8(0x1F1E9) + utf8(0x1F1EA) + erase + erase + "2\r\n"},
        TypedLine{"a combining mark is ignored", "1e" + acute + "\x7f\x7f" + "2\r", "2",
                  "1e" + erase + erase + "2\r\n"},
        TypedLine{"a zero-width space is ignored", "1" + zeroWidthSpace + "\x7f" + "2\r", "2",
                  "1" + erase + "2\r\n"},
        TypedLine{"format characters are ignored",
                  "1"s + utf8(0x200C) + utf8(0x200E) + utf8(0x200F) + utf8(0x2060) + utf8(0xFEFF) +
                      "2\r",
                  "12", "12\r\n"},
        TypedLine{"the joiner and variation selectors are ignored",
                  grinning + joiner + grinning + utf8(0xFE0F) + smiling + utf8(0xE0100) + "\r",
                  grinning + grinning + smiling, grinning + grinning + smiling + "\r\n"},
        TypedLine{"a Hangul medial vowel and final consonant are ignored",
                  utf8(0x1100) + utf8(0x1161) + utf8(0x11A8) + "\x7f" + "1\r", "1",
                  utf8(0x1100) + eraseWide + "1\r\n"},
        TypedLine{"an unassigned code point is ignored", "1"s + utf8(0x0378) + "\x7f" + "2\r", "2",
                  "1" + erase + "2\r\n"},
        TypedLine{"Ctrl-A removes each character by its columns",
                  han + "a" + fullwidthOne + "\x01" + "3\r", "3",
                  han + "a" + fullwidthOne + eraseWide + erase + eraseWide + "3\r\n"},
        TypedLine{"a lone Esc too", han + "1\x1b" + pause + "3\r", "3",
                  han + "1" + erase + eraseWide + "3\r\n"},
        TypedLine{"Ctrl-D brings back a wide character", "1" + han + "2\x7f\x7f\x04\r", "1" + han,
                  "1" + han + "2" + erase + eraseWide + han + "\r\n"},
        TypedLine{"Ctrl-F brings back wide characters, removed again as wide",
                  han + fullwidthOne + "\x01\x06\x7f\r", han,
                  han + fullwidthOne + eraseWide + eraseWide + han + fullwidthOne + eraseWide +
                      "\r\n"}),
    testing_support::caseName<TypedLine>);

// A line wider than a screen of 80 columns, typed and edited: its echo where
// Backspace stops at the first column, and where it wraps back.
struct MarginCase {
    const char* name;
    std::string keys;
    // Without its line end. It serves twice: as the text the editor must deliver and as what the
    // screen rows, joined, must show.
    std::string line;
    // Expected where Backspace stops at the first column, so going back over the margin takes the
    // upTo() sequence.
    std::string echo;
    // Expected where Backspace at the first column goes to the last column of the row above, so a
    // plain \b crosses the margin.
    std::string echoWrappingBack;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MarginCase. It replaces the default dump of the object's bytes in failure messages.
void PrintTo(const MarginCase& c, std::ostream* out) {
    *out << c.name << ": line " << testing_support::escaped(c.line);
}

// The parentheses matter: with braces the count would be taken as a character in a list.
std::string ones(std::size_t count) {
    std::string digits(count, '1');
    return digits;
}

// A count of 0 gives an empty string.
std::string times(std::size_t count, const std::string& text) {
    std::string all;
    for (std::size_t i = 0; i < count; ++i) {
        all += text;
    }
    return all;
}

// Up from the start of a row to `column` of the row above: ECMA-48's CUU, CR
// and CUF.
std::string upTo(std::size_t column) {
    // The carriage return makes the count independent of where the cursor was. Columns count from
    // 0, so upTo(79) lands in the last of 80. Keep `column` at 1 or more, because terminals
    // commonly take a count of 0 as 1.
    return "\x1b[A\r\x1b[" + std::to_string(column) + "C";
}
// What takes the cursor on from the margin to the next row, in any terminal.
const std::string onward = " \b";
// Removing the character in the last column, from the start of the next row.
const std::string eraseLast = upTo(79) + " " + onward + upTo(79);
// The first \b goes from the start of the row to the last column above, the space blanks it,
// `onward` brings the cursor to the start of the next row whatever the terminal does at the
// margin, and the last \b returns to the blanked column. This string and eraseLast are built from
// `onward` at start-up, in order of declaration, so both must stay below it.
const std::string eraseLastWrappingBack = "\b " + onward + "\b";

// The counts 78 to 85 in the margin cases are chosen around this width; changing it means
// reworking them.
constexpr std::size_t screenWidth = 80;

class EditWideLine : public ::testing::TestWithParam<MarginCase> {};

// Checks the echo twice: byte for byte against the case, then by replaying it on a simulated
// screen. The second check guards the expected strings themselves, since a wrong cursor move
// written into both the case and the editor would still show up in the rows.
TEST_P(EditWideLine, EchoesWhatTheScreenShowsAcrossTheMargin) {
    const MarginCase& c = GetParam();
    for (const bool wrapsBack : {false, true}) {
        Keyboard keyboard;
        keyboard.on({screenWidth, wrapsBack, {}}).type(c.keys);
        // Has to be fatal, because front() on an empty vector is undefined.
        ASSERT_EQ(keyboard.lines.size(), 1U) << c.name;
        // The delivered line ends in "\r\n" even in cases whose echo does not, such as a line that
        // stops exactly at the margin.
        EXPECT_EQ(keyboard.lines.front(), c.line + "\r\n") << c.name;
        EXPECT_EQ(keyboard.echo, wrapsBack ? c.echoWrappingBack : c.echo)
            << c.name << (wrapsBack ? ", wrapping back" : "");
        // A terminal that wraps back shows the same either way.
        for (const bool screenWrapsBack : {wrapsBack, true}) {
            // The rows are joined with nothing between them, so a character left over on a lower
            // row makes the text differ from the line. For wrapsBack false the echo is replayed on
            // both kinds of screen; for true both rounds use the same kind.
            std::string shown;
            for (const std::string& row :
                 testing_support::screenLines(keyboard.echo, {screenWidth, screenWrapsBack})) {
                shown += row;
            }
            EXPECT_EQ(shown, c.line) << c.name << (wrapsBack ? ", wrapping back" : "");
        }
    }
}

// With 85 ones, 80 fill the first row, `onward` settles the cursor on the next and 5 follow. Seven
// Backspaces then take five plain erases, one eraseLast for column 79 and one plain erase for
// column 78, leaving 78. A wide character after 79 ones does not fit in the last column and starts
// the next row; its removal must return to column 79, not to the row's start. A line that fills
// its row ends with `onward` alone, as "\r\n" would add an empty row.
INSTANTIATE_TEST_SUITE_P(
    Margin, EditWideLine,
    ::testing::Values(
        MarginCase{"typed past the margin", ones(85) + "\r", ones(85),
                   ones(80) + onward + ones(5) + "\r\n", ones(80) + onward + ones(5) + "\r\n"},
        MarginCase{"a line that ends at the margin ends on the row after it", ones(80) + "\r",
                   ones(80), ones(80) + onward, ones(80) + onward},
        MarginCase{"Backspace across the margin", ones(85) + times(7, "\x7f") + "\r", ones(78),
                   ones(80) + onward + ones(5) + times(5, erase) + eraseLast + erase + "\r\n",
                   ones(80) + onward + ones(5) + times(5, erase) + eraseLastWrappingBack + erase +
                       "\r\n"},
        MarginCase{"Esc across the margin", ones(85) + "\x1b" + pause + "5\r", "5",
                   ones(80) + onward + ones(5) + times(5, erase) + eraseLast + times(79, erase) +
                       "5\r\n",
                   ones(80) + onward + ones(5) + times(5, erase) + eraseLastWrappingBack +
                       times(79, erase) + "5\r\n"},
        MarginCase{"Ctrl-A, then Ctrl-F across the margin", ones(81) + "\x01\x06\r", ones(81),
                   ones(80) + onward + "1" + erase + eraseLast + times(79, erase) + ones(80) +
                       onward + "1\r\n",
                   ones(80) + onward + "1" + erase + eraseLastWrappingBack + times(79, erase) +
                       ones(80) + onward + "1\r\n"},
        MarginCase{"Ctrl-D across the margin", ones(80) + "2\x7f\x7f\x04\x04\r", ones(80) + "2",
                   ones(80) + onward + "2" + erase + eraseLast + "1" + onward + "2\r\n",
                   ones(80) + onward + "2" + erase + eraseLastWrappingBack + "1" + onward +
                       "2\r\n"},
        MarginCase{"a wide character at the last column goes to the next row",
                   ones(79) + han + "\x7f" + "2\r", ones(79) + "2",
                   ones(79) + han + "\b\b  " + upTo(79) + "2" + onward,
                   ones(79) + han + "\b\b  \b\b\b" + "2" + onward},
        MarginCase{"a wide character that ends at the margin", ones(78) + han + "\x7f\r", ones(78),
                   ones(78) + han + onward + upTo(78) + "  " + onward + upTo(78) + "\r\n",
                   ones(78) + han + onward + "\b\b  " + onward + "\b\b\r\n"}),
    testing_support::caseName<MarginCase>);

// Two columns: a wide character after a narrow one has a row of its own,
// and ends at the margin too; removed, the cursor goes back up two rows.
TEST(EditWideLine, OnAScreenTwoColumnsWide) {
    // The 1 leaves one column free, so the wide character fills the second row and the cursor
    // moves to the third. After the Backspace the 2 must land beside the 1.
    const std::string keys = "1" + han + "\x7f" + "2" + han + "\r";
    for (const bool wrapsBack : {false, true}) {
        Keyboard keyboard;
        keyboard.on({2, wrapsBack, {}}).type(keys);
        EXPECT_EQ(keyboard.lines, (std::vector<std::string>{"12" + han + "\r\n"}));
        // The appended # shows where the cursor stands after the line: at the start of the third
        // row, with no empty row between.
        EXPECT_EQ(testing_support::screenLines(keyboard.echo + "#", {2, wrapsBack}),
                  (std::vector<std::string>{"12", han, "#"}))
            << testing_support::escaped(keyboard.echo);
    }
}

// The last member given to on() is the string that moves up a row, here Esc A, and it must appear
// where the other cases have Esc [ A. The first Backspace wipes the 81st character plainly; the
// second crosses the margin and moves up twice, once to blank column 79 and once to return to it.
// Esc and A are separate literals because A is a hex digit.
TEST(EditWideLine, MovesUpByTheTerminalsOwnString) {
    Keyboard keyboard;
    keyboard
        .on({screenWidth, false,
             "\x1b"
             "A"})
        .type(ones(81) + "\x7f\x7f\r");
    EXPECT_EQ(keyboard.echo, ones(80) + onward + "1" + erase +
                                 "\x1b"
                                 "A\r\x1b[79C " +
                                 onward +
                                 "\x1b"
                                 "A\r\x1b[79C\r\n");
}

// Drives the editor directly, since the width has to change in the middle of a line.
TEST(EditWideLine, LaysTheLineOutAfreshWhenTheWidthChanges) {
    LineEditor editor;
    editor.startLine({screenWidth, false, {}});
    LineEditor::Echo echo;
    for (int i = 0; i < 85; ++i) {
        editor.apply(console::characterKey('1'), echo);
    }
    // The 85 characters fit in a row of 100, and a width of 0 is expected to mean no margin, so
    // both Backspaces are plain erases. They leave 83 characters for the next step.
    for (const std::size_t width : {std::size_t{100}, std::size_t{0}}) {
        editor.resize(width);
        // The echo gathers what successive keys append, so it is cleared before the part to be
        // measured.
        echo.clear();
        editor.apply(console::keyOf(KeyKind::backspace), echo);
        EXPECT_EQ(echo.view(), erase) << "at a width of " << width;
    }
    // At 40 columns the 83 characters take two full rows and 3 more. Three Backspaces are plain;
    // the fourth removes the 80th character, in column 39 of the second row, and has to go up to
    // reach it.
    editor.resize(40);
    echo.clear();
    for (int i = 0; i < 4; ++i) {
        editor.apply(console::keyOf(KeyKind::backspace), echo);
    }
    EXPECT_EQ(echo.view(), erase + erase + erase + upTo(39) + " " + onward + upTo(39));
}

TEST(LineEditor, BindsEachKeyToItsEditAndNoOtherKey) {
    struct Case {
        const char* name;
        Key key;
        // A key that changes nothing still reports `edited`; only Enter and Ctrl-C report
        // something else.
        LineEditor::Outcome outcome;
        std::string echo; // after "12" was typed
        // Characters left in the line after the key. Enter and Ctrl-C leave it at 2, so neither
        // clears the text nor counts a line end.
        std::size_t length;
    };
    using console::ctrl;
    using console::keyOf;
    const Case cases[] = {
        {"a character", console::characterKey('3'), LineEditor::Outcome::edited, "3", 3},
        {"Backspace", keyOf(KeyKind::backspace), LineEditor::Outcome::edited, erase, 1},
        {"Ctrl-S", ctrl('S'), LineEditor::Outcome::edited, erase, 1},
        {"Esc", keyOf(KeyKind::escape), LineEditor::Outcome::edited, erase + erase, 0},
        {"Ctrl-A", ctrl('A'), LineEditor::Outcome::edited, erase + erase, 0},
        {"Enter", keyOf(KeyKind::enter), LineEditor::Outcome::ended, "\r\n", 2},
        {"Ctrl-C", ctrl('C'), LineEditor::Outcome::breakRun, "", 2},
        {"Ctrl-D with nothing to bring back", ctrl('D'), LineEditor::Outcome::edited, "", 2},
        {"Ctrl-F with nothing to bring back", ctrl('F'), LineEditor::Outcome::edited, "", 2},
        {"Ctrl-Z", ctrl('Z'), LineEditor::Outcome::edited, "", 2},
        {"Ctrl-I, the Tab", ctrl('I'), LineEditor::Outcome::edited, "", 2},
        {"Ctrl-@", ctrl('@'), LineEditor::Outcome::edited, "", 2},
        {"a key to ignore", keyOf(KeyKind::ignored), LineEditor::Outcome::edited, "", 2},
    };
    for (const Case& c : cases) {
        // A new editor for each case, so that no removed text or earlier line is there for Ctrl-D
        // and Ctrl-F to bring back.
        LineEditor editor;
        editor.startLine();
        LineEditor::Echo echo;
        editor.apply(console::characterKey('1'), echo);
        editor.apply(console::characterKey('2'), echo);
        // Drops the echo of "12", leaving only what the key under test adds.
        echo.clear();
        EXPECT_EQ(editor.apply(c.key, echo), c.outcome) << c.name;
        EXPECT_EQ(echo.view(), c.echo) << c.name;
        EXPECT_EQ(editor.length(), c.length) << c.name;
    }
}

// Neither the line nor the echo shows a trace of the 74 surplus characters, and Enter still ends
// the full line.
TEST(EditLine, HoldsAtMost126CharactersAndIgnoresMoreSilently) {
    Keyboard keyboard;
    keyboard.type(std::string(200, '7') + "\r");
    ASSERT_EQ(keyboard.lines.size(), 1U);
    EXPECT_EQ(keyboard.lines[0], std::string(126, '7') + "\r\n");
    EXPECT_EQ(keyboard.echo, std::string(126, '7') + "\r\n");

    // The limit counts characters, not bytes. Of 130 two-byte characters 126 are held, and the
    // Backspace removes one of those, not a surplus one, which leaves 125 * 2 bytes plus 2 for the
    // line end, 252 in all.
    Keyboard wide;
    std::string keys;
    for (int i = 0; i < 130; ++i) {
        keys += "\xc3\xa9";
    }
    wide.type(keys + "\x7f\r");
    ASSERT_EQ(wide.lines.size(), 1U);
    EXPECT_EQ(wide.lines[0].size(), 125U * 2 + 2);
}

// The limit does not count columns either: 126 wide characters take 252. Removing them gives 126
// times the 6 bytes of eraseWide, so a single Ctrl-A must be able to produce 756 bytes of echo.
TEST(EditLine, Holds126WideCharactersAndRemovesAllOfThemInOneEcho) {
    std::string full;
    std::string removed;
    for (int i = 0; i < 126; ++i) {
        full += han;
        removed += eraseWide;
    }
    Keyboard keyboard;
    keyboard.type(full + fullwidthOne + acute + grinning + "\x01" + "1\r");
    ASSERT_EQ(keyboard.lines.size(), 1U);
    EXPECT_EQ(keyboard.lines[0], "1\r\n");
    EXPECT_EQ(keyboard.echo, full + removed + "1\r\n")
        << "past the limit nothing is typed, and Ctrl-A removes every column";

    // Recall must also work for a line at the limit. As the characters are all the same, cutting
    // one off the front of `full` gives the same text as the Backspace removing the last.
    Keyboard recalled;
    recalled.type(full + "\r").type("\x06\x7f\r");
    ASSERT_EQ(recalled.lines.size(), 2U);
    EXPECT_EQ(recalled.lines[1], full.substr(han.size()) + "\r\n");
    EXPECT_EQ(recalled.echo, full + "\r\n" + full + eraseWide + "\r\n");
}

// The second line overwrites the first in place: 9 replaces the 1 and Ctrl-F adds 2345. The third
// then recalls from that result, two characters by two Ctrl-D, giving "92" and not "12".
TEST(EditLine, RecallsThePreviousLineUpToWhereItEnded) {
    Keyboard keyboard;
    keyboard.type("12345\r").type("9\x06\r").type("\x04\x04\r");
    ASSERT_EQ(keyboard.lines.size(), 3U);
    EXPECT_EQ(keyboard.lines[1], "92345\r\n");
    EXPECT_EQ(keyboard.lines[2], "92\r\n");

    // Ending the line "7" sets a new end right after the 7, so the 2345 left from the longer line
    // before it must not come back.
    Keyboard shorter;
    shorter.type("12345\r").type("7\r").type("\x06\r");
    EXPECT_EQ(shorter.lines[2], "7\r\n") << "the line end of the short line bounds the recall";
}

TEST(EditLine, CtrlCIsTheBreakAndNoEditOfTheLine) {
    // Where the terminal sends no signal for it, Ctrl-C comes as a key.
    Keyboard keyboard;
    keyboard.type("12\x03"
                  "3\r");
    // The break is counted once and leaves the line open: the 3 typed after it joins the 12, and
    // the echo shows nothing for Ctrl-C.
    EXPECT_EQ(keyboard.breaks, 1);
    EXPECT_EQ(keyboard.lines, (std::vector<std::string>{"123\r\n"}));
    EXPECT_EQ(keyboard.echo, "123\r\n");
}

} // namespace
