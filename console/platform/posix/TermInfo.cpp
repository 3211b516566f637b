// SPDX-License-Identifier: MIT
// The terminal's key table, read from its terminfo entry by libtinfo in a
// child process. Whatever an entry does to libtinfo stays in the child: a
// diagnostic on standard error, an open() that blocks (a FIFO, a stalled file
// system), a fault, a stack deeper than the game's limit. The game waits for
// the table a bounded time, and a signal that comes meanwhile ends the wait.
#include "console/platform/posix/TermInfo.hpp"

#include "console/platform/posix/Signals.hpp"
#include "console/platform/posix/Wait.hpp"
#include "console/platform/posix/TermInfoLibrary.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

namespace console::platform::posix {

namespace {

// How long the game waits for the table; an entry not read by then is no entry.
constexpr std::int64_t loadLimitMs = 1000;
// A child that outlives the game, still blocked on its entry, ends by this alarm.
constexpr unsigned childLimitSeconds = 2;

static_assert(std::is_trivially_copyable_v<KeyTable>, "the table goes through a pipe as bytes");

// The key strings of the entry of the terminal that TERM names.
bool readEntry(KeyTable& into) {
    const TermInfoLibrary* tinfo = termInfoLibrary();
    int error = 0;
    // With no descriptor, setupterm asks no terminal about its size.
    if (tinfo == nullptr || tinfo->setupterm(nullptr, -1, &error) != 0) {
        return false;
    }
    TERMINAL* const terminal = *tinfo->curTerm;
    const TERMTYPE& entry = terminal->type;
    const int standard = entry.num_Strings - entry.ext_Strings;
    for (int i = 0; i < entry.num_Strings; ++i) {
        const char* capability =
            i < standard ? tinfo->stringNames[i]
                         : entry.ext_Names[entry.ext_Booleans + entry.ext_Numbers + i - standard];
        const char* value = entry.Strings[i];
        // An absent string is null; a cancelled one is the address -1.
        if (capability != nullptr && capability[0] == 'k' && value != nullptr &&
            reinterpret_cast<std::intptr_t>(value) != -1) {
            into.add(capability, value);
        }
    }
    tinfo->delCurterm(terminal);
    return true;
}

bool nothingIn(int fd) {
    pollfd said{fd, POLLIN, 0};
    return ::poll(&said, 1, 0) == 0;
}

// The child: reads the entry into `table` and sends it whole through `out`.
// What libtinfo writes goes to a pipe of the child's own, and an entry that
// it had anything to say about counts as one it cannot read.
[[noreturn]] void loadInChild(KeyTable& table, int out) {
    quietChild();
    ::alarm(childLimitSeconds);
    int said[2];
    if (::pipe(said) != 0 || ::dup2(said[1], STDOUT_FILENO) < 0 ||
        ::dup2(said[1], STDERR_FILENO) < 0) {
        ::_exit(1);
    }
    if (readEntry(table) && nothingIn(said[0])) {
        const auto* bytes = reinterpret_cast<const char*>(&table);
        for (std::size_t sent = 0; sent < sizeof table;) {
            const auto count = ::write(out, bytes + sent, sizeof table - sent);
            if (count <= 0) {
                ::_exit(1);
            }
            sent += static_cast<std::size_t>(count);
        }
    }
    ::_exit(0);
}

// The monotonic clock in milliseconds, in 64 bits whatever time_t is; 0 where
// it cannot be read, and each wait still ends within the limit.
std::int64_t nowMs() {
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Reads the table that the child sends, within the load's time.
bool receive(int in, KeyTable& table) {
    auto* bytes = reinterpret_cast<char*>(&table);
    const std::int64_t deadline = nowMs() + loadLimitMs;
    for (std::size_t got = 0; got < sizeof table;) {
        const std::int64_t left = deadline - nowMs();
        const Wait wait = left > 0 ? waitFor(in, Direction::read, static_cast<int>(left)) : Wait::timeout;
        if (wait == Wait::resumed) {
            continue;
        }
        if (wait != Wait::ready) {
            return false;
        }
        const auto count = ::read(in, bytes + got, sizeof table - got);
        if (count > 0) {
            got += static_cast<std::size_t>(count);
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            return false;
        }
    }
    return true;
}

bool loadKeyTable(KeyTable& table) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return false;
    }
    ::fcntl(channel[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(channel[1], F_SETFD, FD_CLOEXEC);
    // No handler of the game's may run in the child before it is quiet.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, &before);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        loadInChild(table, channel[1]);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::close(channel[1]);
    const bool received = child > 0 && receive(channel[0], table);
    ::close(channel[0]);
    if (child > 0) {
        // A child that sent the table ends by itself; one given up is ended.
        if (!received) {
            ::kill(child, SIGKILL);
        }
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    return received;
}

} // namespace

const KeyTable* terminalKeyTable() {
    static KeyTable table;
    return std::getenv("TERM") != nullptr && loadKeyTable(table) ? &table : nullptr;
}

} // namespace console::platform::posix
