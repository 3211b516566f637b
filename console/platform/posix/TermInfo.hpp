// SPDX-License-Identifier: MIT
#pragma once

// The key table of the game's terminal, from its terminfo entry.

#include "console/input/KeyTable.hpp"

namespace console::platform::posix {

// The key table of the game's terminal, read from its terminfo entry the
// first time it is asked for; null where there is none, or none that could be
// read within a moment.
const KeyTable* terminalKeyTable();

} // namespace console::platform::posix
