#include "console/Console.hpp"

#include "console/FixedBuffer.hpp"
#include "console/KeyDecoder.hpp"
#include "console/LineEditor.hpp"
#include "console/NumberReader.hpp"
#include "console/RunError.hpp"
#include "console/Terminal.hpp"

#include <csignal>
#include <cstdlib>

namespace console {

namespace {

// How long an ESC waits for the rest of an escape sequence before it counts as
// a lone Esc.
constexpr int escapeDelayMs = 100;

// Keyboard lines from a terminal, typed with the line editor. Bytes are read
// one at a time, so that whatever follows the last line stays queued in the
// terminal for the next reader.
class TerminalKeyboard final : public ByteSource {
  protected:
    std::size_t fetch(char* into, std::size_t room) override;

  private:
    KeyDecoder decoder_;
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

// Ends the run with error 100: the keyboard could not be read.
void readFailed(CheckSite site = CheckSite::here()) {
    recordedError = ioReadFailed;
    checkIo(site);
}

// The next byte of standard input; -1 at the end of input. A signal recorded
// while waiting is honoured; a failed read ends the run with error 100.
int nextByte(int timeoutMs, bool& timedOut) {
    char byte = 0;
    for (;;) {
        honourSignals();
        timedOut = false;
        const auto wait = terminal::waitForInput(timeoutMs);
        if (wait == terminal::Wait::timeout) {
            timedOut = true;
            return -1;
        }
        if (wait == terminal::Wait::signal) {
            continue;
        }
        bool interrupted = false;
        const auto count = terminal::readInput(&byte, 1, interrupted);
        if (interrupted) {
            continue;
        }
        if (count < 0) {
            readFailed();
        }
        return count == 0 ? -1 : static_cast<unsigned char>(byte);
    }
}

std::size_t TerminalKeyboard::fetch(char* into, std::size_t room) {
    editor_.startLine();
    LineEditor::Echo echo;
    for (;;) {
        bool timedOut = false;
        const int byte = nextByte(decoder_.pending() ? escapeDelayMs : -1, timedOut);
        if (byte < 0 && !timedOut) {
            return 0;
        }
        const auto key = timedOut ? decoder_.timeout() : decoder_.feed(static_cast<char>(byte));
        if (!key) {
            continue;
        }
        echo.clear();
        const bool done = editor_.apply(*key, echo);
        terminal::writeEcho(echo.view());
        if (done) {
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
        bool interrupted = false;
        const auto count = terminal::readInput(into, room, interrupted);
        if (interrupted) {
            terminal::waitForInput(-1);
            continue;
        }
        if (count < 0) {
            readFailed();
        }
        return static_cast<std::size_t>(count);
    }
}

void giveBack() {
    terminal::TerminalModes::restore();
}

void flushStatement() {
    if (!statement.empty() && !terminal::writeOutput(statement.view()) && recordedError == 0) {
        recordedError = ioWriteFailed;
    }
    statement.clear();
}

[[noreturn]] void breakRun() {
    terminal::discardInput();
    statement.clear();
    terminal::writeOutput("^C\r\n");
    giveBack();
    std::exit(breakStatus);
}

void honourSignals() {
    switch (const int signal = terminal::pendingSignal()) {
    case 0:
        return;
    case SIGINT:
        breakRun();
    default:
        giveBack();
        terminal::dieBySignal(signal);
    }
}

[[noreturn]] void stopWithError(int number, const CheckSite& site) {
    flushStatement();
    terminal::writeOutput(runtimeErrorReport(number, errorLocation(site)).view());
    giveBack();
    std::exit(number);
}

} // namespace

Session::Session() {
    // Handlers first, so that no signal can end the run between taking the
    // modes and being able to give them back.
    terminal::installSignalHandlers();
    static terminal::TerminalModes modes;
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
    return !keyboard->buffered().empty() || terminal::waitForInput(0) != terminal::Wait::timeout;
}

void sleepUntilInput() {
    honourSignals();
    terminal::waitForInput(-1);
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
    std::exit(status);
}

} // namespace console
