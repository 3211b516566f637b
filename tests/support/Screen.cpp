// SPDX-License-Identifier: MIT
#include "support/Screen.hpp"

#include "console/input/CharacterWidth.hpp"

namespace testing_support {

namespace {

// The columns of the character whose UTF-8 is `text`, by the width table.
unsigned columnsOfText(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (text.size() == 1) {
        return console::columnsOf(lead);
    }
    char32_t point = lead & (0x7FU >> text.size());
    for (std::size_t i = 1; i < text.size(); ++i) {
        point = (point << 6U) | (static_cast<unsigned char>(text[i]) & 0x3FU);
    }
    return console::columnsOf(point);
}

// A terminal's screen: rows of cells, each holding one character, which may
// take several bytes of UTF-8, and the cursor. The second cell of a wide
// character holds nothing.
class Screen {
  public:
    explicit Screen(const ScreenShape& shape) : shape_(shape) {}

    // Carries out the control sequence (ESC [) with `parameters` and the
    // final byte `command`: cursor moves and erasing to the end of the line;
    // colours, modes and the cursor's visibility change no cell.
    void controlSequence(std::string_view parameters, char command);
    // Carries out CR, LF or backspace.
    void control(char ch);
    // Puts one character, its UTF-8 whole, at the cursor.
    void put(std::string_view character);
    // The rows as text, trailing blanks cut.
    [[nodiscard]] std::vector<std::string> lines() const;

  private:
    // The cursor's row, made when the screen has none there yet.
    std::vector<std::string>& cursorRow();
    // Sets a cell; a wide character partly overwritten is blanked whole.
    void setCell(std::size_t column, std::string text);
    [[nodiscard]] std::size_t lastColumn() const { return shape_.width - 1; }

    ScreenShape shape_;
    std::vector<std::vector<std::string>> rows_ = std::vector<std::vector<std::string>>(1);
    std::size_t row_ = 0;
    std::size_t column_ = 0;
    // The cursor stands in the last column, and the next character wraps.
    bool pending_ = false;
};

void Screen::controlSequence(std::string_view parameters, char command) {
    const bool privateMode = !parameters.empty() && parameters.front() == '?';
    const std::size_t n =
        privateMode || parameters.empty() ? 1 : std::stoul(std::string(parameters));
    if (!privateMode && command != 'm') {
        pending_ = false;
    }
    switch (privateMode ? 0 : command) {
    case 'A':
        row_ = row_ >= n ? row_ - n : 0;
        break;
    case 'B':
        row_ += n;
        break;
    case 'C':
        column_ += n;
        if (shape_.width > 0 && column_ > lastColumn()) {
            column_ = lastColumn();
        }
        break;
    case 'D':
        column_ = column_ >= n ? column_ - n : 0;
        break;
    case 'K':
        if (cursorRow().size() > column_) {
            cursorRow().resize(column_);
        }
        break;
    default:
        break;
    }
}

void Screen::control(char ch) {
    if (ch == '\r') {
        column_ = 0;
    } else if (ch == '\n') {
        ++row_;
        cursorRow();
    } else if (pending_) {
        column_ -= shape_.wrapsBack || column_ == 0 ? 0 : 1;
    } else if (column_ > 0) {
        --column_;
    } else if (shape_.wrapsBack && shape_.width > 0 && row_ > 0) {
        --row_;
        column_ = lastColumn();
    }
    pending_ = false;
}

void Screen::put(std::string_view character) {
    const unsigned columns = shape_.width > 0 ? columnsOfText(character) : 1;
    if (columns == 0) {
        return; // a mark over the character before, which this model leaves out
    }
    if (pending_ || (shape_.width > 0 && column_ + columns > shape_.width)) {
        ++row_;
        column_ = 0;
        pending_ = false;
    }
    setCell(column_, std::string(character));
    for (unsigned i = 1; i < columns; ++i) {
        setCell(column_ + i, "");
    }
    column_ += columns;
    if (shape_.width > 0 && column_ == shape_.width) {
        column_ = lastColumn();
        pending_ = true;
    }
}

void Screen::setCell(std::size_t column, std::string text) {
    auto& line = cursorRow();
    if (line.size() <= column + 1) {
        line.resize(column + 2, " ");
    }
    if (line[column].empty() && column > 0) {
        line[column - 1].assign(1, ' '); // the first half of a wide character
    }
    if (line[column + 1].empty()) {
        line[column + 1].assign(1, ' '); // the second half of one
    }
    line[column] = std::move(text);
}

std::vector<std::string> Screen::lines() const {
    std::vector<std::string> screen;
    for (const auto& row : rows_) {
        std::string text;
        for (const std::string& cell : row) {
            text += cell;
        }
        screen.push_back(text.erase(text.find_last_not_of(' ') + 1));
    }
    return screen;
}

std::vector<std::string>& Screen::cursorRow() {
    while (rows_.size() <= row_) {
        rows_.emplace_back();
    }
    return rows_[row_];
}

// The index of the final byte of the control sequence that starts with
// ESC [ at `start`, after its parameters; output.size() when the output ends
// before it.
std::size_t finalByteOf(std::string_view output, std::size_t start) {
    std::size_t end = start + 2;
    while (end < output.size() && static_cast<unsigned char>(output[end]) < 0x40) {
        ++end;
    }
    return end;
}

// The bytes of the character of UTF-8 that begins at `start`: the lead and
// the continuation bytes after it.
std::size_t characterLength(std::string_view output, std::size_t start) {
    std::size_t end = start + 1;
    while (end < output.size() && (static_cast<unsigned char>(output[end]) & 0xC0U) == 0x80) {
        ++end;
    }
    return end - start;
}

} // namespace

std::vector<std::string> screenLines(std::string_view output, const ScreenShape& shape) {
    Screen screen(shape);
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
            const std::size_t end = finalByteOf(output, i);
            if (end == output.size()) {
                break;
            }
            screen.controlSequence(output.substr(i + 2, end - i - 2), output[end]);
            i = end;
        } else if (output.substr(i, 2) == "\x1bM") {
            screen.controlSequence({}, 'A'); // reverse index: up a row, as near the top
            ++i;
        } else if (output[i] == '\r' || output[i] == '\n' || output[i] == '\b') {
            screen.control(output[i]);
        } else {
            const std::size_t length = characterLength(output, i);
            screen.put(output.substr(i, length));
            i += length - 1;
        }
    }
    return screen.lines();
}

} // namespace testing_support
