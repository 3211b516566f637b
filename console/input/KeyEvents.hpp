// SPDX-License-Identifier: MIT
#pragma once

// The key events of the Windows console, made into keys, and its input
// records told apart. The fields of a KEY_EVENT_RECORD and of an
// INPUT_RECORD are plain data here, and the few values of the Windows
// headers that keys are told by are named here, so that this builds, and
// is tested and fuzzed, on any platform.

#include "console/input/Key.hpp"

#include <cstdint>

namespace console {

// A KEY_EVENT_RECORD, field for field.
struct KeyEvent {
    bool keyDown = false;
    std::uint16_t repeatCount = 0;
    std::uint16_t virtualKeyCode = 0;
    char16_t unicodeChar = 0;
    std::uint32_t controlKeyState = 0;
};

// The kinds of event that an INPUT_RECORD holds (its EventType), as
// <windows.h> names them.
namespace eventType {
inline constexpr std::uint16_t key = 0x0001;
inline constexpr std::uint16_t mouse = 0x0002;
inline constexpr std::uint16_t windowBufferSize = 0x0004;
inline constexpr std::uint16_t menu = 0x0008;
inline constexpr std::uint16_t focus = 0x0010;
} // namespace eventType

// An INPUT_RECORD as far as keys go: the kind of its event, and the key
// event when it is one.
struct InputRecord {
    std::uint16_t eventType = 0;
    KeyEvent keyEvent{};
};

// The virtual key codes and the control key states of <windows.h> that tell
// keys apart.
namespace virtualKey {
inline constexpr std::uint16_t back = 0x08;
inline constexpr std::uint16_t enter = 0x0D;
inline constexpr std::uint16_t shift = 0x10;
inline constexpr std::uint16_t control = 0x11;
inline constexpr std::uint16_t menu = 0x12;
inline constexpr std::uint16_t capsLock = 0x14;
inline constexpr std::uint16_t escape = 0x1B;
inline constexpr std::uint16_t numLock = 0x90;
inline constexpr std::uint16_t scrollLock = 0x91;
inline constexpr std::uint16_t leftShift = 0xA0;
inline constexpr std::uint16_t rightShift = 0xA1;
inline constexpr std::uint16_t leftControl = 0xA2;
inline constexpr std::uint16_t rightControl = 0xA3;
inline constexpr std::uint16_t leftMenu = 0xA4;
inline constexpr std::uint16_t rightMenu = 0xA5;
} // namespace virtualKey

namespace keyState {
inline constexpr std::uint32_t rightAlt = 0x0001;
inline constexpr std::uint32_t leftAlt = 0x0002;
inline constexpr std::uint32_t rightCtrl = 0x0004;
inline constexpr std::uint32_t leftCtrl = 0x0008;
} // namespace keyState

// The key that a key event types, if it is one: Enter, Backspace, Esc, a
// control key (its control character, as a terminal would send it: Ctrl-H
// is Backspace), or a printable character, whose first half `high` keeps
// for the event right after it when it comes as a surrogate pair. A key
// without a character, a key with Alt, a key going up, and a half of a
// surrogate pair without the other right next to it are no key.
bool keyOfEvent(const KeyEvent& event, char16_t& high, Key& key);

// True for a key going down that the player pressed: a lone Shift, Ctrl,
// Alt, Caps Lock, Num Lock or Scroll Lock is none.
bool isKeystroke(const KeyEvent& event);

// True for a record that a wait for any key ends on: a key event that is a
// keystroke. A key going up, a lone modifier, and a mouse, focus, menu or
// window-size record are none.
bool isKeyPress(const InputRecord& record);

} // namespace console
