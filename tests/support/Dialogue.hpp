// SPDX-License-Identifier: MIT
#pragma once

// Reads a whole game back from its output, for the end-to-end tests.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The lines of `text`, split at CR LF; a last line without one is kept.
std::vector<std::string> splitLines(std::string_view text);

// Six numbers from a number line, when it is one: decimal, no leading zeros,
// one blank apart, nothing else.
std::optional<std::array<int, 6>> numberLine(std::string_view line);

// The verdict line for `hits` matches, as the game writes it and the manual
// page lists it.
std::string verdictFor(int hits);

// The verdict that the ticket and the draw call for, with every ticket entry
// counted once when its value stands anywhere in the draw.
std::string expectedVerdict(const std::array<int, 6>& ticket, const std::array<int, 6>& draw);

// True when `text` is exactly the run-time error report for `number`:
// "Runtime error NNN at FFFF:LLLL." and CR LF, in upper-case hexadecimal.
bool isErrorReport(std::string_view text, int number);

// True when `output` holds a verdict line: the game has been played out.
bool hasVerdict(std::string_view output);

} // namespace testing_support
