// SPDX-License-Identifier: MIT
// Arbitrary key bytes through the key decoder and the line editor. A byte
// 0xFF, which no key sends, stands for a pause long enough to end an Esc.
// A line never holds more than 126 characters, and holds only whole,
// printable characters of valid UTF-8 that take a column or two; the echo
// holds nothing but such characters, blanks, backspaces and line ends, and
// keeps the cursor where the line's columns end: never before where the line
// began, at its start when the line is empty, and, at the line's end, at the
// sum of the columns of its characters.
// On a screen of a known width (2 to 25 columns, wrapping back or not, as the
// first byte picks), where the echo moves the cursor up and along: each
// line, once ended, shows on a screen that wraps as xterm's does what the
// line holds, blanks aside, and the cursor stands at the start of the row
// after it.

#include "Characters.hpp"
#include "console/input/CharacterWidth.hpp"
#include "console/input/KeyDecoder.hpp"
#include "console/input/LineEditor.hpp"
#include "tests/support/Screen.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzing::require;
using fuzzing::wholeCharacters;

// The columns that the characters of `text` take, each a whole character of
// one column or two.
std::size_t columnsOf(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = fuzzing::formLength(static_cast<unsigned char>(text[i]));
        require(length > 0 && i + length <= text.size());
        const unsigned width =
            console::columnsOf(fuzzing::requireCharacter(text.substr(i, length)));
        require(width == 1 || width == 2);
        columns += width;
        i += length;
    }
    return columns;
}

// A key table with the shapes that the generic grammar alone would read
// otherwise: a Backspace and an Enter of their own, a key that is the start of
// longer ones, keys led by control bytes, and mouse reports.
const console::KeyTable* fuzzTable() {
    static const console::KeyTable table = [] {
        console::KeyTable keys;
        keys.add("kbs", "\x1bOl");
        keys.add("kent", "\x1b[");
        keys.add("kf1", "\x01@\r");
        keys.add("kf2", "\x1eq");
        keys.add("kf3", "\x1b[[");
        keys.add("kf4", "\x1b[[A");
        keys.add("kf5", "\x9bM");
        keys.add("kmous", "\x1b[M");
        return keys;
    }();
    return &table;
}

std::string withoutBlanks(std::string_view text) {
    std::string kept;
    for (const char ch : text) {
        if (ch != ' ') {
            kept += ch;
        }
    }
    return kept;
}

// The echo of a line ended on a screen of `shape`, then a mark: the screen
// shows the line, and the mark alone on the row after it.
void requireShown(const std::string& echo, std::string_view line,
                  const testing_support::ScreenShape& shape) {
    std::vector<std::string> rows = testing_support::screenLines(echo + "#", shape);
    // Rows below, that a removed character left, are blank.
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    require(!rows.empty() && rows.back() == "#");
    std::string shown;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        shown += rows[i];
    }
    require(withoutBlanks(shown) == withoutBlanks(line));
}

// The line that `editor` has ended, without its CR LF.
std::string_view endedLine(const console::LineEditor& editor) {
    std::string_view line = editor.line();
    require(line.ends_with("\r\n"));
    line.remove_suffix(2);
    return line;
}

// The echo of a key where the width is unknown, `shown`: text, blanks,
// backspaces and line ends, the line end last, when the line is `done`. It
// keeps `cursor` where the line's columns end.
void checkInOneRow(std::string_view shown, bool done, const console::LineEditor& editor,
                   std::size_t& cursor) {
    if (done) {
        require(shown.ends_with("\r\n"));
        shown.remove_suffix(2);
    }
    std::string text;
    for (const char ch : shown) {
        if (ch == '\b') {
            cursor += columnsOf(text);
            text.clear();
            require(cursor > 0);
            --cursor;
        } else {
            text += ch;
        }
    }
    cursor += columnsOf(text);
    require((editor.length() == 0) == (cursor == 0));
    if (done) {
        const std::string_view line = endedLine(editor);
        require(wholeCharacters(line) <= console::LineEditor::maxChars);
        require(columnsOf(line) == cursor);
        cursor = 0;
    }
}

// The echo of a key on a screen of `shape`, `shown`, gathered in `lineEcho`
// until the line is `done`; then the screen shows it.
void checkOnScreen(std::string_view shown, bool done, const console::LineEditor& editor,
                   const testing_support::ScreenShape& shape, std::string& lineEcho) {
    lineEcho.append(shown);
    if (done) {
        requireShown(lineEcho, endedLine(editor), shape);
        lineEcho.clear();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks a terminal with or without a key table, and a
    // screen of a known width or not.
    console::KeyDecoder decoder(size > 0 && (data[0] & 1U) != 0 ? fuzzTable : nullptr);
    const bool known = size > 0 && (data[0] & 2U) != 0;
    const testing_support::ScreenShape shape{known ? 2U + (data[0] >> 3U) % 24U : 0U,
                                             size > 0 && (data[0] & 4U) != 0};
    const console::EchoScreen screen{shape.width, shape.wrapsBack, {}};
    console::LineEditor editor;
    editor.startLine(screen);
    std::size_t cursor = 0; // the columns from where the line began
    std::string lineEcho;   // on a screen of a known width
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF) {
            decoder.pause();
        } else {
            decoder.add({reinterpret_cast<const char*>(data + i), 1});
        }
        console::Key key;
        while (decoder.next(key)) {
            console::LineEditor::Echo echo;
            const bool done = editor.apply(key, echo) == console::LineEditor::Outcome::ended;
            require(editor.length() <= console::LineEditor::maxChars);
            if (known) {
                checkOnScreen(echo.view(), done, editor, shape, lineEcho);
            } else {
                checkInOneRow(echo.view(), done, editor, cursor);
            }
            if (done) {
                editor.startLine(screen);
            }
        }
    }
    return 0;
}
