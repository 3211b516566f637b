// SPDX-License-Identifier: MIT
// Arbitrary key bytes through the key decoder and the line editor. A byte
// 0xFF, which no key sends, stands for a pause long enough to end an Esc.
// A line never holds more than 126 characters, and holds only whole,
// printable characters; the echo holds nothing but what was typed, blanks,
// backspaces and line ends.

#include "console/KeyDecoder.hpp"
#include "console/LineEditor.hpp"

#include <cstdint>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// Counts the characters of `text`, requiring each to be whole UTF-8 and
// no control character.
std::size_t wholeCharacters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        require(!isControl(lead) && (lead < 0x80 || lead >= 0xC2) && lead <= 0xF4);
        // A C1 control (U+0080 to U+009F) is a control key, never a character.
        require(lead != 0xC2 || i + 1 >= text.size() ||
                static_cast<unsigned char>(text[i + 1]) >= 0xA0);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        require(i + length <= text.size());
        for (std::size_t k = 1; k < length; ++k) {
            require((static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80);
        }
        i += length;
    }
    return count;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks a terminal with or without a key table.
    console::KeyDecoder decoder(size > 0 && (data[0] & 1U) != 0 ? fuzzTable : nullptr);
    console::LineEditor editor;
    console::KeyList keys;
    for (std::size_t i = 0; i < size; ++i) {
        keys.clear();
        if (data[i] == 0xFF) {
            decoder.timeout(keys);
        } else {
            decoder.feed(static_cast<char>(data[i]), keys);
        }
        for (const console::Key& key : keys) {
            console::LineEditor::Echo echo;
            const bool done = editor.apply(key, echo);
            require(editor.length() <= console::LineEditor::maxChars);
            for (const char ch : echo.view()) {
                const auto byte = static_cast<unsigned char>(ch);
                require(!isControl(byte) || ch == '\b' || ch == '\r' || ch == '\n');
            }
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
