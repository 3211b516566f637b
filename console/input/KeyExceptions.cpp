// SPDX-License-Identifier: MIT
#include "console/input/KeyExceptions.hpp"

#include "console/input/Ecma48.hpp"
#include "console/input/KeyDecoder.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace console {

namespace {

// The application-keypad codes, ESC O x and SS3 x, that some key string of
// the entry has had: of several names for one string, the first counts, and
// for these codes every name does something, so a later one is passed over.
class KeypadCodes {
  public:
    // True the first time the keypad code `bytes` comes; false for one that
    // came before, and for bytes that are no keypad code.
    bool first(std::string_view bytes) {
        const bool sevenBit = bytes.size() == 3 && bytes[0] == '\x1b' && bytes[1] == 'O';
        const bool eightBit =
            bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) == ecma48::ss3;
        if ((!sevenBit && !eightBit) || keypadKey(bytes.back()) == nullptr) {
            return true;
        }
        // Every keypad code's final byte lies in 0x40 to 0x7E.
        const std::uint64_t bit = std::uint64_t{1}
                                  << (static_cast<unsigned char>(bytes.back()) - 0x40U);
        std::uint64_t& seen = seen_[sevenBit ? 0 : 1];
        const bool isFirst = (seen & bit) == 0;
        seen |= bit;
        return isFirst;
    }

  private:
    std::uint64_t seen_[2] = {};
};

// The key strings that the grammar takes for the start of a longer key. The
// table must hold those of the entry's strings that go on from one, the
// grammar's own too, to know where such a start goes on and where it is
// the key: a few of them are held, and past that, every string.
class Starts {
  public:
    void add(std::string_view bytes) {
        if (count_ < starts_.size()) {
            starts_[count_] = bytes;
        }
        ++count_;
    }
    [[nodiscard]] bool any() const { return count_ > 0; }
    // True when `bytes` go on from a start.
    [[nodiscard]] bool goOnFromOne(std::string_view bytes) const {
        if (count_ > starts_.size()) {
            return true;
        }
        for (std::size_t i = 0; i < count_; ++i) {
            if (bytes.size() > starts_[i].size() && bytes.starts_with(starts_[i])) {
                return true;
            }
        }
        return false;
    }

  private:
    std::array<std::string_view, 8> starts_{};
    std::size_t count_ = 0;
};

// The first pass's test of a key string, made before its end or its name's
// is looked for. It passes over a string that the grammar reads, all of it,
// as the ignored key that the table would make of it: nearly every string of
// a terminal. It passes over a keypad code too, once it has noted the code
// as come: where the name is neither the Backspace nor the Enter, the table
// would make of it the key that the grammar gives, and the first of its names
// counts. The Backspace, the Enter and the mouse prefix, whose names make
// them more than their bytes, are read the long way, and so are a few more
// whose names begin as theirs.
class PlainKeyStrings {
  public:
    // Without `passing` it passes over none: one walk serves both passes,
    // and the program holds one copy of it.
    PlainKeyStrings(KeypadCodes& keypad, bool passing) : keypad_(&keypad), passing_(passing) {}

    bool operator()(const char* bytes, const char* limit, char second) const {
        if (!passing_ || second == 'b' || second == 'e' || second == 'm') {
            return false; // kbs, kent, kmous, and a few more
        }
        const Key* key = plainKeyString(bytes, limit);
        if (key == nullptr) {
            return false;
        }
        if (key->kind != KeyKind::ignored) {
            keypad_->first({bytes, 3}); // ESC O and the code's letter
        }
        return true;
    }

  private:
    KeypadCodes* keypad_;
    bool passing_;
};

// How the grammar reads a key string of the entry that the table may hold.
Reading readingOf(const KeyString& key) {
    const Key meaning = KeyTable::meaningOf(key.name, key.bytes);
    // An entry's string ends with a NUL.
    const Key* plain = plainKeyString(key.bytes.data(), key.bytes.data() + key.bytes.size() + 1);
    if (plain == nullptr) {
        return grammarReading(key.bytes, meaning);
    }
    return *plain == meaning ? Reading::asKey : Reading::otherwise;
}

// One pass over the key strings of `entry` that the table may hold; of
// several names for one keypad code only the first counts. Without `first`
// it adds those that the grammar reads whole and that go on from one of the
// `starts`; the first pass adds those that the grammar reads otherwise, and
// the mouse prefix, and notes the starts.
void addPass(KeyTable& table, TermInfoEntry entry, Starts& starts, bool first) {
    KeypadCodes keypad;
    KeyString key;
    while (entry.next(key, PlainKeyStrings(keypad, first))) {
        if (key.name == "kmous") {
            if (first) {
                table.add(key.name, key.bytes);
            }
            continue;
        }
        if (key.bytes.empty() || !KeyTable::mayLead(key.bytes[0]) || !keypad.first(key.bytes)) {
            continue;
        }
        const Reading reading = readingOf(key);
        if (first && reading == Reading::asStart) {
            starts.add(key.bytes);
        }
        if (first ? reading != Reading::asKey
                  : reading == Reading::asKey && starts.goOnFromOne(key.bytes)) {
            table.add(key.name, key.bytes);
        }
    }
}

} // namespace

void addKeyExceptions(KeyTable& table, const TermInfoEntry& entry) {
    Starts starts;
    addPass(table, entry, starts, true);
    if (starts.any()) {
        // The strings passed over are the grammar's; those that go on from
        // a start are wanted now.
        addPass(table, entry, starts, false);
    }
}

} // namespace console
