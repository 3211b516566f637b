// SPDX-License-Identifier: MIT
#include "console/LineEditor.hpp"

#include <algorithm>

namespace console {

void LineEditor::startLine() {
    // Enter leaves length_ standing, so here it still marks the end of the finished line; clearing
    // it first would leave nothing to recall.
    recallEnd_ = length_;
    length_ = 0;
    line_.clear();
}

bool LineEditor::apply(const Key& key, Echo& echo) {
    switch (key.kind) {
    case KeyKind::character:
        if (length_ < maxChars) {
            put(key, echo);
        }
        break;
    case KeyKind::removeLast:
        remove(1, echo);
        break;
    case KeyKind::removeAll:
        remove(length_, echo);
        break;
    case KeyKind::recallOne:
        recall(1, echo);
        break;
    case KeyKind::recallAll:
        recall(maxChars, echo);
        break;
    case KeyKind::enter:
        line_.clear();
        for (std::size_t i = 0; i < length_; ++i) {
            line_.append(chars_[i].text());
        }
        line_.append("\r\n");
        echo.append("\r\n");
        return true;
    case KeyKind::ignored:
    case KeyKind::breakRequest:
        break;
    }
    return false;
}

void LineEditor::put(const Key& key, Echo& echo) {
    chars_[length_++] = key;
    // Typing overwrites one slot and keeps the rest recallable: over an old line of 5, one typed
    // character gives length_ 1 and recallEnd_ 5.
    recallEnd_ = std::max(recallEnd_, length_);
    echo.append(key.text());
}

void LineEditor::recall(std::size_t count, Echo& echo) {
    // Stopping at recallEnd_, which is at most maxChars, keeps the index inside chars_ even when
    // recallAll asks for 126 more.
    const std::size_t end = std::min(recallEnd_, length_ + count);
    while (length_ < end) {
        echo.append(chars_[length_++].text());
    }
}

void LineEditor::remove(std::size_t count, Echo& echo) {
    // Only length_ moves; the removed characters stay in chars_ for recall().
    for (std::size_t i = 0; i < count && length_ > 0; ++i) {
        --length_;
        echo.append("\b \b");
    }
}

} // namespace console
