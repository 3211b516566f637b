// SPDX-License-Identifier: MIT
// Arbitrary key bytes through the key decoder and the line editor. A byte
// 0xFF, which no key sends, stands for a pause long enough to end an Esc.
// A line never holds more than 126 characters, and holds only whole,
// printable characters of valid UTF-8; the echo holds nothing but such
// characters, blanks, backspaces and line ends.

#include "Characters.hpp"
#include "console/input/KeyDecoder.hpp"
#include "console/input/LineEditor.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzzing::require;
using fuzzing::wholeCharacters;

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks a terminal with or without a key table.
    console::KeyDecoder decoder(size > 0 && (data[0] & 1U) != 0 ? fuzzTable : nullptr);
    console::LineEditor editor;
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
            // The echo is text, blanks, backspaces and line ends.
            std::string text;
            for (const char ch : echo.view()) {
                if (ch != '\b' && ch != '\r' && ch != '\n') {
                    text += ch;
                }
            }
            wholeCharacters(text);
            if (done) {
                std::string_view line = editor.line();
                require(line.ends_with("\r\n"));
                line.remove_suffix(2);
                require(wholeCharacters(line) <= console::LineEditor::maxChars);
                editor.startLine();
            }
        }
    }
    return 0;
}
