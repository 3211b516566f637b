// SPDX-License-Identifier: MIT
// The built program with standard input and output on pipes and files.

#include "support/Dialogue.hpp"
#include "support/PipedRun.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testing_support::expectedVerdict;
using testing_support::numberLine;
using testing_support::PipedRun;
using testing_support::runPiped;
using testing_support::Stdin;
using testing_support::Stdout;

// Runs the built program with its standard streams on pipes, files and devices, and checks the
// bytes it writes and how it ends. Each test hands its input to runPiped and judges the PipedRun
// that comes back, so no test depends on another. The opening text below is both an expected value
// and a measure: its size is the offset where the echoed ticket or the error report begins. A
// whole game ends with status 0, a bad or missing number with 201, a failed read with 100 and a
// failed write with 101.
const std::string opening =
    "\r\nZANTIL - 6 from 49\r\n\r\nInput 6 numbers (after each one press ENTER)\r\n";

// The line that echoes the ticket: the first line after the opening.
std::string echoLine(const PipedRun& run) {
    // Output shorter than the opening compares unequal too, so the substr below never starts past
    // the end. The marker equals no ticket, and so shows up in the failed comparison.
    if (run.out.compare(0, opening.size(), opening) != 0) {
        return "<no opening>";
    }
    const auto end = run.out.find("\r\n", opening.size());
    return run.out.substr(opening.size(), end - opening.size());
}

TEST(PipedGame, PlaysAWholeGameLineByLine) {
    const PipedRun run = runPiped("5\n17\n23\n30\n41\n49\n");
    const auto lines = testing_support::splitLines(run.out);
    ASSERT_EQ(lines.size(), 9U) << run.out;
    EXPECT_EQ(run.out.substr(0, opening.size()), opening);
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n") << "the cursor ends on a line of its own";
    EXPECT_EQ(lines[4], "5 17 23 30 41 49");
    EXPECT_EQ(lines[5], "");
    const auto draw = numberLine(lines[6]);
    ASSERT_TRUE(draw) << lines[6];
    EXPECT_TRUE(std::all_of(draw->begin(), draw->end(), [](int n) { return n >= 1 && n <= 49; }));
    EXPECT_EQ(lines[7], "");
    // The draw changes from run to run, so the expected verdict is worked out from the draw that
    // was printed.
    EXPECT_EQ(lines[8], expectedVerdict({5, 17, 23, 30, 41, 49}, *draw));
    EXPECT_TRUE(run.ending.exited());
    EXPECT_EQ(run.ending.status, 0) << "end of input ends the final wait";
}

TEST(PipedGame, PlaysAWholeGameFromAFileAndEndsWithIt) {
    const PipedRun run = runPiped("1 2 3 4 5 6 0\n5 6\n", {.in = Stdin::file});
    EXPECT_EQ(echoLine(run), "1 2 3 4 5 6");
    EXPECT_TRUE(testing_support::hasVerdict(run.out)) << run.out;
    EXPECT_EQ(run.ending.status, 0);
    EXPECT_EQ(runPiped("1 2 3 77\n", {.in = Stdin::file}).ending.status, 201);
}

TEST(PipedGame, GamesStartedAtDifferentTimesDrawDifferently) {
    std::set<std::string> draws;
    for (int game = 0; game < 8; ++game) {
        const PipedRun run = runPiped("1 2 3 4 5 6\n");
        const auto lines = testing_support::splitLines(run.out);
        ASSERT_EQ(lines.size(), 9U) << run.out;
        draws.insert(lines[6]);
        std::this_thread::sleep_for(30ms);
    }
    // Seven different draws out of eight let one pair coincide by chance.
    EXPECT_GE(draws.size(), 7U) << "the draw must follow the time of day";
}

TEST(PipedGame, EchoesTheTicketInNumberLineFormWhateverTheSpacing) {
    struct Case {
        const char* input;
        const char* echo;
    };
    // Repeated numbers are accepted, `$` marks hexadecimal ($31 is 49, $1f is 31), and the last
    // case has no line end: the end of input completes the ticket.
    const Case cases[] = {
        {"5 17 23 30 41 49\n", "5 17 23 30 41 49"},
        {"5 17 23 30 41 49\r\n", "5 17 23 30 41 49"},
        {"\n\n  5\t17\r\n\r\n23   30\n41 49 50 abc 0\n", "5 17 23 30 41 49"},
        {"07 007 +49 $31 $1f 0049\n", "7 7 49 49 31 49"},
        {"3 3 3 3 3 3\n", "3 3 3 3 3 3"},
        {"1 2 3 4 5 6", "1 2 3 4 5 6"},
    };
    for (const Case& c : cases) {
        const PipedRun run = runPiped(c.input);
        EXPECT_EQ(echoLine(run), c.echo) << c.input;
        EXPECT_EQ(run.ending.status, 0) << c.input;
    }
}

TEST(PipedGame, NumbersAfterTheSixthOnItsLineAreNeverRead) {
    // A 0 after the sixth number would stop the run if it were read.
    const PipedRun run = runPiped("1 2 3 4 5 6 0 99\n0\n");
    EXPECT_EQ(echoLine(run), "1 2 3 4 5 6");
    EXPECT_EQ(run.ending.status, 0);
}

TEST(PipedGame, ABadEntryStopsTheRunWithError201AndNoEchoLine) {
    // These lie just outside 1 to 49, are no whole number, have a sign or `$` without digits,
    // exceed a signed 32-bit integer by one, or stop before the sixth number.
    for (const char* input : {"0\n", "50\n", "-3\n", "abc\n", "5 12a\n", "+\n", "$\n",
                              "1 2 3 4 5 2147483648\n", "1 2 3 $ff\n", "1 2 3\n", ""}) {
        const PipedRun run = runPiped(input);
        ASSERT_EQ(run.out.substr(0, opening.size()), opening) << input;
        const std::string rest = run.out.substr(opening.size());
        EXPECT_TRUE(testing_support::isErrorReport(rest, 201)) << input << " gave " << rest;
        EXPECT_EQ(run.ending.status, 201) << input;
    }
}

TEST(PipedGame, EachBadEntrySiteReportsTheSameLocationFromRunToRun) {
    const PipedRun first = runPiped("0\n");
    const PipedRun second = runPiped("1 2 3 4 5 77\n");
    // The whole outputs are equal, location included, though one run fails at its first number and
    // the other at its sixth.
    EXPECT_EQ(first.out, second.out);
}

TEST(PipedGame, EndsWith201WithoutWaitingWhenInputIsEmptyOrMissing) {
    for (const Stdin in : {Stdin::devNull, Stdin::pipe}) {
        const PipedRun run = runPiped("", {.in = in});
        EXPECT_EQ(run.ending.status, 201);
        ASSERT_GT(run.out.size(), opening.size());
        EXPECT_TRUE(testing_support::isErrorReport(run.out.substr(opening.size()), 201)) << run.out;
    }
}

TEST(PipedGame, AClosedStandardInputIsAFailedRead) {
    // A closed descriptor makes the read itself fail, hence 100; an input that is merely empty
    // gives 201.
    const PipedRun run = runPiped("", {.in = Stdin::closed});
    EXPECT_EQ(run.ending.status, 100);
    EXPECT_NE(run.out.find("Runtime error 100 at "), std::string::npos);
}

TEST(PipedGame, AFailedWriteEndsTheRunWithError101) {
    EXPECT_EQ(runPiped("1 2 3 4 5 6\n", {.out = Stdout::devFull}).ending.status, 101);
    const PipedRun gone = runPiped("1 2 3 4 5 6\n", {.out = Stdout::closedReader});
    // Writing to a pipe without a reader raises SIGPIPE, which by default kills the process; a
    // normal exit shows that the program met the failed write itself.
    EXPECT_TRUE(gone.ending.exited()) << "a closed pipe must not kill the program";
    EXPECT_EQ(gone.ending.status, 101);
}

TEST(PipedGame, AKeyAlreadyReadAfterTheTicketEndsTheFinalWaitAtOnce) {
    // The pipe stays open: only the byte already read can end the wait.
    const PipedRun run = runPiped("1 2 3 4 5 6\nx\n", {.keepInputOpen = true, .limit = 3s});
    EXPECT_EQ(echoLine(run), "1 2 3 4 5 6");
    EXPECT_EQ(run.ending.status, 0);
}

} // namespace
