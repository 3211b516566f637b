// SPDX-License-Identifier: MIT
// The line editor: what each key does to the line, and what shows it.

#include "console/input/LineEditor.hpp"

#include "support/Keyboard.hpp"
#include "support/TestNames.hpp"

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
using namespace std::string_literals;

class EditLine : public ::testing::TestWithParam<TypedLine> {};

TEST_P(EditLine, GivesTheLineAndEchoesEachEdit) {
    testing_support::expectTyped(GetParam());
}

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

TEST(LineEditor, BindsEachKeyToItsEditAndNoOtherKey) {
    struct Case {
        const char* name;
        Key key;
        LineEditor::Outcome outcome;
        std::string echo; // after "12" was typed
        std::size_t length;
    };
    using console::ctrl;
    using console::keyOf;
    const std::string erase = "\b \b";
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
        LineEditor editor;
        editor.startLine();
        LineEditor::Echo echo;
        editor.apply(console::characterKey('1'), echo);
        editor.apply(console::characterKey('2'), echo);
        echo.clear();
        EXPECT_EQ(editor.apply(c.key, echo), c.outcome) << c.name;
        EXPECT_EQ(echo.view(), c.echo) << c.name;
        EXPECT_EQ(editor.length(), c.length) << c.name;
    }
}

TEST(EditLine, HoldsAtMost126CharactersAndIgnoresMoreSilently) {
    Keyboard keyboard;
    keyboard.type(std::string(200, '7') + "\r");
    ASSERT_EQ(keyboard.lines.size(), 1U);
    EXPECT_EQ(keyboard.lines[0], std::string(126, '7') + "\r\n");
    EXPECT_EQ(keyboard.echo, std::string(126, '7') + "\r\n");

    Keyboard wide;
    std::string keys;
    for (int i = 0; i < 130; ++i) {
        keys += "\xc3\xa9";
    }
    wide.type(keys + "\x7f\r");
    ASSERT_EQ(wide.lines.size(), 1U);
    EXPECT_EQ(wide.lines[0].size(), 125U * 2 + 2);
}

TEST(EditLine, RecallsThePreviousLineUpToWhereItEnded) {
    Keyboard keyboard;
    keyboard.type("12345\r").type("9\x06\r").type("\x04\x04\r");
    ASSERT_EQ(keyboard.lines.size(), 3U);
    EXPECT_EQ(keyboard.lines[1], "92345\r\n");
    EXPECT_EQ(keyboard.lines[2], "92\r\n");

    Keyboard shorter;
    shorter.type("12345\r").type("7\r").type("\x06\r");
    EXPECT_EQ(shorter.lines[2], "7\r\n") << "the line end of the short line bounds the recall";
}

TEST(EditLine, CtrlCIsTheBreakAndNoEditOfTheLine) {
    // Where the terminal sends no signal for it, Ctrl-C comes as a key.
    Keyboard keyboard;
    keyboard.type("12\x03"
                  "3\r");
    EXPECT_EQ(keyboard.breaks, 1);
    EXPECT_EQ(keyboard.lines, (std::vector<std::string>{"123\r\n"}));
    EXPECT_EQ(keyboard.echo, "123\r\n");
}

} // namespace
