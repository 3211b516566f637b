// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

// What the echo of a keyboard line knows of the screen it goes to, as the
// platform found it.
struct EchoScreen {
    // The columns of a row; 0 where unknown, and then the line is taken to
    // fit in one.
    std::size_t width = 0;
    // Backspace at the first column of a row goes on to the last column of
    // the row above (terminfo's bw).
    bool wrapsBack = false;
    // What moves the cursor one row up in its column (terminfo's cuu1); empty
    // for ECMA-48's CUU, ESC [ A.
    std::string_view up{};
};

} // namespace console
