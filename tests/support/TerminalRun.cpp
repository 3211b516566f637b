// SPDX-License-Identifier: MIT
#include "support/TerminalRun.hpp"

#include "support/Deadline.hpp"
#include "support/ProgramUnderTest.hpp"
#include "support/SystemCall.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

namespace testing_support {

namespace {

// In the child: makes the terminal's side `slave` standard input, output and
// error, and the terminal the controlling one unless `controlling` is false.
void takeTerminal(int master, int slave, bool controlling) {
    ::close(master);
    const int terminal = ::dup(slave);
    ::close(slave);
    if (controlling && ::login_tty(terminal) != 0) {
        ::_exit(126);
    }
    if (!controlling) {
        // A new session with no controlling terminal: descriptors that
        // were open before do not make the terminal its own.
        ::setsid();
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            ::dup2(terminal, fd);
        }
        ::close(terminal);
    }
}

// In the child: the environment that `options` ask for.
void setEnvironment(const TerminalOptions& options) {
    if (options.term) {
        ::setenv("TERM", options.term->c_str(), 1);
    } else {
        ::unsetenv("TERM");
    }
    ::setenv("ZANTIL", programPath().c_str(), 1);
    ::setenv("PS1", "$ ", 1);
    for (const auto& [name, value] : options.environment) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
}

// In the child: starts the shell of `options`, or else the program under
// test, on the terminal; with an output file, standard input is the
// terminal `device` opened read-only and standard output the file.
[[noreturn]] void execInTerminal(const TerminalOptions& options, int master, int slave,
                                 const char* device, int outputFile) {
    takeTerminal(master, slave, options.controlling);
    if (outputFile >= 0) {
        ::dup2(::open(device, O_RDONLY), STDIN_FILENO);
        ::dup2(outputFile, STDOUT_FILENO);
        ::close(outputFile);
    }
    if (options.writeOnlyInput) {
        ::dup2(::open(device, O_WRONLY), STDIN_FILENO);
    }
    setEnvironment(options);
    prepareChildForExec(options.limits, options.blockedSignals);
    if (!options.shell.empty()) {
        std::vector<char*> argv;
        for (const std::string& arg : options.shell) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    execProgramUnderTest();
}

} // namespace

TerminalRun::TerminalRun(const TerminalOptions& options) {
    checkSystemCall(::openpty(&master_, &slave_, nullptr, nullptr, nullptr) == 0, "openpty");
    checkSystemCall(::tcgetattr(slave_, &before_) == 0, "tcgetattr");
    if (options.columns != 0) {
        resize(options.columns);
    }
    if (!options.typeahead.empty()) {
        type(options.typeahead);
        // The terminal takes typed bytes into its queue a moment later.
        pollUntil([&] { return queuedInput() >= static_cast<int>(options.typeahead.size()); }, 1s);
    }
    char outputPath[] = "/tmp/zantil-tty-out-XXXXXX";
    const int outputFile = options.readOnlyInput ? ::mkstemp(outputPath) : -1;
    if (outputFile >= 0) {
        outputPath_ = outputPath;
    }
    const char* device = ::ttyname(slave_);
    if (options.nonBlocking) {
        // A flag of the open file, which the program's descriptors share.
        ::fcntl(slave_, F_SETFL, ::fcntl(slave_, F_GETFL) | O_NONBLOCK);
    }
    if (options.outputStopped) {
        stopOutput();
    }
    pid_ = ::fork();
    checkSystemCall(pid_ >= 0, "fork");
    if (pid_ == 0) {
        execInTerminal(options, master_, slave_, device, outputFile);
    }
    if (outputFile >= 0) {
        ::close(outputFile);
    }
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
}

std::string TerminalRun::outputFile() const {
    std::ifstream written(outputPath_, std::ios::binary);
    return {std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
}

pid_t TerminalRun::childProgram() const {
    // The shell's child whose program is zantil, found through /proc.
    for (const auto& task : std::filesystem::directory_iterator("/proc")) {
        const std::string name = task.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        // The shell's child, or a child of the shell's (setsid -w).
        const std::string parent = procStatField(pid, 4);
        const std::string shell = std::to_string(pid_);
        if (parent == shell ||
            (!parent.empty() && procStatField(std::stoi(parent), 4) == shell)) {
            std::ifstream comm(task.path() / "comm");
            std::string command;
            comm >> command;
            if (command == "zantil") {
                return pid;
            }
        }
    }
    return -1;
}

TerminalRun::~TerminalRun() {
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!outputPath_.empty()) {
        ::unlink(outputPath_.c_str());
    }
    for (const int fd : {master_, slave_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void TerminalRun::type(std::string_view keys) {
    while (!keys.empty()) {
        const auto count = ::write(master_, keys.data(), keys.size());
        if (count > 0) {
            keys.remove_prefix(static_cast<std::size_t>(count));
        } else if (count < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            // The terminal's queue is full: take the echo that holds the program up.
            collectOutput(1ms);
        }
    }
}

bool TerminalRun::floodUntilEnd(std::string_view keys, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    int waitStatus = 0;
    while (Clock::now() < deadline) {
        const pid_t done = ::waitpid(pid_, &waitStatus, WNOHANG);
        if (done == pid_) {
            ending_ = endingOf(waitStatus);
            reaped_ = true;
            // The terminal passes its bytes on a moment after they were
            // written: a flood's echo takes a while to come out.
            for (std::size_t before = 0; before != output_.size();) {
                before = output_.size();
                collectOutput(50ms);
            }
            return true;
        }
        std::string_view rest = keys;
        while (!rest.empty() && Clock::now() < deadline) {
            const auto count = ::write(master_, rest.data(), rest.size());
            if (count > 0) {
                rest.remove_prefix(static_cast<std::size_t>(count));
            } else {
                // The queue is full: the program is behind, and takes keys as
                // fast as it can. Take its echo meanwhile.
                collectOutput(1ms);
                break;
            }
        }
    }
    return false;
}

void TerminalRun::collectOutput(std::chrono::milliseconds limit) {
    pollfd fd{master_, POLLIN, 0};
    if (master_ < 0 || ::poll(&fd, 1, static_cast<int>(limit.count())) <= 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const auto count = ::read(master_, buffer, sizeof buffer);
        if (count <= 0) {
            return;
        }
        output_.append(buffer, static_cast<std::size_t>(count));
    }
}

bool TerminalRun::waitFor(std::string_view text, std::chrono::milliseconds limit) {
    return waitUntil([text](const std::string& out) { return out.find(text) != std::string::npos; },
                     limit);
}

bool TerminalRun::waitUntil(const std::function<bool(const std::string&)>& done,
                            std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done(output_)) {
        if (Clock::now() >= deadline) {
            return false;
        }
        collectOutput(std::chrono::milliseconds(std::min(remainingMs(deadline), 5)));
    }
    return true;
}

bool TerminalRun::waitAsleep(pid_t pid, std::chrono::milliseconds limit) {
    const pid_t process = pid > 0 ? pid : pid_;
    return waitUntil([process](const std::string&) { return isAsleep(process); }, limit);
}

bool TerminalRun::waitForModes(const termios* modes, std::chrono::milliseconds limit) {
    return waitUntil(
        [&](const std::string&) {
            return modes != nullptr ? sameModes(this->modes(), *modes)
                                    : !sameModes(this->modes(), before_);
        },
        limit);
}

Ending TerminalRun::wait(std::chrono::milliseconds limit) {
    if (!reaped_) {
        const auto deadline = Clock::now() + limit;
        int waitStatus = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid_, &waitStatus, WNOHANG)) == 0 && Clock::now() < deadline) {
            collectOutput(5ms);
        }
        if (done == pid_) {
            ending_ = endingOf(waitStatus);
        } else {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            ending_ = {};
        }
        reaped_ = true;
        collectOutput(0ms);
    }
    return ending_;
}

Ending TerminalRun::endByAKey(std::chrono::milliseconds limit) {
    // A program that ended already is reaped at once.
    waitUntil([this](const std::string&) { return reaped_ || state() == 'S' || state() == 'Z'; },
              limit);
    type("k");
    return wait(limit);
}

void TerminalRun::stopOutput() const {
    ::tcflow(slave_, TCOOFF);
}

void TerminalRun::startOutput() const {
    ::tcflow(slave_, TCOON);
}

void TerminalRun::signal(int sig) const {
    ::kill(pid_, sig);
}

void TerminalRun::resize(unsigned short columns) const {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    checkSystemCall(::ioctl(master_, TIOCSWINSZ, &size) == 0, "TIOCSWINSZ");
}

void TerminalRun::hangUp() {
    ::close(master_);
    master_ = -1;
    ::close(slave_);
    slave_ = -1;
}

termios TerminalRun::modes() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
}

bool TerminalRun::nonBlocking() const {
    return (::fcntl(slave_, F_GETFL) & O_NONBLOCK) != 0;
}

int TerminalRun::queuedInput() const {
    int count = 0;
    ::ioctl(slave_, FIONREAD, &count);
    return count;
}

long TerminalRun::cpuTicks() const {
    return cpuTicksOf(pid_);
}

char TerminalRun::state() const {
    return schedulerStateOf(pid_);
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

} // namespace testing_support
