// SPDX-License-Identifier: MIT
// The built program as a job of interactive shells with job control, and with
// its standard streams elsewhere than its terminal: stopped and continued,
// hung up, typed at with standard input read-only.

#include "support/Dialogue.hpp"
#include "support/Process.hpp"
#include "support/TerminalRun.hpp"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string_view>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testing_support::hasVerdict;
using testing_support::procStatField;
using testing_support::sameModes;
using testing_support::TerminalRun;

constexpr const char* prompt = "Input 6 numbers (after each one press ENTER)\r\n";

struct Shell {
    const char* name;
    std::vector<std::string> command;
};

const Shell shells[] = {
    {"bash", {"/bin/bash", "--norc", "--noprofile", "-i"}},
    // dash puts no modes of its own back when a job stops.
    {"dash", {"/bin/dash", "-i", "-m"}},
};

// The game as a job of a shell: its process, and the terminal's modes while
// it waits for a key.
struct Game {
    pid_t pid = -1;
    termios modes{};
};

// Starts the game as a job of the shell that `run` runs, and waits until it
// is waiting for a key.
Game startGame(TerminalRun& run) {
    Game game;
    if (!run.waitFor("$ ")) {
        return game;
    }
    run.type("\"$ZANTIL\"\r");
    if (!run.waitFor(prompt)) {
        return game;
    }
    const pid_t pid = run.childProgram();
    if (pid > 0 && run.waitAsleep(pid)) {
        game.pid = pid;
        game.modes = run.modes();
    }
    return game;
}

bool stopped(pid_t pid) {
    return procStatField(pid, 3) == "T";
}

bool waitStopped(pid_t pid) {
    for (int i = 0; i < 200 && !stopped(pid); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    return stopped(pid);
}

// The shell is back at its prompt, after the output that came from `from` on.
bool shellPrompts(TerminalRun& run, std::size_t from) {
    return run.waitUntil(
        [from](const std::string& out) { return out.find("$ ", from) != std::string::npos; });
}

// Stops the game by `sig`, and waits for the shell to be back at its prompt.
void stopJob(TerminalRun& run, const Game& game, int sig) {
    const std::size_t from = run.output().size();
    ::kill(game.pid, sig);
    ASSERT_TRUE(waitStopped(game.pid));
    ASSERT_TRUE(shellPrompts(run, from)) << run.output().substr(from);
}

// Stops the game by SIGTSTP and goes on with it in the background (bg),
// waiting for the shell to be back at its prompt after each.
void continueInBackground(TerminalRun& run, const Game& game) {
    ASSERT_NO_FATAL_FAILURE(stopJob(run, game, SIGTSTP));
    const std::size_t from = run.output().size();
    run.type("bg\n");
    ASSERT_TRUE(shellPrompts(run, from)) << run.output().substr(from);
}

// Once the game is in the foreground again, with `from` where its output
// begins: it reads keys one by one and echoes them once. `typed` is what was
// typed of the ticket before.
void expectPlaysOnFrom(TerminalRun& run, const Game& game, std::size_t from,
                       std::string_view typed = "") {
    ASSERT_TRUE(run.waitForModes(&game.modes)) << "the game's modes must be back";
    ASSERT_TRUE(run.waitAsleep(game.pid)) << "the game must wait for keys again";
    run.type(std::string("1 2 3 4 5 6\r").substr(typed.size()));
    ASSERT_TRUE(run.waitUntil(hasVerdict)) << run.output().substr(from);
    const std::string after = run.output().substr(from);
    EXPECT_NE(after.find("1 2 3 4 5 6\r\n1 2 3 4 5 6\r\n\r\n"), std::string::npos)
        << "one echo, then the ticket, and lines that end in CR LF: " << after;
    run.type("x");
    EXPECT_TRUE(run.waitFor("$ ")) << "the game ends on the key";
}

// After `fg`, as expectPlaysOnFrom(). The line that says fg ends in LF, which
// a shell left in the game's modes takes too.
void expectPlaysOn(TerminalRun& run, const Game& game, std::string_view typed = "") {
    const std::size_t from = run.output().size();
    run.type("fg\n");
    expectPlaysOnFrom(run, game, from, typed);
}

TEST(JobControl, AStopGivesTheModesBackAndGoingOnTakesThemAgain) {
    for (const Shell& shell : shells) {
        SCOPED_TRACE(shell.name);
        TerminalRun run({.shell = shell.command});
        const Game game = startGame(run);
        ASSERT_GT(game.pid, 0) << run.output();
        ASSERT_NO_FATAL_FAILURE(stopJob(run, game, SIGTSTP));
        if (std::string(shell.name) == "dash") {
            EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()))
                << "the shell must have its own modes while the game is stopped";
        }
        expectPlaysOn(run, game);
        EXPECT_FALSE(run.nonBlocking());
    }
}

TEST(JobControl, AfterAStopThatCannotBeCaughtGoingOnTakesTheModesAgain) {
    for (const Shell& shell : shells) {
        SCOPED_TRACE(shell.name);
        TerminalRun run({.shell = shell.command});
        const Game game = startGame(run);
        ASSERT_GT(game.pid, 0) << run.output();
        // Nothing can give the modes back on this stop; dash keeps the game's.
        ASSERT_NO_FATAL_FAILURE(stopJob(run, game, SIGSTOP));
        expectPlaysOn(run, game);
    }
}

TEST(JobControl, GoingOnInTheBackgroundLeavesTheTerminalToTheShell) {
    for (const Shell& shell : shells) {
        SCOPED_TRACE(shell.name);
        TerminalRun run({.shell = shell.command});
        const Game game = startGame(run);
        ASSERT_GT(game.pid, 0) << run.output();
        ASSERT_NO_FATAL_FAILURE(continueInBackground(run, game));
        // Taking the modes from the background would stop the game by SIGTTOU.
        ASSERT_TRUE(run.waitAsleep(game.pid)) << "the game must go on, not stop again";
        EXPECT_FALSE(sameModes(run.modes(), game.modes)) << "the modes are the shell's";
        expectPlaysOn(run, game);
    }
}

TEST(JobControl, InTheBackgroundTheShellsKeysAreNotRead) {
    for (const Shell& shell : shells) {
        SCOPED_TRACE(shell.name);
        TerminalRun run({.shell = shell.command});
        const Game game = startGame(run);
        ASSERT_GT(game.pid, 0) << run.output();
        ASSERT_NO_FATAL_FAILURE(continueInBackground(run, game));
        // The second line waits in the terminal's queue while the first runs:
        // a read of it from the background would stop the game (SIGTTIN).
        const std::size_t from = run.output().size();
        run.type("sleep 1\ntrue\n");
        ASSERT_TRUE(run.waitUntil(
            [from](const std::string& out) {
                const auto first = out.find("$ ", from);
                return first != std::string::npos && out.find("$ ", first + 2) != std::string::npos;
            },
            5s))
            << run.output().substr(from);
        EXPECT_FALSE(stopped(game.pid)) << "the game must run on in the background";
        EXPECT_EQ(run.output().find("Stopped", from), std::string::npos)
            << run.output().substr(from);
        expectPlaysOn(run, game);
    }
}

TEST(JobControl, BroughtBackWhileRunningInTheBackgroundItTakesItsModesWithoutAKey) {
    for (const Shell& shell : shells) {
        SCOPED_TRACE(shell.name);
        TerminalRun run({.shell = shell.command});
        const Game game = startGame(run);
        ASSERT_GT(game.pid, 0) << run.output();
        ASSERT_NO_FATAL_FAILURE(stopJob(run, game, SIGTSTP));
        // fg sends no signal to a job that runs already.
        const std::size_t from = run.output().size();
        run.type("bg; sleep 1; fg\n");
        expectPlaysOnFrom(run, game, from);
    }
}

TEST(JobControl, AStopIsHonouredWhileTheOutputIsStalled) {
    for (const Shell& shell : shells) {
        SCOPED_TRACE(shell.name);
        TerminalRun run({.shell = shell.command});
        const Game game = startGame(run);
        ASSERT_GT(game.pid, 0) << run.output();
        // The echo of the 1 cannot go out, and holds the game up.
        run.stopOutput();
        const long before = testing_support::bytesReadBy(game.pid);
        run.type("1");
        ASSERT_TRUE(run.waitUntil([&](const std::string&) {
            return testing_support::bytesReadBy(game.pid) > before &&
                   testing_support::isAsleep(game.pid);
        })) << "the game must take the key and be held up in its echo";
        ::kill(game.pid, SIGTSTP);
        EXPECT_TRUE(waitStopped(game.pid)) << "the stop must not wait for the output";
        const std::size_t from = run.output().size();
        run.startOutput();
        ASSERT_TRUE(shellPrompts(run, from)) << run.output().substr(from);
        expectPlaysOn(run, game, "1");
    }
}

TEST(JobControl, ClosingTheTerminalOfAJobOfBashIsAHangUp) {
    for (const bool inTheWait : {false, true}) {
        SCOPED_TRACE(inTheWait ? "in the final wait" : "during entry");
        char statusPath[] = "/tmp/zantil-status-XXXXXX";
        ::close(::mkstemp(statusPath));
        const std::string script =
            std::string(R"(trap : HUP; set -m; "$ZANTIL"; echo $? > )") + statusPath;
        TerminalRun run({.shell = {"/bin/bash", "--norc", "--noprofile", "-c", script}});
        ASSERT_TRUE(run.waitFor(prompt));
        if (inTheWait) {
            run.type("1 2 3 4 5 6\r");
            ASSERT_TRUE(run.waitUntil(hasVerdict));
        }
        const pid_t game = run.childProgram();
        ASSERT_GT(game, 0);
        ASSERT_TRUE(run.waitAsleep(game));
        run.hangUp();
        std::string status;
        for (int i = 0; i < 100 && status.empty(); ++i) {
            std::this_thread::sleep_for(10ms);
            std::ifstream file(statusPath);
            file >> status;
        }
        ::unlink(statusPath);
        EXPECT_EQ(status, std::to_string(128 + SIGHUP)) << "killed by SIGHUP within a second";
    }
}

TEST(Echo, GoesToTheTerminalWhenStandardInputIsReadOnly) {
    TerminalRun run({.readOnlyInput = true});
    // The game's output goes to the file: its modes tell that it is ready.
    ASSERT_TRUE(run.waitForModes());
    run.type("1 2 3 4 5 6\r");
    EXPECT_TRUE(run.waitFor("1 2 3 4 5 6\r\n")) << "the player must see the typing";
    ASSERT_TRUE(run.waitAsleep());
    run.type("x");
    EXPECT_EQ(run.wait().status, 0);
    EXPECT_NE(run.outputFile().find(prompt), std::string::npos);
    EXPECT_TRUE(hasVerdict(run.outputFile()));
    EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
}

} // namespace
