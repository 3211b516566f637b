// SPDX-License-Identifier: MIT
// Console input records as Windows gives them, made into keys.

#include "console/platform/windows/Windows.hpp"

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
    Key key;
};

Key typed(std::string_view utf8) {
    Key key{KeyKind::character, {}, static_cast<std::uint8_t>(utf8.size())};
    utf8.copy(key.bytes.data(), utf8.size());
    return key;
}

TEST(ConsoleRecords, BecomeTheKeysATerminalTypes) {
    using console::ctrl;
    using console::keyOf;
    const Key none{};
    const RecordCase cases[] = {
        {"Enter", {keyDown(VK_RETURN, L'\r')}, true, keyOf(KeyKind::enter)},
        {"Backspace", {keyDown(VK_BACK, 0x08)}, true, keyOf(KeyKind::backspace)},
        {"Esc, whose character is 0", {keyDown(VK_ESCAPE, 0)}, true, keyOf(KeyKind::escape)},
        {"Ctrl-A", {keyDown('A', 0x01, LEFT_CTRL_PRESSED)}, true, ctrl('A')},
        {"Ctrl-D", {keyDown('D', 0x04, RIGHT_CTRL_PRESSED)}, true, ctrl('D')},
        {"Ctrl-F", {keyDown('F', 0x06, LEFT_CTRL_PRESSED)}, true, ctrl('F')},
        {"Ctrl-S", {keyDown('S', 0x13, LEFT_CTRL_PRESSED)}, true, ctrl('S')},
        {"Ctrl-H", {keyDown('H', 0x08, LEFT_CTRL_PRESSED)}, true, keyOf(KeyKind::backspace)},
        {"Tab", {keyDown(VK_TAB, L'\t')}, true, ctrl('I')},
        {"a digit", {keyDown('7', L'7')}, true, typed("7")},
        {"a keypad digit", {keyDown(VK_NUMPAD4, L'4', NUMLOCK_ON)}, true, typed("4")},
        {"a letter with an accent", {keyDown('E', 0x00E9)}, true, typed("\xc3\xa9")},
        {"a surrogate pair",
         {keyDown(0, 0xD83C), keyDown(0, 0xDFB2)},
         true,
         typed("\xf0\x9f\x8e\xb2")},
        {"AltGr types",
         {keyDown('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)},
         true,
         typed("@")},
        {"an arrow", {keyDown(VK_LEFT, 0, ENHANCED_KEY)}, false, none},
        {"a function key", {keyDown(VK_F1, 0)}, false, none},
        {"Home", {keyDown(VK_HOME, 0, ENHANCED_KEY)}, false, none},
        {"Delete", {keyDown(VK_DELETE, 0, ENHANCED_KEY)}, false, none},
        {"a key with Alt", {keyDown('X', L'x', LEFT_ALT_PRESSED)}, false, none},
        {"Alt and Enter", {keyDown(VK_RETURN, L'\r', LEFT_ALT_PRESSED)}, false, none},
        {"a key going up", {keyDown('7', L'7', 0, FALSE)}, false, none},
        {"a C1 control", {keyDown(0, 0x0085)}, false, none},
        {"a lone second half", {keyDown(0, 0xDFB2)}, false, none},
        {"a lone first half", {keyDown(0, 0xD83C)}, false, none},
        {"halves with a key between are no pair",
         {keyDown(0, 0xD83C), keyDown(VK_BACK, 0x08), keyDown(0, 0xDFB2)},
         false,
         none},
        {"halves with Ctrl-A between are no pair",
         {keyDown(0, 0xD83C), keyDown('A', 0x01, LEFT_CTRL_PRESSED), keyDown(0, 0xDFB2)},
         false,
         none},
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
            EXPECT_EQ(key, c.key) << c.name;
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
