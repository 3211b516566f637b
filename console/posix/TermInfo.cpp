// SPDX-License-Identifier: MIT
#include "console/posix/Posix.hpp"

#include <cstdint>
#include <cstdlib>
#include <term.h>

// term.h defines short macros for every capability; none is used here.
#undef lines
#undef columns

namespace console::platform::posix {

bool loadKeyTable(const char* name, KeyTable& into) {
    int error = 0;
    // With an error return, setupterm prints nothing; with no descriptor it
    // asks no terminal about its size.
    if (::setupterm(name, -1, &error) != 0) {
        return false;
    }
    const TERMTYPE& entry = cur_term->type;
    const int standard = entry.num_Strings - entry.ext_Strings;
    for (int i = 0; i < entry.num_Strings; ++i) {
        const char* capability =
            i < standard ? strnames[i]
                         : entry.ext_Names[entry.ext_Booleans + entry.ext_Numbers + i - standard];
        const char* value = entry.Strings[i];
        // An absent string is null; a cancelled one is the address -1.
        if (capability != nullptr && capability[0] == 'k' && value != nullptr &&
            reinterpret_cast<std::intptr_t>(value) != -1) {
            into.add(capability, value);
        }
    }
    ::del_curterm(cur_term);
    return true;
}

const KeyTable* terminalKeyTable() {
    static KeyTable table;
    return std::getenv("TERM") != nullptr && loadKeyTable(nullptr, table) ? &table : nullptr;
}

} // namespace console::platform::posix
