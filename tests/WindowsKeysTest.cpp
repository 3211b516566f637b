// SPDX-License-Identifier: MIT
// Console input records as Windows gives them, made into keys.

#include "console/windows/Windows.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using console::Key;
using console::KeyKind;

INPUT_RECORD keyDown(WORD virtualKey, wchar_t ch, DWORD state = 0, BOOL down = TRUE) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = ch;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
}

struct RecordCase {
    const char* name;
    std::vector<INPUT_RECORD> records;
    bool isKey;
    KeyKind kind;
    std::string text;
};

TEST(ConsoleRecords, BecomeTheKeysOfTheLineEditor) {
    const RecordCase cases[] = {
        {"Enter", {keyDown(VK_RETURN, L'\r')}, true, KeyKind::enter, ""},
        {"Backspace", {keyDown(VK_BACK, 0x08)}, true, KeyKind::removeLast, ""},
        {"Esc, whose character is 0", {keyDown(VK_ESCAPE, 0)}, true, KeyKind::removeAll, ""},
        {"Ctrl-A", {keyDown('A', 0x01, LEFT_CTRL_PRESSED)}, true, KeyKind::removeAll, ""},
        {"Ctrl-D", {keyDown('D', 0x04, RIGHT_CTRL_PRESSED)}, true, KeyKind::recallOne, ""},
        {"Ctrl-F", {keyDown('F', 0x06, LEFT_CTRL_PRESSED)}, true, KeyKind::recallAll, ""},
        {"Ctrl-S", {keyDown('S', 0x13, LEFT_CTRL_PRESSED)}, true, KeyKind::removeLast, ""},
        {"Ctrl-H", {keyDown('H', 0x08, LEFT_CTRL_PRESSED)}, true, KeyKind::removeLast, ""},
        {"a digit", {keyDown('7', L'7')}, true, KeyKind::character, "7"},
        {"a keypad digit", {keyDown(VK_NUMPAD4, L'4', NUMLOCK_ON)}, true, KeyKind::character, "4"},
        {"a letter with an accent", {keyDown('E', 0x00E9)}, true, KeyKind::character, "\xc3\xa9"},
        {"a surrogate pair",
         {keyDown(0, 0xD83C), keyDown(0, 0xDFB2)},
         true,
         KeyKind::character,
         "\xf0\x9f\x8e\xb2"},
        {"AltGr types",
         {keyDown('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)},
         true,
         KeyKind::character,
         "@"},
        {"an arrow", {keyDown(VK_LEFT, 0, ENHANCED_KEY)}, false, KeyKind::ignored, ""},
        {"a function key", {keyDown(VK_F1, 0)}, false, KeyKind::ignored, ""},
        {"Home", {keyDown(VK_HOME, 0, ENHANCED_KEY)}, false, KeyKind::ignored, ""},
        {"Delete", {keyDown(VK_DELETE, 0, ENHANCED_KEY)}, false, KeyKind::ignored, ""},
        {"Tab", {keyDown(VK_TAB, L'\t')}, false, KeyKind::ignored, ""},
        {"a key with Alt", {keyDown('X', L'x', LEFT_ALT_PRESSED)}, false, KeyKind::ignored, ""},
        {"Alt and Enter",
         {keyDown(VK_RETURN, L'\r', LEFT_ALT_PRESSED)},
         false,
         KeyKind::ignored,
         ""},
        {"a key going up", {keyDown('7', L'7', 0, FALSE)}, false, KeyKind::ignored, ""},
        {"a C1 control", {keyDown(0, 0x0085)}, false, KeyKind::ignored, ""},
        {"a lone second half", {keyDown(0, 0xDFB2)}, false, KeyKind::ignored, ""},
        {"a lone first half", {keyDown(0, 0xD83C)}, false, KeyKind::ignored, ""},
        {"halves with a key between are no pair",
         {keyDown(0, 0xD83C), keyDown(VK_BACK, 0x08), keyDown(0, 0xDFB2)},
         false,
         KeyKind::ignored,
         ""},
        {"halves with Ctrl-A between are no pair",
         {keyDown(0, 0xD83C), keyDown('A', 0x01, LEFT_CTRL_PRESSED), keyDown(0, 0xDFB2)},
         false,
         KeyKind::ignored,
         ""},
    };
    for (const RecordCase& c : cases) {
        wchar_t high = 0;
        Key key;
        bool isKey = false;
        for (const INPUT_RECORD& record : c.records) {
            isKey = console::platform::windows::keyOfRecord(record, high, key);
        }
        EXPECT_EQ(isKey, c.isKey) << c.name;
        if (isKey && c.isKey) {
            EXPECT_EQ(key.kind, c.kind) << c.name;
            EXPECT_EQ(key.text(), c.text) << c.name;
        }
    }
}

TEST(ConsoleRecords, OtherRecordsAreNoKeys) {
    INPUT_RECORD mouse{};
    mouse.EventType = MOUSE_EVENT;
    INPUT_RECORD focus{};
    focus.EventType = FOCUS_EVENT;
    INPUT_RECORD resize{};
    resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
    for (const INPUT_RECORD& record : {mouse, focus, resize}) {
        wchar_t high = 0;
        Key key;
        EXPECT_FALSE(console::platform::windows::keyOfRecord(record, high, key));
        EXPECT_FALSE(console::platform::windows::isKeystroke(record));
    }
}

TEST(ConsoleRecords, ALoneModifierIsNoKeystrokeToEndTheWait) {
    using console::platform::windows::isKeystroke;
    for (const int modifier : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL}) {
        EXPECT_FALSE(isKeystroke(keyDown(static_cast<WORD>(modifier), 0))) << modifier;
    }
    EXPECT_TRUE(isKeystroke(keyDown('X', L'x')));
    EXPECT_TRUE(isKeystroke(keyDown(VK_LEFT, 0)));
    EXPECT_FALSE(isKeystroke(keyDown('X', L'x', 0, FALSE)));
}

} // namespace
