#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace console {

// What a key does to the line being edited.
enum class KeyKind {
    character,  // a printable character, one to four bytes of UTF-8
    enter,      // CR or LF
    removeLast, // Backspace (BS or DEL) and Ctrl-S
    removeAll,  // a lone Esc and Ctrl-A
    recallOne,  // Ctrl-D
    recallAll,  // Ctrl-F
    ignored,    // other control keys, and extended keys sent as escape sequences
};

struct Key {
    KeyKind kind = KeyKind::ignored;
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;

    [[nodiscard]] std::string_view text() const { return {bytes.data(), size}; }
};

// Turns the bytes a terminal sends into keys. An escape sequence (ESC [ ...
// final byte, ESC O x, ESC and one more byte) becomes one ignored key; an ESC
// with nothing after it becomes a lone Esc once the caller reports a timeout.
// An LF right after a CR belongs to the same Enter.
class KeyDecoder {
  public:
    // Feeds one byte; gives the key that it completes, if any.
    std::optional<Key> feed(char byte);
    // True while the bytes fed so far are the start of a key still unfinished.
    [[nodiscard]] bool pending() const { return state_ != State::ground; }
    // Ends the unfinished key because no further byte came in time: an ESC on
    // its own is a lone Esc, anything else is dropped.
    std::optional<Key> timeout();

  private:
    enum class State { ground, escape, csi, csiBracket, ss3, utf8 };

    std::optional<Key> ground(char byte);

    State state_ = State::ground;
    bool afterCr_ = false;
    Key partial_{};
    std::uint8_t expected_ = 0;
    std::uint8_t sequenceLength_ = 0;
};

} // namespace console
