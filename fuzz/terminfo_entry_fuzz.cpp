// SPDX-License-Identifier: MIT
// Arbitrary bytes as the file of a terminal's terminfo entry, read as the
// game reads one: the reader over the bytes, and each key string it gives
// added to a key table. libFuzzer's bytes lie in a buffer of their exact
// size, so that AddressSanitizer reports any read outside them. Required:
// - bytes larger than the largest entry that is read are no entry;
// - its cuu1 is empty or lies within the bytes, followed there by its NUL,
//   and it has no bw where it is no entry;
// - each key string lies within the bytes, followed there by its NUL, and
//   its capability's name begins with k: a standard key's name, or one that
//   lies within the bytes too, followed there by its NUL;
// - where the key strings fit in the table's nodes, as those of any entry
//   whose strings do not share their bytes do, every one that the table
//   takes as a key of its own is held whole: a walk along it ends in a key
//   of its length; and the table of only those that the key decoder's
//   grammar reads otherwise decides each key string, alone or with a byte
//   after it, waiting for more or not, as that table of every one does.

#include "Characters.hpp"
#include "console/input/KeyDecoder.hpp"
#include "console/input/KeyExceptions.hpp"
#include "console/input/KeyTable.hpp"
#include "console/input/TermInfoEntry.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzing::require;

// True when `part` lies within `bytes`, and a NUL follows it there.
bool within(std::string_view part, std::string_view bytes) {
    const char* const end = part.data() + part.size();
    return part.data() >= bytes.data() && end < bytes.data() + bytes.size() && *end == '\0';
}

bool isStandardKey(std::string_view name) {
    static const std::set<std::string_view> names = [] {
        std::set<std::string_view> all;
        for (std::size_t index = 0; index < 512; ++index) {
            if (const std::string_view key = console::standardKeyName(index); !key.empty()) {
                all.insert(key);
            }
        }
        return all;
    }();
    return names.contains(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    console::TermInfoEntry entry(bytes);
    require(!entry.valid() || size <= console::maxEntryBytes);
    require(entry.cursorUp().empty() || within(entry.cursorUp(), bytes));
    require(entry.valid() || !entry.wrapsBack());
    // A table of no key strings again, in the place of the last one.
    static console::KeyTable table;
    std::construct_at(&table);
    std::vector<console::KeyString> keys;
    std::size_t lengths = 0;
    console::KeyString key;
    while (entry.next(key)) {
        require(within(key.bytes, bytes));
        require(within(key.name, bytes) || isStandardKey(key.name));
        require(!key.name.empty() && key.name[0] == 'k');
        table.add(key.name, key.bytes);
        keys.push_back(key);
        lengths += key.bytes.size();
    }
    if (lengths >= console::KeyTable::maxNodes) {
        return 0;
    }
    for (const console::KeyString& added : keys) {
        const bool ownKey = added.name != "kmous" && !added.bytes.empty() &&
                            console::KeyTable::mayLead(added.bytes[0]) &&
                            (added.bytes.size() > 1 || added.name == "kbs" || added.name == "kent");
        if (ownKey) {
            require(table.match(added.bytes).keyLength == added.bytes.size());
        }
    }
    static console::KeyTable exceptions;
    std::construct_at(&exceptions);
    console::addKeyExceptions(exceptions, console::TermInfoEntry(bytes));
    std::string typed;
    for (const console::KeyString& added : keys) {
        if (added.bytes.empty()) {
            continue;
        }
        for (const std::string_view after : {"", "1", "\x1b"}) {
            typed.assign(added.bytes).append(after);
            for (const bool paused : {false, true}) {
                const console::Decision lean = console::decide(typed, paused, &exceptions);
                const console::Decision full = console::decide(typed, paused, &table);
                require(lean.kind == full.kind && lean.key == full.key &&
                        lean.length == full.length);
            }
        }
    }
    return 0;
}
