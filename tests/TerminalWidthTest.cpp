// SPDX-License-Identifier: MIT
// What the screen shows is what the game reads: lines typed with wide,
// combining and zero-width characters, in tmux, a terminal emulator whose own
// width tables decide where each character stands and what Backspace wipes;
// and lines wider than the window, in a pseudo-terminal of a set width read
// with a screen model that wraps as xterm does (tmux wraps Backspace back,
// xterm does not).

#include "support/Dialogue.hpp"
#include "support/Screen.hpp"
#include "support/TerminalRun.hpp"
#include "support/TestNames.hpp"
#include "support/TmuxRun.hpp"
#include "support/Utf8.hpp"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::TerminalOptions;
using testing_support::TerminalRun;
using testing_support::TmuxRun;
using testing_support::utf8;
using namespace std::string_literals;
using namespace std::chrono_literals;

// Plays one whole game per case in its own tmux run. The test waits for the prompt, types the line
// and waits for a verdict, so the rows it then reads come from a finished draw. The first row
// under the prompt is the line as the terminal shows it, the second the ticket as the game read
// it, and both must agree.
constexpr const char* prompt = "Input 6 numbers (after each one press ENTER)";

// A line of keys typed at the prompt, and the ticket it makes.
struct ScreenCase {
    const char* name;
    std::string keys;
    const char* ticket;
};

// Google Test finds this by argument-dependent lookup, so it must stay in the namespace of
// ScreenCase.
void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.name << ": keys " << testing_support::escaped(c.keys);
}

bool showsVerdict(const std::vector<std::string>& lines) {
    // The draw is unknown to the test, so the verdict for any count of hits from 0 to 6 will do.
    for (int hits = 0; hits <= 6; ++hits) {
        if (std::find(lines.begin(), lines.end(), testing_support::verdictFor(hits)) !=
            lines.end()) {
            return true;
        }
    }
    return false;
}

std::string shown(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

class TypedInTmux : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(TypedInTmux, ShowsTheLineThatTheTicketReads) {
    const ScreenCase& c = GetParam();
    const TmuxRun run;
    ASSERT_TRUE(run.started()) << "tmux did not start (tools/packages: the group test)";
    ASSERT_TRUE(run.waitUntil([](const std::vector<std::string>& lines) {
        // The whole row must equal the prompt; a prompt still being written does not match.
        return std::find(lines.begin(), lines.end(), prompt) != lines.end();
    })) << shown(run.screen());
    run.type(c.keys + "\r");
    ASSERT_TRUE(run.waitUntil(showsVerdict)) << shown(run.screen());
    const std::vector<std::string> lines = run.screen();
    const auto at = std::find(lines.begin(), lines.end(), prompt);
    ASSERT_LT(at + 2, lines.end()) << shown(lines);
    EXPECT_EQ(at[2], c.ticket) << shown(lines);
    // Catches faults that the ticket alone hides: if Backspace wiped one column of a two-column
    // character, the ticket could be right while the row above it was not.
    EXPECT_EQ(at[1], at[2]) << "the typed line on the screen is not the ticket read\n"
                            << shown(lines);
    run.type("q");
    EXPECT_EQ(run.wait(), 0) << shown(run.screen());
}

// A string of its own, because in one literal the 2 that follows would be read as part of the hex
// escape.
const std::string backspace = "\x7f";

// One Backspace takes the e together with its accent, so the second takes the 1 and the ticket
// starts with 2. The zero-width space likewise needs no Backspace of its own. After Ctrl-A and
// Ctrl-F two Backspaces take the two wide characters, and the 1 joins the 2 as 12.
INSTANTIATE_TEST_SUITE_P(
    Characters, TypedInTmux,
    ::testing::Values(ScreenCase{"a wide character removed",
                                 "1"s + utf8(0x4E2D) + backspace + "2 3 4 5 6 7", "12 3 4 5 6 7"},
                      ScreenCase{"a fullwidth digit removed",
                                 "1"s + utf8(0xFF11) + backspace + "2 3 4 5 6 7", "12 3 4 5 6 7"},
                      ScreenCase{"an emoji removed",
                                 "1"s + utf8(0x1F600) + backspace + "2 3 4 5 6 7", "12 3 4 5 6 7"},
                      ScreenCase{"a combining mark and two Backspaces",
                                 "1e"s + utf8(0x0301) + backspace + backspace + "2 3 4 5 6 7",
                                 "2 3 4 5 6 7"},
                      ScreenCase{"a zero-width space",
                                 "1"s + utf8(0x200B) + backspace + "2 3 4 5 6 7", "2 3 4 5 6 7"},
                      ScreenCase{"wide characters removed with Ctrl-A, brought back with Ctrl-F",
                                 "1"s + utf8(0x4E2D) + utf8(0xFF12) + "\x01\x06" + backspace +
                                     backspace + "2 3 4 5 6 7",
                                 "12 3 4 5 6 7"}),
    [](const ::testing::TestParamInfo<ScreenCase>& param) {
        // Google Test allows no spaces or punctuation but underscores in these names, and the case
        // names have both.
        return testing_support::nameOf(param.param.name);
    });

// A line wider than the window: the keys typed, with a pause where one
// stands, the line the screen shows on its rows, and the terminal.
struct WideLineCase {
    const char* name;
    std::vector<std::string> keys; // typed one after the other, a pause between
    std::string line;              // of one-column characters
    std::size_t rows;              // that it takes on the screen
    std::string term = "xterm";
    bool wrapsBack = false; // the terminal's Backspace wraps back, as its entry says
    // What the echo moves the cursor up by, of CUU and reverse index, where
    // it matters; empty: by neither, Backspace wraps back.
    std::optional<std::string> up{};
};

void PrintTo(const WideLineCase& c, std::ostream* out) {
    *out << c.name << " (TERM=" << c.term << ")";
}

constexpr unsigned short windowWidth = 80;
const std::string ticket = "1 2 3 4 5 6";

std::string times(std::size_t count, const std::string& text) {
    std::string all;
    for (std::size_t i = 0; i < count; ++i) {
        all += text;
    }
    return all;
}

// A ticket repeated: the line that the game reads begins with 1 to 6.
std::string ticketText(std::size_t length) {
    std::string text;
    while (text.size() < length) {
        text += "1 2 3 4 5 6 ";
    }
    return text.substr(0, length);
}

std::string withoutTrailingBlanks(std::string text) {
    return text.erase(text.find_last_not_of(' ') + 1);
}

// The rows of the screen that show the typed line, of one-column characters
// on rows of the window's width, and the ticket on the row after them.
void expectShown(const TerminalRun& run, const WideLineCase& c) {
    const std::vector<std::string> lines =
        testing_support::screenLines(run.output(), {windowWidth, c.wrapsBack});
    const auto at = std::find(lines.begin(), lines.end(), prompt);
    ASSERT_LT(at + static_cast<std::ptrdiff_t>(c.rows) + 1, lines.end()) << shown(lines);
    for (std::size_t row = 0; row < c.rows; ++row) {
        EXPECT_EQ(at[static_cast<std::ptrdiff_t>(row) + 1],
                  withoutTrailingBlanks(c.line.substr(row * windowWidth, windowWidth)))
            << "row " << row << " of the line\n"
            << shown(lines);
    }
    EXPECT_EQ(at[static_cast<std::ptrdiff_t>(c.rows) + 1], ticket)
        << "the ticket follows right after the typed line\n"
        << shown(lines);
}

class WideLineInATerminal : public ::testing::TestWithParam<WideLineCase> {};

TEST_P(WideLineInATerminal, ShowsTheLineThatTheGameReads) {
    const WideLineCase& c = GetParam();
    TerminalOptions options;
    options.term = c.term;
    options.columns = windowWidth;
    TerminalRun run(options);
    ASSERT_TRUE(run.waitFor(prompt));
    for (const std::string& keys : c.keys) {
        run.type(keys);
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(run.waitFor(ticket + "\r\n\r\n")) << run.output();
    expectShown(run, c);
    if (c.up) {
        const std::string echo = run.output().substr(run.output().find(prompt));
        for (const std::string way : {"\x1b[A", "\x1bM"}) {
            EXPECT_EQ(echo.find(way) != std::string::npos, way == *c.up)
                << testing_support::escaped(way) << " in " << testing_support::escaped(echo);
        }
    }
}

const std::string rubout = "\x7f";

INSTANTIATE_TEST_SUITE_P(
    Margin, WideLineInATerminal,
    ::testing::Values(WideLineCase{"Backspace across the margin",
                                   {ticketText(85) + times(7, rubout) + "\r"},
                                   ticketText(78),
                                   1,
                                   "xterm",
                                   false,
                                   "\x1b[A"},
                      WideLineCase{"Esc across the margin, then the ticket",
                                   {std::string(85, '1') + "\x1b", ticket + "\r"},
                                   ticket,
                                   1},
                      WideLineCase{"a wide character at the last column removed",
                                   {ticketText(79) + utf8(0x4E2D) + rubout + "7\r"},
                                   ticketText(79) + "7",
                                   1},
                      WideLineCase{
                          "a line of 126 characters", {ticketText(126) + "\r"}, ticketText(126), 2},
                      WideLineCase{"Backspace across the margin where it wraps back",
                                   {ticketText(85) + times(7, rubout) + "\r"},
                                   ticketText(78),
                                   1,
                                   "putty",
                                   true,
                                   ""},
                      WideLineCase{"up by the entry's own cuu1 (ESC M)",
                                   {ticketText(85) + times(7, rubout) + "\r"},
                                   ticketText(78),
                                   1,
                                   "tmux-256color",
                                   false,
                                   "\x1bM"}),
    [](const ::testing::TestParamInfo<WideLineCase>& param) {
        return testing_support::nameOf(param.param.name);
    });

// Started by a launcher in a session of its own, the terminal not its
// controlling one: the width is the terminal's all the same.
TEST(WideLineInATerminal, KnowsTheWidthOfATerminalThatIsNotItsControllingOne) {
    TerminalOptions options;
    options.term = "xterm";
    options.columns = windowWidth;
    options.controlling = false;
    TerminalRun run(options);
    ASSERT_TRUE(run.waitFor(prompt));
    run.type(ticketText(85) + times(7, rubout) + "\r");
    ASSERT_TRUE(run.waitFor(ticket + "\r\n\r\n")) << run.output();
    expectShown(run, {"not the controlling terminal", {}, ticketText(78), 1});
}

TEST(WideLineInATerminal, TakesTheNewWidthAfterSigwinchBetweenKeys) {
    TerminalOptions options;
    options.term = "xterm";
    options.columns = 100;
    TerminalRun run(options);
    ASSERT_TRUE(run.waitFor(prompt));
    run.type("1");
    ASSERT_TRUE(run.waitFor(prompt + "\r\n1"s));
    run.resize(windowWidth);
    std::this_thread::sleep_for(100ms);
    run.type(ticketText(85).substr(1) + times(7, rubout) + "\r");
    ASSERT_TRUE(run.waitFor(ticket + "\r\n\r\n")) << run.output();
    expectShown(run, {"after SIGWINCH", {}, ticketText(78), 1});
}

TEST(WideLineInATerminal, AWindowChangeEndsNothingNorTakesTheEndingSignalsPlace) {
    for (const bool thenTerminate : {true, false}) {
        SCOPED_TRACE(thenTerminate ? "then SIGTERM" : "alone");
        TerminalOptions options;
        options.columns = windowWidth;
        TerminalRun run(options);
        ASSERT_TRUE(run.waitFor(prompt));
        run.type("1 2");
        ASSERT_TRUE(run.waitFor("1 2"));
        if (thenTerminate) {
            run.signal(SIGTERM);
        }
        const unsigned short widths[] = {60, 80, 90};
        for (const unsigned short columns : widths) {
            run.resize(columns);
            run.signal(SIGWINCH);
        }
        if (thenTerminate) {
            EXPECT_EQ(run.wait().signal, SIGTERM);
            continue;
        }
        ASSERT_TRUE(run.waitAsleep());
        run.type(" 3 4 5 6\r");
        ASSERT_TRUE(run.waitUntil(testing_support::hasVerdict)) << run.output();
        ASSERT_TRUE(run.waitAsleep());
        run.type("q");
        EXPECT_EQ(run.wait().status, 0);
    }
}

} // namespace
