// SPDX-License-Identifier: MIT
#pragma once

// A failed system call in the tests' own set-up, which is no fault of the
// program under test.

namespace testing_support {

// Throws std::runtime_error naming `what` and errno's text unless `ok`.
void checkSystemCall(bool ok, const char* what);

} // namespace testing_support
