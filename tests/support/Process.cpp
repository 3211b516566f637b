// SPDX-License-Identifier: MIT
#include "support/Process.hpp"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Readies a forked child for exec, waits for its end, and reads its state from /proc.
// prepareChildForExec changes the limits, signal actions and signal mask of the calling process
// itself, so it belongs in the child. In the parent, reap polls for the end and endingOf decodes
// the status; isAsleep, schedulerStateOf and cpuTicksOf share procStatField.
void prepareChildForExec(const std::vector<Limit>& limits, const std::vector<int>& blocked) {
    for (const Limit& limit : limits) {
        const rlimit value{limit.value, limit.value};
        ::setrlimit(limit.resource, &value);
    }
    // No core files from the signals that the tests send.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    struct sigaction fallback {};
    // Ignored signals stay ignored across exec, and runPiped leaves SIGPIPE ignored in the test
    // process, so later children would inherit that without this reset.
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        // SIGKILL, SIGSTOP and the C library's own signals refuse; nothing to do then.
        ::sigaction(sig, &fallback, nullptr);
    }
    sigset_t mask;
    sigemptyset(&mask);
    for (const int sig : blocked) {
        sigaddset(&mask, sig);
    }
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
}

Ending endingOf(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        return {-1, WTERMSIG(waitStatus)};
    }
    return {WEXITSTATUS(waitStatus), 0};
}

Ending reap(pid_t pid, Clock::time_point deadline, rusage* usage) {
    int waitStatus = 0;
    while (::wait4(pid, &waitStatus, WNOHANG, usage) == 0) {
        // The clock is checked after wait4, so a child that has already ended is reported properly
        // even past the deadline.
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &waitStatus, 0);
            return {};
        }
        ::usleep(2000);
    }
    return endingOf(waitStatus);
}

std::string procStatField(pid_t pid, int field) {
    // Read with plain read(2): the process may end while it is read, and the
    // file then fails with ESRCH, which is no fault of the test.
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // The command name in parentheses may itself hold blanks and parentheses, so only the last ")
    // " marks its end.
    const auto close = text.rfind(") ");
    if (got < 0 || close == std::string::npos) {
        return {};
    }
    std::istringstream rest(text.substr(close + 2));
    std::string value;
    // The text now starts at field 3: for field 14 the loop reads twelve words and keeps the last.
    for (int i = 3; i <= field && rest >> value; ++i) {
    }
    return value;
}

bool isAsleep(pid_t pid) {
    return procStatField(pid, 3) == "S";
}

char schedulerStateOf(pid_t pid) {
    const std::string state = procStatField(pid, 3);
    return state.empty() ? '?' : state.front();
}

long bytesReadBy(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long value = -1;
    while (io >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    return -1;
}

long cpuTicksOf(pid_t pid) {
    long ticks = 0;
    // Fields 14 and 15 are the user and system time; one that cannot be read adds 0.
    for (const int field : {14, 15}) {
        const std::string value = procStatField(pid, field);
        ticks += value.empty() ? 0 : std::stol(value);
    }
    return ticks;
}

} // namespace testing_support
