// SPDX-License-Identifier: MIT
// The fault matrix of the README: each row run against the built program.

#include "support/Dialogue.hpp"
#include "support/Program.hpp"
#include "support/TermInfoFiles.hpp"

#include <csignal>
#include <gtest/gtest.h>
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
    EXPECT_LT(run.peakKilobytes, 16 * 1024) << "the 32 MB line must not be held in memory";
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
    EXPECT_EQ(run.wait().status, 201) << "the printable bytes form one run that is no number";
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
            const auto ending = run.wait();
            if (sig == 0 || sig == SIGINT) {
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
    TerminalRun run;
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

TEST(FaultMatrix, EverySignalThatEndsAProcessGivesTheTerminalBackFirst) {
    std::vector<int> signals = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                SIGXFSZ, SIGSYS, SIGTRAP, SIGPOLL, SIGPWR, SIGRTMIN, SIGRTMAX,
                                // Faults, sent from elsewhere
                                SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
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

} // namespace
