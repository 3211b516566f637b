// SPDX-License-Identifier: MIT
// The sleep for readiness on poll(2), where it waits on terminals too.
#include "console/platform/posix/Readiness.hpp"

#include <array>
#include <poll.h>

namespace console::platform::posix {

Readiness awaitReadiness(int fd, Direction direction, int wake, int timeoutMs) {
    const short events = direction == Direction::read ? POLLIN : POLLOUT;
    // poll passes over a negative descriptor.
    std::array<pollfd, 2> fds{{{fd, events, 0}, {wake, POLLIN, 0}}};
    Readiness readiness;
    readiness.result = ::poll(fds.data(), fds.size(), timeoutMs);
    readiness.descriptor = readiness.result > 0 && fds[0].revents != 0;
    readiness.wake = readiness.result > 0 && fds[1].revents != 0;
    return readiness;
}

} // namespace console::platform::posix
