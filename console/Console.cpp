// SPDX-License-Identifier: MIT
#include "console/Console.hpp"

#include "console/FixedBuffer.hpp"
#include "console/NumberReader.hpp"
#include "console/RunError.hpp"
#include "console/input/LineEditor.hpp"
#include "console/platform/Platform.hpp"

namespace console {

namespace {

// Keyboard lines from a terminal, typed with the line editor.
class TerminalKeyboard final : public ByteSource {
  protected:
    std::size_t fetch(char* into, std::size_t room) override;

  private:
    LineEditor editor_;
};

// Lines from a pipe or a file, taken as they come, with no echo and no editing.
class StreamInput final : public ByteSource {
  protected:
    std::size_t fetch(char* into, std::size_t room) override;
};

FixedBuffer<512> statement;
int recordedError = 0;
ByteSource* keyboard = nullptr;

void honourSignals();
[[noreturn]] void breakRun();

// Ends the run with error 100: the keyboard could not be read.
void readFailed(CheckSite site = CheckSite::here()) {
    recordedError = ioReadFailed;
    checkIo(site);
}

std::size_t TerminalKeyboard::fetch(char* into, std::size_t room) {
    editor_.startLine();
    LineEditor::Echo echo;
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
        echo.clear();
        const LineEditor::Outcome outcome = editor_.apply(key, echo);
        if (outcome == LineEditor::Outcome::breakRun) {
            breakRun();
        }
        platform::writeEcho(echo.view());
        if (outcome == LineEditor::Outcome::ended) {
            const std::string_view line = editor_.line();
            const std::size_t count = line.size() < room ? line.size() : room;
            line.copy(into, count);
            return count;
        }
    }
}

std::size_t StreamInput::fetch(char* into, std::size_t room) {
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

void giveBack() {
    platform::TerminalModes::restore();
}

void flushStatement() {
    if (!statement.empty() && !platform::writeOutput(statement.view()) && recordedError == 0) {
        recordedError = ioWriteFailed;
    }
    statement.clear();
}

[[noreturn]] void breakRun() {
    platform::discardInput();
    statement.clear();
    platform::writeOutput("^C\r\n");
    platform::holdOwnWindow();
    giveBack();
    platform::exitWith(breakStatus);
}

void honourSignals() {
    switch (platform::takeEvent()) {
    case platform::Event::none:
        return;
    case platform::Event::breakRequest:
        breakRun();
    case platform::Event::terminate:
        platform::terminate();
    }
}

[[noreturn]] void stopWithError(int number, const CheckSite& site) {
    flushStatement();
    platform::writeOutput(runtimeErrorReport(number, errorLocation(site)).view());
    platform::holdOwnWindow();
    giveBack();
    platform::exitWith(number);
}

} // namespace

Session::Session() {
    // Handlers first, so that no signal can end the run between taking the
    // modes and being able to give them back.
    platform::installSignalHandlers(platform::inputIsTerminal());
    static platform::TerminalModes modes;
    static TerminalKeyboard terminalKeyboard;
    static StreamInput streamInput;
    keyboard = modes.taken() ? static_cast<ByteSource*>(&terminalKeyboard) : &streamInput;
}

Session::~Session() {
    giveBack();
}

void writeText(std::string_view text) {
    while (text.size() > statement.room()) {
        const std::size_t part = statement.room();
        statement.append(text.substr(0, part));
        text.remove_prefix(part);
        flushStatement();
    }
    statement.append(text);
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
    flushStatement();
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
    flushStatement();
    honourSignals();
    giveBack();
    platform::exitWith(status);
}

} // namespace console
