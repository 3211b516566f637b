// SPDX-License-Identifier: MIT
// Whole games played by the real console services, line editor and number
// reader over the scripted platform: the exact dialogue for given raw draws,
// typed at a terminal and piped in, the order of the game's steps, and every
// way a game ends early.

#include "support/Dialogue.hpp"
#include "support/ScriptedPlatform.hpp"
#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testing_support::Played;
using testing_support::playScripted;
using testing_support::Script;
using testing_support::Signal;
using testing_support::verdictFor;

// Every run that gets its first write out begins with exactly this text. Later tests cut it off by
// its length to look at what follows, so a change here moves all of those offsets with it.
const std::string opening =
    "\r\nZANTIL - 6 from 49\r\n\r\nInput 6 numbers (after each one press ENTER)\r\n";

// One row holds the input and the expected result of a whole game. The draws are the raw numbers
// before the repair, while drawLine is what the game prints after it, so the two differ when a
// repeat was mirrored.
struct GameCase {
    const char* name;
    std::string keyboard;
    std::vector<int> draws;
    std::string echo;
    std::string drawLine;
    int hits;
    // Typed at a terminal, the keys would be edited: the case is piped only.
    bool pipedOnly = false;
};

// The x that ends each keyboard text is the key for the final wait, not part of the ticket. In the
// row where a repair makes a repeat, the first 10 meets the second and becomes 50 - 10 = 40, the
// second 10 then has no equal left, and the drawn 40 meets the new one and becomes 10. The
// ticket's 10, 10, 4 and 40 all count against 40 10 10 4 5 6, which gives 4 hits.
const GameCase games[] = {
    {"the game of the README, one number a line",
     "5\r\n17\r\n23\r\n30\r\n41\r\n49\r\nx",
     {3, 17, 44, 8, 25, 30},
     "5 17 23 30 41 49",
     "3 17 44 8 25 30",
     2},
    {"a repeat is shown repaired",
     "1 2 3 7 8 9\r\nx",
     {10, 10, 40, 4, 5, 6},
     "1 2 3 7 8 9",
     "40 10 10 4 5 6",
     0},
    {"the count is taken after the repair: the mirrored 40 counts",
     "40 41 42 43 44 45\r\nx",
     {10, 10, 3, 4, 5, 6},
     "40 41 42 43 44 45",
     "40 10 3 4 5 6",
     1},
    {"a repair that makes a repeat",
     "10 10 4 40 1 2\r\nx",
     {10, 10, 40, 4, 5, 6},
     "10 10 4 40 1 2",
     "40 10 10 4 5 6",
     4},
    {"two 25s stay", "25 3 4 5 6 7\r\nx", {25, 3, 25, 4, 5, 6}, "25 3 4 5 6 7", "25 3 25 4 5 6", 5},
    {"six hits, with repeats on the ticket",
     "7 7 7 7 7 7\r\nx",
     {1, 2, 3, 4, 5, 7},
     "7 7 7 7 7 7",
     "1 2 3 4 5 7",
     6},
    {"six hits in another order",
     "6 5 4 3 2 1\r\nx",
     {1, 2, 3, 4, 5, 6},
     "6 5 4 3 2 1",
     "1 2 3 4 5 6",
     6},
    {"three hits", "1 2 3 10 11 12\r\nx", {1, 2, 3, 4, 5, 6}, "1 2 3 10 11 12", "1 2 3 4 5 6", 3},
    {"a ticket entry typed twice counts twice",
     "7 7 1 2 3 4\r\nx",
     {7, 10, 11, 12, 13, 14},
     "7 7 1 2 3 4",
     "7 10 11 12 13 14",
     2},
    {"a number drawn twice counts once per ticket entry",
     "25 6 8 9 11 12\r\nx",
     {25, 25, 5, 40, 41, 42},
     "25 6 8 9 11 12",
     "25 25 5 40 41 42",
     1},
    {"no hit", "10 11 12 13 14 15\r\nx", {1, 2, 3, 4, 5, 6}, "10 11 12 13 14 15", "1 2 3 4 5 6", 0},
    {"forms of a number and numbers after the sixth",
     "07 +49 $31\r\n\r\n  0049\t1 2 0 99 abc\r\nx",
     {49, 1, 2, 30, 31, 32},
     "7 49 49 49 1 2",
     "49 1 2 30 31 32",
     5,
     true},
    {"lines that end in LF alone",
     "5\n17 23\n30 41 49 0\nx",
     {5, 6, 7, 8, 9, 10},
     "5 17 23 30 41 49",
     "5 6 7 8 9 10",
     1},
};

// How the game's input comes.
enum class Input { typed, piped, pipedByteByByte };

const char* nameOf(Input input) {
    switch (input) {
    case Input::typed:
        return "typed";
    case Input::piped:
        return "piped";
    case Input::pipedByteByByte:
        return "piped_byte_by_byte";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new enumerator has no name here.
    return "";
}

// A terminal sends CR alone for Enter.
std::string typedAt(std::string keys) {
    // Only the LF of a pair is erased and the search goes on from the CR that stays, so "5\r\n17"
    // becomes "5\r17". An LF without a CR before it is left alone and is typed as it stands.
    for (auto at = keys.find("\r\n"); at != std::string::npos; at = keys.find("\r\n", at)) {
        keys.erase(at + 1, 1);
    }
    return keys;
}

// The default draws serve the runs that end during ticket entry, where no draw is reached.
Script scriptOf(Input input, const std::string& keyboard,
                std::vector<int> draws = {1, 2, 3, 4, 5, 6}) {
    // A piece of one byte brings CR and LF, and the digits of one number, in separate reads. 4096
    // is longer than any input here, so a plain piped run gets its text in one piece. Fields not
    // named keep the defaults of Script.
    return {.terminal = input == Input::typed,
            .input = input == Input::typed ? typedAt(keyboard) : keyboard,
            .draws = std::move(draws),
            .piece = input == Input::pipedByteByByte ? 1U : 4096U};
}

using GameParam = std::tuple<GameCase, Input>;

// GoogleTest finds this overload through the namespace of GameCase and Input, the tuple's
// arguments, and uses it to describe the parameter of a failed test.
void PrintTo(const GameParam& param, std::ostream* out) {
    const auto& [c, input] = param;
    *out << c.name << ", " << nameOf(input) << ": keyboard " << testing_support::escaped(c.keyboard)
         << ", draws";
    for (const int number : c.draws) {
        *out << ' ' << number;
    }
    *out << ", " << c.hits << " hits";
}

// What a terminal shows of the typing: every line up to the sixth number's,
// each ended by CR LF.
std::string typedLines(const std::string& keyboard) {
    std::string shown;
    // Cutting after the last LF drops the final x, which is not echoed. Without any LF, rfind
    // gives npos, npos + 1 wraps to 0 and nothing is shown.
    for (const char ch : typedAt(keyboard.substr(0, keyboard.rfind('\n') + 1))) {
        // typedAt() has already reduced each CR LF to one CR, so no line end is doubled here. A
        // lone LF shows as CR LF too, because the terminal takes it as Enter.
        shown += ch == '\r' || ch == '\n' ? "\r\n" : std::string(1, ch);
    }
    return shown;
}

class WholeGame : public ::testing::TestWithParam<GameParam> {};

TEST_P(WholeGame, WritesTheExactDialogueAndEndsAfterTheKeyLeftUnread) {
    const auto& [c, input] = GetParam();
    const Played played = playScripted(scriptOf(input, c.keyboard, c.draws));
    // The ticket, the repaired draw and the verdict, with an empty line between them. This part is
    // the same however the input comes.
    const std::string dialogue =
        c.echo + "\r\n\r\n" + c.drawLine + "\r\n\r\n" + verdictFor(c.hits) + "\r\n";
    EXPECT_EQ(played.output, opening + dialogue) << c.name;
    EXPECT_EQ(played.status, 0) << c.name;
    EXPECT_TRUE(played.modesGivenBack);
    // Only a terminal run echoes. The output holds what the game wrote without the echo, and the
    // screen holds both, so the typed lines stand between the opening and the dialogue.
    if (input == Input::typed) {
        EXPECT_EQ(played.screen, opening + typedLines(c.keyboard) + dialogue) << c.name;
        EXPECT_EQ(played.unread, "x") << "the final key stays for the next reader";
    }
}

// Each row is played in all three ways, except that a pipedOnly row leaves out the typed one: 13
// rows, one of them pipedOnly, give 12 * 3 + 2 = 38 tests.
std::vector<GameParam> allGames() {
    std::vector<GameParam> all;
    for (const GameCase& c : games) {
        for (const Input input : {Input::typed, Input::piped, Input::pipedByteByByte}) {
            if (input != Input::typed || !c.pipedOnly) {
                all.emplace_back(c, input);
            }
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Games, WholeGame, ::testing::ValuesIn(allGames()),
                         [](const ::testing::TestParamInfo<GameParam>& test) {
                             // GoogleTest needs a unique name of letters, digits and underscores
                             // for each parameter. The row's text is turned into one and the way
                             // of input is added, so two rows must not share a name.
                             return testing_support::nameOf(std::get<0>(test.param).name) + "_" +
                                    nameOf(std::get<1>(test.param));
                         });

// This looks only at the table: the rows must cover 0 to 6 hits between them, so that the
// parameterized test meets all seven verdicts. A row removed without a substitute fails here.
TEST(WholeGame, EveryVerdictIsReached) {
    std::vector<bool> reached(7);
    for (const GameCase& c : games) {
        reached[static_cast<std::size_t>(c.hits)] = true;
    }
    EXPECT_EQ(reached, std::vector<bool>(7, true));
}

// Ctrl-D puts back the 5 that Backspace took from 45, and Ctrl-F brings back the whole line
// before, so the ticket is 1 2 3 4 45 45 and both 45s count. The literals are split because a hex
// escape takes every hex digit after it: "\x7f1" would be one escape, not Backspace and a 1.
TEST(WholeGame, TheTypedLinesAreEditedAndEchoed) {
    // Backspace, Ctrl-S twice, Ctrl-A, a lone Esc, an arrow, Ctrl-D and Ctrl-F.
    const std::string keys = "9\x7f"
                             "1\r22\x13\x13"
                             "2\r88\x01"
                             "3\r77\x1b\xff"
                             "4\x1b[A\r45\x7f\x04\r\x06\rx";
    const Played played = playScripted(scriptOf(Input::typed, keys, {1, 2, 3, 4, 5, 45}));
    EXPECT_EQ(played.output,
              opening + "1 2 3 4 45 45\r\n\r\n1 2 3 4 5 45\r\n\r\n" + verdictFor(6) + "\r\n");
    const std::string echo = "9\b \b1\r\n22\b \b\b \b2\r\n88\b \b\b \b3\r\n77\b \b\b \b4\r\n"
                             "45\b \b5\r\n45\r\n";
    // Each erased character appears as backspace, space, backspace. Only the part as long as the
    // expected echo is compared, as the dialogue follows it on the screen.
    EXPECT_EQ(played.screen.substr(opening.size(), echo.size()), echo);
    EXPECT_EQ(played.status, 0);
}

TEST(GameSequence, TakesItsStepsInOrderAndWritesEveryLineBeforeItWaits) {
    const Played played = playScripted(
        {.input = "10 10 4 40 1 2\r", .typedWhileWaiting = "x", .draws = {10, 10, 40, 4, 5, 6}});
    // The opening goes out in one write before the ticket is read, the rest
    // in one before the final wait.
    std::vector<std::string> expected = {"seed 4711", "write " + opening};
    // Six requests and no more: the second 10 is not drawn again, and the repair takes no random
    // number.
    for (int slot = 0; slot < 6; ++slot) {
        expected.emplace_back("random below 49");
    }
    expected.push_back("write 10 10 4 40 1 2\r\n\r\n40 10 10 4 5 6\r\n\r\n" + verdictFor(4) +
                       "\r\n");
    expected.emplace_back("wait");
    expected.emplace_back("exit 0");
    // The whole list is compared, so an additional write, or a step out of its place, fails the
    // test.
    EXPECT_EQ(played.events, expected);
    EXPECT_EQ(played.unread, "x");
}

TEST(GameSequence, WaitsForAKeyAfterTheVerdict) {
    const Played played = playScripted({.input = "1 2 3 4 5 6\r", .draws = {1, 2, 3, 4, 5, 6}});
    EXPECT_EQ(played.status, -1) << "without a key the game must go on waiting";
    // Guards the step back from the end of the list below.
    ASSERT_GE(played.events.size(), 3U);
    EXPECT_EQ(std::vector<std::string>(played.events.end() - 2, played.events.end()),
              (std::vector<std::string>{"wait", "exit -1"}));
    EXPECT_TRUE(played.output.ends_with(verdictFor(6) + "\r\n")) << "written before the wait";
}

// 305 and -207 both leave 49 when cut to one byte (305 - 256 and -207 + 256), so they show that
// the check sees the full value. In the last row the input ends before the third entry, which must
// give 201 as well.
TEST(GameSequence, ABadEntryEndsTheRunAtThatEntryWith201) {
    struct Case {
        std::string keyboard;
        // What the player typed after the bad entry's line, never read; the
        // input ends too soon for a terminal where it is null.
        const char* unreadWhenTyped;
    };
    const Case cases[] = {
        {"0\r\n", ""},
        {"7 50\r\n8\r\n", "8\r"},
        {"1 2 3 -3 4 5\r\n", ""},
        {"abc\r\n1 2\r\n", "1 2\r"},
        {"1 2 3 4 5 12a\r\nx", "x"},
        {"305 1\r\n", ""},
        {"1 -207\r\n", ""},
        {"1 2\r\n", nullptr},
    };
    for (const Case& c : cases) {
        for (const Input input : {Input::typed, Input::piped, Input::pipedByteByByte}) {
            if (input == Input::typed && c.unreadWhenTyped == nullptr) {
                continue;
            }
            SCOPED_TRACE(testing_support::escaped(c.keyboard) + ", " + nameOf(input));
            const Played played = playScripted(scriptOf(input, c.keyboard));
            EXPECT_EQ(played.status, 201);
            EXPECT_TRUE(played.modesGivenBack);
            // Must stop the test on failure, since substr() below throws when the output is
            // shorter than the opening.
            ASSERT_EQ(played.output.substr(0, opening.size()), opening);
            const std::string report = played.output.substr(opening.size());
            EXPECT_TRUE(testing_support::isErrorReport(report, 201)) << report;
            // The draw's check ends with 201 too, so the status alone does not tell which check
            // failed. These four characters do.
            EXPECT_EQ(report.substr(21, 4), "57B6") << "the ticket entry check in game/Game.cpp";
            if (input == Input::typed) {
                EXPECT_EQ(played.unread, c.unreadWhenTyped)
                    << "the entry is checked as it is stored";
            }
        }
    }
}

// The ticket's line, 11 characters and CR LF, makes the 13 added to the opening. It is out before
// the draw fails, while no draw line follows it.
TEST(GameSequence, ADrawOutsideTheRangeEndsTheRunAtItsCheck) {
    const Played played =
        playScripted(scriptOf(Input::piped, "1 2 3 4 5 6\n", {1, 2, 3, 4, 5, 50}));
    EXPECT_EQ(played.status, 201);
    ASSERT_EQ(played.output.substr(0, opening.size() + 13), opening + "1 2 3 4 5 6\r\n");
    const std::string report = played.output.substr(opening.size() + 13);
    EXPECT_TRUE(testing_support::isErrorReport(report, 201)) << report;
    EXPECT_EQ(report.substr(21, 4), "F750") << "the draw's check in game/Draw.cpp";
}

// Each signalAfter equals the length of its input, so the break comes once all keys are taken: 12
// is the full ticket with its Enter, which puts that break in the final wait. Ctrl-C is itself a
// key and needs no signal.
TEST(GameSequence, ABreakEndsTheRunWithCaretCAnd255) {
    struct Case {
        const char* name;
        Script script;
        const char* screenEnd;
    };
    const Case cases[] = {
        {"Ctrl-C typed",
         {.input = "12 3\x03"
                   "4\r"},
         "12 3^C\r\n"},
        {"a break while a number is typed",
         {.input = "12 3", .signal = Signal::breakRequest, .signalAfter = 4},
         "12 3^C\r\n"},
        {"a break in the final wait",
         {.input = "1 2 3 4 5 6\r",
          .draws = {1, 2, 3, 4, 5, 6},
          .signal = Signal::breakRequest,
          .signalAfter = 12},
         "\r\n^C\r\n"},
        {"a break while piped input is read",
         {.terminal = false, .input = "1 2\n", .signal = Signal::breakRequest, .signalAfter = 4},
         "ENTER)\r\n^C\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played played = playScripted(c.script);
        EXPECT_EQ(played.status, 255);
        EXPECT_TRUE(played.output.ends_with("^C\r\n")) << played.output;
        EXPECT_TRUE(played.screen.ends_with(c.screenEnd))
            << testing_support::escaped(played.screen);
        EXPECT_EQ(played.unread, "") << "the break empties the keyboard's queue";
        EXPECT_TRUE(played.modesGivenBack);
        ASSERT_GE(played.events.size(), 3U);
        // The queue is emptied before the last two events of the run, so keys typed ahead, such as
        // the 4 and Enter after Ctrl-C, do not reach the next reader.
        EXPECT_EQ(played.events[played.events.size() - 3], "discard");
    }
}

TEST(GameSequence, ASignalThatEndsTheRunGivesTheModesBackFirst) {
    const Played played =
        playScripted({.input = "1 2", .signal = Signal::terminate, .signalAfter = 2});
    EXPECT_EQ(played.status, -2) << "ended by the signal";
    EXPECT_TRUE(played.modesGivenBack);
    // Unlike a break, this end writes nothing: no caret C and no error report.
    EXPECT_EQ(played.output, opening);
}

// The opening is the first write, so the run ends there and the ticket in the input plays no part.
TEST(GameSequence, AFailedWriteEndsTheRunWith101) {
    for (const bool terminal : {true, false}) {
        const Played played =
            playScripted({.terminal = terminal, .input = "1 2 3 4 5 6\r", .failedWrites = true});
        EXPECT_EQ(played.status, 101) << terminal;
        EXPECT_EQ(played.output, "");
        EXPECT_TRUE(played.modesGivenBack);
    }
}

} // namespace
