// SPDX-License-Identifier: MIT
#pragma once

// The key strings of an entry as libtinfo holds it, for the files that read
// entries with libtinfo.

#include "support/TermInfoKeys.hpp"

#include <cstdint>
#include <term.h>

#undef lines
#undef columns

namespace testing_support {

// Every string capability of `type` (a TERMTYPE or a TERMTYPE2) whose name
// begins with k, empty strings too where `withEmpty`. An extended string
// without a name is no key.
template <typename Type> KeyList keysOf(const Type& type, bool withEmpty) {
    KeyList keys;
    const int standard = type.num_Strings - type.ext_Strings;
    for (int i = 0; i < type.num_Strings; ++i) {
        const char* capability =
            i < standard ? strnames[i]
                         : type.ext_Names[type.ext_Booleans + type.ext_Numbers + i - standard];
        const char* value = type.Strings[i];
        if (capability != nullptr && capability[0] == 'k' && value != nullptr &&
            reinterpret_cast<std::intptr_t>(value) != -1 && (withEmpty || value[0] != '\0')) {
            keys.emplace_back(capability, value);
        }
    }
    return keys;
}

} // namespace testing_support
