// SPDX-License-Identifier: MIT
// An entry file read as ncurses' own tools read one, with the entry points
// of libtinfo's that term.h declares for them alone.
#define NCURSES_INTERNALS 1
#include "support/TermInfoKeyList.hpp"
#include "support/TermInfoKeys.hpp"

#include <curses.h>
#include <term.h>
#include <term_entry.h>

namespace testing_support {

namespace {

// What _nc_read_file_entry gives for an entry that it has read.
constexpr int entryRead = 1;

} // namespace

std::optional<KeyList> fileKeys(const std::string& file) {
    TERMTYPE2 type{};
    if (::_nc_read_file_entry(file.c_str(), &type) != entryRead) {
        return std::nullopt;
    }
    KeyList keys = keysOf(type, true);
    ::_nc_free_termtype2(&type);
    return keys;
}

} // namespace testing_support
