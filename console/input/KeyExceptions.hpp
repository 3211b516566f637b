// SPDX-License-Identifier: MIT
#pragma once

#include "console/input/KeyTable.hpp"
#include "console/input/TermInfoEntry.hpp"

namespace console {

// Adds to `table`, in one pass over the key strings of `entry`, only those
// that the key decoder's generic grammar would read otherwise than the table
// makes them: a Backspace or Enter that is no keypad code, a string that is
// no whole control sequence of the grammar's, one too long for it to hold,
// a string that could be a mouse report's prefix. The decoder then gives the
// very keys that a table of every key string gives; a terminal whose keys
// all follow the grammar (xterm's do) leaves the table empty. The entry's
// mouse prefix sets the table's mouse reports, as KeyTable::add does.
void addKeyExceptions(KeyTable& table, const TermInfoEntry& entry);

} // namespace console
