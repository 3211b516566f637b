// SPDX-License-Identifier: MIT
#pragma once

#include "console/FixedBuffer.hpp"

#include <cstdint>
#include <string_view>

namespace console {

// A place in the source code where a check is made. Taken as a default
// argument, here() names the line that calls the checking function.
struct CheckSite {
    const char* file;
    unsigned line;

    static constexpr CheckSite here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
        return {file, line};
    }
};

// Where a check failed: a code for the source file, taken from its base name,
// and the line number, the same from build to build.
struct ErrorLocation {
    std::uint16_t file;
    std::uint16_t line;
};

// The 16-bit code of a source file: FNV-1a of its base name (after the last
// slash or backslash), folded to 16 bits.
std::uint16_t fileCode(std::string_view path);

// The location of a check site.
ErrorLocation errorLocation(const CheckSite& site);

using Report = FixedBuffer<64>;

// The run-time error report: "Runtime error NNN at FFFF:LLLL." and CR LF,
// the number in three decimal digits, the location in upper-case hexadecimal.
Report runtimeErrorReport(int number, ErrorLocation where);

} // namespace console
