// SPDX-License-Identifier: MIT
#include "console/input/KeyTable.hpp"

#include "console/input/Ecma48.hpp"

namespace console {

Key KeyTable::meaningOf(std::string_view name, std::string_view bytes) {
    if (name == "kbs") {
        return keyOf(KeyKind::backspace);
    }
    if (name == "kent") {
        return keyOf(KeyKind::enter);
    }
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const bool keypadShape = (bytes.size() == 3 && lead == ecma48::esc &&
                              ecma48::c1Of(static_cast<unsigned char>(bytes[1])) == ecma48::ss3) ||
                             (bytes.size() == 2 && lead == ecma48::ss3);
    if (const Key* keypad = keypadShape ? keypadKey(bytes.back()) : nullptr) {
        return *keypad;
    }
    return keyOf(KeyKind::ignored);
}

const Key* keypadKey(char final) {
    static constexpr std::string_view finals = "pqrstuvwxyklmnjoXM";
    static constexpr std::string_view typed = "0123456789+,-.*/=";
    static constexpr std::array<Key, 18> keys = [] {
        std::array<Key, 18> all{};
        for (std::size_t i = 0; i < typed.size(); ++i) {
            all[i] = characterKey(typed[i]);
        }
        all[17] = keyOf(KeyKind::enter);
        return all;
    }();
    // Where each final byte from 0x40 to 0x7F is among them, 1 past: one look.
    static constexpr std::array<std::uint8_t, 64> place = [] {
        std::array<std::uint8_t, 64> all{};
        for (std::size_t i = 0; i < finals.size(); ++i) {
            all[static_cast<unsigned char>(finals[i]) - 0x40U] = static_cast<std::uint8_t>(i + 1);
        }
        return all;
    }();
    const auto byte = static_cast<unsigned char>(final);
    if (byte < 0x40 || byte > 0x7F || place[byte - 0x40U] == 0) {
        return nullptr;
    }
    return &keys[place[byte - 0x40U] - 1U];
}

void KeyTable::add(std::string_view name, std::string_view bytes) {
    if (name == "kmous") {
        // Written only when it changes: a table of static storage that holds
        // no key string then costs no memory.
        const bool reports = bytes == "\x1b[M" || bytes == "\x9bM";
        if (reports != mouseReports_) {
            mouseReports_ = reports;
        }
        return;
    }
    if (bytes.empty() || !mayLead(bytes[0])) {
        return;
    }
    // One control byte is a key of its own already: the entry can only make
    // it its Backspace or Enter.
    const Key key = meaningOf(name, bytes);
    if (bytes.size() == 1 && key.kind == KeyKind::ignored) {
        return;
    }
    // The starts that the table holds already, and room for the others.
    std::uint16_t node = 0;
    std::size_t held = 0;
    while (held < bytes.size()) {
        const std::uint16_t child = childOf(node, bytes[held]);
        if (child == 0) {
            break;
        }
        node = child;
        ++held;
    }
    // Node 0 is the root; the others follow it.
    if (bytes.size() - held > maxNodes - 1 - added_) {
        return;
    }
    for (; held < bytes.size(); ++held) {
        const auto index = static_cast<std::uint16_t>(++added_);
        nodes_[index].byte = bytes[held];
        nodes_[index].next = nodes_[node].child;
        nodes_[node].child = index;
        node = index;
    }
    Node& end = nodes_[node];
    if (!end.ends || end.kind == KeyKind::ignored) {
        end.ends = true;
        end.kind = key.kind;
        end.typed = key.size > 0 ? key.bytes[0] : '\0';
    }
}

std::uint16_t KeyTable::childOf(std::uint16_t node, char byte) const {
    std::uint16_t child = nodes_[node].child;
    while (child != 0 && nodes_[child].byte != byte) {
        child = nodes_[child].next;
    }
    return child;
}

KeyTable::Match KeyTable::match(std::string_view bytes) const {
    Match found;
    if (nodes_[0].child == 0) {
        return found; // a table of no key string, as the grammar's terminals have
    }
    std::uint16_t node = 0;
    for (const char byte : bytes) {
        const std::uint16_t child = childOf(node, byte);
        if (child == 0) {
            break;
        }
        node = child;
        ++found.depth;
        const Node& at = nodes_[node];
        if (at.ends) {
            found.key = at.kind == KeyKind::character ? characterKey(at.typed) : keyOf(at.kind);
            found.keyLength = found.depth;
        }
    }
    found.longer = found.depth > 0 && nodes_[node].child != 0;
    return found;
}

} // namespace console
