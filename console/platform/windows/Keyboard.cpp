// SPDX-License-Identifier: MIT
#include "console/input/Ecma48.hpp"
#include "console/platform/Platform.hpp"
#include "console/platform/windows/Windows.hpp"

namespace console::platform {

namespace {

// Keys read and not yet taken: a key held down comes as one record with a
// repeat count.
Key repeated{};
WORD repeats = 0;
wchar_t highSurrogate = 0;

void appendUtf8(char32_t point, Key& key) {
    key = Key{KeyKind::character, {}, 0};
    auto put = [&key](unsigned value) { key.bytes[key.size++] = static_cast<char>(value); };
    if (point < 0x80) {
        put(point);
    } else if (point < 0x800) {
        put(0xC0U | (point >> 6U));
        put(0x80U | (point & 0x3FU));
    } else if (point < 0x10000) {
        put(0xE0U | (point >> 12U));
        put(0x80U | ((point >> 6U) & 0x3FU));
        put(0x80U | (point & 0x3FU));
    } else {
        put(0xF0U | (point >> 18U));
        put(0x80U | ((point >> 12U) & 0x3FU));
        put(0x80U | ((point >> 6U) & 0x3FU));
        put(0x80U | (point & 0x3FU));
    }
}

} // namespace

bool windows::keyOfRecord(const INPUT_RECORD& record, wchar_t& high, Key& key) {
    if (record.EventType != KEY_EVENT || record.Event.KeyEvent.bKeyDown == FALSE) {
        return false;
    }
    // The first half of a surrogate pair pairs only with the key right after
    // it; alone, it is a key to ignore.
    const wchar_t first = high;
    high = 0;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    const DWORD state = event.dwControlKeyState;
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    const bool control = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    // AltGr is Ctrl and Alt together, and types characters; Alt alone does not.
    if (alt && !control) {
        return false;
    }
    switch (event.wVirtualKeyCode) {
    case VK_RETURN:
        key = keyOf(KeyKind::enter);
        return true;
    case VK_BACK:
        key = keyOf(KeyKind::backspace);
        return true;
    case VK_ESCAPE:
        key = keyOf(KeyKind::escape);
        return true;
    default:
        break;
    }
    // Arrows, function keys and the like have no character, nor has a C1
    // control; a control character is the key it is in a terminal too.
    const wchar_t ch = event.uChar.UnicodeChar;
    if (ch == 0 || (ch < 0x100 && ecma48::isC1(static_cast<unsigned char>(ch)))) {
        return false;
    }
    if (ch < 0x100 && ecma48::isControl(static_cast<unsigned char>(ch))) {
        key = keyOfControlByte(static_cast<char>(ch));
        return true;
    }
    if (ch >= 0xD800 && ch < 0xDC00) {
        high = ch;
        return false;
    }
    if (ch >= 0xDC00 && ch < 0xE000) {
        if (first == 0) {
            return false;
        }
        const char32_t point = 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10U) +
                               (static_cast<char32_t>(ch) - 0xDC00);
        appendUtf8(point, key);
        return true;
    }
    appendUtf8(ch, key);
    return true;
}

bool windows::isKeystroke(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT || record.Event.KeyEvent.bKeyDown == FALSE) {
        return false;
    }
    switch (record.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return false;
    default:
        return true;
    }
}

Status readKey(Key& key) {
    for (;;) {
        if (repeats > 0) {
            --repeats;
            key = repeated;
            return Status::done;
        }
        if (windows::waitConsole(INFINITE) == windows::Wait::event) {
            return Status::interrupted;
        }
        INPUT_RECORD record{};
        DWORD count = 0;
        if (ReadConsoleInputW(windows::input(), &record, 1, &count) == FALSE) {
            return Status::failed;
        }
        if (count == 1 && windows::keyOfRecord(record, highSurrogate, repeated)) {
            const WORD times = record.Event.KeyEvent.wRepeatCount;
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
    if (repeats > 0) {
        return true;
    }
    for (;;) {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (PeekConsoleInputW(input(), &record, 1, &count) == FALSE || count == 0) {
            return false;
        }
        if (isKeystroke(record)) {
            return true;
        }
        ReadConsoleInputW(input(), &record, 1, &count);
    }
}

} // namespace windows

} // namespace console::platform
