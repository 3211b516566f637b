// SPDX-License-Identifier: MIT
// The built program as a job of interactive shells with job control, and with
// its standard streams elsewhere than its terminal: stopped and continued,
// hung up, typed at with standard input read-only.

#include "support/Dialogue.hpp"
#include "support/Process.hpp"
#include "support/TerminalRun.hpp"
#include "support/TestNames.hpp"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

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

// A shell that passes no SIGHUP on (`trap : HUP`): the game sees for itself
// that its terminal has gone, in the foreground and in the background.
TEST(JobControl, ClosingTheTerminalOfAJobOfBashIsAHangUp) {
    struct Case {
        const char* name;
        const char* job; // how the script starts the game and waits for it
        bool inTheWait;
    };
    const Case cases[] = {
        {"during entry", R"("$ZANTIL"; status=$?)", false},
        {"in the final wait", R"("$ZANTIL"; status=$?)", true},
        // The first wait is cut short by the trap itself.
        {"in the background", R"("$ZANTIL" & pid=$!; wait $pid; wait $pid; status=$?)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char statusPath[] = "/tmp/zantil-status-XXXXXX";
        ::close(::mkstemp(statusPath));
        const std::string script =
            std::string("trap : HUP; set -m; ") + c.job + "; echo $status > " + statusPath;
        TerminalRun run({.shell = {"/bin/bash", "--norc", "--noprofile", "-c", script}});
        ASSERT_TRUE(run.waitFor("Input 6 numbers"));
        if (c.inTheWait) {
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

// An interactive shell passes the hang-up on to its jobs, also to one in the
// background.
TEST(JobControl, ClosingTheTerminalEndsAJobInTheBackground) {
    TerminalRun run({.shell = shells[0].command});
    ASSERT_TRUE(run.waitFor("$ "));
    run.type("\"$ZANTIL\" &\n");
    ASSERT_TRUE(run.waitFor("Input 6 numbers"));
    const pid_t game = run.childProgram();
    ASSERT_GT(game, 0);
    ASSERT_TRUE(run.waitAsleep(game));
    run.hangUp();
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        std::this_thread::sleep_for(10ms);
        const std::string state = procStatField(game, 3);
        gone = state.empty() || state == "Z";
    }
    EXPECT_TRUE(gone) << "the game must end within a second";
}

// The game as a job in every state, as a table: how it is started, what is
// done to it, and how it ends. Every cell checks the user's modes as the
// shell gives them to a command (`stty -g`) at each stop that the game sees
// and at the end, the game's modes whenever it reads in the foreground, that
// no read or change of modes from the background stopped it, and the
// status that the shell reports.
enum class Start { foreground, background, ownSession, backgroundLate, hangUpIgnored };

enum class Act {
    stop,     // a stop by `signal`, sent with kill; the shell prompts again
    bg,       // `bg`: the game runs on in the background
    fg,       // `fg`: the game takes its modes and reads keys again
    stty,     // a change of the modes at the shell's prompt (`stty ixany`)
    shell,    // a command typed at the shell while the game is in the background
    ctrlZ,    // Ctrl-Z typed, which is a key like others to the game
    key,      // a digit of the ticket typed
    ticket,   // the rest of the ticket typed: the game writes its verdict
    signal,   // `signal` sent with kill, and the game reads on
    kill,     // `signal` sent with kill to end the game in the foreground
    endSignal // `signal` sent with kill to end the game in the background
};

struct Step {
    Act act;
    int signal = 0;
};

struct Cell {
    const char* name;
    Start start;
    std::vector<Step> steps;
    // The status the shell gives: 0 when the game plays on to its end.
    int status = 0;
    // SIGTTOU ignored by the shell, and so by the game, which could then
    // change the modes and empty the queue of the terminal from the background.
    bool ttouIgnored = false;
};

// The first line of `stty -g` in `out` from `from` on, or an empty text.
std::string modesLineIn(const std::string& out, std::size_t from) {
    constexpr std::string_view digits = "0123456789abcdef:";
    for (auto begin = out.find_first_of(digits, from); begin != std::string::npos;
         begin = out.find_first_of(digits, begin + 1)) {
        const auto end = std::min(out.find_first_not_of(digits, begin), out.size());
        std::string line = out.substr(begin, end - begin);
        if (std::count(line.begin(), line.end(), ':') > 10) {
            return line;
        }
        begin = end;
    }
    return {};
}

// The modes as the shell gives them to a command, as `stty -g` tells them.
std::string modesAtThePrompt(TerminalRun& run) {
    const std::size_t from = run.output().size();
    run.type("stty -g\n");
    EXPECT_TRUE(run.waitUntil([from](const std::string& out) {
        return !modesLineIn(out, from).empty() &&
               out.find("$ ", out.rfind(':')) != std::string::npos;
    })) << run.output().substr(from);
    return modesLineIn(run.output(), from);
}

// After the game in the foreground, `stty -g` tells the modes it left, before
// a shell's line editor puts its own in place; `s` keeps the game's status.
const char* const startCommands[] = {
    "\"$ZANTIL\"; s=$?; stty -g\n",
    "\"$ZANTIL\" &\n",
    "setsid -w \"$ZANTIL\"; s=$?; stty -g\n",
    // Once the shell's line editor has its modes.
    "(sleep 0.3; exec \"$ZANTIL\") &\n",
    // As nohup leaves it (which would also take the terminal from it).
    "(trap '' HUP; exec \"$ZANTIL\"); s=$?; stty -g\n",
};

bool hasGameModes(const termios& modes) {
    // The game's lines end in CR LF of their own; no shell's line editor
    // turns that off.
    return (modes.c_oflag & ONLCR) == 0 && (modes.c_lflag & ICANON) == 0;
}

struct JobState {
    TerminalRun& run;
    pid_t pid = -1;
    termios gameModes{};
    bool gameModesKnown = false;
    std::string user{}; // the user's modes, as `stty -g` gives them
    std::string typed{};
    bool ticketDone = false;
    bool jobStops = false; // a stop by SIGTTIN or SIGTTOU was asked for
};

// Waits until the game has its modes and reads again, in the foreground.
void expectReading(JobState& job) {
    if (job.gameModesKnown) {
        ASSERT_TRUE(job.run.waitForModes(&job.gameModes)) << "the game's modes must be back";
    } else {
        ASSERT_TRUE(job.run.waitUntil([&](const std::string&) {
            return hasGameModes(job.run.modes());
        })) << "the game must take its modes";
        job.gameModes = job.run.modes();
        job.gameModesKnown = true;
    }
    ASSERT_TRUE(job.run.waitAsleep(job.pid)) << "the game must wait for keys again";
    EXPECT_FALSE(stopped(job.pid));
}

void startJob(JobState& job, Start start, bool ttouIgnored) {
    ASSERT_TRUE(job.run.waitFor("$ "));
    if (ttouIgnored) {
        const std::size_t from = job.run.output().size();
        job.run.type("trap '' TTOU\n");
        ASSERT_TRUE(shellPrompts(job.run, from));
    }
    job.user = modesAtThePrompt(job.run);
    ASSERT_FALSE(job.user.empty());
    const std::size_t from = job.run.output().size();
    job.run.type(startCommands[static_cast<int>(start)]);
    // Written from the background, before the game has its modes, its lines
    // end as the terminal ends them.
    ASSERT_TRUE(job.run.waitFor(std::string_view(prompt).substr(0, 20)))
        << job.run.output().substr(from);
    for (int i = 0; i < 100 && job.pid <= 0; ++i) {
        job.pid = job.run.childProgram();
    }
    ASSERT_GT(job.pid, 0);
    if (start == Start::background || start == Start::backgroundLate) {
        ASSERT_TRUE(shellPrompts(job.run, from));
        ASSERT_TRUE(job.run.waitAsleep(job.pid));
        EXPECT_FALSE(stopped(job.pid)) << "the game must wait in the background";
        EXPECT_FALSE(hasGameModes(job.run.modes())) << "the terminal is the shell's";
    } else {
        ASSERT_NO_FATAL_FAILURE(expectReading(job));
    }
}

void doStep(JobState& job, const Step& step) {
    TerminalRun& run = job.run;
    const std::size_t from = run.output().size();
    switch (step.act) {
    case Act::stop:
        job.jobStops = job.jobStops || step.signal == SIGTTIN || step.signal == SIGTTOU;
        ::kill(job.pid, step.signal);
        ASSERT_TRUE(waitStopped(job.pid));
        ASSERT_TRUE(shellPrompts(run, from)) << run.output().substr(from);
        // Nothing can give the modes back on a stop that cannot be caught.
        if (step.signal != SIGSTOP) {
            EXPECT_EQ(modesAtThePrompt(run), job.user) << "the user's modes while stopped";
        }
        break;
    case Act::bg:
        run.type("bg\n");
        ASSERT_TRUE(shellPrompts(run, from)) << run.output().substr(from);
        ASSERT_TRUE(run.waitAsleep(job.pid));
        EXPECT_FALSE(stopped(job.pid)) << "the game must run on in the background";
        break;
    case Act::fg:
        run.type("fg; s=$?; stty -g\n");
        ASSERT_NO_FATAL_FAILURE(expectReading(job));
        break;
    case Act::stty:
        run.type("stty ixany\n");
        ASSERT_TRUE(shellPrompts(run, from));
        job.user = modesAtThePrompt(run);
        // The game's modes are made from the user's anew.
        job.gameModesKnown = false;
        break;
    case Act::shell:
        run.type("sleep 0.2; true\n");
        ASSERT_TRUE(shellPrompts(run, from));
        ASSERT_TRUE(run.waitAsleep(job.pid));
        EXPECT_FALSE(stopped(job.pid)) << "the game must run on in the background";
        break;
    case Act::ctrlZ:
        run.type("\x1a");
        ASSERT_TRUE(run.waitUntil([&](const std::string&) { return run.queuedInput() == 0; }));
        ASSERT_TRUE(run.waitAsleep(job.pid));
        EXPECT_FALSE(stopped(job.pid)) << "Ctrl-Z stops nothing";
        break;
    case Act::key:
        run.type("1");
        job.typed += "1";
        ASSERT_TRUE(run.waitUntil([from](const std::string& out) {
            return out.find('1', from) != std::string::npos;
        })) << "the key must be echoed";
        ASSERT_TRUE(run.waitAsleep(job.pid));
        break;
    case Act::ticket: {
        const std::string rest = std::string("1 2 3 4 5 6").substr(job.typed.size());
        run.type(rest + "\r");
        ASSERT_TRUE(run.waitUntil(hasVerdict)) << run.output().substr(from);
        EXPECT_NE(run.output().find(rest + "\r\n1 2 3 4 5 6\r\n\r\n", from), std::string::npos)
            << "one echo, then the ticket, and lines that end in CR LF: " << run.output();
        job.ticketDone = true;
        ASSERT_TRUE(run.waitAsleep(job.pid));
        break;
    }
    case Act::signal:
        ::kill(job.pid, step.signal);
        ASSERT_TRUE(run.waitAsleep(job.pid));
        EXPECT_FALSE(stopped(job.pid));
        break;
    case Act::kill:
        ::kill(job.pid, step.signal);
        break;
    case Act::endSignal:
        // The shell waits for the job, which stays in the background.
        // (dash left in the game's modes echoes nothing of it).
        run.type("wait %1; echo status=$?\n");
        ASSERT_TRUE(run.waitUntil([&](const std::string&) { return run.queuedInput() == 0; }));
        ASSERT_TRUE(run.waitAsleep());
        ASSERT_TRUE(run.waitAsleep(job.pid));
        // And a line typed ahead, which stays queued while the shell waits,
        // and which the game must leave to the shell.
        run.type("echo kept=$((1 + 1))\n");
        ::kill(job.pid, step.signal);
        break;
    }
}

// Plays the game to its end, or waits for the status of a game that a
// signal ends, and checks the terminal the shell has after it.
void expectEnd(JobState& job, const Cell& cell) {
    TerminalRun& run = job.run;
    const std::size_t from = run.output().size();
    const bool endedInTheBackground =
        !cell.steps.empty() && cell.steps.back().act == Act::endSignal;
    if (cell.status == 0) {
        if (!job.ticketDone) {
            ASSERT_NO_FATAL_FAILURE(doStep(job, {Act::ticket}));
        }
        // The key stays queued: the shell reads it as an empty line.
        run.type("\n");
        ASSERT_TRUE(run.waitUntil([from](const std::string& out) {
            return !modesLineIn(out, from).empty();
        })) << run.output().substr(from);
        EXPECT_EQ(modesLineIn(run.output(), from), job.user) << "the modes the game left";
        ASSERT_TRUE(shellPrompts(run, from)) << "the game ends on the key";
        run.type("echo status=$s\n");
    } else if (!endedInTheBackground) {
        ASSERT_TRUE(shellPrompts(run, from));
        run.type("echo status=$s\n");
    }
    EXPECT_TRUE(run.waitFor("status=" + std::to_string(cell.status) + "\r\n"))
        << run.output().substr(from);
    if (endedInTheBackground) {
        EXPECT_TRUE(run.waitFor("kept=2")) << "the shell's typing must stay: " << run.output();
    }
    ASSERT_TRUE(shellPrompts(run, from));
    EXPECT_EQ(modesAtThePrompt(run), job.user) << "the user's modes at the end";
    if (!job.jobStops) {
        EXPECT_EQ(run.output().find("(tty"), std::string::npos)
            << "nothing may stop the game for a read or a change of modes: " << run.output();
    }
}

using CellAndShell = std::tuple<Cell, Shell>;

class JobStates : public testing::TestWithParam<CellAndShell> {};

TEST_P(JobStates, KeepTheTerminalRight) {
    const auto& [cell, shell] = GetParam();
    TerminalRun run({.shell = shell.command});
    JobState job{run};
    ASSERT_NO_FATAL_FAILURE(startJob(job, cell.start, cell.ttouIgnored));
    for (const Step& step : cell.steps) {
        ASSERT_NO_FATAL_FAILURE(doStep(job, step));
    }
    expectEnd(job, cell);
}

const Cell cells[] = {
    {"started with & then fg", Start::background, {{Act::fg}}},
    {"started with & while the shell reads then fg", Start::backgroundLate, {{Act::fg}}},
    {"started with & left in the background then fg",
     Start::background,
     {{Act::shell}, {Act::shell}, {Act::fg}}},
    {"started with & then TERM in the background",
     Start::background,
     {{Act::endSignal, SIGTERM}},
     128 + SIGTERM},
    {"started with & then HUP in the background",
     Start::background,
     {{Act::endSignal, SIGHUP}},
     128 + SIGHUP},
    {"TSTP then stty then fg", Start::foreground, {{Act::stop, SIGTSTP}, {Act::stty}, {Act::fg}}},
    {"TSTP twice",
     Start::foreground,
     {{Act::stop, SIGTSTP}, {Act::fg}, {Act::stop, SIGTSTP}, {Act::fg}}},
    {"TTIN then TTOU",
     Start::foreground,
     {{Act::stop, SIGTTIN}, {Act::fg}, {Act::stop, SIGTTOU}, {Act::fg}}},
    {"STOP bg then TERM",
     Start::foreground,
     {{Act::stop, SIGSTOP}, {Act::bg}, {Act::endSignal, SIGTERM}},
     128 + SIGTERM},
    {"TSTP bg then INT",
     Start::foreground,
     {{Act::stop, SIGTSTP}, {Act::bg}, {Act::endSignal, SIGINT}},
     255},
    {"TSTP bg then INT with TTOU ignored",
     Start::foreground,
     {{Act::stop, SIGTSTP}, {Act::bg}, {Act::endSignal, SIGINT}},
     255,
     true},
    {"STOP bg then TERM with TTOU ignored",
     Start::foreground,
     {{Act::stop, SIGSTOP}, {Act::bg}, {Act::endSignal, SIGTERM}},
     128 + SIGTERM,
     true},
    {"TSTP bg then fg",
     Start::foreground,
     {{Act::stop, SIGTSTP}, {Act::bg}, {Act::shell}, {Act::fg}}},
    {"after a key STOP then fg", Start::foreground, {{Act::key}, {Act::stop, SIGSTOP}, {Act::fg}}},
    {"in the final wait TSTP then fg",
     Start::foreground,
     {{Act::ticket}, {Act::stop, SIGTSTP}, {Act::fg}}},
    {"Ctrl-Z typed", Start::foreground, {{Act::ctrlZ}}},
    {"HUP ignored from the start", Start::hangUpIgnored, {{Act::signal, SIGHUP}}},
    {"TERM in the foreground", Start::foreground, {{Act::kill, SIGTERM}}, 128 + SIGTERM},
    {"INT in the foreground", Start::foreground, {{Act::kill, SIGINT}}, 255},
    {"in its own session CONT then TSTP",
     Start::ownSession,
     {{Act::signal, SIGCONT}, {Act::signal, SIGTSTP}}},
};

INSTANTIATE_TEST_SUITE_P(Cells, JobStates,
                         testing::Combine(testing::ValuesIn(cells), testing::ValuesIn(shells)),
                         [](const testing::TestParamInfo<CellAndShell>& test) {
                             return testing_support::nameOf(std::get<0>(test.param).name) + "_" +
                                    std::get<1>(test.param).name;
                         });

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
