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
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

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

// A line wider than the console's screen buffer, 80 columns as the terminal
// is: Backspace back across the right margin, and a wide character put in
// the last column and removed, leave the rows that the game reads.
TEST(WineConsole, ShowsALineWiderThanTheScreenAsTheGameReadsIt) {
    std::string ticket;
    while (ticket.size() < 85) {
        ticket += "1 2 3 4 5 6 ";
    }
    // 85 characters and Backspace 7 times; 79, a wide one, Backspace and a 7.
    const std::string wide = ticket.substr(0, 79).append("\xe4\xb8\xad\x7f"
                                                         "7");
    const std::string backspaces = ticket.substr(0, 85).append(7, '\x7f');
    for (const auto& [keys, line] : {std::pair{backspaces, ticket.substr(0, 78)},
                                     std::pair{wide, ticket.substr(0, 79).append("7")}}) {
        testing_support::TerminalOptions options;
        options.columns = 80;
        TerminalRun run(options);
        ASSERT_TRUE(ready(run));
        run.type(keys + "\r");
        ASSERT_TRUE(run.waitUntil(showsVerdict, 10s)) << run.output();
        const auto lines = afterPrompt(run);
        ASSERT_GE(lines.size(), 2U) << run.output();
        EXPECT_EQ(lines[0], line.substr(0, line.find_last_not_of(' ') + 1)) << run.output();
        EXPECT_EQ(lines[1], "1 2 3 4 5 6") << run.output();
    }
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

// True when the program stays, asleep, for a second: it waits for a key.
bool staysForAKey(TerminalRun& run) {
    if (!run.waitAsleep()) {
        return false;
    }
    run.waitUntil([](const std::string&) { return false; }, 1s);
    return run.state() != 'Z';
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
            EXPECT_TRUE(staysForAKey(run)) << "the window must stay until a key\n" << run.output();
            run.type("x");
            EXPECT_EQ(run.wait(10s).status, c.status) << run.output();
        }
    }
}

TEST(WineConsole, AKeyTypedBeforeTheReportDoesNotEndTheWaitOfAWindowOfItsOwn) {
    TerminalRun run(startedBy(Start::ownWindow));
    ASSERT_TRUE(ready(run));
    // The x is in the console's queue before the report is written.
    run.type("7 50\rx");
    ASSERT_TRUE(screenShows(run, "Runtime error 201 at 57B6:001E.")) << run.output();
    EXPECT_TRUE(staysForAKey(run)) << "the x typed before must be dropped\n" << run.output();
    run.type("y");
    EXPECT_EQ(run.wait(10s).status, 201) << run.output();
}

// Processor time that `pid` has used, in clock ticks.
long cpuTicksOf(pid_t pid) {
    const std::string user = testing_support::procStatField(pid, 14);
    const std::string system = testing_support::procStatField(pid, 15);
    return user.empty() || system.empty() ? -1 : std::stol(user) + std::stol(system);
}

// True when a process uses no processor time to speak of for a second, as
// `ticks` counts it: a busy wait burns about 100 ticks a second.
bool usesNoProcessorTime(const std::function<long()>& ticks) {
    const long before = ticks();
    std::this_thread::sleep_for(1s);
    const long after = ticks();
    return before >= 0 && after >= 0 && after - before <= 2;
}

TEST(WineConsole, TheWaitsUseNoProcessorTime) {
    TerminalRun run;
    ASSERT_TRUE(ready(run));
    // Wine runs the Windows program in the process that it was started as.
    ASSERT_TRUE(run.waitAsleep());
    const auto ticks = [&run] { return run.cpuTicks(); };
    EXPECT_TRUE(usesNoProcessorTime(ticks)) << "waiting for a number";
    run.type("1 2 3 4 5 6\r");
    ASSERT_TRUE(run.waitUntil(showsVerdict, 10s));
    ASSERT_TRUE(run.waitAsleep());
    EXPECT_TRUE(usesNoProcessorTime(ticks)) << "the final wait";
    run.type("x");
    EXPECT_EQ(run.wait(10s).status, 0);
}

// What the Windows program of the tests that runs the game in its console
// (support/ConsoleModes.cpp) tells once the game has ended.
struct Told {
    std::string inputBefore;
    std::vector<std::string> inputWhile;
    std::string inputAfter;
    std::string outputBefore;
    std::vector<std::string> outputWhile;
    std::string outputAfter;
    int status = -1;
};

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Waits for the teller's lines and reads them.
std::optional<Told> toldBy(TerminalRun& run) {
    const std::regex modes(
        "(input|output) modes ([0-9a-f]+), while ([0-9a-f ]+), then ([0-9a-f]+)\\.");
    const std::regex status("status ([0-9]+)\\.");
    std::optional<Told> told;
    run.waitUntil(
        [&](const std::string&) {
            Told seen;
            int parts = 0;
            for (const std::string& line : screen(run)) {
                std::smatch fields;
                if (std::regex_search(line, fields, modes)) {
                    const bool input = fields[1] == "input";
                    (input ? seen.inputBefore : seen.outputBefore) = fields[2];
                    (input ? seen.inputWhile : seen.outputWhile) = words(fields[3]);
                    (input ? seen.inputAfter : seen.outputAfter) = fields[4];
                    ++parts;
                } else if (parts == 2 && std::regex_search(line, fields, status)) {
                    seen.status = std::stoi(fields[1]);
                    told = seen;
                    return true;
                }
            }
            return false;
        },
        10s);
    return told;
}

// Runs the game from the teller, with the standard input that `input` names.
// The run's environment holds `mark`, which the game's process inherits.
TerminalRun runFromTeller(const std::string& input, const std::string& mark = "") {
    const std::filesystem::path game = testing_support::programPath();
    const auto teller = game.parent_path() / "tests" / "zantil_console_modes.exe";
    return TerminalRun({.shell = {"/bin/sh", "-c", R"(exec wine "$0" "$1" "$2")", teller.string(),
                                  game.string(), input},
                        .environment = {{"ZANTIL_WINE_MARK", mark}}});
}

// The console's input modes that the game keeps while it waits: as found,
// less line input, echo and virtual-terminal input, with processed input.
constexpr unsigned long processedInput = 0x0001; // ENABLE_PROCESSED_INPUT
constexpr unsigned long lineInput = 0x0002;      // ENABLE_LINE_INPUT
constexpr unsigned long echoInput = 0x0004;      // ENABLE_ECHO_INPUT
constexpr unsigned long terminalInput = 0x0200;  // ENABLE_VIRTUAL_TERMINAL_INPUT

TEST(WineConsole, TheConsolesInputModesWhileTheGameWaitsAndAfterIt) {
    const std::filesystem::path game = testing_support::programPath();
    ASSERT_TRUE(std::filesystem::exists(game.parent_path() / "tests" / "zantil_console_modes.exe"));
    struct Case {
        const char* name;
        const char* keys;
        const char* last; // typed once the game waits for the final key, if not null
        int status;
    };
    const Case cases[] = {
        {"the final key", "1 2 3 4 5 6\r", "x", 0},
        {"a break", "1 2", "\x03", 255},
        {"a run-time error", "7 50\r", nullptr, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalRun run = runFromTeller("console");
        ASSERT_TRUE(ready(run));
        run.type(c.keys);
        if (c.last != nullptr) {
            ASSERT_TRUE(c.status == 0 ? run.waitUntil(showsVerdict, 10s)
                                      : screenShows(run, c.keys));
            ASSERT_TRUE(run.waitAsleep());
            run.type(c.last);
        }
        const std::optional<Told> told = toldBy(run);
        ASSERT_TRUE(told) << run.output();
        EXPECT_EQ(told->status, c.status);
        EXPECT_EQ(told->inputAfter, told->inputBefore) << "the modes as they were before";
        const unsigned long before = std::stoul(told->inputBefore, nullptr, 16);
        std::vector<unsigned long> taken;
        for (const std::string& mode : told->inputWhile) {
            if (mode != told->inputBefore) {
                taken.push_back(std::stoul(mode, nullptr, 16));
            }
        }
        // Taken once, and kept through every wait.
        ASSERT_EQ(taken.size(), 1U)
            << "while the game ran: " << ::testing::PrintToString(told->inputWhile);
        const unsigned long waiting = taken.front();
        EXPECT_FALSE((waiting & echoInput) != 0 && (waiting & lineInput) == 0)
            << "Windows refuses echo without line input: " << std::hex << waiting;
        EXPECT_EQ(waiting & (lineInput | echoInput | terminalInput), 0U) << std::hex << waiting;
        EXPECT_NE(waiting & processedInput, 0U)
            << "Ctrl-C must stay the break: " << std::hex << waiting;
        const unsigned long changed = lineInput | echoInput | terminalInput | processedInput;
        EXPECT_EQ(waiting & ~changed, before & ~changed) << "the other flags as found";
        run.wait(10s);
    }
}

// The process of the game that the teller started with `mark` in its
// environment, or -1: wine runs it in a process of its own.
pid_t gameMarked(const std::string& mark) {
    const std::string wanted = "ZANTIL_WINE_MARK=" + mark;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (!std::all_of(name.begin(), name.end(),
                         [](char ch) { return ch >= '0' && ch <= '9'; })) {
            continue;
        }
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string program;
        std::getline(cmdline, program, '\0');
        if (!program.ends_with("zantil.exe")) {
            continue;
        }
        std::ifstream environ(entry.path() / "environ");
        for (std::string variable; std::getline(environ, variable, '\0');) {
            if (variable == wanted) {
                return std::stoi(name);
            }
        }
    }
    return -1;
}

TEST(WineConsole, StandardInputThatCanNeverBeReadStopsTheRunWithError100AtOnce) {
    const std::regex report("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.");
    struct Case {
        const char* input;
        // The console's own input, whose modes the game takes before it
        // finds that it cannot wait on it.
        bool consoleInput;
    };
    const Case cases[] = {
        {"console-output", false},
        {"pipe-write-end", false},
        {"unwaitable-console", true},
        {"write-only-console", false},
        {"invalid", false},
        {"none", false},
        {"closed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TerminalRun run = runFromTeller(c.input);
        const std::optional<Told> told = toldBy(run);
        ASSERT_TRUE(told) << run.output();
        EXPECT_EQ(told->status, 100);
        const auto lines = screen(run);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return std::regex_match(line, report);
        })) << run.output();
        EXPECT_EQ(told->inputAfter, told->inputBefore);
        EXPECT_EQ(told->outputAfter, told->outputBefore);
        if (!c.consoleInput) {
            EXPECT_EQ(told->inputWhile, std::vector<std::string>{told->inputBefore})
                << "the console's input modes are not the game's to take";
        }
        EXPECT_EQ(told->outputWhile, std::vector<std::string>{told->outputBefore})
            << "nor its output modes";
        run.wait(10s);
    }
}

// The wait of a window of its own ends on a key press, and on nothing else
// that the console's input holds: wine's terminal sends a key's press and
// release together, so the records are written into the game's console by
// a helper (support/ConsoleRecords.cpp), which runs the game alone on the
// console and writes them once the test makes the file `signal`.
TEST(WineConsole, TheWaitOfAWindowOfItsOwnEndsOnAKeyPressOnly) {
    const std::filesystem::path game = testing_support::programPath();
    const auto helper = game.parent_path() / "tests" / "zantil_console_records.exe";
    ASSERT_TRUE(std::filesystem::exists(helper));
    struct Case {
        const char* name;
        const char* typed;
        const char* endingKey;
        const char* lastLine;
        int status;
        std::vector<std::string> records;
    };
    constexpr const char* report = "Runtime error 201 at 57B6:001E.";
    const Case cases[] = {
        {"a key release after a report", "7 50", "\r", report, 201, {"release"}},
        {"a lone Shift after a report", "7 50", "\r", report, 201, {"shift"}},
        {"a focus after a report", "7 50", "\r", report, 201, {"focus"}},
        {"a mouse button after a report", "7 50", "\r", report, 201, {"mouse"}},
        {"all of them after a break",
         "1 2",
         "\x03",
         "1 2^C",
         255,
         {"release", "shift", "focus", "mouse"}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mark =
            "records " + std::to_string(::getpid()) + " " + std::to_string(++number);
        const std::filesystem::path signal =
            std::filesystem::temp_directory_path() /
            ("zantil-records-" + std::to_string(::getpid()) + "-" + std::to_string(number));
        std::vector<std::string> shell = {
            "/bin/sh",       "-c",          R"(exec wine "$@")", "wine",
            helper.string(), game.string(), signal.string()};
        shell.insert(shell.end(), c.records.begin(), c.records.end());
        TerminalRun run({.shell = shell, .environment = {{"ZANTIL_WINE_MARK", mark}}});
        ASSERT_TRUE(ready(run)) << run.output();
        const pid_t waiting = gameMarked(mark);
        ASSERT_GT(waiting, 0);
        run.type(c.typed);
        ASSERT_TRUE(screenShows(run, c.typed)) << run.output();
        ASSERT_TRUE(run.waitAsleep(waiting));
        run.type(c.endingKey);
        ASSERT_TRUE(screenShows(run, c.lastLine)) << run.output();
        ASSERT_TRUE(run.waitAsleep(waiting));
        std::ofstream(signal).close();
        const bool written = run.waitUntil(
            [&](const std::string&) { return !std::filesystem::exists(signal); }, 10s);
        std::filesystem::remove(signal);
        ASSERT_TRUE(written) << "the helper wrote no records\n" << run.output();
        EXPECT_TRUE(staysForAKey(run)) << "only a key press may end the wait\n" << run.output();
        run.type("x");
        EXPECT_EQ(run.wait(10s).status, c.status) << run.output();
    }
}

TEST(WineConsole, AnEmptyPipeIsWaitedOnWithoutProcessorTime) {
    const std::string mark = "an empty pipe " + std::to_string(::getpid());
    TerminalRun run = runFromTeller("quiet-pipe", mark);
    ASSERT_TRUE(screenShows(run, prompt)) << run.output();
    const pid_t game = gameMarked(mark);
    ASSERT_GT(game, 0);
    const auto ticks = [game] { return cpuTicksOf(game); };
    ASSERT_TRUE(run.waitAsleep(game));
    EXPECT_TRUE(usesNoProcessorTime(ticks)) << "waiting for a number";
    run.type("1 2 3 4 5 6\r");
    ASSERT_TRUE(run.waitUntil(showsVerdict, 10s)) << run.output();
    ASSERT_TRUE(run.waitAsleep(game));
    EXPECT_TRUE(usesNoProcessorTime(ticks)) << "the final wait";
    run.type("x\r");
    const std::optional<Told> told = toldBy(run);
    ASSERT_TRUE(told) << run.output();
    EXPECT_EQ(told->status, 0);
    run.wait(10s);
}

} // namespace
