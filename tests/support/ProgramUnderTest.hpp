// SPDX-License-Identifier: MIT
#pragma once

// The program that the end-to-end tests run: the built program itself, or a
// Windows build of it under wine.

#include <string>

namespace testing_support {

// The path of the program under test.
std::string programPath();

// Makes the program under test a Windows build of zantil, run under wine.
void testUnderWine(const std::string& windowsProgram);

// In a child, once it is ready (prepareChildForExec): replaces it with the
// program under test; exits with 127 when the program cannot be started.
[[noreturn]] void execProgramUnderTest();

} // namespace testing_support
