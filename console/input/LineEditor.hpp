// SPDX-License-Identifier: MIT
#pragma once

#include "console/FixedBuffer.hpp"
#include "console/input/Key.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace console {

// The keyboard line editor, and the one place that says what each key does:
// a character types itself; Backspace and Ctrl-S remove the last character,
// Esc and Ctrl-A all of them; Ctrl-D brings back one character, Ctrl-F all
// it can; Enter ends the line; Ctrl-C is the break; any other key does
// nothing. The buffer keeps the text of the previous line and of characters
// just removed, so that Ctrl-D and Ctrl-F can bring it back.
// The echo keeps the screen in step with the line: a character is removed
// by as many columns as a terminal gives it (columnsOf: two for a wide one),
// and a character that takes no column of its own, such as a combining mark
// or a zero-width space, is a key that does nothing.
class LineEditor {
  public:
    static constexpr std::size_t maxChars = 126;
    // Room for the finished line: every character at four bytes, then CR LF.
    static constexpr std::size_t maxLineBytes = maxChars * 4 + 2;
    // Room for the echo of one key: Ctrl-A over a full line of wide
    // characters, each removed by six bytes; Ctrl-F over a full line of
    // characters of four bytes.
    using Echo = FixedBuffer<maxChars * 6>;

    // Begins a new line at position 0; the text of the one before stays
    // in the buffer for recall, up to where that line ended.
    void startLine();
    // What a key did to the line.
    enum class Outcome : std::uint8_t {
        edited,   // whatever it did, or nothing; the line goes on
        ended,    // Enter: the line is finished
        breakRun, // the break, which the caller honours; the line is left alone
    };

    // Applies one key to the line and appends to `echo` what shows the edit
    // on screen.
    Outcome apply(const Key& key, Echo& echo);
    // The finished line followed by CR LF, once apply() ended it.
    [[nodiscard]] std::string_view line() const { return line_.view(); }
    // Characters on the line now.
    [[nodiscard]] std::size_t length() const { return length_; }

  private:
    void put(const Key& key, Echo& echo);
    void recall(std::size_t count, Echo& echo);
    void remove(std::size_t count, Echo& echo);

    std::array<Key, maxChars> chars_{};
    std::size_t length_ = 0;
    std::size_t recallEnd_ = 0;
    FixedBuffer<maxLineBytes> line_;
};

} // namespace console
