// SPDX-License-Identifier: MIT
#pragma once

#include "console/FixedBuffer.hpp"
#include "console/input/EchoScreen.hpp"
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
// Where the screen's width is known, the echo follows the line across the
// right margin as the terminal lays it out: a character that ends at the
// margin takes the cursor on to the next row at once, a wide character that
// does not fit in the last column goes to the next row and leaves that column
// empty, and removing a character at the end of a row goes back up to it, by
// Backspace where it wraps back, else by moving the cursor up and along.
class LineEditor {
  public:
    static constexpr std::size_t maxChars = 126;
    // Room for the finished line: every character at four bytes, then CR LF.
    static constexpr std::size_t maxLineBytes = maxChars * 4 + 2;
    // The longest string that moves the cursor up that is taken; a longer
    // one is replaced by ECMA-48's.
    static constexpr std::size_t maxUpBytes = 16;
    // The widest screen that is taken as known.
    static constexpr std::size_t maxWidth = 65535;
    // Room for the echo of one key: Ctrl-A over a full line of characters,
    // each removed on a row of its own by two moves up and along (one of
    // them two rows up, for a wide character on a screen two columns wide),
    // its blanks and a few Backspaces; Ctrl-F over a full line of
    // characters of four bytes, each at a margin.
    using Echo = FixedBuffer<maxChars * 2 * (maxUpBytes + 16)>;

    // Begins a new line at position 0, at the first column of a row of
    // `screen`; the text of the one before stays in the buffer for recall,
    // up to where that line ended.
    void startLine(const EchoScreen& screen = {});
    // The screen's width changed between keys to `width` (0: unknown): the
    // line on it is laid out afresh.
    void resize(std::size_t width);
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
    // A place on the screen, from the row and the column the line began at.
    struct Place {
        std::size_t row = 0;
        std::size_t column = 0;
        friend bool operator==(const Place&, const Place&) = default;
    };

    void put(const Key& key, Echo& echo);
    void recall(std::size_t count, Echo& echo);
    void remove(std::size_t count, Echo& echo);
    void removeLast(Echo& echo);
    // Where the cursor stands after `columns` more columns from `at`: past
    // a character of that width that is put there, or past that many blanks.
    [[nodiscard]] Place advance(Place at, unsigned columns) const;
    // Where the cursor stands after the first `count` characters.
    [[nodiscard]] Place placeAfter(std::size_t count) const;
    // Echoes the blanks or the character just put from `from`: one that
    // ends at the margin takes the cursor on to the next row.
    Place wrote(Place from, unsigned columns, Echo& echo) const;
    // Moves the cursor back from `from` to `to`, on the same row or one
    // above.
    void moveBack(Place from, Place to, Echo& echo) const;

    std::array<Key, maxChars> chars_{};
    std::size_t length_ = 0;
    std::size_t recallEnd_ = 0;
    FixedBuffer<maxLineBytes> line_;
    std::size_t width_ = 0;
    bool wrapsBack_ = false;
    FixedBuffer<maxUpBytes> up_;
    Place cursor_;
};

} // namespace console
