// SPDX-License-Identifier: MIT
// The built program in a real pseudo-terminal.

#include "support/Dialogue.hpp"
#include "support/Screen.hpp"
#include "support/TerminalRun.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testing_support::sameModes;
using testing_support::screenLines;
using testing_support::TerminalOptions;
using testing_support::TerminalRun;

// Plays whole games in a pseudo-terminal and checks what the player would see and what each run
// leaves behind: echoed text, exit status, terminal modes and unread input. Most tests start a
// TerminalRun, wait for the prompt, type keys and wait for the resulting output before the next
// step, so that typing never races the game. Waits are asserted, because the steps after them mean
// nothing without them. A finished draw ends with status 0, a refused entry with 201 and a break
// with 255.
constexpr const char* prompt = "Input 6 numbers (after each one press ENTER)";

// Compares what is left on the screen rather than the raw bytes: an entry typed as 9, Backspace, 1
// comes out as the line "1".
std::vector<std::string> screen(const TerminalRun& run) {
    return screenLines(run.output());
}

TEST(TerminalGame, EchoesTypingAndTheTicketThenWaitsForAKeyLeftQueued) {
    TerminalRun run;
    ASSERT_TRUE(run.waitFor(prompt));
    for (const char* number : {"5\r", "17\r", "23\r", "30\r", "41\r", "49\r"}) {
        run.type(number);
    }
    ASSERT_TRUE(run.waitFor("5 17 23 30 41 49\r\n\r\n"));
    ASSERT_TRUE(run.waitUntil(testing_support::hasVerdict));
    const auto lines = screen(run);
    // Twelve lines are known beforehand; the draw, an empty line, the verdict and the cursor's
    // empty line make sixteen.
    ASSERT_EQ(lines.size(), 16U) << run.output();
    const std::vector<std::string> expected = {
        "",   "ZANTIL - 6 from 49", "", prompt, "5", "17", "23", "30", "41",
        "49", "5 17 23 30 41 49",   ""};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12), expected);
    // The draw is not known in advance, so it is read back from the screen and the expected
    // verdict is worked out from it.
    const auto draw = testing_support::numberLine(lines[12]);
    ASSERT_TRUE(draw) << lines[12];
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], testing_support::expectedVerdict({5, 17, 23, 30, 41, 49}, *draw));
    EXPECT_EQ(lines[15], "") << "the cursor stands at the start of line 16";

    // A game still printing would also not have ended; only once it sleeps does the next check
    // show that it waits for a key.
    ASSERT_TRUE(run.waitAsleep());
    EXPECT_EQ(run.wait(0ms).status, -1) << "the program must wait for a key";
}

TEST(TerminalGame, EndsAfterTheFinalKeyAndLeavesItQueuedAndTheModesAsFound) {
    TerminalRun run;
    ASSERT_TRUE(run.waitFor(prompt));
    run.type("1 2 3 4 5 6\r");
    // The line shows twice: first as the echo of the typing, then as the ticket.
    ASSERT_TRUE(run.waitFor("1 2 3 4 5 6\r\n1 2 3 4 5 6\r\n"));
    ASSERT_TRUE(run.waitUntil(testing_support::hasVerdict));
    ASSERT_TRUE(run.waitAsleep());
    run.type("q");
    EXPECT_EQ(run.wait().status, 0);
    // The one queued byte is the q: it ends the wait without being read.
    EXPECT_EQ(run.queuedInput(), 1) << "the final key stays for the next reader";
    EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
}

TEST(TerminalGame, EditingKeysActOnTheLine) {
    TerminalRun run;
    ASSERT_TRUE(run.waitFor(prompt));
    // The literal is split because a hex escape takes in every hex digit that follows: the 1 would
    // become part of the escape.
    run.type("9\x7f"
             "1\r"); // Backspace
    // The two Ctrl-S clear 22 and do not freeze the output, so the line ends as 2.
    run.type("22\x13"
             "\x13"
             "2\r"); // Ctrl-S twice
    run.type("88\x01"
             "3\r");    // Ctrl-A
    run.type("77\x1b"); // a lone Esc, then a pause
    // Without the pause the 4 would follow the Esc at once and could be taken for the rest of a
    // key; with it, the Esc clears 77.
    std::this_thread::sleep_for(200ms);
    run.type("4\x1b[A\x1b[D\x1bOQ\r"); // arrows and F2 ignored
    run.type("\x1a\x1c\x16\x0f\x11"
             "45\x7f\r");               // Ctrl-Z, Ctrl-\, Ctrl-V, Ctrl-O, Ctrl-Q ignored
    // One Backspace removes both bytes of the character, and the two Ctrl-D together bring back
    // that character and nothing more.
    run.type("\xc3\xa9\x7f\x04\x04\r"); // a removed two-byte character, then Ctrl-D twice
    ASSERT_TRUE(run.waitFor("Runtime error 201 at "))
        << "Ctrl-D brought back the removed character, which is no number";
    auto lines = screen(run);
    ASSERT_GE(lines.size(), 11U);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.begin() + 10),
              (std::vector<std::string>{"1", "2", "3", "4", "4", "\xc3\xa9"}));
    EXPECT_EQ(run.endByAKey().status, 201);
    EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
}

TEST(TerminalGame, TheBytesOfOneKeyMayArriveApartWithinTheEscDelay) {
    // A machine too busy to keep the gaps well inside the delay proves
    // nothing either way; such a try is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        TerminalRun run;
        ASSERT_TRUE(run.waitFor(prompt));
        // The clock is read around the writes, not just the sleeps, so that time lost in sending
        // counts too. The gaps should be near 10 and 30 ms; one of 80 ms, say, discards the try
        // and starts a new run.
        const auto start = std::chrono::steady_clock::now();
        run.type("1\x1b");
        std::this_thread::sleep_for(10ms);
        run.type("[");
        const auto middle = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(30ms);
        run.type("A");
        const auto end = std::chrono::steady_clock::now();
        if (std::max(middle - start, end - middle) > std::chrono::milliseconds(70)) {
            continue;
        }
        // With the arrow ignored, the 1 typed earlier joins the 2 to make 12, the first of six
        // numbers. Bytes taken as separate keys would instead clear the 1 and type "[A".
        run.type("2 3 4 5 6 7\r");
        EXPECT_TRUE(run.waitFor("12 3 4 5 6 7\r\n12 3 4 5 6 7\r\n")) << run.output();
        return;
    }
    GTEST_SKIP() << "the machine was too busy to send the bytes in time";
}

TEST(TerminalGame, AnEscWithNothingAfterItWithinTheDelayIsALoneEsc) {
    TerminalRun run;
    ASSERT_TRUE(run.waitFor(prompt));
    run.type("12\x1b");
    std::this_thread::sleep_for(400ms);
    run.type("[\r");
    ASSERT_TRUE(run.waitFor("Runtime error 201 at ")) << "[ is typed, and is no number";
    // The Esc wipes 12 with one "\b \b" for each character, and the [ sent after the delay is
    // echoed as ordinary text.
    EXPECT_NE(run.output().find("12\b \b\b \b[\r\n"), std::string::npos) << run.output();
    EXPECT_EQ(run.endByAKey().status, 201);
}

TEST(TerminalGame, KeysTypedBeforeTheProgramIsReadyAreReadAsTyped) {
    // There is no wait for the prompt here, as the input is there from the start; two lines of
    // three numbers make up the ticket.
    TerminalRun run({.typeahead = "1 2 3\r4 5 6\r"});
    ASSERT_TRUE(run.waitUntil(testing_support::hasVerdict));
    run.type("k");
    EXPECT_EQ(run.wait().status, 0);
    EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
}

TEST(TerminalGame, CtrlCDuringEntryEndsWithCaretCAnd255InEveryTerminal) {
    // A terminal that is not the game's controlling terminal sends no signal
    // for Ctrl-C: the key itself must break the run.
    for (const bool controlling : {true, false}) {
        for (const bool typed : {true, false}) {
            SCOPED_TRACE(std::string(controlling ? "controlling" : "not controlling") +
                         (typed ? ", Ctrl-C typed" : ", SIGINT sent"));
            TerminalRun run({.controlling = controlling});
            ASSERT_TRUE(run.waitFor(prompt));
            run.type("12 3");
            // A signal is not ordered with typed bytes and could overtake them, so the echo must
            // be seen before the break is sent.
            ASSERT_TRUE(run.waitFor("12 3"));
            if (typed) {
                // Unsplit, "\x034" would be the single character 4 and no Ctrl-C. The 4 is typed
                // behind the break to show that it is thrown away.
                run.type("\x03"
                         "4");
            } else {
                run.signal(SIGINT);
            }
            // The terminal is the game's own where it controls it.
            ASSERT_TRUE(run.waitFor("^C\r\n"));
            EXPECT_EQ((controlling ? run.endByAKey() : run.wait()).status, 255);
            EXPECT_NE(run.output().find("12 3^C\r\n"), std::string::npos);
            EXPECT_EQ(run.queuedInput(), 0) << "the break empties the queue";
            EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
        }
    }
}

TEST(TerminalGame, BytesThatAreNoValidUtf8AreNeverEchoed) {
    // Each entry breaks UTF-8 in its own way. For example, e0 9b 80 carries the bits of 0x6C0,
    // which fit in two bytes, so the three-byte form is not allowed.
    const char* invalid[] = {
        "\xe0\x9b\x80",     // an overlong form of U+06C0
        "\xc1\xbf",         // an overlong form of U+007F
        "\xf0\x8f\xbf\xbf", // an overlong form of U+FFFF
        "\xed\xa0\x80",     // a UTF-16 surrogate
        "\xf4\x90\x80\x80", // above U+10FFFF
        "\xbf",             // a stray continuation byte
        "\xe2\x82",         // a lead byte cut short by the next key
    };
    for (const char* bytes : invalid) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        TerminalRun run;
        ASSERT_TRUE(run.waitFor(prompt));
        // The Backspace takes the 7 back: the bytes before it put nothing on the line.
        run.type(std::string("1 2 3 4 5 67") + bytes +
                 "\x7f"
                 "\r");
        ASSERT_TRUE(run.waitUntil(testing_support::hasVerdict)) << run.output();
        // Any echo of the invalid bytes would stand between 67 and the "\b \b" that removes the 7.
        // In the cut-short case the Backspace must still act as a key of its own.
        EXPECT_NE(run.output().find("67\b \b\r\n1 2 3 4 5 6\r\n"), std::string::npos)
            << testing::PrintToString(run.output());
        ASSERT_TRUE(run.waitAsleep());
        run.type("x");
        EXPECT_EQ(run.wait().status, 0);
    }
}

TEST(TerminalGame, ABadEntryStopsWith201AndGivesTheModesBack) {
    TerminalRun run;
    ASSERT_TRUE(run.waitFor(prompt));
    // The 7 is in range; 50 is just past the highest number, 49, and is refused.
    run.type("7 50\r");
    EXPECT_TRUE(run.waitFor("7 50\r\nRuntime error 201 at "));
    EXPECT_EQ(run.endByAKey().status, 201);
    EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
}

TEST(TerminalGame, TheFinalWaitSleepsInsteadOfSpinning) {
    TerminalRun run;
    ASSERT_TRUE(run.waitFor(prompt));
    run.type("1 2 3 4 5 6\r");
    ASSERT_TRUE(run.waitUntil(testing_support::hasVerdict));
    ASSERT_TRUE(run.waitAsleep());
    const long before = run.cpuTicks();
    int sleeping = 0;
    // Twenty looks 20 ms apart cover about 400 ms, which is 40 ticks at 100 a second.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(20ms);
        sleeping += run.state() == 'S' ? 1 : 0;
    }
    EXPECT_EQ(sleeping, 20);
    // The program ran between the two readings: they differ when it spins.
    // cppcheck-suppress duplicateExpression
    EXPECT_LE(run.cpuTicks() - before, 1) << "a busy wait burns about 40 ticks here";
    run.type("x");
    EXPECT_EQ(run.wait().status, 0);
}

// Started on a terminal of its own, as a desktop menu or `xterm -e` starts
// it, the game leads the terminal's session; the terminal closes with it.
TEST(OwnTerminal, AReportOrABreakWaitsForAKeyThatIsNotEchoed) {
    struct Case {
        const char* name;
        const char* keys; // the last of them typed ahead of the last line
        const char* lastLine;
        int status;
    };
    // In both cases the x is already queued when the last line appears: behind the Enter that
    // submits 50, or behind the Ctrl-C.
    const Case cases[] = {
        {"a bad entry", "7 50\rx", "Runtime error 201 at ", 201},
        {"a break", "7\x03x", "^C\r\n", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalRun run;
        ASSERT_TRUE(run.waitFor(prompt));
        run.type(c.keys);
        ASSERT_TRUE(run.waitFor(c.lastLine));
        ASSERT_TRUE(run.waitAsleep());
        EXPECT_EQ(run.state(), 'S') << "the key typed ahead must not end the wait";
        // Only output after this point is searched, so that a y already on the screen does not
        // count as an echo.
        const std::size_t shown = run.output().size();
        run.type("y");
        EXPECT_EQ(run.wait().status, c.status);
        EXPECT_EQ(run.output().find('y', shown), std::string::npos) << "the key is not echoed";
        EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
    }
}

TEST(OwnTerminal, ASignalThatEndsTheRunEndsTheWaitForAKey) {
    // The report is already up with status 201 pending, yet the signal must decide how the run
    // ends, and the modes must still be restored.
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TerminalRun run;
        ASSERT_TRUE(run.waitFor(prompt));
        run.type("50\r");
        ASSERT_TRUE(run.waitFor("Runtime error 201 at "));
        ASSERT_TRUE(run.waitAsleep());
        run.signal(sig);
        EXPECT_EQ(run.wait().signal, sig) << "ended by the signal, not with the report's status";
        EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
    }
}

TEST(OwnTerminal, FromAShellOrAScriptOrWithOutputElsewhereItEndsAtOnce) {
    struct Case {
        const char* name;
        TerminalOptions options;
        const char* after; // what shows once the game has ended
    };
    // The shells print the game's status after it ends, which shows that it needed no key. The
    // last case has no shell, so its status is read from the run itself.
    const Case cases[] = {
        {"a shell", {.shell = {"/bin/bash", "--norc", "--noprofile", "-i"}}, "status=201"},
        {"a script", {.shell = {"/bin/sh", "-c", R"("$ZANTIL"; echo "status=$?")"}}, "status=201"},
        {"output to a file", {.readOnlyInput = true}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalRun run(c.options);
        // Only the interactive shell has to be given the command by typing. Its echo holds
        // "status=$?" and not "status=201", so it cannot satisfy the wait below.
        if (!c.options.shell.empty() && c.options.shell.back() == "-i") {
            ASSERT_TRUE(run.waitFor("$ "));
            run.type(R"("$ZANTIL"; echo "status=$?")"
                     "\r");
        }
        // The prompt cannot serve as the sign of readiness here, since one case sends the output
        // elsewhere.
        ASSERT_TRUE(run.waitForModes());
        run.type("0\r");
        if (c.after != nullptr) {
            EXPECT_TRUE(run.waitFor(c.after)) << "with no key typed: " << run.output();
        } else {
            EXPECT_EQ(run.wait().status, 201) << "with no key typed";
        }
    }
}

} // namespace
