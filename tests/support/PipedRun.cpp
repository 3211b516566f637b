// SPDX-License-Identifier: MIT
#include "support/PipedRun.hpp"

#include "support/Deadline.hpp"
#include "support/ProgramUnderTest.hpp"
#include "support/SystemCall.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace testing_support {

namespace {

// The pipes and files of one piped run; -1 where the run has none.
struct Channels {
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    int inputFile = -1;
    int outputFile = -1;
    std::string outputPath;
};

// Writes into the pipe `writer` until it is full.
void fillPipe(int writer) {
    const int flags = ::fcntl(writer, F_GETFL);
    ::fcntl(writer, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, '.');
    while (::write(writer, block.data(), block.size()) > 0) {
    }
    ::fcntl(writer, F_SETFL, flags);
}

// Opens the pipes and the files that `options` ask for, and writes `input`
// into the input file when the input comes from one.
Channels openChannels(std::string_view input, const PipeOptions& options) {
    Channels channels;
    checkSystemCall(::pipe(channels.toChild) == 0 && ::pipe(channels.fromChild) == 0, "pipe");
    char outputPath[] = "/tmp/zantil-out-XXXXXX";
    channels.outputFile = options.out == Stdout::file ? ::mkstemp(outputPath) : -1;
    channels.outputPath = outputPath;
    if (options.out == Stdout::stalled) {
        fillPipe(channels.fromChild[1]);
    }
    char inputPath[] = "/tmp/zantil-in-XXXXXX";
    channels.inputFile = options.in == Stdin::file ? ::mkstemp(inputPath) : -1;
    if (channels.inputFile >= 0) {
        checkSystemCall(::write(channels.inputFile, input.data(), input.size()) ==
                                static_cast<ssize_t>(input.size()) &&
                            ::lseek(channels.inputFile, 0, SEEK_SET) == 0,
                        "input file");
        ::unlink(inputPath);
    }
    return channels;
}

// In the child: standard input as `options` ask.
void setStandardInput(const Channels& channels, const PipeOptions& options) {
    if (options.in == Stdin::pipe) {
        ::dup2(channels.toChild[0], STDIN_FILENO);
    } else if (options.in == Stdin::writeEnd) {
        ::dup2(channels.toChild[1], STDIN_FILENO);
    } else if (options.in == Stdin::epoll) {
        ::dup2(::epoll_create1(0), STDIN_FILENO);
    } else if (options.in == Stdin::pathOnly) {
        ::dup2(::open("/", O_PATH), STDIN_FILENO);
    } else if (options.in == Stdin::file) {
        ::dup2(channels.inputFile, STDIN_FILENO);
    } else if (options.in == Stdin::devNull || options.in == Stdin::devZero) {
        const char* device = options.in == Stdin::devNull ? "/dev/null" : "/dev/zero";
        ::dup2(::open(device, O_RDONLY), STDIN_FILENO);
    } else {
        ::close(STDIN_FILENO);
    }
}

// In the child: standard input and output as `options` ask, every other
// descriptor of the run closed, then the program under test.
[[noreturn]] void execWithChannels(const Channels& channels, const PipeOptions& options) {
    setStandardInput(channels, options);
    if (options.out == Stdout::devFull) {
        ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
    } else if (options.out == Stdout::file) {
        ::dup2(channels.outputFile, STDOUT_FILENO);
    } else {
        ::dup2(channels.fromChild[1], STDOUT_FILENO);
    }
    for (const int fd : {channels.toChild[0], channels.toChild[1], channels.fromChild[0],
                         channels.fromChild[1], channels.outputFile, channels.inputFile}) {
        ::close(fd);
    }
    for (const auto& [name, value] : options.environment) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    prepareChildForExec(options.limits, options.blockedSignals);
    execProgramUnderTest();
}

// In the test process once the child runs: closes the child's ends, and the
// output pipe too where the run reads no output from it.
void closeChildEnds(Channels& channels, const PipeOptions& options) {
    ::close(channels.toChild[0]);
    ::close(channels.fromChild[1]);
    if (channels.inputFile >= 0) {
        ::close(channels.inputFile);
    }
    if (options.out == Stdout::closedReader || options.out == Stdout::file) {
        ::close(channels.fromChild[0]);
        channels.fromChild[0] = -1;
    }
}

// The input of a piped run on its way into the child's pipe: the input
// itself, then the filler, then what comes after it, written as fast as the
// pipe takes them.
class InputFeed {
  public:
    InputFeed(std::string_view input, const PipeOptions& options, int writer)
        : input_(input), fillerBlock_(65536, options.filler), afterFiller_(options.afterFiller),
          fillerEnd_(input.size() + options.fillerBytes),
          total_(fillerEnd_ + options.afterFiller.size()), writer_(writer),
          closeWhenSent_(options.signalAfterPrompt == 0 && !options.keepInputOpen) {
        if (total_ == 0) {
            finish();
        }
    }
    InputFeed(const InputFeed&) = delete;
    InputFeed& operator=(const InputFeed&) = delete;
    ~InputFeed() { closePipe(); }

    // The pipe while input is still to be written to it; -1 when none is.
    [[nodiscard]] int pendingWriter() const {
        return writer_ >= 0 && sent_ < total_ ? writer_ : -1;
    }
    [[nodiscard]] bool allSent() const { return sent_ == total_; }
    // Writes as much as the pipe takes; false when the write failed for
    // another cause than a full pipe.
    bool write() {
        const std::string_view chunk = unsent();
        const auto count = ::write(writer_, chunk.data(), chunk.size());
        if (count > 0) {
            sent_ += static_cast<std::size_t>(count);
        }
        return count >= 0 || errno == EAGAIN;
    }
    // No more input goes in: closes the pipe unless the run keeps it open.
    void finish() {
        if (closeWhenSent_) {
            closePipe();
        }
    }
    void closePipe() {
        if (writer_ >= 0) {
            ::close(writer_);
            writer_ = -1;
        }
    }

  private:
    // The bytes still to send, up to the end of their segment.
    [[nodiscard]] std::string_view unsent() const {
        if (sent_ < input_.size()) {
            return input_.substr(sent_);
        }
        if (sent_ < fillerEnd_) {
            return std::string_view(fillerBlock_)
                .substr(0, std::min(fillerBlock_.size(), fillerEnd_ - sent_));
        }
        return afterFiller_.substr(sent_ - fillerEnd_);
    }

    std::string_view input_;
    std::string fillerBlock_;
    std::string_view afterFiller_;
    std::size_t fillerEnd_;
    std::size_t total_;
    std::size_t sent_ = 0;
    int writer_;
    bool closeWhenSent_;
};

// Reads what the output pipe holds into `out`; closes it at its end.
void readOutput(int& reader, std::string& out) {
    char buffer[65536];
    const auto count = ::read(reader, buffer, sizeof buffer);
    if (count <= 0) {
        ::close(reader);
        reader = -1;
    } else {
        out.append(buffer, static_cast<std::size_t>(count));
    }
}

// Feeds the input and collects the output until the output pipe ends or the
// deadline passes; sends the signal of `options` once the program has taken
// the input and waits at its prompt.
void feedAndCollect(pid_t pid, const PipeOptions& options, Clock::time_point deadline,
                    InputFeed& feed, int& reader, std::string& out) {
    bool signalled = options.signalAfterPrompt == 0;
    const bool stalled = options.out == Stdout::stalled;
    while (reader >= 0 && Clock::now() < deadline && !(stalled && signalled)) {
        const int writer = feed.pendingWriter();
        pollfd fds[2] = {{writer, POLLOUT, 0}, {stalled ? -1 : reader, POLLIN, 0}};
        ::poll(fds, 2, std::min(remainingMs(deadline), 20));
        if (writer >= 0 && fds[0].revents != 0 && (!feed.write() || feed.allSent())) {
            feed.finish();
        }
        if (fds[1].revents != 0) {
            readOutput(reader, out);
        }
        // The program has taken the input and is blocked in a read for more;
        // input that never ends keeps it reading instead.
        const bool prompted = stalled || out.find("ENTER)\r\n") != std::string::npos;
        if (!signalled && feed.allSent() && prompted &&
            (isAsleep(pid) || options.in == Stdin::devZero)) {
            ::kill(pid, options.signalAfterPrompt);
            signalled = true;
        }
    }
}

// Writes the rest of the input, where no output is read or the output ended
// first, until the deadline.
void feedRest(InputFeed& feed, Clock::time_point deadline) {
    while (feed.pendingWriter() >= 0 && Clock::now() < deadline) {
        pollfd fd{feed.pendingWriter(), POLLOUT, 0};
        ::poll(&fd, 1, std::min(remainingMs(deadline), 20));
        if (!feed.write()) {
            break;
        }
    }
}

// What the program wrote to the output file; removes the file.
std::string takeOutputFile(const Channels& channels) {
    std::string written;
    {
        std::ifstream file(channels.outputPath, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ::close(channels.outputFile);
    ::unlink(channels.outputPath.c_str());
    return written;
}

} // namespace

PipedRun runPiped(std::string_view input, const PipeOptions& options) {
    Channels channels = openChannels(input, options);
    if (channels.inputFile >= 0) {
        input = {};
    }
    const pid_t pid = ::fork();
    checkSystemCall(pid >= 0, "fork");
    if (pid == 0) {
        execWithChannels(channels, options);
    }
    closeChildEnds(channels, options);
    [[maybe_unused]] const auto previous = ::signal(SIGPIPE, SIG_IGN);
    ::fcntl(channels.toChild[1], F_SETFL, O_NONBLOCK);
    PipedRun run;
    const auto deadline = Clock::now() + options.limit;
    {
        InputFeed feed(input, options, channels.toChild[1]);
        feedAndCollect(pid, options, deadline, feed, channels.fromChild[0], run.out);
        feedRest(feed, deadline);
    }
    rusage usage{};
    if (options.out == Stdout::stalled) {
        // Read only now, so that the program's writes stalled to its end.
        run.ending = reap(pid, deadline, &usage);
        ::fcntl(channels.fromChild[0], F_SETFL, O_NONBLOCK);
        while (channels.fromChild[0] >= 0) {
            readOutput(channels.fromChild[0], run.out);
        }
    }
    if (channels.fromChild[0] >= 0) {
        ::close(channels.fromChild[0]);
    }
    if (options.out != Stdout::stalled) {
        run.ending = reap(pid, deadline, &usage);
    }
    run.peakKilobytes = usage.ru_maxrss;
    if (channels.outputFile >= 0) {
        run.out = takeOutputFile(channels);
    }
    return run;
}

} // namespace testing_support
