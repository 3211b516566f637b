// SPDX-License-Identifier: MIT
#pragma once

// The terminal's key table, from its compiled terminfo entry, found and read
// in the game's own process.

#include "console/input/KeyTable.hpp"
#include "console/input/TermInfoEntry.hpp"

#include <string_view>

namespace console::platform::posix {

// An entry found: the path of its file and the entry over its bytes, both
// valid until the next search; an empty path and no valid entry where no
// file holds one.
struct FoundEntry {
    std::string_view path;
    TermInfoEntry entry{{}};
};

// Finds the entry of the terminal `term` where ncurses would look for it,
// from the environment's TERMINFO, HOME and TERMINFO_DIRS (null where unset)
// and the system's directories (console/input/TermInfoSearch.hpp). Each file
// is opened without blocking and without becoming the controlling terminal,
// taken only if it is a regular file no larger than the format allows, read
// whole and closed, and must be a valid entry. Any other (a FIFO, a device, a
// directory, a link in a loop, an unreadable, truncated or garbled file) is
// passed over as ncurses passes over a file that it cannot read, and the
// search goes on. Prints nothing, and nothing waits.
FoundEntry findEntry(const char* term, const char* terminfo, const char* home,
                     const char* terminfoDirs);

// The entry of the game's terminal, found from TERM and the environment as
// for its key table; searched anew at each call.
FoundEntry terminalEntry();

// The key table of the game's terminal, read from the entry of TERM the first
// time it is asked for; null where there is none.
const KeyTable* terminalKeyTable();

} // namespace console::platform::posix
