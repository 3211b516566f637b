// SPDX-License-Identifier: MIT
#pragma once

// The screen that terminal output leaves, for the tests that read a game
// from a pseudo-terminal or check the echo of the line editor.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The terminal that the screen model plays.
struct ScreenShape {
    // Columns of a row. 0: rows without end, each character in one cell.
    // Else a character takes the columns that the width table gives it, and
    // the cursor wraps as xterm's does: it stays in the last column once a
    // character ends there, and goes on to the next row with the next one; a
    // wide character that does not fit goes to the next row whole.
    std::size_t width = 0;
    // Backspace at the first column goes back to the last of the row above,
    // and in the last column waiting to wrap it only stops the wrap (bw).
    // Without it, Backspace stops at the first column, and in the last column
    // waiting to wrap moves one column left, as a VT100's does.
    bool wrapsBack = false;
};

// The screen that a run of terminal output leaves: lines as they stand after
// CR, LF, backspace, reverse index (ESC M) and the control sequences that
// move the cursor and erase have done their work. Trailing blanks are cut; a row wrapped on to the
// next is a line of its own.
std::vector<std::string> screenLines(std::string_view output, const ScreenShape& shape = {});

} // namespace testing_support
