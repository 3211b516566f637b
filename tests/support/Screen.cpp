// SPDX-License-Identifier: MIT
#include "support/Screen.hpp"

namespace testing_support {

namespace {

// A terminal's screen: rows of cells, each holding one character, which may
// take several bytes of UTF-8, and the cursor.
class Screen {
  public:
    // Carries out the control sequence (ESC [) with `parameters` and the
    // final byte `command`: cursor moves and erasing to the end of the line;
    // colours, modes and the cursor's visibility change no cell.
    void controlSequence(std::string_view parameters, char command);
    // Carries out one byte of text, CR, LF or backspace.
    void put(char ch);
    // The rows as text, trailing blanks cut.
    [[nodiscard]] std::vector<std::string> lines() const;

  private:
    // The cursor's row, made when the screen has none there yet.
    std::vector<std::string>& cursorRow();

    std::vector<std::vector<std::string>> rows_ = std::vector<std::vector<std::string>>(1);
    std::size_t row_ = 0;
    std::size_t column_ = 0;
};

void Screen::controlSequence(std::string_view parameters, char command) {
    const bool privateMode = !parameters.empty() && parameters.front() == '?';
    const std::size_t n =
        privateMode || parameters.empty() ? 1 : std::stoul(std::string(parameters));
    switch (privateMode ? 0 : command) {
    case 'A':
        row_ = row_ >= n ? row_ - n : 0;
        break;
    case 'B':
        row_ += n;
        break;
    case 'C':
        column_ += n;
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

void Screen::put(char ch) {
    if (ch == '\r') {
        column_ = 0;
    } else if (ch == '\n') {
        ++row_;
        cursorRow();
    } else if (ch == '\b') {
        column_ = column_ > 0 ? column_ - 1 : 0;
    } else if ((static_cast<unsigned char>(ch) & 0xC0) == 0x80 && column_ > 0) {
        // A continuation byte of the character before the cursor.
        cursorRow()[column_ - 1] += ch;
    } else {
        auto& line = cursorRow();
        if (line.size() <= column_) {
            line.resize(column_ + 1, " ");
        }
        line[column_++] = std::string(1, ch);
    }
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

} // namespace

std::vector<std::string> screenLines(std::string_view output) {
    Screen screen;
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
            const std::size_t end = finalByteOf(output, i);
            if (end == output.size()) {
                break;
            }
            screen.controlSequence(output.substr(i + 2, end - i - 2), output[end]);
            i = end;
        } else {
            screen.put(output[i]);
        }
    }
    return screen.lines();
}

} // namespace testing_support
