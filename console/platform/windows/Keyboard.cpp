// SPDX-License-Identifier: MIT
#include "console/input/KeyEvents.hpp"
#include "console/platform/Platform.hpp"
#include "console/platform/windows/Windows.hpp"

namespace console::platform {

namespace {

// Keys read and not yet taken: a key held down comes as one record with a
// repeat count.
Key repeated{};
// How many more times `repeated` is still to be given out; readKey() counts this down to zero
// before it reads the console again.
WORD repeats = 0;
// Lives across calls because a character beyond 16 bits comes as two UTF-16 halves, each in a
// record of its own.
char16_t highSurrogate = 0;

} // namespace

// The values that keys are told by, as the pure key events name them.
static_assert(virtualKey::back == VK_BACK && virtualKey::enter == VK_RETURN &&
              virtualKey::escape == VK_ESCAPE && virtualKey::shift == VK_SHIFT &&
              virtualKey::control == VK_CONTROL && virtualKey::menu == VK_MENU &&
              virtualKey::capsLock == VK_CAPITAL && virtualKey::numLock == VK_NUMLOCK &&
              virtualKey::scrollLock == VK_SCROLL && virtualKey::leftShift == VK_LSHIFT &&
              virtualKey::rightShift == VK_RSHIFT && virtualKey::leftControl == VK_LCONTROL &&
              virtualKey::rightControl == VK_RCONTROL && virtualKey::leftMenu == VK_LMENU &&
              virtualKey::rightMenu == VK_RMENU);
// recordOf() copies the control key state bit for bit, so a value that differed here would make
// keys read with the wrong modifiers.
static_assert(keyState::rightAlt == RIGHT_ALT_PRESSED && keyState::leftAlt == LEFT_ALT_PRESSED &&
              keyState::rightCtrl == RIGHT_CTRL_PRESSED && keyState::leftCtrl == LEFT_CTRL_PRESSED);

static_assert(eventType::key == KEY_EVENT && eventType::mouse == MOUSE_EVENT &&
              eventType::windowBufferSize == WINDOW_BUFFER_SIZE_EVENT &&
              eventType::menu == MENU_EVENT && eventType::focus == FOCUS_EVENT);

InputRecord windows::recordOf(const INPUT_RECORD& record) {
    InputRecord plain{record.EventType, {}};
    // The record's `Event` is a union: its key member holds meaning for this type alone, so other
    // records keep an empty `keyEvent`.
    if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        plain.keyEvent =
            KeyEvent{key.bKeyDown != FALSE, key.wRepeatCount, key.wVirtualKeyCode,
                     static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState};
    }
    return plain;
}

bool windows::keyOfRecord(const INPUT_RECORD& record, char16_t& high, Key& key) {
    const InputRecord plain = recordOf(record);
    // The type is tested first, so a mouse or focus record leaves `high` and `key` untouched.
    return plain.eventType == eventType::key && keyOfEvent(plain.keyEvent, high, key);
}

bool windows::isKeyPress(const INPUT_RECORD& record) {
    return console::isKeyPress(recordOf(record));
}

Status readKey(Key& key) {
    for (;;) {
        if (repeats > 0) {
            --repeats;
            key = repeated;
            return Status::done;
        }
        // The sleep happens here and not in the read below, because a recorded break wakes this
        // wait.
        switch (windows::waitConsole(INFINITE)) {
        case windows::Wait::event:
            return Status::interrupted;
        case windows::Wait::failed:
            return Status::failed;
        default:
            break;
        }
        INPUT_RECORD record{};
        DWORD count = 0;
        if (ReadConsoleInputW(windows::input(), &record, 1, &count) == FALSE) {
            return Status::failed;
        }
        // Decoding straight into `repeated` overwrites no key still owed, since `repeats` is 0
        // here. A record that gives no key sends the loop back to wait.
        if (count == 1 && windows::keyOfRecord(record, highSurrogate, repeated)) {
            const WORD times = record.Event.KeyEvent.wRepeatCount;
            // A count of 3 gives one key now and leaves 2; a count of 0 is taken as one press,
            // where 0 - 1 would wrap to 65535.
            repeats = times > 0 ? static_cast<WORD>(times - 1) : 0;
            key = repeated;
            return Status::done;
        }
    }
}

namespace windows {

// Keys waiting in the console's queue; records in front of the first that
// are no keystrokes are taken and dropped, the keystroke itself stays.
bool consoleKeyWaiting() {
    // Repeats still owed have already left the console's queue, so the peek below could not see
    // them.
    if (repeats > 0) {
        return true;
    }
    for (;;) {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (PeekConsoleInputW(input(), &record, 1, &count) == FALSE || count == 0) {
            return false;
        }
        if (isKeyPress(record)) {
            return true;
        }
        // Takes the record just peeked at; without this the loop would see the same one forever.
        // With a focus record before a keystroke, the first pass drops the focus record and the
        // second returns true.
        ReadConsoleInputW(input(), &record, 1, &count);
    }
}

} // namespace windows

} // namespace console::platform
