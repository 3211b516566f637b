// SPDX-License-Identifier: MIT
#include "console/NumberReader.hpp"

#include <algorithm>
#include <cstring>

namespace console {

namespace {

constexpr bool isBlank(char ch) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would count
    // as blanks.
    return static_cast<unsigned char>(ch) <= 32;
}

int digitValue(char ch, int base) {
    // 99 is above both bases, so a character that is no digit fails the same final test as a digit
    // too large for the base, such as "a" (10) in decimal.
    int value = 99;
    if (ch >= '0' && ch <= '9') {
        value = ch - '0';
    } else if (ch >= 'a' && ch <= 'f') {
        value = ch - 'a' + 10;
    } else if (ch >= 'A' && ch <= 'F') {
        value = ch - 'A' + 10;
    }
    return value < base ? value : -1;
}

// The offset of the first CR or LF in `bytes`, or its size where there is none.
std::size_t lineEnd(std::string_view bytes) {
    const void* cr = std::memchr(bytes.data(), '\r', bytes.size());
    const std::size_t crAt =
        cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data())
                      : bytes.size();
    // Searching only the bytes before the CR makes the result the earlier of the two line ends.
    const void* lf = std::memchr(bytes.data(), '\n', crAt);
    return lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data())
                         : crAt;
}

} // namespace

std::optional<std::int32_t> parseNumber(std::string_view run) {
    bool negative = false;
    if (!run.empty() && (run.front() == '+' || run.front() == '-')) {
        negative = run.front() == '-';
        run.remove_prefix(1);
    }
    int base = 10;
    // The limit applies before the sign, so "-2147483648" is rejected, while "$80000000" passes
    // and gives that same value.
    std::uint64_t limit = 2147483647;
    if (!run.empty() && run.front() == '$') {
        base = 16;
        limit = 0xFFFFFFFF;
        run.remove_prefix(1);
    }
    if (run.empty()) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    for (const char ch : run) {
        const int digit = digitValue(ch, base);
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude =
            magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Testing after every digit keeps the next step far from overflowing 64 bits, however long
        // the run.
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    auto bits = static_cast<std::uint32_t>(magnitude);
    if (negative) {
        // Unsigned subtraction wraps where negating a signed value could overflow: "-$FFFFFFFF"
        // gives 1.
        bits = 0U - bits;
    }
    return static_cast<std::int32_t>(bits);
}

std::string_view ByteSource::pending() {
    // A fetch overwrites the buffer from its start, so it waits until every byte is consumed;
    // views handed out earlier then show the new bytes.
    if (begin_ == end_) {
        begin_ = 0;
        end_ = fetch_(context_, buffer_.data(), buffer_.size());
    }
    return buffered();
}

NumberRead readNumberFrom(ByteSource& in) {
    for (std::string_view bytes = in.pending();; bytes = in.pending()) {
        if (bytes.empty()) {
            return {0, ReadStatus::endOfInput};
        }
        const auto* const first = std::find_if_not(bytes.begin(), bytes.end(), isBlank);
        in.consume(static_cast<std::size_t>(first - bytes.begin()));
        if (first != bytes.end()) {
            break;
        }
    }
    std::array<char, maxNumberRun> run{};
    std::size_t length = 0;
    // A run may be split between pieces, so it goes on over fetches until a blank or the end of
    // input.
    for (std::string_view bytes = in.pending(); !bytes.empty(); bytes = in.pending()) {
        const auto* const end = std::find_if(bytes.begin(), bytes.end(), isBlank);
        const auto taken = static_cast<std::size_t>(end - bytes.begin());
        const std::size_t kept = std::min(taken, run.size() - length);
        std::copy_n(bytes.begin(), kept, run.begin() + static_cast<std::ptrdiff_t>(length));
        length += kept;
        // Consumes the dropped bytes as well as the kept ones, so that the tail of a 40-byte run
        // is not read as the next number.
        in.consume(taken);
        if (end != bytes.end()) {
            break;
        }
    }
    if (const auto value = parseNumber({run.data(), length})) {
        return {*value, ReadStatus::number};
    }
    return {0, ReadStatus::malformed};
}

void endInputLineFrom(ByteSource& in) {
    for (std::string_view bytes = in.pending(); !bytes.empty(); bytes = in.pending()) {
        const std::size_t end = lineEnd(bytes);
        if (end == bytes.size()) {
            in.consume(bytes.size());
            continue;
        }
        in.consume(end + 1);
        // `bytes` still shows the consumed line end here; it must be tested before pending(),
        // which may refill the buffer when the CR was the last byte at hand.
        if (bytes[end] == '\r') {
            const std::string_view next = in.pending();
            if (!next.empty() && next.front() == '\n') {
                in.consume(1);
            }
        }
        return;
    }
}

} // namespace console
