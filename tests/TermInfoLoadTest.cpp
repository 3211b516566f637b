// SPDX-License-Identifier: MIT
// Terminfo entries that the built program cannot use: one that ncurses finds
// corrupt, and one that cannot be opened at once. Either is an entry that is
// not there: the keys are read by the generic grammar, and nothing of ncurses
// reaches the screen or holds the game up.

#include "support/Dialogue.hpp"
#include "support/TerminalRun.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using testing_support::hasVerdict;
using testing_support::sameModes;
using testing_support::TerminalRun;

constexpr const char* prompt = "Input 6 numbers (after each one press ENTER)\r\n";
// A ticket with an arrow key in it: the first escape byte loads the entry.
constexpr const char* ticket = "1\x1b[A2 3 4 5 6 7\r";
constexpr const char* ticketEcho = "12 3 4 5 6 7\r\n12 3 4 5 6 7\r\n";

// A directory for TERMINFO, removed with its entries at the end.
class EntryDirectory {
  public:
    EntryDirectory() {
        char name[] = "/tmp/zantil-terminfo-XXXXXX";
        path_ = ::mkdtemp(name);
        std::filesystem::create_directory(path_ / "z");
    }
    ~EntryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    EntryDirectory(const EntryDirectory&) = delete;
    EntryDirectory& operator=(const EntryDirectory&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path entry(const std::string& name) const {
        return path_ / name.substr(0, 1) / name;
    }

  private:
    std::filesystem::path path_;
};

// Compiles a terminfo source with tic into the directory; false when tic failed.
bool compile(const EntryDirectory& directory, const std::string& source) {
    const auto sourcePath = directory.path() / "source";
    std::ofstream(sourcePath) << source;
    const pid_t tic = ::fork();
    if (tic == 0) {
        ::execlp("tic", "tic", "-o", directory.path().c_str(), sourcePath.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    return tic > 0 && ::waitpid(tic, &status, 0) == tic && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Makes the offsets of the entry's strings negative: ncurses reads such an
// entry, and reports it corrupt on standard error.
bool garble(const std::filesystem::path& entry) {
    std::fstream file(entry, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto field = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8U));
    };
    if (bytes.size() < 12 || field(0) != 0432) { // the magic of the 16-bit format
        return false;
    }
    std::size_t offsets = 12 + field(1) + field(2);
    offsets += (offsets & 1U) + 2 * field(3);
    for (std::size_t i = 0; i < field(4) && offsets + 2 * i + 1 < bytes.size(); ++i) {
        if (bytes.compare(offsets + 2 * i, 2, "\xff\xff") != 0) {
            bytes[offsets + 2 * i + 1] = '\x80';
        }
    }
    file.seekp(0);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.good();
}

testing_support::TerminalOptions entryOptions(const EntryDirectory& directory,
                                              const std::string& term) {
    return {.term = term, .environment = {{"TERMINFO", directory.path().string()}}};
}

TEST(TermInfoLoad, ACorruptEntryPrintsNothingAndIsAnEntryThatIsNotThere) {
    EntryDirectory directory;
    ASSERT_TRUE(compile(directory, "zg|zantil-garbled|a terminal whose entry is "
                                   "garbled,\n\tkcuu1=\\E[A, kbs=^?, kf1=\\EOP, kent=\\EOM,\n"));
    ASSERT_TRUE(garble(directory.entry("zg")));
    TerminalRun run(entryOptions(directory, "zg"));
    ASSERT_TRUE(run.waitFor(prompt));
    run.type(ticket);
    ASSERT_TRUE(run.waitUntil(hasVerdict)) << run.output();
    EXPECT_NE(run.output().find(std::string(prompt) + ticketEcho), std::string::npos)
        << testing::PrintToString(run.output());
    ASSERT_TRUE(run.waitAsleep());
    run.type("x");
    EXPECT_EQ(run.wait().status, 0);
}

// Waits until something has the FIFO open for reading, then holds it open
// for writing, with nothing written: a reader now waits for data for ever.
int holdFifo(const std::filesystem::path& fifo) {
    for (int i = 0; i < 500; ++i) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO) {
            return fd;
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

class FifoEntry : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(::mkfifo(directory.entry("zf").c_str(), 0600), 0); }
    void TearDown() override {
        if (held >= 0) {
            ::close(held);
        }
    }

    // Starts a game and types the ticket; gives once the entry is being opened.
    void startLoading(TerminalRun& run) {
        ASSERT_TRUE(run.waitFor(prompt));
        run.type(ticket);
        held = holdFifo(directory.entry("zf"));
        ASSERT_GE(held, 0) << "nothing opened the entry";
    }

    EntryDirectory directory;
    int held = -1;
};

TEST_F(FifoEntry, DoesNotHoldTheGame) {
    TerminalRun run(entryOptions(directory, "zf"));
    startLoading(run);
    ASSERT_TRUE(run.waitUntil(hasVerdict, 10s)) << "the load must give up";
    EXPECT_NE(run.output().find(std::string(prompt) + ticketEcho), std::string::npos);
    ASSERT_TRUE(run.waitAsleep());
    run.type("x");
    EXPECT_EQ(run.wait().status, 0);
    EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
}

TEST_F(FifoEntry, ABreakOrASignalDuringTheLoadIsHonoured) {
    // 0 stands for Ctrl-C typed at the keyboard.
    for (const int sig : {0, SIGINT, SIGTERM}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        TerminalRun run(entryOptions(directory, "zf"));
        startLoading(run);
        if (sig == 0) {
            run.type("\x03");
        } else {
            run.signal(sig);
        }
        if (sig != SIGTERM) {
            ASSERT_TRUE(run.waitFor("^C\r\n"));
        }
        const auto ending = sig == SIGTERM ? run.wait() : run.endByAKey();
        if (sig == SIGTERM) {
            EXPECT_EQ(ending.signal, SIGTERM);
        } else {
            EXPECT_EQ(ending.status, 255);
        }
        EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
        ::close(held);
        held = -1;
    }
}

} // namespace
