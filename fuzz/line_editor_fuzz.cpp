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
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        require(i + length <= text.size());
        for (std::size_t k = 1; k < length; ++k) {
            require((static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80);
        }
        i += length;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    console::KeyDecoder decoder;
    console::LineEditor editor;
    for (std::size_t i = 0; i < size; ++i) {
        const auto key =
            data[i] == 0xFF ? decoder.timeout() : decoder.feed(static_cast<char>(data[i]));
        if (!key) {
            continue;
        }
        console::LineEditor::Echo echo;
        const bool done = editor.apply(*key, echo);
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
    return 0;
}
