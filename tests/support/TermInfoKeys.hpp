// SPDX-License-Identifier: MIT
#pragma once

// The key strings of every terminal in the installed terminfo database, read
// at test time through ncurses' libtinfo.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct TermInfoEntry {
    std::string name;
    // The same for every name of one description.
    std::size_t description;
    // Every string capability whose name begins with k, extended ones too:
    // (capability, string).
    std::vector<std::pair<std::string, std::string>> keys;
};

using KeyList = std::vector<std::pair<std::string, std::string>>;

// Every string capability whose name begins with k, extended ones too, of
// the installed entry `name`: (capability, string), in the entry's order,
// empty strings left out; nothing where libtinfo reads no such entry.
std::optional<KeyList> entryKeys(const std::string& name);

// The same, empty strings too, of the entry file `file`, as libtinfo reads a
// file it has found (the reader of ncurses' own tools); nothing where it
// takes the file for no entry. An extended string that has no name is no key.
std::optional<KeyList> fileKeys(const std::string& file);

// Every entry of the installed database that libtinfo reads, under each of
// its names, in name order.
std::vector<TermInfoEntry> installedEntries();

} // namespace testing_support
