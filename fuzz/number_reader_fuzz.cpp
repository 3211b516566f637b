// SPDX-License-Identifier: MIT
// Arbitrary bytes through the number reader: every result must be one of the
// forms the reader allows, and agree with a plain reference reading.

#include "console/NumberReader.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// The reading of a run, done another way: the digits with leading zeros
// stripped are short enough for strtoull, or too long to fit.
std::optional<std::int32_t> reference(std::string_view run) {
    bool negative = false;
    if (!run.empty() && (run[0] == '+' || run[0] == '-')) {
        negative = run[0] == '-';
        run.remove_prefix(1);
    }
    const bool hex = !run.empty() && run[0] == '$';
    if (hex) {
        run.remove_prefix(1);
    }
    const auto isDigit = [hex](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '9';
    };
    if (run.empty() || !std::all_of(run.begin(), run.end(), isDigit)) {
        return std::nullopt;
    }
    run.remove_prefix(std::min(run.find_first_not_of('0'), run.size()));
    if (run.size() > (hex ? 8U : 10U)) {
        return std::nullopt;
    }
    const std::string digits(run.empty() ? "0" : run);
    const unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (magnitude > (hex ? 0xFFFFFFFFULL : 2147483647ULL)) {
        return std::nullopt;
    }
    const auto bits = static_cast<std::uint32_t>(magnitude);
    return static_cast<std::int32_t>(negative ? 0U - bits : bits);
}

class PieceSource final : public console::ByteSource {
  public:
    PieceSource(std::string_view text, std::size_t piece)
        : ByteSource(fetchPiece, this), text_(text), piece_(piece) {}

  private:
    static std::size_t fetchPiece(void* context, char* into, std::size_t room) {
        auto& source = *static_cast<PieceSource*>(context);
        const std::size_t count = std::min({source.piece_, room, source.text_.size()});
        source.text_.copy(into, count);
        source.text_.remove_prefix(count);
        return count;
    }

    std::string_view text_;
    std::size_t piece_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    require(console::parseNumber(input) == reference(input));

    // The same bytes as a stream of runs, split into pieces of a size taken
    // from the input itself.
    PieceSource source(input, 1 + size % 13);
    std::string_view rest = input;
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    for (;;) {
        const console::NumberRead read = console::readNumberFrom(source);
        rest.remove_prefix(
            std::min(static_cast<std::size_t>(std::find_if_not(rest.begin(), rest.end(), isBlank) -
                                              rest.begin()),
                     rest.size()));
        if (rest.empty()) {
            require(read.status == console::ReadStatus::endOfInput && read.value == 0);
            return 0;
        }
        const auto runLength = static_cast<std::size_t>(
            std::find_if(rest.begin(), rest.end(), isBlank) - rest.begin());
        const auto expected = reference(rest.substr(0, std::min(runLength, console::maxNumberRun)));
        rest.remove_prefix(runLength);
        if (expected) {
            require(read.status == console::ReadStatus::number && read.value == *expected);
        } else {
            require(read.status == console::ReadStatus::malformed && read.value == 0);
        }
    }
}
