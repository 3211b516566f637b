// SPDX-License-Identifier: MIT
// The fault matrix of docs/terminal.md: each row run against the built program.

#include "support/Dialogue.hpp"
#include "support/PipedRun.hpp"
#include "support/Process.hpp"
#include "support/TermInfoFiles.hpp"
#include "support/TerminalRun.hpp"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testing_support::hasVerdict;
using testing_support::PipedRun;
using testing_support::runPiped;
using testing_support::sameModes;
using testing_support::splitLines;
using testing_support::Stdin;
using testing_support::Stdout;
using testing_support::TerminalRun;

constexpr const char* prompt = "Input 6 numbers (after each one press ENTER)\r\n";

// After any way out: the terminal's modes as they were, and no non-blocking
// flag left on its open file.
void expectTerminalGivenBack(const TerminalRun& run) {
    EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
    EXPECT_FALSE(run.nonBlocking());
}

std::string ticketEcho(const std::string& out) {
    const auto lines = splitLines(out);
    return lines.size() > 4 ? lines[4] : "<missing>";
}

TEST(FaultMatrix, AHugeLineAfterTheSixthNumberIsSkippedInConstantMemory) {
    const PipedRun run =
        runPiped("1 2 3 4 5 6 ",
                 {.limit = 20s, .fillerBytes = 32U << 20, .filler = '7', .afterFiller = "\n"});
    EXPECT_EQ(run.ending.status, 0);
    EXPECT_EQ(ticketEcho(run.out), "1 2 3 4 5 6");
    EXPECT_TRUE(hasVerdict(run.out));
    // Measured against a game of one line, since under an emulator the
    // peak is the emulator's as well.
    const PipedRun oneLine = runPiped("1 2 3 4 5 6\n");
    EXPECT_LT(run.peakKilobytes, oneLine.peakKilobytes + 1024)
        << "the 32 MB line must not be held in memory";
}

TEST(FaultMatrix, LongRunsInsideTheTicketCountOnlyTheirFirst32Bytes) {
    struct Case {
        std::string input;
        int status;
        const char* echo;
    };
    const Case cases[] = {
        {std::string(31, '0') + "49 1 2 3 4 5\n", 0, "4 1 2 3 4 5"},
        {std::string(1 << 20, '0') + "7 1 2 3 4 5\n", 201, ""},
        {std::string(1 << 20, '9') + "\n", 201, ""},
        {std::string(1 << 20, '+') + "\n", 201, ""},
        {std::string(1 << 20, '-') + "\n", 201, ""},
        {std::string(1, '$').append(1 << 20, 'f') + "\n", 201, ""},
        {std::string(1 << 20, '$') + "\n", 201, ""},
    };
    for (const Case& c : cases) {
        const PipedRun run = runPiped(c.input);
        EXPECT_EQ(run.ending.status, c.status) << c.input.substr(0, 40);
        if (c.status == 0) {
            EXPECT_EQ(ticketEcho(run.out), c.echo);
        } else {
            EXPECT_NE(run.out.find("Runtime error 201 at "), std::string::npos);
        }
    }
}

std::string everyByte() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

TEST(FaultMatrix, EveryByteValueThroughAPipeEndsInAReportNotACrash) {
    const std::string bytes = everyByte();
    for (const std::string& input : {bytes, "1 2 3 " + bytes, bytes + bytes + "\n"}) {
        const PipedRun run = runPiped(input);
        EXPECT_TRUE(run.ending.exited());
        EXPECT_EQ(run.ending.status, 201);
    }
    const PipedRun afterTicket = runPiped("1 2 3 4 5 6 " + bytes + "\n" + bytes);
    EXPECT_EQ(afterTicket.ending.status, 0);
    EXPECT_EQ(ticketEcho(afterTicket.out), "1 2 3 4 5 6");
}

TEST(FaultMatrix, EveryByteValueTypedAtTheTerminalIsEditedNotObeyed) {
    std::string keys = everyByte();
    keys.erase(3, 1); // Ctrl-C is the break, tested on its own
    TerminalRun run;
    ASSERT_TRUE(run.waitFor(prompt));
    run.type(keys);
    run.type("\r");
    ASSERT_TRUE(run.waitFor("Runtime error 201 at "))
        << "the printable bytes form one run that is no number";
    EXPECT_EQ(run.endByAKey().status, 201);
    expectTerminalGivenBack(run);
}

TEST(FaultMatrix, OutputToAFileHoldsTheWholeGame) {
    const PipedRun run = runPiped("1 2 3 4 5 6\n", {.out = Stdout::file});
    EXPECT_EQ(run.ending.status, 0);
    EXPECT_EQ(ticketEcho(run.out), "1 2 3 4 5 6");
    EXPECT_TRUE(hasVerdict(run.out));
    EXPECT_EQ(splitLines(run.out).size(), 9U);
}

TEST(FaultMatrix, SignalsDuringABlockedReadOnAPipe) {
    const PipedRun interrupted = runPiped("1 2\n", {.signalAfterPrompt = SIGINT});
    EXPECT_EQ(interrupted.ending.status, 255);
    EXPECT_EQ(interrupted.out.substr(interrupted.out.size() - 4), "^C\r\n");
    for (const int sig : {SIGTERM, SIGHUP}) {
        EXPECT_EQ(runPiped("1 2\n", {.signalAfterPrompt = sig}).ending.signal, sig);
    }
}

TEST(FaultMatrix, ABreakIsHonouredWhilePipedInputNeverStops) {
    // /dev/zero never ends, and its zeros are blanks between numbers.
    const PipedRun run = runPiped("", {.in = Stdin::devZero, .signalAfterPrompt = SIGINT});
    EXPECT_EQ(run.ending.status, 255);
    EXPECT_TRUE(run.out.ends_with("^C\r\n")) << run.out;
}

TEST(FaultMatrix, AFileSizeLimitIsAFailedWriteWhateverStandardInputIs) {
    const std::vector<testing_support::Limit> noFile = {{RLIMIT_FSIZE, 0}};
    EXPECT_EQ(runPiped("1 2 3 4 5 6\n", {.out = Stdout::file, .limits = noFile}).ending.status,
              101);
    // Standard input the terminal: the first line of the game fails.
    TerminalRun run({.readOnlyInput = true, .limits = noFile});
    EXPECT_EQ(run.wait().status, 101);
    EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
    // Sent from elsewhere, the signal still ends the run.
    EXPECT_EQ(runPiped("1 2\n", {.signalAfterPrompt = SIGXFSZ}).ending.signal, SIGXFSZ);
}

enum class Phase { blockedRead, typingANumber, finalWait };

const char* name(Phase phase) {
    switch (phase) {
    case Phase::blockedRead:
        return "blocked in a read";
    case Phase::typingANumber:
        return "while a number is typed";
    case Phase::finalWait:
        return "in the final wait";
    }
    return "";
}

// Brings a terminal game to `phase`.
void reach(TerminalRun& run, Phase phase) {
    ASSERT_TRUE(run.waitFor(prompt));
    if (phase == Phase::typingANumber) {
        run.type("1 2 3");
        ASSERT_TRUE(run.waitFor("1 2 3"));
    } else if (phase == Phase::finalWait) {
        run.type("1 2 3 4 5 6\r");
        ASSERT_TRUE(run.waitUntil(hasVerdict));
    }
    ASSERT_TRUE(run.waitAsleep());
}

TEST(FaultMatrix, BreakAndSignalsAtEachPointGiveTheTerminalBack) {
    for (const Phase phase : {Phase::blockedRead, Phase::typingANumber, Phase::finalWait}) {
        // 0 stands for Ctrl-C typed at the keyboard.
        for (const int sig : {0, SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(name(phase)) + ", signal " + std::to_string(sig));
            TerminalRun run;
            reach(run, phase);
            if (sig == 0) {
                run.type("\x03");
            } else {
                run.signal(sig);
            }
            const bool breaks = sig == 0 || sig == SIGINT;
            if (breaks) {
                ASSERT_TRUE(run.waitFor("^C\r\n"));
            }
            const auto ending = breaks ? run.endByAKey() : run.wait();
            if (breaks) {
                EXPECT_EQ(ending.status, 255);
                EXPECT_EQ(run.output().substr(run.output().size() - 4), "^C\r\n");
                EXPECT_EQ(run.queuedInput(), 0) << "a break empties the keyboard queue";
            } else {
                EXPECT_EQ(ending.signal, sig);
            }
            expectTerminalGivenBack(run);
        }
    }
}

TEST(FaultMatrix, SignalsAreHonouredDuringAnEndlessKeyFlood) {
    // Each pair types a digit and takes it back.
    std::string flood;
    for (int i = 0; i < 2048; ++i) {
        flood += "1\x7f";
    }
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        TerminalRun run;
        ASSERT_TRUE(run.waitFor(prompt));
        run.type(flood);
        run.signal(sig);
        ASSERT_TRUE(run.floodUntilEnd(flood)) << "the signal waited for the keys to stop";
        const auto ending = run.wait();
        if (sig == SIGINT) {
            EXPECT_EQ(ending.status, 255);
            // Keys typed after the end are echoed by the terminal itself.
            EXPECT_NE(run.output().find("^C\r\n"), std::string::npos);
        } else {
            EXPECT_EQ(ending.signal, sig);
        }
        EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
    }
}

TEST(FaultMatrix, ASignalIgnoredWhenTheGameStartedStaysIgnored) {
    // As under nohup, or as a job of a shell without job control.
    TerminalRun run({.shell = {"/bin/sh", "-c", R"(trap '' HUP INT QUIT TERM; exec "$ZANTIL")"}});
    ASSERT_TRUE(run.waitFor(prompt));
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        run.signal(sig);
    }
    run.type("1 2 3 4 5 6\r");
    ASSERT_TRUE(run.waitUntil(hasVerdict));
    ASSERT_TRUE(run.waitAsleep());
    run.type("x");
    EXPECT_EQ(run.wait().status, 0);
    expectTerminalGivenBack(run);
}

TEST(FaultMatrix, TheEchoOfALongPasteIsWholeOnANonBlockingTerminal) {
    // A parent left the terminal's open file non-blocking. Each Ctrl-A and
    // Ctrl-F of the paste echoes a whole line: far more than the terminal
    // holds while it stalls.
    const std::string line(126, '7');
    std::string paste = line;
    std::string echo = line;
    std::string erase;
    for (int i = 0; i < 126; ++i) {
        erase += "\b \b";
    }
    for (int i = 0; i < 200; ++i) {
        paste += "\x01\x06";
        echo += erase + line;
    }
    TerminalRun run({.nonBlocking = true});
    ASSERT_TRUE(run.waitFor(prompt));
    run.type(paste + "\x01" + "1 2 3 4 5 6\r");
    // The terminal stalls: for a while nothing reads what the game writes.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(run.waitFor(echo + erase + "1 2 3 4 5 6\r\n1 2 3 4 5 6\r\n"))
        << "the echo lost bytes: " << run.output().size() << " of " << echo.size() << " came";
    ASSERT_TRUE(run.waitUntil(hasVerdict));
    ASSERT_TRUE(run.waitAsleep());
    run.type("x");
    EXPECT_EQ(run.wait().status, 0);
    EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
    EXPECT_TRUE(run.nonBlocking()) << "the flag is given back as it was found";
}

TEST(FaultMatrix, ASmallStackReadsTheEntryAndPlaysOn) {
    // 64 KB, less than ncurses needs to read an entry. The entry's Backspace
    // is ESC O l, which the generic grammar would read as the keypad's comma.
    testing_support::TemporaryDirectory entries;
    ASSERT_TRUE(testing_support::compileEntry(
        entries.path(), "zb|a Backspace of its own,\n\tkbs=\\EOl, kcuu1=\\E[A,\n"));
    TerminalRun run({.term = "zb",
                     .environment = {{"TERMINFO", entries.path().string()}},
                     .limits = {{RLIMIT_STACK, 64 << 10}}});
    ASSERT_TRUE(run.waitFor(prompt));
    run.type("1\x1b[A2 3 4 5 6 78\x1bOl\r");
    ASSERT_TRUE(run.waitUntil(hasVerdict)) << run.output();
    EXPECT_NE(run.output().find("12 3 4 5 6 78\b \b\r\n12 3 4 5 6 7\r\n"), std::string::npos)
        << testing::PrintToString(run.output());
    ASSERT_TRUE(run.waitAsleep());
    run.type("x");
    EXPECT_EQ(run.wait().status, 0);
    expectTerminalGivenBack(run);
}

TEST(FaultMatrix, AFaultOnAFullStackGivesTheTerminalBack) {
    // The console services in a program that recurses without end once it
    // has the terminal.
    TerminalRun run({.shell = {ZANTIL_STACK_PROBE}});
    ASSERT_TRUE(run.waitForModes()) << "the probe must take the terminal";
    run.type("1\r");
    EXPECT_EQ(run.wait().signal, SIGSEGV);
    expectTerminalGivenBack(run);
}

TEST(FaultMatrix, ABreakFromElsewhereWithAKeyWaitingEmptiesTheQueue) {
    // On a terminal of its own the wait for a key after the break would
    // empty the queue as well; on one started elsewhere, only the break does.
    TerminalRun run({.controlling = false});
    reach(run, Phase::finalWait);
    run.signal(SIGSTOP);
    ASSERT_TRUE(run.waitUntil([&](const std::string&) { return run.state() == 'T'; }));
    run.type("x");
    run.signal(SIGINT);
    run.signal(SIGCONT);
    EXPECT_EQ(run.wait().status, 255);
    EXPECT_EQ(run.output().substr(run.output().size() - 4), "^C\r\n");
    EXPECT_EQ(run.queuedInput(), 0) << "the key must not reach the shell";
    expectTerminalGivenBack(run);
}

// Sends each signal at each phase: it ends the game, after the terminal is given back.
void expectEachSignalEndsTheGameAfterGivingTheTerminalBack(const std::vector<int>& signals) {
    for (const Phase phase : {Phase::blockedRead, Phase::finalWait}) {
        for (const int sig : signals) {
            SCOPED_TRACE(std::string(name(phase)) + ", signal " + std::to_string(sig));
            TerminalRun run;
            reach(run, phase);
            run.signal(sig);
            EXPECT_EQ(run.wait().signal, sig);
            expectTerminalGivenBack(run);
        }
    }
}

TEST(FaultMatrix, EverySignalThatEndsAProcessGivesTheTerminalBackFirst) {
    expectEachSignalEndsTheGameAfterGivingTheTerminalBack(
        {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS, SIGTRAP,
         SIGPOLL, SIGPWR,
         // Faults, sent from elsewhere
         SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT});
}

// The program's first and last real-time signal, as a program built as it
// is learns them from its C library when it starts (zantil_signal_numbers):
// glibc keeps 32 and 33 for itself, musl 32 to 34.
std::pair<int, int> programsRealTimeSignals() {
    TerminalRun run({.shell = {ZANTIL_SIGNAL_NUMBERS}});
    run.waitFor("\r\n");
    std::istringstream told(run.output());
    std::pair<int, int> range{0, 0};
    if (!(told >> range.first >> range.second)) {
        return {0, 0};
    }
    return range;
}

volatile std::sig_atomic_t caughtSignal = 0;

// Whether this system delivers `sig` as it is sent, tried on the test
// process itself. qemu-user, for one, has no host signal left for a guest's
// last real-time signals: it takes a handler for them, and kill() refuses them.
bool systemDelivers(int sig) {
    struct sigaction catchIt {};
    struct sigaction before {};
    catchIt.sa_handler = [](int caught) { caughtSignal = caught; };
    sigemptyset(&catchIt.sa_mask);
    if (::sigaction(sig, &catchIt, &before) != 0) {
        return false;
    }
    caughtSignal = 0;
    // Sent to itself, unblocked, a signal is taken before kill() returns.
    const bool sent = ::kill(::getpid(), sig) == 0;
    ::sigaction(sig, &before, nullptr);
    return sent && caughtSignal == sig;
}

TEST(FaultMatrix, TheFirstAndTheLastRealTimeSignalGiveTheTerminalBackFirst) {
    const auto [first, last] = programsRealTimeSignals();
    ASSERT_GT(first, 0) << ZANTIL_SIGNAL_NUMBERS " told no real-time signals";
    ASSERT_LE(first, last);
    std::vector<int> signals;
    std::string undelivered;
    for (const int sig : {first, first + 1, last - 1, last}) {
        if (systemDelivers(sig)) {
            signals.push_back(sig);
        } else {
            undelivered += (undelivered.empty() ? "" : ", ") + std::to_string(sig);
        }
    }
    expectEachSignalEndsTheGameAfterGivingTheTerminalBack(signals);
    if (!undelivered.empty()) {
        GTEST_SKIP() << "this system does not deliver the program's real-time signal(s) "
                     << undelivered << " (of " << first << " to " << last
                     << "), as qemu-user cannot; the others were tested";
    }
}

TEST(FaultMatrix, ClosingTheTerminalIsAHangUp) {
    for (const Phase phase : {Phase::blockedRead, Phase::typingANumber, Phase::finalWait}) {
        SCOPED_TRACE(name(phase));
        TerminalRun run;
        reach(run, phase);
        run.hangUp();
        EXPECT_EQ(run.wait(1s).signal, SIGHUP) << "killed by SIGHUP within a second";
    }
}

TEST(FaultMatrix, CtrlZAndCtrlBackslashUnderJobControlNeitherStopNorQuit) {
    TerminalRun run({.shell = {"/bin/bash", "--norc", "--noprofile", "-c",
                               R"(set -m; "$ZANTIL"; echo "status=$?")"}});
    ASSERT_TRUE(run.waitFor(prompt));
    const pid_t game = run.childProgram();
    ASSERT_GT(game, 0);
    run.type("\x1a");
    run.type("\x1c");
    // Both keys are taken, as keys or as signals, and the game reads on.
    ASSERT_TRUE(run.waitUntil([&](const std::string&) {
        return run.queuedInput() == 0 && testing_support::procStatField(game, 3) == "S";
    })) << "the game must neither stop nor quit";
    run.type("1 2 3 4 5 6\r");
    ASSERT_TRUE(run.waitUntil(hasVerdict));
    run.type("x");
    ASSERT_TRUE(run.waitFor("status=0\r\n")) << run.output();
    EXPECT_EQ(run.output().find("Stopped"), std::string::npos);
    EXPECT_EQ(run.wait().status, 0);
}

TEST(FaultMatrix, SixLinesPastedInOneBurstAreReadAsTyped) {
    TerminalRun run;
    ASSERT_TRUE(run.waitFor(prompt));
    run.type("5\r17\r23\r30\r41\r49\r");
    ASSERT_TRUE(run.waitUntil(hasVerdict));
    EXPECT_NE(run.output().find("49\r\n5 17 23 30 41 49\r\n"), std::string::npos);
    run.type("x");
    EXPECT_EQ(run.wait().status, 0);
    EXPECT_EQ(run.queuedInput(), 1);
    expectTerminalGivenBack(run);
}

TEST(FaultMatrix, ANormalEndLeavesTheFinalKeyQueued) {
    TerminalRun run;
    reach(run, Phase::finalWait);
    run.type("\x1b[A");
    EXPECT_EQ(run.wait().status, 0);
    EXPECT_EQ(run.queuedInput(), 3) << "an arrow key stays whole for the next reader";
    expectTerminalGivenBack(run);
}

// Ctrl-C typed at the terminal (0), or a signal sent from elsewhere.
std::string signalName(int sig) {
    return sig == 0 ? "Ctrl-C typed" : "signal " + std::to_string(sig);
}

void breakOrSignal(TerminalRun& run, int sig) {
    if (sig == 0) {
        run.type("\x03");
    } else {
        run.signal(sig);
    }
}

// The run after a break or a signal: a break ends it with 255 once the key
// that a terminal of its own waits for is typed, a signal ends it at once.
// Where the output is stalled, nothing shows when the wait for a key begins:
// keys are typed until the game ends.
void expectBreakOrSignalEnds(TerminalRun& run, int sig, bool stalled = false) {
    if (sig == 0 || sig == SIGINT) {
        if (stalled) {
            EXPECT_TRUE(run.floodUntilEnd("k")) << "the break must end the game";
        } else {
            EXPECT_TRUE(run.waitFor("^C\r\n"));
        }
        EXPECT_EQ((stalled ? run.wait() : run.endByAKey()).status, 255);
    } else {
        EXPECT_EQ(run.wait().signal, sig);
    }
    EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
}

TEST(FaultMatrix, ABreakOrASignalGetsThroughWhileTheOutputIsStalled) {
    // The terminal's output stopped, as by XOFF or a stalled line, before the
    // game's first line: its write cannot go on.
    for (const bool nonBlocking : {false, true}) {
        for (const int sig : {0, SIGINT, SIGTERM}) {
            SCOPED_TRACE(signalName(sig) + (nonBlocking ? ", non-blocking" : ""));
            TerminalRun run({.nonBlocking = nonBlocking, .outputStopped = true});
            ASSERT_TRUE(run.waitForModes());
            ASSERT_TRUE(run.waitAsleep()) << "the game must be held up in its write";
            breakOrSignal(run, sig);
            expectBreakOrSignalEnds(run, sig, true);
            EXPECT_EQ(run.nonBlocking(), nonBlocking) << "the flag is left as found";
        }
    }
    // Standard output a pipe that is full and that nobody reads.
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalName(sig) + ", a full pipe");
        const PipedRun run =
            runPiped("1 2\n", {.out = Stdout::stalled, .signalAfterPrompt = sig, .limit = 5s});
        if (sig == SIGINT) {
            EXPECT_EQ(run.ending.status, 255);
        } else {
            EXPECT_EQ(run.ending.signal, sig);
        }
    }
}

TEST(FaultMatrix, AStalledOutputIsWaitedOnWithoutUsingTheProcessor) {
    for (const bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        TerminalRun run({.nonBlocking = nonBlocking, .outputStopped = true});
        ASSERT_TRUE(run.waitForModes());
        ASSERT_TRUE(run.waitAsleep());
        const long before = run.cpuTicks();
        std::this_thread::sleep_for(2s);
        // The program ran between the two readings: they differ when it spins.
        // cppcheck-suppress duplicateExpression
        EXPECT_LE(run.cpuTicks() - before, 5) << "a stalled write must sleep, not spin";
        run.startOutput();
        ASSERT_TRUE(run.waitFor(prompt)) << "the lines held up come out whole";
        run.type("1 2 3 4 5 6\r");
        ASSERT_TRUE(run.waitUntil(hasVerdict));
        ASSERT_TRUE(run.waitAsleep());
        run.type("x");
        EXPECT_EQ(run.wait().status, 0);
        EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
    }
}

TEST(FaultMatrix, ASignalBlockedWhenTheGameStartedIsStillHonoured) {
    // A parent's blocked signals outlive exec; unlike ignored ones, they
    // ask nothing of the game.
    for (const int sig : {0, SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalName(sig) + " while blocked");
        TerminalRun run({.blockedSignals = {sig == 0 ? SIGINT : sig}});
        ASSERT_TRUE(run.waitFor(prompt));
        ASSERT_TRUE(run.waitAsleep());
        breakOrSignal(run, sig);
        expectBreakOrSignalEnds(run, sig);
        EXPECT_FALSE(run.nonBlocking());
    }
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalName(sig) + " while blocked, piped");
        const PipedRun run =
            runPiped("1 2\n", {.signalAfterPrompt = sig, .limit = 5s, .blockedSignals = {sig}});
        if (sig == SIGINT) {
            EXPECT_EQ(run.ending.status, 255);
        } else {
            EXPECT_EQ(run.ending.signal, sig);
        }
    }
}

TEST(FaultMatrix, StandardInputThatCanNeverBeReadIsError100AtOnce) {
    const std::string report = std::string(prompt) + "Runtime error 100 at ";
    // The game takes no modes of a terminal that it cannot read, whose own
    // modes add their CR to each line end.
    for (const Stdin in : {Stdin::writeEnd, Stdin::epoll, Stdin::pathOnly}) {
        SCOPED_TRACE(static_cast<int>(in));
        const PipedRun run = runPiped("", {.in = in, .limit = 5s});
        EXPECT_EQ(run.ending.status, 100);
        EXPECT_NE(run.out.find(report), std::string::npos) << run.out;
    }
    TerminalRun run({.writeOnlyInput = true});
    EXPECT_EQ(run.wait().status, 100) << "the terminal opened for writing only";
    EXPECT_NE(run.output().find("ENTER)\r\r\nRuntime error 100 at "), std::string::npos)
        << run.output();
    expectTerminalGivenBack(run);
}

TEST(FaultMatrix, ATimeOfDayThatCannotBeReadStillSeedsEachGameAnew) {
    // As with a 32-bit time_t after 2038: the clock of the time of day fails.
    const char* const given = std::getenv("ASAN_OPTIONS");
    const std::string sanitizer =
        std::string(given != nullptr ? given : "") + ":verify_asan_link_order=0";
    const testing_support::PipeOptions options{
        .environment = {{"LD_PRELOAD", ZANTIL_FAILING_CLOCK}, {"ASAN_OPTIONS", sanitizer}}};
    std::vector<std::string> draws;
    for (int game = 0; game < 2; ++game) {
        const PipedRun run = runPiped("1 2 3 4 5 6\n", options);
        ASSERT_EQ(run.ending.status, 0) << run.out;
        const auto lines = splitLines(run.out);
        ASSERT_GT(lines.size(), 6U);
        draws.push_back(lines[6]);
    }
    EXPECT_NE(draws[0], draws[1]) << "no two games may draw from the same fixed seed";
}

} // namespace
