// SPDX-License-Identifier: MIT
#include "support/SystemCall.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testing_support {

// Pass the call's result straight in: errno must still be the one that the call set.
void checkSystemCall(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

} // namespace testing_support
