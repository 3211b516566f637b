// SPDX-License-Identifier: MIT
#pragma once

// The few entry points of ncurses' libtinfo that the key table is read with.

#include <term.h>
#include <type_traits>

// term.h defines short macros for every capability; none is used here.
#undef lines
#undef columns

namespace console::platform::posix {

struct TermInfoLibrary {
    decltype(&::setupterm) setupterm = nullptr;
    decltype(&::del_curterm) delCurterm = nullptr;
    // The entry that setupterm read.
    decltype(&::cur_term) curTerm = nullptr;
    // The names of the standard string capabilities, in the entry's order.
    std::decay_t<decltype(::strnames)> stringNames = nullptr;
};

// libtinfo's entry points, bound the first time they are asked for; null when
// the library cannot be had, and the terminal's keys are then unknown.
const TermInfoLibrary* termInfoLibrary();

} // namespace console::platform::posix
