// SPDX-License-Identifier: MIT
#include "support/ScriptedPlatform.hpp"

#include "console/Console.hpp"
#include "console/Random.hpp"
#include "console/input/KeyDecoder.hpp"
#include "console/platform/Platform.hpp"
#include "game/Game.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::Played;
using testing_support::Script;
using testing_support::Signal;

// The game in the child process: its script, and what it has done so far.
struct Child {
    Script script;
    Played played;
    std::size_t taken = 0; // bytes of the input taken
    std::size_t nextDraw = 0;
    bool signalTaken = false;
    bool waited = false;
    bool modesTaken = false;
    console::KeyDecoder decoder{};
    int results = -1; // where the child sends what it recorded
};

// Set only in the forked child; in the test's own process it stays null, so the platform functions
// below may run only in a process that playScripted has forked.
Child* child = nullptr;

// A pipe may take fewer bytes than offered, so this goes on from where the last write stopped. On
// failure the child leaves at once, and the parent finds the record cut short.
void send(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const auto count = ::write(child->results, bytes, size);
        if (count <= 0) {
            ::_exit(98);
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
}

// The length goes first, as eight bytes, because the text may hold any byte and so has no end
// mark: "abc" travels as the number 3 and then three bytes.
void send(const std::string& text) {
    const std::uint64_t size = text.size();
    send(&size, sizeof size);
    send(text.data(), text.size());
}

// Ends the child's game with `status`, sending all that it recorded.
[[noreturn]] void finish(int status) {
    Played& played = child->played;
    played.status = status;
    // Recorded before the events are counted below, so that the exit is part of the list that the
    // parent gets.
    played.events.push_back("exit " + std::to_string(status));
    played.unread = child->script.input.substr(std::min(child->taken, child->script.input.size()));
    played.modesGivenBack = !child->modesTaken;
    // The order here is the protocol: output, screen, unread, three numbers, then the events.
    // playScripted reads in the same order, so the two must change together.
    for (const std::string* text : {&played.output, &played.screen, &played.unread}) {
        send(*text);
    }
    const std::int32_t numbers[] = {played.status, played.modesGivenBack ? 1 : 0,
                                    static_cast<std::int32_t>(played.events.size())};
    send(numbers, sizeof numbers);
    for (const std::string& event : played.events) {
        send(event);
    }
    ::_exit(0);
}

void record(std::string event) {
    child->played.events.push_back(std::move(event));
}

// True from the moment enough input is taken until takeEvent hands the signal over. With
// signalAfter 0 it is due before the first byte.
bool signalDue() {
    return child->script.signal != Signal::none && !child->signalTaken &&
           child->taken >= child->script.signalAfter;
}

// Reads what the child sends; false when it ended without sending it all.
bool receive(int fd, void* into, std::size_t size) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const auto count = ::read(fd, bytes, size);
        if (count <= 0) {
            return false;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

bool receive(int fd, std::string& text) {
    std::uint64_t size = 0;
    // An absurd length is refused before the resize, so that a garbled record gives a failed run
    // and not a huge allocation.
    if (!receive(fd, &size, sizeof size) || size > (1U << 30)) {
        return false;
    }
    text.resize(static_cast<std::size_t>(size));
    return receive(fd, text.data(), text.size());
}

} // namespace

namespace console {

void seedRandom() {
    record("seed " + std::to_string(platform::timeOfDayHundredths()));
}

void seedRandomWith(std::uint32_t seed) {
    record("seed " + std::to_string(seed));
}

std::uint32_t randomBelow(std::uint32_t n) {
    // Leaving without finish sends no record, so playScripted reports -100 with the wait status;
    // on Linux, exit code 97 shows there as 24832 (97 * 256).
    if (child->nextDraw == child->script.draws.size()) {
        static_cast<void>(std::fputs("the game drew more numbers than the script holds\n", stderr));
        ::_exit(97);
    }
    // The script counts draws from 1, the caller from 0: a scripted 3 is returned as 2, and a
    // scripted 0 wraps round to 4294967295.
    record("random below " + std::to_string(n));
    // A scripted value outside 1..n shows what the game makes of a bad draw.
    return static_cast<std::uint32_t>(child->script.draws[child->nextDraw++] - 1);
}

} // namespace console

namespace console::platform {

bool inputIsTerminal() {
    return child->script.terminal;
}

TerminalModes::TerminalModes() : taken_(child->script.terminal) {
    child->modesTaken = taken_;
}

TerminalModes::~TerminalModes() {
    restore();
}

// Runs from the destructor and from terminate, in either case harmlessly more than once, since it
// only clears a flag. finish reads that flag, so modes must be restored before the exit to count
// as given back.
void TerminalModes::restore() {
    child->modesTaken = false;
}

void installSignalHandlers(bool /*terminal*/) {}

Event takeEvent() {
    if (!signalDue()) {
        return Event::none;
    }
    // Marks the signal as delivered; otherwise readKey and readInput would report an interruption
    // on each further call.
    child->signalTaken = true;
    return child->script.signal == Signal::breakRequest ? Event::breakRequest : Event::terminate;
}

void terminate() {
    TerminalModes::restore();
    finish(-2);
}

Status readKey(Key& key) {
    const std::string& input = child->script.input;
    for (;;) {
        // Keys that the decoder can already give come before a due signal, and a signal before
        // further input. Bytes are fed one at a time so that the signal falls exactly after
        // signalAfter of them.
        if (child->decoder.next(key)) {
            return Status::done;
        }
        if (signalDue()) {
            return Status::interrupted;
        }
        if (child->taken < input.size()) {
            const char byte = input[child->taken++];
            // The byte 0xFF never occurs in UTF-8, so it can stand for a pause without hiding a
            // character that a player could type.
            if (byte == '\xff') {
                child->decoder.pause();
            } else {
                child->decoder.add({&byte, 1});
            }
        } else if (child->decoder.waiting()) {
            // The input is over but the decoder still waits for more of a key: the silence counts
            // as a pause, and the loop then asks the decoder again.
            child->decoder.pause();
        } else {
            finish(-1); // the player types no more: the game would wait for ever
        }
    }
}

Status readInput(char* into, std::size_t room, std::size_t& count) {
    if (signalDue()) {
        return Status::interrupted;
    }
    const std::string& input = child->script.input;
    // The smallest limit wins: with 10 bytes left, a piece of 4 and ample room, the calls give 4,
    // 4 and 2 bytes, then 0 with Status::done, which is the end of the pipe.
    count = std::min({child->script.piece, room, input.size() - child->taken});
    input.copy(into, count, child->taken);
    child->taken += count;
    return Status::done;
}

bool inputWaiting() {
    // A pipe always counts as ready, even when used up, because a read of it returns at once with
    // its end.
    return !child->script.terminal || child->taken < child->script.input.size();
}

void waitForInput() {
    record("wait");
    // Only the first wait brings more typing; a second one, or a first with nothing scripted,
    // would last for ever and ends the game with -1.
    if (child->waited || child->script.typedWhileWaiting.empty()) {
        finish(-1);
    }
    child->waited = true;
    child->script.input += child->script.typedWhileWaiting;
}

Status writeOutput(std::string_view bytes, std::size_t& written) {
    written = 0;
    if (child->script.failedWrites) {
        return Status::failed;
    }
    child->played.output += bytes;
    child->played.screen += bytes;
    written = bytes.size();
    record("write " + std::string(bytes));
    return Status::done;
}

void writeOutputNow(std::string_view bytes) {
    std::size_t written = 0;
    writeOutput(bytes, written);
}

void writeEcho(std::string_view bytes) {
    // Echo reaches the screen alone, so tests can tell what the game wrote to standard output from
    // what the terminal showed.
    child->played.screen += bytes;
}

EchoScreen echoScreen() {
    return {};
}

bool takeWindowChange() {
    return false;
}

void discardInput() {
    record("discard");
    // Discarded bytes count as taken: they are missing from the unread input, and they can make a
    // signal due.
    child->taken = child->script.input.size();
}

void holdOwnWindow() {}

void exitWith(int status) {
    finish(status);
}

std::uint32_t timeOfDayHundredths() {
    // A fixed time makes the event of seedRandom the same in every run, "seed 4711".
    return 4711;
}

} // namespace console::platform

namespace testing_support {

Played playScripted(const Script& script) {
    int channel[2];
    Played played;
    if (::pipe(channel) != 0) {
        played.status = -100;
        played.events.emplace_back("no pipe");
        return played;
    }
    // The fork copies unwritten stdio buffers; emptied first, they cannot come out a second time
    // from the child.
    static_cast<void>(std::fflush(nullptr));
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        child = new Child;
        child->script = script;
        child->results = channel[1];
        const console::Session session;
        game::runGame();
    }
    ::close(channel[1]);
    const int in = channel[0];
    std::int32_t numbers[3] = {};
    // The record is read before waitpid: a child with more to send than the pipe holds would block
    // in write while the parent waited for its end. The parent's write end is closed above, so a
    // child that dies early shows as the end of the data.
    bool whole = receive(in, played.output) && receive(in, played.screen) &&
                 receive(in, played.unread) && receive(in, numbers, sizeof numbers);
    played.status = numbers[0];
    played.modesGivenBack = numbers[1] != 0;
    // The count is used only when it has arrived whole; otherwise the list is emptied and just the
    // failure event below is added.
    played.events.resize(whole ? static_cast<std::size_t>(numbers[2]) : 0);
    for (std::string& event : played.events) {
        whole = whole && receive(in, event);
    }
    ::close(channel[0]);
    int waitStatus = 0;
    ::waitpid(pid, &waitStatus, 0);
    if (!whole) {
        played.status = -100;
        played.events.push_back("the game ended without the platform's exit, wait status " +
                                std::to_string(waitStatus));
    }
    return played;
}

} // namespace testing_support
