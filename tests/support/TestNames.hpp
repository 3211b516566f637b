// SPDX-License-Identifier: MIT
#pragma once

// Names of parameterised tests, made from their parameters, so that a test's
// name is the same on every build and machine.

#include <string>
#include <string_view>

namespace testing_support {

// A description as a test name: letters and digits kept, every run of other
// characters one underscore ("Ctrl-S removes" gives "Ctrl_S_removes").
std::string nameOf(std::string_view description);

// Literal bytes as a test name, every byte told apart: letters and digits
// kept, the signs spelled out ("+$1f" gives "plus_dollar_1f"), other bytes in
// hexadecimal ("x80"), and the empty text "empty".
std::string spelledOut(std::string_view bytes);

// Bytes as C would write them in a string, for printing a parameter.
std::string escaped(std::string_view bytes);

} // namespace testing_support
