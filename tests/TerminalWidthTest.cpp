// SPDX-License-Identifier: MIT
// What the screen shows is what the game reads: lines typed with wide,
// combining and zero-width characters, in tmux, a terminal emulator whose own
// width tables decide where each character stands and what Backspace wipes.

#include "support/Dialogue.hpp"
#include "support/TestNames.hpp"
#include "support/TmuxRun.hpp"
#include "support/Utf8.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::TmuxRun;
using testing_support::utf8;
using namespace std::string_literals;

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

} // namespace
