/*
 * Turns a terminal's byte stream into editing keys, one byte at a time. feed() keeps its place in
 * state_ between calls and gives a key only when a byte completes one; an empty result means that
 * the byte was absorbed. Bytes outside a sequence go through ground(), which also takes over when
 * a sequence or character breaks off. Since ESC alone may be a key or the start of one, the caller
 * has to report a pause through timeout().
 */
#include "console/KeyDecoder.hpp"

namespace console {

namespace {

// Longest escape sequence taken whole; a longer one is dropped byte by byte.
constexpr std::uint8_t maxSequence = 32;

Key keyOf(KeyKind kind) {
    return Key{kind, {}, 0};
}

Key controlKey(unsigned char byte) {
    switch (byte) {
    case '\r':
    case '\n':
        return keyOf(KeyKind::enter);
    case 0x08:
    case 0x7F:
    case 0x13:
        return keyOf(KeyKind::removeLast);
    case 0x01:
        return keyOf(KeyKind::removeAll);
    case 0x04:
        return keyOf(KeyKind::recallOne);
    case 0x06:
        return keyOf(KeyKind::recallAll);
    default:
        return keyOf(KeyKind::ignored);
    }
}

// Bytes that follow a lead byte of UTF-8, or 0 where it is no lead byte.
std::uint8_t continuationCount(unsigned char byte) {
    // C0 and C1 could only begin overlong forms, and F5 and up lie beyond U+10FFFF, so they count
    // as no lead byte.
    if (byte >= 0xC2 && byte <= 0xDF) {
        return 1;
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return 2;
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        return 3;
    }
    return 0;
}

} // namespace

std::optional<Key> KeyDecoder::feed(char byte) {
    const auto u = static_cast<unsigned char>(byte);
    // The mark lasts for one byte only: CR LF gives one Enter, while CR LF LF gives two.
    const bool lfAfterCr = afterCr_ && byte == '\n';
    afterCr_ = false;
    switch (state_) {
    case State::ground:
        if (lfAfterCr) {
            return std::nullopt;
        }
        return ground(byte);
    case State::escape:
        if (byte == '[') {
            state_ = State::csi;
            sequenceLength_ = 2;
            return std::nullopt;
        }
        if (byte == 'O') {
            state_ = State::ss3;
            return std::nullopt;
        }
        if (byte == 0x1B) {
            // The first ESC is settled as a lone Esc; the state stays at escape because the second
            // may still begin a sequence.
            return keyOf(KeyKind::removeAll);
        }
        state_ = State::ground;
        return keyOf(KeyKind::ignored);
    case State::csi:
        // A length of 2 means that nothing has followed ESC [ yet, so only a second bracket
        // directly after it is taken here.
        if (sequenceLength_ == 2 && byte == '[') {
            state_ = State::csiBracket;
            return std::nullopt;
        }
        // A final byte ends the sequence: ESC [ 1 ; 5 C gives one ignored key, at the C.
        if (u >= 0x40 && u <= 0x7E) {
            state_ = State::ground;
            return keyOf(KeyKind::ignored);
        }
        if (u >= 0x20 && u <= 0x3F && sequenceLength_ < maxSequence) {
            ++sequenceLength_;
            return std::nullopt;
        }
        // A control byte such as CR abandons the sequence and is read afresh, so Enter is not
        // lost.
        state_ = State::ground;
        return ground(byte);
    case State::csiBracket:
    case State::ss3:
        state_ = State::ground;
        return keyOf(KeyKind::ignored);
    case State::utf8:
        // The unfinished character is dropped without a key, but the byte that broke it still
        // counts: C3 then "a" gives just "a".
        if ((u & 0xC0) != 0x80) {
            state_ = State::ground;
            return ground(byte);
        }
        partial_.bytes[partial_.size++] = byte;
        // The size includes the lead byte, expected_ does not: for C3 A9 it is 2 against 1, and
        // the character is complete.
        if (partial_.size <= expected_) {
            return std::nullopt;
        }
        state_ = State::ground;
        return partial_;
    }
    return std::nullopt;
}

std::optional<Key> KeyDecoder::ground(char byte) {
    const auto u = static_cast<unsigned char>(byte);
    if (u == 0x1B) {
        state_ = State::escape;
        return std::nullopt;
    }
    if (u < 0x20 || u == 0x7F) {
        afterCr_ = byte == '\r';
        return controlKey(u);
    }
    if (u < 0x80) {
        return Key{KeyKind::character, {byte}, 1};
    }
    expected_ = continuationCount(u);
    if (expected_ == 0) {
        return keyOf(KeyKind::ignored);
    }
    partial_ = Key{KeyKind::character, {byte}, 1};
    state_ = State::utf8;
    return std::nullopt;
}

std::optional<Key> KeyDecoder::timeout() {
    const State was = state_;
    state_ = State::ground;
    // Only a lone ESC becomes a key; any other unfinished sequence or character is dropped.
    if (was == State::escape) {
        return keyOf(KeyKind::removeAll);
    }
    return std::nullopt;
}

} // namespace console
