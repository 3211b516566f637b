// SPDX-License-Identifier: MIT
#include "console/input/KeyEvents.hpp"

#include "console/input/Ecma48.hpp"

namespace console {

bool keyOfEvent(const KeyEvent& event, char16_t& high, Key& key) {
    if (!event.keyDown) {
        return false;
    }
    // The first half of a surrogate pair pairs only with the key right after
    // it; alone, it is a key to ignore.
    const char16_t first = high;
    high = 0;
    const bool alt = (event.controlKeyState & (keyState::leftAlt | keyState::rightAlt)) != 0;
    const bool control = (event.controlKeyState & (keyState::leftCtrl | keyState::rightCtrl)) != 0;
    // AltGr is Ctrl and Alt together, and types characters; Alt alone does not.
    if (alt && !control) {
        return false;
    }
    switch (event.virtualKeyCode) {
    case virtualKey::enter:
        key = keyOf(KeyKind::enter);
        return true;
    case virtualKey::back:
        key = keyOf(KeyKind::backspace);
        return true;
    case virtualKey::escape:
        key = keyOf(KeyKind::escape);
        return true;
    default:
        break;
    }
    // Arrows, function keys and the like have no character, nor has a C1
    // control; a control character is the key it is in a terminal too.
    const char16_t ch = event.unicodeChar;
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
        key = characterKeyOf(0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10U) +
                             (static_cast<char32_t>(ch) - 0xDC00));
        return true;
    }
    key = characterKeyOf(ch);
    return true;
}

bool isKeystroke(const KeyEvent& event) {
    if (!event.keyDown) {
        return false;
    }
    switch (event.virtualKeyCode) {
    case virtualKey::shift:
    case virtualKey::control:
    case virtualKey::menu:
    case virtualKey::capsLock:
    case virtualKey::leftShift:
    case virtualKey::rightShift:
    case virtualKey::leftControl:
    case virtualKey::rightControl:
    case virtualKey::leftMenu:
    case virtualKey::rightMenu:
    case virtualKey::numLock:
    case virtualKey::scrollLock:
        return false;
    default:
        return true;
    }
}

bool isKeyPress(const InputRecord& record) {
    return record.eventType == eventType::key && isKeystroke(record.keyEvent);
}

} // namespace console
