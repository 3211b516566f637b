// SPDX-License-Identifier: MIT
// What the echo knows of the terminal's screen: the window's width, asked of
// the terminal each time, and from its entry whether Backspace wraps back and
// what moves the cursor up, read once.
#include "console/FixedBuffer.hpp"
#include "console/platform/Platform.hpp"
#include "console/platform/posix/Extensions.hpp"
#include "console/platform/posix/TermInfo.hpp"

#include <unistd.h>

namespace console::platform {

namespace {

// The entry's bw and cuu1, read the first time that a width is known.
struct EntryFacts {
    bool wrapsBack = false;
    // A cuu1 too long to keep is left out: ECMA-48's CUU stands in.
    FixedBuffer<32> up;
};

const EntryFacts& entryFacts() {
    static const EntryFacts facts = [] {
        EntryFacts read;
        const posix::FoundEntry found = posix::terminalEntry();
        if (found.entry.valid()) {
            read.wrapsBack = found.entry.wrapsBack();
            if (found.entry.cursorUp().size() <= read.up.room()) {
                read.up.append(found.entry.cursorUp());
            }
        }
        return read;
    }();
    return facts;
}

} // namespace

EchoScreen echoScreen() {
    // The echo goes to the terminal that the keys come from.
    struct winsize size {};
    if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return {};
    }
    const EntryFacts& facts = entryFacts();
    return {size.ws_col, facts.wrapsBack, facts.up.view()};
}

} // namespace console::platform
