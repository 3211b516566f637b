// SPDX-License-Identifier: MIT
// Arbitrary key events of the Windows console, eight bytes each: the first
// says whether the key goes down (bit 0) and which of right Alt, left Alt,
// right Ctrl and left Ctrl are held (bits 1 to 4); then the virtual key code,
// the UTF-16 unit and the repeat count, each two bytes, low byte first, and
// one byte unused. Required, for any run of events:
// - a record ends a wait for a key only when it is a key event that is a
//   keystroke;
// - a key going up, and a lone modifier, is no keystroke; a key going up,
//   and a key with Alt but not Ctrl, is no key, and a key going up leaves
//   the first half of a surrogate pair waiting;
// - a character is one printable character of valid UTF-8, the very one
//   that the event's unit, or the surrogate pair it ends, stands for.

#include "Characters.hpp"
#include "console/input/KeyEvents.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

using console::KeyEvent;
using fuzzing::require;

constexpr std::size_t eventSize = 8;

KeyEvent eventOf(const std::uint8_t* bytes) {
    const auto word = [bytes](std::size_t at) {
        return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8U));
    };
    return {(bytes[0] & 1U) != 0, word(5), word(1), static_cast<char16_t>(word(3)),
            static_cast<std::uint32_t>((bytes[0] >> 1U) & 0xFU)};
}

bool isModifier(std::uint16_t code) {
    namespace vk = console::virtualKey;
    constexpr std::array<std::uint16_t, 12> modifiers = {
        vk::shift,       vk::control,      vk::menu,      vk::capsLock,
        vk::numLock,     vk::scrollLock,   vk::leftShift, vk::rightShift,
        vk::leftControl, vk::rightControl, vk::leftMenu,  vk::rightMenu};
    return std::ranges::find(modifiers, code) != modifiers.end();
}

bool isHighHalf(char16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

bool isLowHalf(char16_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    char16_t high = 0;
    // The unit of the key going down before this one, if it was a first half.
    char16_t before = 0;
    for (std::size_t at = 0; at + eventSize <= size; at += eventSize) {
        const KeyEvent event = eventOf(data + at);
        require(console::isKeyPress({console::eventType::key, event}) ==
                    console::isKeystroke(event) &&
                !console::isKeyPress({console::eventType::mouse, event}) &&
                !console::isKeyPress({console::eventType::focus, event}));
        const char16_t waiting = high;
        console::Key key;
        const bool isKey = console::keyOfEvent(event, high, key);
        const bool altOnly = (event.controlKeyState &
                              (console::keyState::leftAlt | console::keyState::rightAlt)) != 0 &&
                             (event.controlKeyState &
                              (console::keyState::leftCtrl | console::keyState::rightCtrl)) == 0;
        if (!event.keyDown) {
            require(!isKey && !console::isKeystroke(event) && high == waiting);
            continue;
        }
        require(!isModifier(event.virtualKeyCode) || !console::isKeystroke(event));
        require(!altOnly || !isKey);
        if (isKey && key.kind == console::KeyKind::character) {
            const std::uint32_t point = fuzzing::requireCharacter(key.text());
            const char16_t unit = event.unicodeChar;
            if (isLowHalf(unit)) {
                require(isHighHalf(before));
                require(point == 0x10000 + ((static_cast<std::uint32_t>(before) - 0xD800) << 10U) +
                                     (static_cast<std::uint32_t>(unit) - 0xDC00));
            } else {
                require(point == unit);
            }
        }
        before = altOnly ? 0 : event.unicodeChar;
    }
    return 0;
}
