// SPDX-License-Identifier: MIT
#pragma once

// The terminal's key table, from its compiled terminfo entry, found and read
// in the game's own process.

#include "console/input/KeyTable.hpp"
#include "console/input/TermInfoEntry.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace console::platform::posix {

// The room for the path of an entry's file: ncurses' own, PATH_MAX on Linux.
inline constexpr std::size_t maxEntryPath = 4096;

// An entry found: the path of its file, in the room that the search was
// given, and the entry over its bytes, valid until the next search; an
// empty path and no valid entry where no file holds one.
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
// search goes on. Prints nothing, and nothing waits. The paths are made in
// `pathRoom`, of maxEntryPath bytes; a longer one is passed over.
FoundEntry findEntry(const char* term, const char* terminfo, const char* home,
                     const char* terminfoDirs, std::span<char> pathRoom);

// What the game takes from its terminal's entry: the entry of TERM, found
// from the environment as findEntry() finds it, read once, the first time any
// of the three is asked for. The key table is null, Backspace does not wrap
// back and cuu1 is empty where no entry is found.
const KeyTable* terminalKeyTable();
// The entry's bw: Backspace at the first column goes on to the row above.
bool terminalWrapsBack();
// The entry's cuu1, the cursor one row up; empty where it has none, or one
// longer than the game keeps.
std::string_view terminalCursorUp();

} // namespace console::platform::posix
