// SPDX-License-Identifier: MIT
// Arbitrary key bytes through the key decoder and the line editor. A byte
// 0xFF, which no key sends, stands for a pause long enough to end an Esc.
// A line never holds more than 126 characters, and holds only whole,
// printable characters of valid UTF-8; the echo holds nothing but such
// characters, blanks, backspaces and line ends.

#include "console/input/KeyDecoder.hpp"
#include "console/input/LineEditor.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// The length of the UTF-8 form that `lead` begins, or 0 where it begins none.
std::size_t formLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC0 || lead >= 0xF8) {
        return 0;
    }
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Requires `form` to be valid UTF-8 in its shortest form, of a code point
// that is no control, no UTF-16 surrogate and no higher than U+10FFFF.
void requireCharacter(std::string_view form) {
    const auto lead = static_cast<unsigned char>(form[0]);
    std::uint32_t point = form.size() == 1 ? lead : lead & (0x7FU >> form.size());
    for (const char ch : form.substr(1)) {
        const auto next = static_cast<unsigned char>(ch);
        require((next & 0xC0) == 0x80);
        point = (point << 6U) | (next & 0x3FU);
    }
    constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    require(point >= shortest[form.size()] && point <= 0x10FFFF);
    require(point >= 0x20 && (point < 0x7F || point >= 0xA0));
    require(point < 0xD800 || point > 0xDFFF);
}

// Counts the characters of `text`, requiring each to be a whole character.
std::size_t wholeCharacters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const std::size_t length = formLength(static_cast<unsigned char>(text[i]));
        require(length > 0 && i + length <= text.size());
        requireCharacter(text.substr(i, length));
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
