// SPDX-License-Identifier: MIT
#include "support/ScriptedConsole.hpp"

#include "console/Console.hpp"
#include "console/NumberReader.hpp"
#include "console/Random.hpp"
#include "game/Game.hpp"
#include "support/PieceSource.hpp"

#include <optional>
#include <stdexcept>

namespace {

// Thrown where the real console would end the process.
struct RunEnded {
    int status;
};

// One run's state: the script going in, the record coming out. `statement` gathers text until
// endLine moves it to the output, and `recordedError` holds a failed read until checkIo reports
// it.
struct Scripted {
    testing_support::Script script;
    testing_support::Played played;
    testing_support::PieceSource keyboard{""};
    std::string statement;
    std::size_t nextDraw = 0;
    int recordedError = 0;
    bool waited = false;
};

// Empty outside playScripted, and console calls made then throw.
std::optional<Scripted> active;

Scripted& scripted() {
    if (!active) {
        throw std::logic_error("the scripted console is not in use");
    }
    return *active;
}

void record(std::string event) {
    scripted().played.events.push_back(std::move(event));
}

// Leaves the game by an exception, after noting the status, so that playScripted can still return
// the record.
[[noreturn]] void end(int status) {
    record("end " + std::to_string(status));
    scripted().played.status = status;
    throw RunEnded{status};
}

[[noreturn]] void stop(int number, const console::CheckSite& site) {
    Scripted& c = scripted();
    // The unfinished line goes out first, so the report follows the text already written.
    c.played.output += c.statement;
    c.played.output += console::runtimeErrorReport(number, console::errorLocation(site)).view();
    end(number);
}

} // namespace

namespace console {

void writeText(std::string_view text) {
    scripted().statement += text;
}

void writeChar(char ch) {
    scripted().statement += ch;
}

void writeNumber(std::int32_t value) {
    scripted().statement += std::to_string(value);
}

void endLine() {
    Scripted& c = scripted();
    record("line " + c.statement);
    c.played.output += c.statement + "\r\n";
    c.statement.clear();
}

std::int32_t readNumber() {
    Scripted& c = scripted();
    // After a failed read, further reads give 0 and take no input until checkIo stops the run.
    if (c.recordedError != 0) {
        return 0;
    }
    const NumberRead read = readNumberFrom(c.keyboard);
    if (read.status == ReadStatus::malformed) {
        c.recordedError = ioBadNumber;
    }
    return read.value;
}

void endInputLine() {
    if (scripted().recordedError == 0) {
        endInputLineFrom(scripted().keyboard);
    }
}

bool keyWaiting() {
    return !scripted().keyboard.exhausted();
}

void sleepUntilInput() {
    Scripted& c = scripted();
    record("wait");
    // A second wait, or one with nothing scripted for it, would last for good, so the run ends
    // with -1.
    if (c.waited || c.script.typedWhileWaiting.empty()) {
        end(-1);
    }
    c.waited = true;
    c.keyboard.add(c.script.typedWhileWaiting);
}

std::int32_t checkRange(std::int32_t value, std::int32_t low, std::int32_t high, CheckSite site) {
    record("check " + std::to_string(value) + " in " + std::to_string(low) + ".." +
           std::to_string(high));
    // Both bounds are allowed. The event is recorded before the test, so a failed check shows in
    // the record too.
    if (value < low || value > high) {
        stop(rangeCheckFailed, site);
    }
    return value;
}

void checkIo(CheckSite site) {
    if (scripted().recordedError != 0) {
        stop(scripted().recordedError, site);
    }
}

void endRun(int status) {
    end(status);
}

void seedRandom() {
    record("seed");
}

void seedRandomWith(std::uint32_t /*seed*/) {
    record("seed");
}

std::uint32_t randomBelow(std::uint32_t n) {
    Scripted& c = scripted();
    if (c.nextDraw == c.script.draws.size()) {
        throw std::logic_error("the game drew more numbers than the script holds");
    }
    record("random below " + std::to_string(n));
    // Scripts count draws from 1, the game from 0: with n = 6, a scripted 6 gives 5. A bad script
    // throws logic_error, which playScripted lets through to the test.
    const int value = c.script.draws[c.nextDraw++];
    if (value < 1 || static_cast<std::uint32_t>(value) > n) {
        throw std::logic_error("a scripted draw lies outside 1.." + std::to_string(n));
    }
    return static_cast<std::uint32_t>(value - 1);
}

} // namespace console

namespace testing_support {

Played playScripted(const Script& script) {
    // Starts afresh, even when an earlier run left its state behind through another exception.
    active.emplace();
    active->script = script;
    active->keyboard.add(script.keyboard);
    try {
        game::runGame();
    } catch (const RunEnded&) {
    }
    // Moved out first, because reset destroys the record.
    Played played = std::move(active->played);
    active.reset();
    return played;
}

} // namespace testing_support
