// SPDX-License-Identifier: MIT
// The Windows build of the game under wine, in a pseudo-terminal through
// wine's console. Wine redraws what a program writes to its console, so the
// screens are compared, not the bytes. The program is the one that
// ZANTIL_WINDOWS_EXE names; without it the tests are skipped.

#include "support/Dialogue.hpp"
#include "support/ProgramUnderTest.hpp"
#include "support/Screen.hpp"
#include "support/TerminalRun.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testing_support::screenLines;
using testing_support::TerminalRun;

constexpr const char* prompt = "Input 6 numbers (after each one press ENTER)";

class UnderWine : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* program = std::getenv("ZANTIL_WINDOWS_EXE");
        if (program == nullptr) {
            GTEST_SKIP() << "ZANTIL_WINDOWS_EXE names no Windows build: see make test-windows";
        }
        testing_support::testUnderWine(program);
    }
};

const auto* const underWine = ::testing::AddGlobalTestEnvironment(new UnderWine);

std::vector<std::string> screen(const TerminalRun& run) {
    return screenLines(run.output());
}

// The screen's lines from the prompt on, the prompt left out.
std::vector<std::string> afterPrompt(const TerminalRun& run) {
    const auto lines = screen(run);
    const auto at = std::find(lines.begin(), lines.end(), prompt);
    return at == lines.end() ? std::vector<std::string>{}
                             : std::vector<std::string>(at + 1, lines.end());
}

// True when the screen shows a verdict line: the game has been played out.
bool showsVerdict(const std::string& out) {
    const auto lines = screenLines(out);
    for (int hits = 0; hits <= 6; ++hits) {
        if (std::find(lines.begin(), lines.end(), testing_support::verdictFor(hits)) !=
            lines.end()) {
            return true;
        }
    }
    return false;
}

bool screenShows(TerminalRun& run, const std::string& line, std::chrono::milliseconds limit = 10s) {
    return run.waitUntil(
        [&](const std::string& out) {
            const auto lines = screenLines(out);
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        },
        limit);
}

// Waits for the prompt, and for wine's console to take the terminal's modes:
// it does so a moment after the program starts, and keys typed before are
// echoed by the terminal too.
bool ready(TerminalRun& run) {
    return screenShows(run, prompt) && run.waitForModes(nullptr, 10s);
}

// Types `keys`, then waits until the screen holds `lines` lines after the
// prompt: until the console has shown what they did.
bool typeAndSee(TerminalRun& run, std::string_view keys, std::size_t lines) {
    run.type(keys);
    return run.waitUntil([&](const std::string&) { return afterPrompt(run).size() >= lines; }, 10s);
}

TEST(WineConsole, PlaysAGameWithEchoAndEndsOnAKey) {
    TerminalRun run;
    ASSERT_TRUE(ready(run));
    std::size_t shown = 1;
    for (const char* number : {"5\r", "17\r", "23\r", "30\r", "41\r", "49\r"}) {
        ASSERT_TRUE(typeAndSee(run, number, ++shown)) << run.output();
    }
    ASSERT_TRUE(run.waitUntil(showsVerdict, 10s)) << run.output();
    const auto lines = afterPrompt(run);
    ASSERT_GE(lines.size(), 11U) << run.output();
    EXPECT_EQ(
        std::vector<std::string>(lines.begin(), lines.begin() + 8),
        (std::vector<std::string>{"5", "17", "23", "30", "41", "49", "5 17 23 30 41 49", ""}));
    const auto draw = testing_support::numberLine(lines[8]);
    ASSERT_TRUE(draw) << lines[8];
    EXPECT_EQ(lines[10], testing_support::expectedVerdict({5, 17, 23, 30, 41, 49}, *draw));
    ASSERT_TRUE(run.waitAsleep());
    EXPECT_EQ(run.wait(0ms).status, -1) << "the game must wait for a key";
}

TEST(WineConsole, EditingKeysActAndExtendedKeysAreIgnored) {
    TerminalRun run;
    ASSERT_TRUE(ready(run));
    const char* keys[] = {
        "98\x7f\x08"
        "1\r", // Backspace, as DEL and as BS (Ctrl-H)
        "22\x13\x13"
        "2\r", // Ctrl-S twice
        "88\x01"
        "3\r",                           // Ctrl-A
        "4\x1b[A\x1b[D\x1bOQ\x1b[15~\r", // arrows and function keys ignored
        "45\x7f\x04\r",                  // Ctrl-D brings the 5 back
        "\x06\r",                        // Ctrl-F: the line before, 45
    };
    std::size_t shown = 1;
    for (const char* typed : keys) {
        ASSERT_TRUE(typeAndSee(run, typed, ++shown)) << run.output();
    }
    ASSERT_TRUE(run.waitUntil(showsVerdict, 10s)) << run.output();
    const auto lines = afterPrompt(run);
    ASSERT_GE(lines.size(), 7U);
    EXPECT_EQ(lines[6], "1 2 3 4 45 45") << run.output();
}

TEST(WineConsole, ALoneEscRemovesTheLine) {
    TerminalRun run;
    ASSERT_TRUE(ready(run));
    run.type("77\x1b");
    std::this_thread::sleep_for(300ms);
    run.type("1 2 3 4 5 6\r");
    ASSERT_TRUE(run.waitUntil(showsVerdict, 10s)) << run.output();
    EXPECT_TRUE(screenShows(run, "1 2 3 4 5 6", 1s));
}

// How the program is started. Run by wine straight from the terminal, it is
// alone on its console, as a program started from Explorer is on the window
// made for it; run by cmd, it shares cmd's console, as it does when started
// from cmd, PowerShell or Windows Terminal.
enum class Start { ownWindow, fromConsole };

testing_support::TerminalOptions startedBy(Start start) {
    if (start == Start::ownWindow) {
        return {};
    }
    std::string path = "Z:" + testing_support::programPath();
    std::replace(path.begin(), path.end(), '/', '\\');
    return {.shell = {"/bin/sh", "-c", "exec wine cmd /c \"$0\"", path}};
}

// Ends the run early, with a run-time error report or a break: from a console
// the program ends at once; in a window of its own it waits for a key first,
// so that the window's last lines can be read.
TEST(WineConsole, AnEarlyEndWaitsForAKeyOnlyInAWindowOfItsOwn) {
    const auto showsLine = [](const std::string& line) {
        return [line](const std::string& out) {
            const auto lines = screenLines(out);
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
    };
    struct Case {
        const char* name;
        std::string typed;
        std::function<bool(const std::string&)> typedShown;
        const char* endingKey;
        const char* lastLine;
        int status;
        std::vector<Start> starts;
    };
    // Wine's cmd takes a Ctrl-C for itself as well and at times ends the run
    // before the program has written its "^C": breaks are tried in a window
    // of the program's own only. Whether it waits does not hang on how the
    // run ended.
    const Case cases[] = {
        {"a bad entry",
         "7 50",
         showsLine("7 50"),
         "\r",
         "Runtime error 201 at 57B6:001E.",
         201,
         {Start::fromConsole, Start::ownWindow}},
        {"a break during entry", "1 2", showsLine("1 2"), "\x03", "1 2^C", 255, {Start::ownWindow}},
        {"a break in the final wait",
         "1 2 3 4 5 6\r",
         showsVerdict,
         "\x03",
         "^C",
         255,
         {Start::ownWindow}},
    };
    for (const Case& c : cases) {
        for (const Start start : c.starts) {
            SCOPED_TRACE(std::string(c.name) +
                         (start == Start::ownWindow ? ", in a window of its own" : ", from cmd"));
            TerminalRun run(startedBy(start));
            ASSERT_TRUE(ready(run));
            run.type(c.typed);
            ASSERT_TRUE(run.waitUntil(c.typedShown, 10s)) << run.output();
            ASSERT_TRUE(run.waitAsleep());
            run.type(c.endingKey);
            ASSERT_TRUE(screenShows(run, c.lastLine)) << run.output();
            if (start == Start::fromConsole) {
                EXPECT_EQ(run.wait(10s).status, c.status) << "from a console it ends at once";
                continue;
            }
            // Asleep, and still there a second later: waiting for the key.
            ASSERT_TRUE(run.waitAsleep()) << run.output();
            run.waitUntil([](const std::string&) { return false; }, 1s);
            EXPECT_NE(run.state(), 'Z') << "the window must stay until a key";
            run.type("x");
            EXPECT_EQ(run.wait(10s).status, c.status) << run.output();
        }
    }
}

TEST(WineConsole, TheFinalWaitUsesNoProcessorTime) {
    TerminalRun run;
    ASSERT_TRUE(ready(run));
    run.type("1 2 3 4 5 6\r");
    ASSERT_TRUE(run.waitUntil(showsVerdict, 10s));
    // Wine runs the Windows program in the process that it was started as.
    ASSERT_TRUE(run.waitAsleep());
    const long before = run.cpuTicks();
    std::this_thread::sleep_for(1s);
    // cppcheck-suppress duplicateExpression
    EXPECT_LE(run.cpuTicks() - before, 2) << "a busy wait burns about 100 ticks a second";
    run.type("x");
    EXPECT_EQ(run.wait(10s).status, 0);
}

TEST(WineConsole, TheConsolesInputModesAfterTheGameAreThoseBefore) {
    // A Windows program of the tests, built beside the game, runs it in the
    // same console and tells the modes.
    const std::filesystem::path game = std::getenv("ZANTIL_WINDOWS_EXE");
    const auto teller = game.parent_path() / "tests" / "zantil_console_modes.exe";
    ASSERT_TRUE(std::filesystem::exists(teller)) << teller;
    struct Case {
        const char* name;
        const char* keys;
        const char* last; // typed once the game waits for the final key, if not null
        int status;
    };
    const Case cases[] = {
        {"after the final key", "1 2 3 4 5 6\r", "x", 0},
        {"after a break", "1 2", "\x03", 255},
        {"after a run-time error", "7 50\r", nullptr, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalRun run(
            {.shell = {"/bin/sh", "-c", R"(exec wine "$0" "$1")", teller.string(), game.string()}});
        ASSERT_TRUE(ready(run));
        run.type(c.keys);
        if (c.last != nullptr) {
            ASSERT_TRUE(c.status == 0 ? run.waitUntil(showsVerdict, 10s)
                                      : screenShows(run, c.keys));
            ASSERT_TRUE(run.waitAsleep());
            run.type(c.last);
        }
        const std::regex told("input modes ([0-9a-f]+), then ([0-9a-f]+); status ([0-9]+)\\.");
        std::string line;
        ASSERT_TRUE(run.waitUntil(
            [&](const std::string&) {
                for (const std::string& shown : screen(run)) {
                    if (std::regex_search(shown, told)) {
                        line = shown;
                        return true;
                    }
                }
                return false;
            },
            10s))
            << run.output();
        std::smatch modes;
        ASSERT_TRUE(std::regex_search(line, modes, told));
        EXPECT_EQ(modes[1], modes[2]) << "the modes as they were before";
        EXPECT_EQ(modes[3], std::to_string(c.status));
        run.wait(10s);
    }
}

} // namespace
