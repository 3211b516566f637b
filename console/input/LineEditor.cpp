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

void LineEditor::startLine() {
    // Read before the length is zeroed: only what the last line held at its end can be recalled,
    // not what was removed from it.
    recallEnd_ = length_;
    length_ = 0;
    line_.clear();
}

LineEditor::Outcome LineEditor::apply(const Key& key, Echo& echo) {
    if (key.kind == KeyKind::character) {
        // A character of no columns is dropped, as remove() rubs out at least one column for each.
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
        echo.append("\r\n");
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
    // Typing replaces one old character and keeps those after it: with length_ 2 and recallEnd_ 5,
    // positions 3 and 4 can still be recalled.
    recallEnd_ = std::max(recallEnd_, length_);
    echo.append(key.text());
}

void LineEditor::recall(std::size_t count, Echo& echo) {
    const std::size_t end = std::min(recallEnd_, length_ + count);
    while (length_ < end) {
        echo.append(chars_[length_++].text());
    }
}

void LineEditor::remove(std::size_t count, Echo& echo) {
    for (std::size_t i = 0; i < count && length_ > 0; ++i) {
        // Backs up, blanks and backs up again, over two columns for a wide character.
        echo.append(columnsOf(chars_[--length_]) == 2 ? "\b\b  \b\b" : "\b \b");
    }
}

} // namespace console
