// SPDX-License-Identifier: MIT
// The key events of the Windows console, made into the keys that a terminal
// types.

#include "console/input/KeyEvents.hpp"

#include "console/input/LineEditor.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using console::Key;
using console::KeyEvent;
using console::KeyKind;
namespace virtualKey = console::virtualKey;
namespace keyState = console::keyState;

// Made-up codes of keys that <windows.h> names; only those that keys are
// told by matter.
constexpr std::uint16_t digit7 = '7';
constexpr std::uint16_t keypad4 = 0x64;
constexpr std::uint16_t tab = 0x09;
constexpr std::uint16_t left = 0x25;
constexpr std::uint16_t f1 = 0x70;
constexpr std::uint16_t openBracket = 0xDB; // VK_OEM_4: [ and { on a US keyboard
// This flag and the next are no modifiers. A keypad 4 with NumLock on must still type "4", so a
// state other than 0 does not by itself mean that Ctrl or Alt is held.
constexpr std::uint32_t numLockOn = 0x0020;
constexpr std::uint32_t enhanced = 0x0100;

// With down set to false this makes the event of a key going up, in spite of the name.
KeyEvent keyDown(std::uint16_t virtualKeyCode, char16_t ch, std::uint32_t state = 0,
                 bool down = true) {
    return {down, 1, virtualKeyCode, ch, state};
}

Key typed(std::string_view utf8) {
    // The bytes past the character stay zero. The copy below does not check the size of key.bytes,
    // so pass a single character; the longest used here has four bytes.
    Key key{KeyKind::character, {}, static_cast<std::uint8_t>(utf8.size())};
    utf8.copy(key.bytes.data(), utf8.size());
    return key;
}

struct EventCase {
    const char* name;
    std::vector<KeyEvent> events;
    // What the last event of the case gives, not whether any of them was a key. The key is
    // compared only when this is true.
    bool isKey;
    Key key;
};

TEST(KeyEvents, BecomeTheKeysATerminalTypes) {
    using console::ctrl;
    using console::keyOf;
    const Key none{};
    const std::uint32_t leftCtrl = keyState::leftCtrl;
    // Ctrl-H, Ctrl-M and Ctrl-J become Backspace and Enter by their characters 08, 0D and 0A,
    // while Esc with character 0 can be told only by its virtual key. Right Alt with left Ctrl is
    // AltGr and types; left Alt alone makes the key ignored. The pair D83C DFB2 is 10000 + (3C <<
    // 10) + 3B2 = U+1F3B2, four bytes in UTF-8.
    const EventCase cases[] = {
        {"Enter", {keyDown(virtualKey::enter, u'\r')}, true, keyOf(KeyKind::enter)},
        {"Backspace", {keyDown(virtualKey::back, 0x08)}, true, keyOf(KeyKind::backspace)},
        {"Esc, whose character is 0",
         {keyDown(virtualKey::escape, 0)},
         true,
         keyOf(KeyKind::escape)},
        {"Ctrl-A", {keyDown('A', 0x01, leftCtrl)}, true, ctrl('A')},
        {"Ctrl-D", {keyDown('D', 0x04, keyState::rightCtrl)}, true, ctrl('D')},
        {"Ctrl-F", {keyDown('F', 0x06, leftCtrl)}, true, ctrl('F')},
        {"Ctrl-S", {keyDown('S', 0x13, leftCtrl)}, true, ctrl('S')},
        {"Ctrl-H", {keyDown('H', 0x08, leftCtrl)}, true, keyOf(KeyKind::backspace)},
        {"Ctrl-M", {keyDown('M', 0x0D, leftCtrl)}, true, keyOf(KeyKind::enter)},
        {"Ctrl-J, a line feed", {keyDown('J', 0x0A, leftCtrl)}, true, keyOf(KeyKind::enter)},
        {"Ctrl-[, an escape",
         {keyDown(openBracket, 0x1B, keyState::rightCtrl)},
         true,
         keyOf(KeyKind::escape)},
        {"Tab", {keyDown(tab, u'\t')}, true, ctrl('I')},
        {"a digit", {keyDown(digit7, u'7')}, true, typed("7")},
        {"a keypad digit", {keyDown(keypad4, u'4', numLockOn)}, true, typed("4")},
        {"a letter with an accent", {keyDown('E', 0x00E9)}, true, typed("\xc3\xa9")},
        {"a character of three bytes", {keyDown(0, 0x20AC)}, true, typed("\xe2\x82\xac")},
        {"a surrogate pair",
         {keyDown(0, 0xD83C), keyDown(0, 0xDFB2)},
         true,
         typed("\xf0\x9f\x8e\xb2")},
        {"AltGr types", {keyDown('Q', u'@', keyState::rightAlt | leftCtrl)}, true, typed("@")},
        {"an arrow", {keyDown(left, 0, enhanced)}, false, none},
        {"a function key", {keyDown(f1, 0)}, false, none},
        {"a key with Alt", {keyDown('X', u'x', keyState::leftAlt)}, false, none},
        {"Alt and Enter", {keyDown(virtualKey::enter, u'\r', keyState::leftAlt)}, false, none},
        {"a key going up", {keyDown(digit7, u'7', 0, false)}, false, none},
        {"a C1 control", {keyDown(0, 0x0085)}, false, none},
        {"a lone second half", {keyDown(0, 0xDFB2)}, false, none},
        {"a lone first half", {keyDown(0, 0xD83C)}, false, none},
        {"halves with a key between are no pair",
         {keyDown(0, 0xD83C), keyDown(virtualKey::back, 0x08), keyDown(0, 0xDFB2)},
         false,
         none},
        {"halves with Ctrl-A between are no pair",
         {keyDown(0, 0xD83C), keyDown('A', 0x01, leftCtrl), keyDown(0, 0xDFB2)},
         false,
         none},
        {"a key going up between the halves leaves them a pair",
         {keyDown(0, 0xD83C), keyDown(0, 0xD83C, 0, false), keyDown(0, 0xDFB2)},
         true,
         typed("\xf0\x9f\x8e\xb2")},
    };
    for (const EventCase& c : cases) {
        // Carries the first half of a surrogate pair from one event to the next, so it lives
        // outside the event loop. It starts at 0 for each case, or the lone first half of one case
        // could pair with a second half in the next.
        char16_t high = 0;
        Key key;
        bool isKey = false;
        for (const KeyEvent& event : c.events) {
            // Each event overwrites the answer. In the case with a Backspace between the halves,
            // the Backspace is a key, but the second half after it is not, and false is what
            // remains.
            isKey = console::keyOfEvent(event, high, key);
        }
        EXPECT_EQ(isKey, c.isKey) << c.name;
        if (isKey && c.isKey) {
            EXPECT_EQ(key, c.key) << c.name;
        }
    }
}

TEST(KeyEvents, TypeIntoTheLineEditorByTheColumnsOfTheirCharacters) {
    // In the console a wide character takes two cells too; a character of no
    // width that comes as a surrogate pair is one key, and ignored whole.
    const KeyEvent events[] = {
        keyDown('1', u'1'),
        keyDown(0, 0x4E2D), // a CJK ideograph, wide
        keyDown(virtualKey::back, 0x08),
        keyDown(0, 0xD83D), // GRINNING FACE, U+1F600
        keyDown(0, 0xDE00),
        keyDown(0, 0x0301), // a combining mark
        keyDown(0, 0xDB40), // VARIATION SELECTOR-17, U+E0100
        keyDown(0, 0xDD00),
        keyDown(virtualKey::back, 0x08),
        keyDown('2', u'2'),
        keyDown(virtualKey::enter, u'\r'),
    };
    console::LineEditor editor;
    editor.startLine();
    std::string echo;
    char16_t high = 0;
    for (const KeyEvent& event : events) {
        Key key;
        // The first half of a pair gives false and only fills high, so the editor gets one key for
        // the two events.
        if (console::keyOfEvent(event, high, key)) {
            // A fresh Echo for each key; its view is copied into echo before it goes out of scope.
            console::LineEditor::Echo out;
            editor.apply(key, out);
            echo += out.view();
        }
    }
    EXPECT_EQ(editor.line(), std::string_view("12\r\n"));
    // Each wide character is erased over two cells, by two steps back, two spaces and two steps
    // back. The combining mark and the variation selector echo nothing and do not enter the line,
    // so the second Backspace removes the face typed before them.
    EXPECT_EQ(echo, "1\xe4\xb8\xad\b\b  \b\b\xf0\x9f\x98\x80\b\b  \b\b"
                    "2\r\n");
}

// A modifier and an arrow both come with character 0, so the character cannot tell them apart; the
// virtual key has to. The arrow counts as a keystroke here although keyOfEvent() makes no key of
// it.
TEST(KeyEvents, ALoneModifierIsNoKeystrokeToEndTheWait) {
    for (const std::uint16_t modifier :
         {virtualKey::shift, virtualKey::control, virtualKey::menu, virtualKey::capsLock,
          virtualKey::leftShift, virtualKey::rightMenu, virtualKey::numLock}) {
        EXPECT_FALSE(console::isKeystroke(keyDown(modifier, 0))) << modifier;
    }
    EXPECT_TRUE(console::isKeystroke(keyDown('X', u'x')));
    EXPECT_TRUE(console::isKeystroke(keyDown(left, 0)));
    EXPECT_FALSE(console::isKeystroke(keyDown('X', u'x', 0, false)));
}

TEST(InputRecords, OnlyAKeyPressEndsTheWaitForAKey) {
    namespace eventType = console::eventType;
    using console::InputRecord;
    struct Case {
        const char* name;
        InputRecord record;
        bool endsWait;
    };
    // Ending the wait is wider than typing: an arrow or a key with Alt types nothing but still
    // ends it. The last case shows that the record's type decides first, since the key fields mean
    // something only in a key record.
    const Case cases[] = {
        {"a letter", {eventType::key, keyDown('X', u'x')}, true},
        {"Enter", {eventType::key, keyDown(virtualKey::enter, u'\r')}, true},
        {"Esc", {eventType::key, keyDown(virtualKey::escape, 0)}, true},
        {"an arrow", {eventType::key, keyDown(left, 0, enhanced)}, true},
        {"a key with Alt", {eventType::key, keyDown('X', u'x', keyState::leftAlt)}, true},
        {"a key going up", {eventType::key, keyDown('X', u'x', 0, false)}, false},
        {"Enter going up", {eventType::key, keyDown(virtualKey::enter, u'\r', 0, false)}, false},
        {"a lone Shift", {eventType::key, keyDown(virtualKey::shift, 0)}, false},
        {"a lone Ctrl",
         {eventType::key, keyDown(virtualKey::leftControl, 0, keyState::leftCtrl)},
         false},
        {"a lone Alt", {eventType::key, keyDown(virtualKey::menu, 0, keyState::leftAlt)}, false},
        {"focus", {eventType::focus, {}}, false},
        {"the mouse", {eventType::mouse, {}}, false},
        {"a menu", {eventType::menu, {}}, false},
        {"the window's size", {eventType::windowBufferSize, {}}, false},
        {"the mouse, with a key press's fields", {eventType::mouse, keyDown('X', u'x')}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console::isKeyPress(c.record), c.endsWait) << c.name;
    }
}

} // namespace
