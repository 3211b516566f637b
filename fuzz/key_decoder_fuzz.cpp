// SPDX-License-Identifier: MIT
// Arbitrary bytes through the key decoder, with the key table of a real
// terminal, read from the installed terminfo database when the target
// starts, or with none. The first byte picks the table, the second the size
// of the chunks the bytes arrive in; a byte 0xFF, which no key sends, stands
// for a pause longer than the Esc delay. Required:
// - the bytes in chunks within the Esc delay give the same keys as the same
//   bytes all at once;
// - once the bytes end and a pause settles them, none are held;
// - taken a decision at a time from the front, the keys' lengths add up to
//   the bytes: each takes at least one byte and no more than there are;
// - no key carries ESC or a C1 control as a character: a character is one
//   printable character of valid UTF-8, a control key Ctrl and one of @ to _;
// - nothing swallows an Enter sent after a pause: whatever came before, CR
//   after a pause is one key, Enter.

#include "Characters.hpp"
#include "console/input/KeyDecoder.hpp"
#include "tests/support/TermInfoKeys.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using fuzzing::require;

// Terminals whose key strings between them take every shape: xterm's CSI
// and SS3 keys with modifiers, rxvt's $ and ^, the Linux console's [[x,
// screen's and tmux's, VT220's and PuTTY's.
constexpr const char* terminals[] = {
    "xterm-256color", "rxvt-unicode-256color",
    "linux",          "screen-256color",
    "tmux-256color",  "vt220",
    "putty-256color", "st-256color",
    "konsole",        "kitty",
    "foot",           "cons25",
};

std::vector<console::KeyTable>& tables() {
    static std::vector<console::KeyTable> all;
    return all;
}

const console::KeyTable* current = nullptr;

const console::KeyTable* currentTable() {
    return current;
}

void requireKey(const console::Key& key) {
    switch (key.kind) {
    case console::KeyKind::character:
        fuzzing::requireCharacter(key.text());
        break;
    case console::KeyKind::control:
        require(key.size == 0 && key.bytes[0] >= '@' && key.bytes[0] <= '_');
        break;
    default:
        require(key.size == 0 && key == console::keyOf(key.kind));
    }
}

// The keys of `stream`, added `chunk` bytes at a time and taken after each.
std::vector<console::Key> keysOf(std::string_view stream, std::size_t chunk) {
    console::KeyDecoder decoder(currentTable);
    std::vector<console::Key> keys;
    console::Key key;
    auto take = [&] {
        while (decoder.next(key)) {
            requireKey(key);
            keys.push_back(key);
        }
    };
    for (std::size_t at = 0; at < stream.size();) {
        if (static_cast<unsigned char>(stream[at]) == 0xFF) {
            decoder.pause();
            take();
            ++at;
            continue;
        }
        const std::size_t end = std::min(stream.find('\xff', at), stream.size());
        const std::size_t taken = decoder.add(stream.substr(at, std::min(chunk, end - at)));
        require(taken > 0);
        at += taken;
        take();
    }
    decoder.pause();
    take();
    require(!decoder.waiting());
    return keys;
}

// The bytes of `stream`, a pause, then CR: the CR is Enter, the only key
// after the pause.
void requireEnterAfterPause(std::string_view stream) {
    console::KeyDecoder decoder(currentTable);
    console::Key key;
    for (std::string_view rest = stream; !rest.empty();) {
        rest.remove_prefix(decoder.add(rest));
        while (decoder.next(key)) {
        }
    }
    decoder.pause();
    while (decoder.next(key)) {
    }
    decoder.add("\r");
    require(decoder.next(key) && key == console::keyOf(console::KeyKind::enter));
    require(!decoder.next(key));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    for (const char* name : terminals) {
        if (const auto keys = testing_support::entryKeys(name)) {
            console::KeyTable& table = tables().emplace_back();
            for (const auto& [capability, bytes] : *keys) {
                table.add(capability, bytes);
            }
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t pick = data[0] % (tables().size() + 1);
    current = pick == 0 ? nullptr : &tables()[pick - 1];
    const std::size_t chunk = 1 + data[1] % 8;
    const std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);

    require(keysOf(stream, chunk) == keysOf(stream, stream.size() + 1));
    requireEnterAfterPause(stream);

    // A decision at a time from the front, the end of the bytes known.
    for (std::string_view rest = stream; !rest.empty();) {
        const console::Decision decision = console::decide(rest, true, current);
        require(decision.kind != console::Decision::Kind::more);
        require(decision.length >= 1 && decision.length <= rest.size() &&
                decision.length <= std::max(console::grammarHold, console::KeyTable::maxKeyString));
        requireKey(decision.key);
        rest.remove_prefix(decision.length);
    }
    return 0;
}
