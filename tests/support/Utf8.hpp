// SPDX-License-Identifier: MIT
#pragma once

// Characters by their code points, as the bytes that a terminal sends.

#include "console/input/Key.hpp"

#include <string>

namespace testing_support {

// The UTF-8 of the code point `point`.
inline std::string utf8(char32_t point) {
    return std::string(console::characterKeyOf(point).text());
}

} // namespace testing_support
