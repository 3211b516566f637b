// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace console {

// Only this many bytes of a number's run count; the rest of a longer run is dropped.
inline constexpr std::size_t maxNumberRun = 32;

// Reads a whole run of bytes as a number: an optional "+" or "-", then either
// decimal digits with a magnitude of at most 2147483647, or "$" and hexadecimal
// digits (either case) whose value fits in 32 bits. The sign is applied last,
// modulo 2^32. Any other form, the empty run included, gives nullopt.
std::optional<std::int32_t> parseNumber(std::string_view run);

// Input bytes that arrive in pieces: a keyboard line at a time, or a block of a
// pipe at a time. The buffer is fixed; nothing is allocated.
class ByteSource {
  public:
    static constexpr std::size_t capacity = 65536;

    // Writes the next piece of input into `into` and gives its length, at most
    // `room`; 0 means the end of input. `context` is the one the source was
    // made with.
    using Fetch = std::size_t (*)(void* context, char* into, std::size_t room);

    ByteSource(Fetch fetch, void* context) : fetch_(fetch), context_(context) {}
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // The bytes at hand, fetching the next piece when none are left; empty
    // only at the end of input.
    std::string_view pending();
    // Takes `count` of the bytes that pending() showed.
    void consume(std::size_t count) { begin_ += count; }
    // The bytes at hand, without fetching.
    [[nodiscard]] std::string_view buffered() const {
        return {buffer_.data() + begin_, end_ - begin_};
    }

  private:
    Fetch fetch_;
    void* context_;
    std::array<char, capacity> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

enum class ReadStatus { number, malformed, endOfInput };

struct NumberRead {
    std::int32_t value;
    ReadStatus status;
};

// Skips every byte from 0 to 32, then takes the run of bytes above 32 that
// follows (the byte that ends it stays) and parses its first maxNumberRun
// bytes. A malformed run and the end of input both give the value 0.
NumberRead readNumberFrom(ByteSource& in);

// Discards input up to and including the next line end: a CR and one LF right
// after it, or a lone LF.
void endInputLineFrom(ByteSource& in);

} // namespace console
