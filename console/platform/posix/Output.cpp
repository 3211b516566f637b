// SPDX-License-Identifier: MIT
// Standard output and the echo of the typing, written through the one wait.
#include "console/platform/Platform.hpp"
#include "console/platform/posix/Signals.hpp"
#include "console/platform/posix/Wait.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace console::platform {

namespace {

// Writes all of `bytes` to `fd`, `written` telling how many went. A write
// that takes less than all (a signal came, or a parent left the descriptor
// non-blocking) is followed by a wait until the output can take more: that
// wait honours a stop and a going on, and gives up on a break or an ending
// signal, so that a stalled terminal or a full pipe holds no signal back.
Status writeAll(int fd, std::string_view bytes, std::size_t& written) {
    written = 0;
    while (written < bytes.size()) {
        const auto count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count >= 0) {
            written += static_cast<std::size_t>(count);
            if (written == bytes.size()) {
                break;
            }
        } else if (errno == EFBIG) {
            // Over the file-size limit: the SIGXFSZ that came with it is ours.
            posix::forgetFileSizeSignal();
            return Status::failed;
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return Status::failed;
        }
        if (posix::waitFor(fd, posix::Direction::write, -1) == posix::Wait::event) {
            return Status::interrupted;
        }
    }
    return Status::done;
}

// Writes what `fd` takes of `bytes` without waiting for it.
void writeWhatIsTaken(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        if (!posix::awaitReadiness(fd, posix::Direction::write, -1, 0).descriptor) {
            return;
        }
        const auto count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno != EINTR) {
            if (errno == EFBIG) {
                posix::forgetFileSizeSignal();
            }
            return;
        }
        bytes.remove_prefix(count > 0 ? static_cast<std::size_t>(count) : 0);
    }
}

// The echo goes where the keys come from: standard input itself when it is
// open for writing, otherwise the terminal device opened anew.
int openEcho() {
    const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
        return STDIN_FILENO;
    }
    const char* device = ::ttyname(STDIN_FILENO);
    const int fd = ::open(device != nullptr ? device : "/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return fd >= 0 ? fd : STDIN_FILENO;
}

} // namespace

Status writeOutput(std::string_view bytes, std::size_t& written) {
    return writeAll(STDOUT_FILENO, bytes, written);
}

void writeOutputNow(std::string_view bytes) {
    writeWhatIsTaken(STDOUT_FILENO, bytes);
}

void writeEcho(std::string_view bytes) {
    static const int echo = openEcho();
    std::size_t written = 0;
    writeAll(echo, bytes, written);
}

} // namespace console::platform
