// SPDX-License-Identifier: MIT
#include "console/Console.hpp"

#include "console/FixedBuffer.hpp"
#include "console/NumberReader.hpp"
#include "console/RunError.hpp"
#include "console/input/LineEditor.hpp"
#include "console/platform/Platform.hpp"

#include <cstring>

namespace console {

namespace {

// The output not yet written: the lines that write statements ended, then
// the statement being written. It goes out whole before the game waits for
// input, and at the end of the run.
FixedBuffer<512> output;
std::size_t linesEnd = 0;
int recordedError = 0;
LineEditor editor;
// The echo of one key, which crossing the right margin can make long: static,
// off the stack, and untouched where the input is no terminal.
LineEditor::Echo echo;
ByteSource* keyboard = nullptr;

void honourSignals();
[[noreturn]] void breakRun();

// Writes out what is gathered; a write that fails records error 101. A
// break or an ending signal that comes while the output cannot take it is
// honoured at once, with what did not go still gathered.
void writeOut() {
    if (output.empty()) {
        return;
    }
    std::size_t written = 0;
    const platform::Status status = platform::writeOutput(output.view(), written);
    if (status == platform::Status::interrupted) {
        output.dropFront(written);
        linesEnd -= written < linesEnd ? written : linesEnd;
        honourSignals();
    }
    if (status == platform::Status::failed && recordedError == 0) {
        recordedError = ioWriteFailed;
    }
    output.clear();
    linesEnd = 0;
}

// Writes out what is gathered before the game waits for input, so that every
// line is on the screen; a failed write ends the run at `site`.
void writeOutBeforeWaiting(CheckSite site = CheckSite::here()) {
    writeOut();
    checkIo(site);
}

// Adds `text` to what is gathered, writing out what is there first when it
// would not fit.
void gather(std::string_view text) {
    if (text.size() > output.room()) {
        writeOut();
    }
    output.append(text);
}

// Writes out the lines ended so far, and no part of a statement not ended,
// then `last`, as far as the output takes them now: the run ends after them.
void writeLastLines(std::string_view last = {}) {
    output.truncate(linesEnd);
    if (last.size() > output.room()) {
        platform::writeOutputNow(output.view());
        output.clear();
    }
    output.append(last);
    platform::writeOutputNow(output.view());
    output.clear();
    linesEnd = 0;
}

// Ends the run with error 100: the keyboard could not be read.
void readFailed(CheckSite site = CheckSite::here()) {
    recordedError = ioReadFailed;
    checkIo(site);
}

// Keyboard lines from a terminal, typed with the line editor.
std::size_t fetchLine(void* /*context*/, char* into, std::size_t room) {
    writeOutBeforeWaiting();
    editor.startLine(platform::echoScreen());
    for (;;) {
        honourSignals();
        Key key;
        const platform::Status status = platform::readKey(key);
        if (status == platform::Status::interrupted) {
            continue;
        }
        if (status == platform::Status::failed) {
            readFailed();
        }
        if (platform::takeWindowChange()) {
            editor.resize(platform::echoScreen().width);
        }
        echo.clear();
        const LineEditor::Outcome outcome = editor.apply(key, echo);
        if (outcome == LineEditor::Outcome::breakRun) {
            breakRun();
        }
        platform::writeEcho(echo.view());
        if (outcome == LineEditor::Outcome::ended) {
            const std::string_view line = editor.line();
            const std::size_t count = line.size() < room ? line.size() : room;
            std::memcpy(into, line.data(), count);
            return count;
        }
    }
}

// Lines from a pipe or a file, taken as they come, with no echo and no editing.
std::size_t fetchStream(void* /*context*/, char* into, std::size_t room) {
    writeOutBeforeWaiting();
    for (;;) {
        honourSignals();
        std::size_t count = 0;
        const platform::Status status = platform::readInput(into, room, count);
        if (status == platform::Status::failed) {
            readFailed();
        }
        if (status == platform::Status::done) {
            return count;
        }
    }
}

[[noreturn]] void breakRun() {
    platform::discardInput();
    writeLastLines("^C\r\n");
    platform::holdOwnWindow();
    platform::TerminalModes::restore();
    platform::exitWith(breakStatus);
}

void honourSignals() {
    switch (platform::takeEvent()) {
    case platform::Event::none:
        return;
    case platform::Event::breakRequest:
        breakRun();
    case platform::Event::terminate:
        writeLastLines();
        platform::terminate();
    }
}

[[noreturn]] void stopWithError(int number, const CheckSite& site) {
    gather(runtimeErrorReport(number, errorLocation(site)).view());
    writeOut();
    platform::holdOwnWindow();
    platform::TerminalModes::restore();
    platform::exitWith(number);
}

} // namespace

Session::Session() {
    // Handlers first, so that no signal can end the run between taking the
    // modes and being able to give them back.
    platform::installSignalHandlers(platform::inputIsTerminal());
    static platform::TerminalModes modes;
    static ByteSource input(modes.taken() ? fetchLine : fetchStream, nullptr);
    keyboard = &input;
}

Session::~Session() {
    platform::TerminalModes::restore();
}

void writeText(std::string_view text) {
    while (text.size() > output.room()) {
        const std::size_t part = output.room();
        output.append({text.data(), part});
        text.remove_prefix(part);
        writeOut();
    }
    output.append(text);
}

void writeChar(char ch) {
    writeText(std::string_view(&ch, 1));
}

void writeNumber(std::int32_t value) {
    char digits[12];
    char* start = digits + sizeof digits;
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        magnitude = 0U - magnitude;
    }
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--start = '-';
    }
    writeText({start, static_cast<std::size_t>(digits + sizeof digits - start)});
}

void endLine() {
    writeText("\r\n");
    linesEnd = output.size();
    honourSignals();
}

std::int32_t readNumber() {
    honourSignals();
    if (recordedError != 0) {
        return 0;
    }
    const NumberRead read = readNumberFrom(*keyboard);
    if (read.status == ReadStatus::malformed) {
        recordedError = ioBadNumber;
    }
    return read.value;
}

void endInputLine() {
    if (recordedError == 0) {
        endInputLineFrom(*keyboard);
    }
}

bool keyWaiting() {
    return !keyboard->buffered().empty() || platform::inputWaiting();
}

void sleepUntilInput() {
    writeOutBeforeWaiting();
    honourSignals();
    platform::waitForInput();
    honourSignals();
}

std::int32_t checkRange(std::int32_t value, std::int32_t low, std::int32_t high, CheckSite site) {
    if (value < low || value > high) {
        stopWithError(rangeCheckFailed, site);
    }
    return value;
}

void checkIo(CheckSite site) {
    if (recordedError != 0) {
        stopWithError(recordedError, site);
    }
}

void endRun(int status) {
    writeOut();
    checkIo();
    honourSignals();
    platform::TerminalModes::restore();
    platform::exitWith(status);
}

} // namespace console
