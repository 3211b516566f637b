// SPDX-License-Identifier: MIT
#pragma once

// The screen that terminal output leaves, for the tests that read a game
// from a pseudo-terminal.

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The screen that a run of terminal output leaves: lines as they stand after
// CR, LF, backspace and the control sequences that move the cursor and erase
// have done their work. Trailing blanks are cut.
std::vector<std::string> screenLines(std::string_view output);

} // namespace testing_support
