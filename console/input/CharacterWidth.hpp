// SPDX-License-Identifier: MIT
#pragma once

#include "console/input/Key.hpp"

namespace console {

// The columns that a terminal gives the code point `point` on its own, after
// the Unicode data (WidthTable.hpp, made by tools/make-width-table): 2 for a
// wide or fullwidth character and for an emoji of emoji presentation, 1 for
// any other printable character, and 0 for one that takes no column of its
// own or has no width that terminals agree on: a combining mark, a format
// character, a Hangul medial vowel or final consonant, a code point that
// Unicode leaves unassigned, a control and anything above U+10FFFF.
unsigned columnsOf(char32_t point);

// The columns of the character that `key` types; 0 for any other key.
unsigned columnsOf(const Key& key);

} // namespace console
