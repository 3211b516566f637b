// SPDX-License-Identifier: MIT
#include "support/Program.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vector>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// In a child before it execs: every signal at its default action and none
// blocked, whatever the test process has set, so that the program under test
// meets the signals as it would from a shell.
void resetSignals() {
    // No core files from the signals that the tests send.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // An ignored signal stays ignored across exec, unlike a handled one, so it has to be undone
    // here: runPiped ignores SIGPIPE in the test process, and a child forked from it inherits
    // that.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        // SIGKILL, SIGSTOP and the C library's own signals refuse; nothing to do then.
        ::sigaction(sig, &fallback, nullptr);
    }
    // The signal mask survives exec too, so a signal blocked in the test process would stay
    // pending in the program instead of acting on it.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Soft and hard limits get the same value, so an unprivileged program cannot raise its own limit
// again. Call this once the child's descriptors are in place: a low RLIMIT_NOFILE, for one, would
// make later open and dup2 calls fail.
void setLimits(const std::vector<Limit>& limits) {
    for (const Limit& limit : limits) {
        const rlimit value{limit.value, limit.value};
        ::setrlimit(limit.resource, &value);
    }
}

// The command that runs the program under test: the built program itself,
// or a Windows build of it under wine.
std::vector<std::string>& programCommand() {
    // Handed out by reference so that testUnderWine can replace it. A child works on the copy it
    // got at fork, so a change affects runs started afterwards.
    static std::vector<std::string> command = {ZANTIL_BINARY};
    return command;
}

[[noreturn]] void execProgram() {
    resetSignals();
    // The pointers borrow the strings of the static command, which outlive the exec. execvp
    // searches PATH for a name without a slash, which is how "wine" is found; on failure _exit
    // skips the exit handlers and stdio buffers inherited from the test process.
    std::vector<char*> argv;
    for (std::string& arg : programCommand()) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Expects the status of a child that has ended, not of a stopped one. An exit with 3 gives {3, 0};
// death by SIGINT gives {-1, 2}.
Ending endingOf(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        return {-1, WTERMSIG(waitStatus)};
    }
    return {WEXITSTATUS(waitStatus), 0};
}

// Waits for `pid` until `deadline`; kills it when it is still running then.
Ending reap(pid_t pid, Clock::time_point deadline, rusage* usage) {
    int waitStatus = 0;
    // With WNOHANG, wait4 gives 0 while the child runs and its pid once it is collected, which is
    // when `usage` is filled in. The kill path below collects with waitpid, which reports no
    // usage.
    while (::wait4(pid, &waitStatus, WNOHANG, usage) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &waitStatus, 0);
            // The status of the killed child is dropped on purpose: {-1, 0} marks a timeout, while
            // a program that died of SIGKILL before the deadline gives {-1, 9}.
            return {};
        }
        ::usleep(2000);
    }
    return endingOf(waitStatus);
}

// Polls `done` until it holds or `limit` passed; gives whether it held.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // The condition is tested before the clock, so it gets one try even with a limit of zero, and
    // one more after the last sleep.
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        ::usleep(1000);
    }
    return true;
}

// "S" is an interruptible sleep of whatever cause, not just a read of input. A process that is
// gone has an empty field and so counts as not asleep.
bool asleep(pid_t pid) {
    return procStatField(pid, 3) == "S";
}

// Clamped at 0 because poll takes a negative timeout as "wait without end". Part of a millisecond
// is cut off, so 0.9 ms left gives 0.
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<decltype(left.count())>(0, left.count()));
}

// The message takes its reason from errno, so the call being checked belongs in the argument
// itself, with no other call between it and the test.
void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

} // namespace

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
    // The second field is the command name in parentheses, which may itself hold blanks and
    // parentheses, so the search runs from the end. In "42 (a) b) S 7" the last ") " stands before
    // S, and field 3 is the first word after it.
    const auto close = text.rfind(") ");
    if (got < 0 || close == std::string::npos) {
        return {};
    }
    std::istringstream rest(text.substr(close + 2));
    std::string value;
    // Field 3 takes one extraction, field 4 two. Fields 1 and 2 lie before the cut, so asking for
    // them gives an empty string.
    for (int i = 3; i <= field && rest >> value; ++i) {
    }
    return value;
}

// Wires the child's descriptors as `options` ask, then feeds input and collects output in one poll
// loop, so that neither side can block for good on a full pipe. Whatever input is left goes out
// after that loop, and the child is reaped last, under the same deadline.
PipedRun runPiped(std::string_view input, const PipeOptions& options) {
    int toChild[2];
    int fromChild[2];
    check(::pipe(toChild) == 0 && ::pipe(fromChild) == 0, "pipe");
    // mkstemp writes the final name into the array, which is why it is not a string literal. A
    // descriptor of -1 marks "no file" for the tests further down.
    char outputPath[] = "/tmp/zantil-out-XXXXXX";
    const int outputFile = options.out == Stdout::file ? ::mkstemp(outputPath) : -1;
    char inputPath[] = "/tmp/zantil-in-XXXXXX";
    const int inputFile = options.in == Stdin::file ? ::mkstemp(inputPath) : -1;
    if (inputFile >= 0) {
        // The child shares this descriptor's file offset, so without the rewind it would start
        // reading at the end. Once unlinked, the file lives on until its last descriptor is
        // closed.
        check(::write(inputFile, input.data(), input.size()) ==
                      static_cast<ssize_t>(input.size()) &&
                  ::lseek(inputFile, 0, SEEK_SET) == 0,
              "input file");
        ::unlink(inputPath);
        // The bytes are in the file now; emptied, the view adds nothing to what goes through the
        // pipe.
        input = {};
    }
    const pid_t pid = ::fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        if (options.in == Stdin::pipe) {
            ::dup2(toChild[0], STDIN_FILENO);
        } else if (options.in == Stdin::file) {
            ::dup2(inputFile, STDIN_FILENO);
        } else if (options.in == Stdin::devNull || options.in == Stdin::devZero) {
            const char* device = options.in == Stdin::devNull ? "/dev/null" : "/dev/zero";
            ::dup2(::open(device, O_RDONLY), STDIN_FILENO);
        } else {
            ::close(STDIN_FILENO);
        }
        if (options.out == Stdout::devFull) {
            ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
        } else if (options.out == Stdout::file) {
            ::dup2(outputFile, STDOUT_FILENO);
        } else {
            ::dup2(fromChild[1], STDOUT_FILENO);
        }
        // If the child kept toChild[1], it would hold its own input open and not see the end of
        // it. Entries of -1 just make close fail.
        for (const int fd :
             {toChild[0], toChild[1], fromChild[0], fromChild[1], outputFile, inputFile}) {
            ::close(fd);
        }
        setLimits(options.limits);
        execProgram();
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (inputFile >= 0) {
        ::close(inputFile);
    }
    // For closedReader this was the last read end, so the program's writes meet a broken pipe. The
    // -1 also makes the poll loop below end before its first round.
    if (options.out == Stdout::closedReader || options.out == Stdout::file) {
        ::close(fromChild[0]);
        fromChild[0] = -1;
    }
    // Writing to a program that has already ended would otherwise kill the test process; with
    // SIGPIPE ignored, write fails with EPIPE instead.
    [[maybe_unused]] const auto previous = ::signal(SIGPIPE, SIG_IGN);
    ::fcntl(toChild[1], F_SETFL, O_NONBLOCK);
    PipedRun run;
    const auto deadline = Clock::now() + options.limit;
    // One block serves for filler of whatever length, so a huge input takes little memory. With 5
    // bytes of input, 100000 of filler and 3 after it, fillerEnd is 100005 and total 100008; whole
    // writes from offset 5 would take 65536, then 34464, then the last 3 bytes.
    const std::string fillerBlock(65536, options.filler);
    const std::size_t fillerEnd = input.size() + options.fillerBytes;
    const std::size_t total = fillerEnd + options.afterFiller.size();
    // The bytes still to send from `offset` on, up to the end of their segment.
    auto unsent = [&](std::size_t offset) -> std::string_view {
        if (offset < input.size()) {
            return input.substr(offset);
        }
        if (offset < fillerEnd) {
            return std::string_view(fillerBlock)
                .substr(0, std::min(fillerBlock.size(), fillerEnd - offset));
        }
        return options.afterFiller.substr(offset - fillerEnd);
    };
    std::size_t sent = 0;
    int writer = toChild[1];
    // With no signal to send it counts as sent, which switches off the check at the end of the
    // loop.
    bool signalled = options.signalAfterPrompt == 0;
    // Closing the pipe is what tells the program that its input has ended. It stays open when a
    // signal is to come, so that the program waits in a read rather than meeting the end of input.
    auto inputDone = [&] {
        if (options.signalAfterPrompt == 0 && !options.keepInputOpen) {
            ::close(writer);
            writer = -1;
        }
    };
    // With nothing to send, the writing branch below does not run, so the pipe has to be closed
    // here.
    if (total == 0) {
        inputDone();
    }
    while (fromChild[0] >= 0 && Clock::now() < deadline) {
        const bool writing = writer >= 0 && sent < total;
        // poll skips an entry whose descriptor is -1 and leaves its revents at 0. The 20 ms cap
        // lets the signal check run even when neither descriptor stirs.
        pollfd fds[2] = {{writing ? writer : -1, POLLOUT, 0}, {fromChild[0], POLLIN, 0}};
        ::poll(fds, 2, std::min(remainingMs(deadline), 20));
        // Not just POLLOUT: when the reader is gone poll reports POLLERR, and the write then fails
        // and ends the input.
        if (writing && fds[0].revents != 0) {
            const std::string_view chunk = unsent(sent);
            const auto count = ::write(writer, chunk.data(), chunk.size());
            if (count > 0) {
                sent += static_cast<std::size_t>(count);
            }
            if ((count < 0 && errno != EAGAIN) || sent == total) {
                inputDone();
            }
        }
        // A hang-up may come without POLLIN, and the read that then gives 0 is what closes this
        // end and stops the loop.
        if (fds[1].revents != 0) {
            char buffer[65536];
            const auto count = ::read(fromChild[0], buffer, sizeof buffer);
            if (count <= 0) {
                ::close(fromChild[0]);
                fromChild[0] = -1;
            } else {
                run.out.append(buffer, static_cast<std::size_t>(count));
            }
        }
        // The program has taken the input and is blocked in a read for more;
        // input that never ends keeps it reading instead.
        if (!signalled && sent == total && run.out.find("ENTER)\r\n") != std::string::npos &&
            (asleep(pid) || options.in == Stdin::devZero)) {
            ::kill(pid, options.signalAfterPrompt);
            signalled = true;
        }
    }
    // Input can be left here when stdout was a file or had no reader, since the loop above did not
    // run then, or when the program closed its output early.
    while (writer >= 0 && sent < total && Clock::now() < deadline) {
        pollfd fd{writer, POLLOUT, 0};
        ::poll(&fd, 1, std::min(remainingMs(deadline), 20));
        const std::string_view chunk = unsent(sent);
        const auto count = ::write(writer, chunk.data(), chunk.size());
        if (count < 0 && errno != EAGAIN) {
            break;
        }
        sent += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    // This has to come before reap: a program still waiting for the end of its input would
    // otherwise run on until the deadline. A pipe end closed earlier is -1 by now, so it is not
    // closed twice.
    for (const int fd : {writer, fromChild[0]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    rusage usage{};
    run.ending = reap(pid, deadline, &usage);
    run.peakKilobytes = usage.ru_maxrss;
    if (outputFile >= 0) {
        // Read after the child has been reaped, so the file holds what the program wrote up to its
        // end.
        std::ifstream written(outputPath, std::ios::binary);
        run.out.assign(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
        ::close(outputFile);
        ::unlink(outputPath);
    }
    return run;
}

std::vector<std::string> screenLines(std::string_view output) {
    // Each cell holds one character, which may take several bytes of UTF-8.
    std::vector<std::vector<std::string>> lines(1);
    std::size_t row = 0;
    std::size_t column = 0;
    // Cursor moves change just the numbers; the rows up to the cursor are made here, once
    // something is written, erased or begun there.
    auto cells = [&]() -> std::vector<std::string>& {
        while (lines.size() <= row) {
            lines.emplace_back();
        }
        return lines[row];
    };
    for (std::size_t i = 0; i < output.size(); ++i) {
        const char ch = output[i];
        if (ch == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
            // A control sequence: parameters, then the final byte.
            std::size_t end = i + 2;
            // Parameter bytes lie below 0x40 and the final byte at or above it. In ESC [ 1 2 C the
            // scan stops at C, the parameters are "12", and the cursor moves 12 columns right.
            while (end < output.size() && static_cast<unsigned char>(output[end]) < 0x40) {
                ++end;
            }
            // The output stops in the middle of a sequence, so there is no command to carry out.
            if (end == output.size()) {
                break;
            }
            const std::string_view parameters = output.substr(i + 2, end - i - 2);
            const bool private_ = !parameters.empty() && parameters.front() == '?';
            // A missing count means 1. stoul stops at the first character that is no digit, so the
            // colour parameters "1;31" give 1, which goes unused.
            const std::size_t n =
                private_ || parameters.empty() ? 1 : std::stoul(std::string(parameters));
            switch (private_ ? 0 : output[end]) {
            case 'A':
                // The row is unsigned, so it is held at 0 by hand: 5 up from row 2 gives row 0
                // instead of wrapping round.
                row = row >= n ? row - n : 0;
                break;
            case 'B':
                row += n;
                break;
            case 'C':
                column += n;
                break;
            case 'D':
                column = column >= n ? column - n : 0;
                break;
            case 'K':
                if (cells().size() > column) {
                    cells().resize(column);
                }
                break;
            default: // colours, modes and the cursor's visibility change no cell
                break;
            }
            i = end;
        } else if (ch == '\r') {
            column = 0;
        } else if (ch == '\n') {
            ++row;
            // Makes the new row at once, so that a final line break counts: "a\r\n" gives the two
            // lines "a" and "".
            cells();
        } else if (ch == '\b') {
            column = column > 0 ? column - 1 : 0;
        } else if ((static_cast<unsigned char>(ch) & 0xC0) == 0x80 && column > 0) {
            // A UTF-8 continuation byte (10xxxxxx) joins the cell before the cursor and leaves the
            // column alone: of C3 A9, C3 opens a cell and A9 completes it.
            cells()[column - 1] += ch;
        } else {
            auto& line = cells();
            // The cursor may stand beyond the end of the row. After "ab" and 3 columns right, "x"
            // lands in column 5 and columns 2 to 4 are filled with blanks.
            if (line.size() <= column) {
                line.resize(column + 1, " ");
            }
            line[column++] = std::string(1, ch);
        }
    }
    std::vector<std::string> screen;
    for (const auto& line : lines) {
        std::string text;
        for (const std::string& cell : line) {
            text += cell;
        }
        // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
        // erased.
        screen.push_back(text.erase(text.find_last_not_of(' ') + 1));
    }
    return screen;
}

std::string programPath() {
    return programCommand().back();
}

void testUnderWine(const std::string& windowsProgram) {
    programCommand() = {"wine", windowsProgram};
}

// The order matters: the modes are saved before a child can change them, and typeahead is queued
// before the fork, so that it is there when the program starts. The parent keeps the slave side
// open as well, because modes() and queuedInput() ask through it.
TerminalRun::TerminalRun(const TerminalOptions& options) {
    check(::openpty(&master_, &slave_, nullptr, nullptr, nullptr) == 0, "openpty");
    check(::tcgetattr(slave_, &before_) == 0, "tcgetattr");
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
    pid_ = ::fork();
    check(pid_ >= 0, "fork");
    if (pid_ == 0) {
        ::close(master_);
        const int slave = ::dup(slave_);
        ::close(slave_);
        if (options.controlling && ::login_tty(slave) != 0) {
            ::_exit(126);
        }
        if (!options.controlling) {
            // A new session with no controlling terminal: descriptors that
            // were open before do not make the terminal its own.
            ::setsid();
            for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
                ::dup2(slave, fd);
            }
            ::close(slave);
        }
        if (outputFile >= 0) {
            ::dup2(::open(device, O_RDONLY), STDIN_FILENO);
            ::dup2(outputFile, STDOUT_FILENO);
            ::close(outputFile);
        }
        if (options.term) {
            ::setenv("TERM", options.term->c_str(), 1);
        } else {
            ::unsetenv("TERM");
        }
        ::setenv("ZANTIL", programPath().c_str(), 1);
        ::setenv("PS1", "$ ", 1);
        // Set after the variables above, so a test can override them.
        for (const auto& [name, value] : options.environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        setLimits(options.limits);
        if (!options.shell.empty()) {
            std::vector<char*> argv;
            // execv makes no PATH search, so the first word has to be a path. It does not write to
            // the strings, which makes the const_cast harmless.
            for (const std::string& arg : options.shell) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            resetSignals();
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        execProgram();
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

// Field 4 of stat is the parent's pid. Between the shell's fork and exec the child still bears the
// shell's name, so -1 can also mean "not yet".
pid_t TerminalRun::childProgram() const {
    // The shell's child whose program is zantil, found through /proc.
    for (const auto& task : std::filesystem::directory_iterator("/proc")) {
        const std::string name = task.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        if (procStatField(pid, 4) == std::to_string(pid_)) {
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
    // Once reaped, the pid may belong to another process, so it must not be signalled again.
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
            drain(1ms);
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
                // Goes round until 50 ms bring nothing new.
                before = output_.size();
                drain(50ms);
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
                drain(1ms);
                // Drops what is left of this round: the next one checks for the child's end and
                // starts again at the beginning of `keys`.
                break;
            }
        }
    }
    return false;
}

// Waits up to `limit` for the first bytes, then takes what is there; the master is non-blocking,
// so the read that finds nothing ends the loop.
void TerminalRun::drain(std::chrono::milliseconds limit) {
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

// `done` sees the output since the start, so text shown earlier satisfies it at once. Draining
// keeps the program from blocking on a full terminal, and slices of at most 5 ms let waitAsleep
// and waitForModes recheck conditions that bring no output.
bool TerminalRun::waitUntil(const std::function<bool(const std::string&)>& done,
                            std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done(output_)) {
        if (Clock::now() >= deadline) {
            return false;
        }
        drain(std::chrono::milliseconds(std::min(remainingMs(deadline), 5)));
    }
    return true;
}

bool TerminalRun::waitAsleep(pid_t pid, std::chrono::milliseconds limit) {
    const pid_t process = pid > 0 ? pid : pid_;
    return waitUntil([process](const std::string&) { return asleep(process); }, limit);
}

bool TerminalRun::waitForModes(const termios* modes, std::chrono::milliseconds limit) {
    return waitUntil(
        [&](const std::string&) {
            // Without `modes` this waits for a change from the modes saved before the start; with
            // them, for a match.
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
        // The output is drained meanwhile, since a program held up by a full terminal would not
        // end. The result is kept, so a second call returns it without waiting.
        while ((done = ::waitpid(pid_, &waitStatus, WNOHANG)) == 0 && Clock::now() < deadline) {
            drain(5ms);
        }
        if (done == pid_) {
            ending_ = endingOf(waitStatus);
        } else {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            ending_ = {};
        }
        reaped_ = true;
        drain(0ms);
    }
    return ending_;
}

void TerminalRun::signal(int sig) const {
    ::kill(pid_, sig);
}

void TerminalRun::hangUp() {
    ::close(master_);
    // The -1 keeps the destructor from closing the descriptor again and makes drain return at
    // once.
    master_ = -1;
    ::close(slave_);
    slave_ = -1;
}

// Modes belong to the terminal, not to a descriptor, so the parent's slave side shows what the
// program has set.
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
    long ticks = 0;
    // Fields 14 and 15 are user and system time: 120 and 30 give 150 ticks. A process that is gone
    // adds 0.
    for (const int field : {14, 15}) {
        const std::string value = procStatField(pid_, field);
        ticks += value.empty() ? 0 : std::stol(value);
    }
    return ticks;
}

char TerminalRun::state() const {
    const std::string state = procStatField(pid_, 3);
    return state.empty() ? '?' : state.front();
}

bool sameModes(const termios& a, const termios& b) {
    // Compared member by member, because padding bytes could differ between equal settings.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

} // namespace testing_support
