// SPDX-License-Identifier: MIT
#include "console/KeyTable.hpp"

#include <cstring>

namespace console {

namespace {

constexpr char esc = '\x1b';
constexpr char ss3 = '\x8f';

bool isEditingKey(unsigned char byte) {
    return byte == 0x01 || byte == 0x04 || byte == 0x06 || byte == 0x13;
}

Key meaningOf(std::string_view name, std::string_view bytes) {
    if (name == "kbs") {
        return keyOf(KeyKind::removeLast);
    }
    if (name == "kent") {
        return keyOf(KeyKind::enter);
    }
    const bool keypadShape = (bytes.size() == 3 && bytes[0] == esc && bytes[1] == 'O') ||
                             (bytes.size() == 2 && bytes[0] == ss3);
    if (const Key* keypad = keypadShape ? keypadKey(bytes.back()) : nullptr) {
        return *keypad;
    }
    return keyOf(KeyKind::ignored);
}

} // namespace

bool KeyTable::mayLead(char byte) {
    // Bytes whose meaning no terminal's key string may take over: text, the
    // line ends, the Backspaces and the break.
    const auto u = static_cast<unsigned char>(byte);
    return !((u >= 0x20 && u <= 0x7E) || u >= 0xA0 || u == '\r' || u == '\n' || u == 0x08 ||
             u == 0x7F || u == 0x03);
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
    const auto at = finals.find(final);
    return at == std::string_view::npos ? nullptr : &keys[at];
}

void KeyTable::add(std::string_view name, std::string_view bytes) {
    if (name == "kmous") {
        mouseReports_ = bytes == "\x1b[M" || bytes == "\x9bM";
        return;
    }
    if (bytes.empty() || bytes.size() > maxKeyLength || !mayLead(bytes[0]) ||
        (bytes.size() == 1 && isEditingKey(static_cast<unsigned char>(bytes[0]))) ||
        count_ == maxKeys || bytes.size() > maxBytes - used_) {
        return;
    }
    std::memcpy(bytes_.data() + used_, bytes.data(), bytes.size());
    entries_[count_++] = Entry{static_cast<std::uint16_t>(used_),
                               static_cast<std::uint8_t>(bytes.size()), meaningOf(name, bytes)};
    used_ += bytes.size();
}

KeyTable::Match KeyTable::match(std::string_view bytes) const {
    // A terminal has a few hundred key strings at most, and a lookup is made
    // only for the bytes of an escape sequence: a plain scan costs less than
    // keeping them sorted.
    Match found;
    for (std::size_t i = 0; i < count_; ++i) {
        const Entry& entry = entries_[i];
        if (entry.length < bytes.size()) {
            continue;
        }
        std::size_t same = 0;
        while (same < bytes.size() && bytes_[entry.offset + same] == bytes[same]) {
            ++same;
        }
        if (same < bytes.size()) {
            continue;
        }
        if (entry.length > bytes.size()) {
            found.longer = true;
        } else if (found.key == nullptr || found.key->kind == KeyKind::ignored) {
            // Under several names, the one that does something counts.
            found.key = &entry.key;
        }
    }
    return found;
}

} // namespace console
