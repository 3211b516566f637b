// SPDX-License-Identifier: MIT
#include "console/input/LineEditor.hpp"

#include "console/input/CharacterWidth.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace console {

namespace {

// Edits one input line key by key, appending to the echo what makes the screen follow. A character
// goes in at the end of the line; other keys are looked up in a table and may move that end back
// or forward. Removed characters stay in the array past the end, so recall can bring them back
// until typing overwrites them.
enum class Edit : std::uint8_t {
    none,
    removeLast,
    removeAll,
    recallOne,
    recallAll,
    endLine,
    breakRun
};

struct Binding {
    Key key;
    Edit edit;
};

constexpr std::array<Binding, 8> bindings = {{
    {keyOf(KeyKind::backspace), Edit::removeLast},
    {ctrl('S'), Edit::removeLast},
    {keyOf(KeyKind::escape), Edit::removeAll},
    {ctrl('A'), Edit::removeAll},
    {ctrl('D'), Edit::recallOne},
    {ctrl('F'), Edit::recallAll},
    {keyOf(KeyKind::enter), Edit::endLine},
    {ctrl('C'), Edit::breakRun},
}};

Edit editOf(const Key& key) {
    for (const Binding& binding : bindings) {
        if (binding.key == key) {
            return binding.edit;
        }
    }
    return Edit::none;
}

} // namespace

void LineEditor::startLine(const EchoScreen& screen) {
    recallEnd_ = length_;
    length_ = 0;
    line_.clear();
    wrapsBack_ = screen.wrapsBack;
    up_.clear();
    up_.append(screen.up.empty() || screen.up.size() > maxUpBytes ? "\x1b[A" : screen.up);
    cursor_ = {};
    resize(screen.width);
}

void LineEditor::resize(std::size_t width) {
    // A wide character needs two columns to stand in; no terminal is wider
    // than its window size can tell.
    width_ = width >= 2 && width <= maxWidth ? width : 0;
    cursor_ = placeAfter(length_);
}

LineEditor::Outcome LineEditor::apply(const Key& key, Echo& echo) {
    if (key.kind == KeyKind::character) {
        if (length_ < maxChars && columnsOf(key) > 0) {
            put(key, echo);
        }
        return Outcome::edited;
    }
    switch (editOf(key)) {
    case Edit::removeLast:
        remove(1, echo);
        break;
    case Edit::removeAll:
        remove(length_, echo);
        break;
    case Edit::recallOne:
        recall(1, echo);
        break;
    case Edit::recallAll:
        recall(maxChars, echo);
        break;
    case Edit::endLine:
        line_.clear();
        for (std::size_t i = 0; i < length_; ++i) {
            line_.append(chars_[i].text());
        }
        line_.append("\r\n");
        // A line that ends at the margin has taken the cursor to the start
        // of the next row already.
        if (cursor_.column != 0 || cursor_.row == 0) {
            echo.append("\r\n");
        }
        return Outcome::ended;
    case Edit::breakRun:
        return Outcome::breakRun;
    case Edit::none:
        break;
    }
    return Outcome::edited;
}

void LineEditor::put(const Key& key, Echo& echo) {
    chars_[length_++] = key;
    recallEnd_ = std::max(recallEnd_, length_);
    echo.append(key.text());
    cursor_ = wrote(cursor_, columnsOf(key), echo);
}

void LineEditor::recall(std::size_t count, Echo& echo) {
    const std::size_t end = std::min(recallEnd_, length_ + count);
    while (length_ < end) {
        echo.append(chars_[length_].text());
        cursor_ = wrote(cursor_, columnsOf(chars_[length_++]), echo);
    }
}

void LineEditor::remove(std::size_t count, Echo& echo) {
    for (std::size_t i = 0; i < count && length_ > 0; ++i) {
        removeLast(echo);
    }
}

void LineEditor::removeLast(Echo& echo) {
    const Place before = placeAfter(length_ - 1);
    const unsigned columns = columnsOf(chars_[--length_]);
    // A wide character put at the last column stands at the start of the next row.
    const Place start =
        width_ > 0 && before.column + columns > width_ ? Place{before.row + 1, 0} : before;
    moveBack(cursor_, start, echo);
    echo.append(std::string_view("  ", columns));
    moveBack(wrote(start, columns, echo), before, echo);
    cursor_ = before;
}

LineEditor::Place LineEditor::advance(Place at, unsigned columns) const {
    if (width_ > 0 && at.column + columns > width_) {
        at = {at.row + 1, 0};
    }
    at.column += columns;
    if (width_ > 0 && at.column == width_) {
        at = {at.row + 1, 0};
    }
    return at;
}

LineEditor::Place LineEditor::placeAfter(std::size_t count) const {
    Place at;
    for (std::size_t i = 0; i < count; ++i) {
        at = advance(at, columnsOf(chars_[i]));
    }
    return at;
}

LineEditor::Place LineEditor::wrote(Place from, unsigned columns, Echo& echo) const {
    const Place to = advance(from, columns);
    if (to.column == 0) {
        // At the margin, one terminal holds the cursor in the last column
        // until the next character comes, another moves it on at once: a
        // blank and a Backspace leave it at the start of the next row in both.
        echo.append(" \b");
    }
    return to;
}

void LineEditor::moveBack(Place from, Place to, Echo& echo) const {
    if (from.row > to.row && !wrapsBack_) {
        for (; from.row > to.row; --from.row) {
            echo.append(up_.view());
        }
        echo.append('\r');
        from.column = 0;
    }
    for (; from.row > to.row; --from.row) {
        for (; from.column > 0; --from.column) {
            echo.append('\b');
        }
        echo.append('\b');
        from.column = width_ - 1;
    }
    if (from.column < to.column) {
        // ECMA-48's CUF: forward along the row, never past its end.
        char digits[8];
        char* start = digits + sizeof digits;
        *--start = 'C';
        for (std::size_t n = to.column - from.column; n > 0; n /= 10) {
            *--start = static_cast<char>('0' + n % 10);
        }
        echo.append("\x1b[");
        echo.append({start, static_cast<std::size_t>(digits + sizeof digits - start)});
        return;
    }
    for (; from.column > to.column; --from.column) {
        echo.append('\b');
    }
}

} // namespace console
