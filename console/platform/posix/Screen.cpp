// SPDX-License-Identifier: MIT
// What the echo knows of the terminal's screen: the window's width, asked of
// the terminal each time, and from its entry whether Backspace wraps back and
// what moves the cursor up, read with its keys.
#include "console/platform/Platform.hpp"
#include "console/platform/posix/Extensions.hpp"
#include "console/platform/posix/TermInfo.hpp"

#include <unistd.h>

namespace console::platform {

EchoScreen echoScreen() {
    // The echo goes to the terminal that the keys come from.
    struct winsize size {};
    if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return {};
    }
    return {size.ws_col, posix::terminalWrapsBack(), posix::terminalCursorUp()};
}

} // namespace console::platform
