// SPDX-License-Identifier: MIT
#include "console/posix/Posix.hpp"
#include "console/posix/TermInfoLibrary.hpp"

#include <cstdint>
#include <cstdlib>

namespace console::platform::posix {

bool loadKeyTable(const char* name, KeyTable& into) {
    const TermInfoLibrary* tinfo = termInfoLibrary();
    int error = 0;
    // With an error return, setupterm prints nothing; with no descriptor it
    // asks no terminal about its size.
    if (tinfo == nullptr || tinfo->setupterm(name, -1, &error) != 0) {
        return false;
    }
    TERMINAL* const terminal = *tinfo->curTerm;
    const TERMTYPE& entry = terminal->type;
    const int standard = entry.num_Strings - entry.ext_Strings;
    for (int i = 0; i < entry.num_Strings; ++i) {
        const char* capability =
            i < standard ? tinfo->stringNames[i]
                         : entry.ext_Names[entry.ext_Booleans + entry.ext_Numbers + i - standard];
        const char* value = entry.Strings[i];
        // An absent string is null; a cancelled one is the address -1.
        if (capability != nullptr && capability[0] == 'k' && value != nullptr &&
            reinterpret_cast<std::intptr_t>(value) != -1) {
            into.add(capability, value);
        }
    }
    tinfo->delCurterm(terminal);
    return true;
}

const KeyTable* terminalKeyTable() {
    static KeyTable table;
    return std::getenv("TERM") != nullptr && loadKeyTable(nullptr, table) ? &table : nullptr;
}

} // namespace console::platform::posix
