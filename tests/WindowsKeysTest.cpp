// SPDX-License-Identifier: MIT
// Console input records as Windows gives them: the key events they hold.

#include "console/platform/windows/Windows.hpp"

#include <gtest/gtest.h>

namespace {

using console::Key;
using console::KeyEvent;

// Builds raw console records by hand and checks what the conversion functions make of them: fields
// copied unchanged, UTF-16 halves joined into one key, and records of other kinds refused. The
// repeat count is fixed at 3, so that a conversion that put in 0 or 1 would show.
INPUT_RECORD keyDown(WORD virtualKey, wchar_t ch, DWORD state = 0, BOOL down = TRUE) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 3;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = ch;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
}

TEST(ConsoleRecords, HoldTheirKeyEventFieldForField) {
    // A key release with half a surrogate pair: the copy must neither filter nor interpret it.
    const console::InputRecord plain = console::platform::windows::recordOf(
        keyDown(VK_NUMPAD4, 0xD83C, NUMLOCK_ON | RIGHT_ALT_PRESSED, FALSE));
    EXPECT_EQ(plain.eventType, KEY_EVENT);
    const KeyEvent& event = plain.keyEvent;
    EXPECT_FALSE(event.keyDown);
    EXPECT_EQ(event.repeatCount, 3);
    EXPECT_EQ(event.virtualKeyCode, VK_NUMPAD4);
    EXPECT_EQ(event.unicodeChar, 0xD83C);
    EXPECT_EQ(event.controlKeyState, static_cast<DWORD>(NUMLOCK_ON | RIGHT_ALT_PRESSED));

    char16_t high = 0;
    Key key;
    // The order matters: the first half gives no key and is kept in `high` for the next call.
    // 0xD83C and 0xDFB2 then make U+1F3B2, four bytes in UTF-8.
    EXPECT_FALSE(console::platform::windows::keyOfRecord(keyDown(0, 0xD83C), high, key));
    ASSERT_TRUE(console::platform::windows::keyOfRecord(keyDown(0, 0xDFB2), high, key));
    EXPECT_EQ(key.text(), "\xf0\x9f\x8e\xb2");
    EXPECT_TRUE(console::platform::windows::isKeyPress(keyDown('X', L'x')));
    // Shift alone goes down as well, but does not count as a key press.
    EXPECT_FALSE(console::platform::windows::isKeyPress(keyDown(VK_SHIFT, 0)));
}

TEST(ConsoleRecords, OtherRecordsAreNoKeys) {
    INPUT_RECORD mouse{};
    mouse.EventType = MOUSE_EVENT;
    INPUT_RECORD focus{};
    focus.EventType = FOCUS_EVENT;
    INPUT_RECORD resize{};
    resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
    INPUT_RECORD menu{};
    menu.EventType = MENU_EVENT;
    for (const INPUT_RECORD& record : {mouse, focus, resize, menu}) {
        // Fresh for each record, so that no half character carries over from the one before.
        char16_t high = 0;
        Key key;
        EXPECT_EQ(console::platform::windows::recordOf(record).eventType, record.EventType);
        EXPECT_FALSE(console::platform::windows::keyOfRecord(record, high, key));
        EXPECT_FALSE(console::platform::windows::isKeyPress(record));
    }
}

} // namespace
