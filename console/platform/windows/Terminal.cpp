// SPDX-License-Identifier: MIT
#include "console/platform/Platform.hpp"
#include "console/platform/windows/Windows.hpp"

#include <array>
#include <cstdlib>

namespace console::platform {

namespace {

// How often a wait on piped input looks again: a pipe cannot be waited on.
constexpr DWORD pipePollMs = 20;

DWORD foundModes = 0;
volatile LONG modesTaken = 0;
volatile LONG breakFlag = 0;
HANDLE wake = nullptr;
HANDLE echo = INVALID_HANDLE_VALUE;

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        InterlockedExchange(&breakFlag, 1);
        SetEvent(wake);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends when this returns: the console is given back first.
        TerminalModes::restore();
        return FALSE;
    default:
        return FALSE;
    }
}

LONG WINAPI onFault(EXCEPTION_POINTERS* /*fault*/) {
    TerminalModes::restore();
    return EXCEPTION_CONTINUE_SEARCH;
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != FALSE;
}

// A console input handle, open for reading: a console's output handle, or
// its input opened for writing only, is none.
bool isConsoleInput(HANDLE handle) {
    DWORD events = 0;
    return isConsole(handle) && GetNumberOfConsoleInputEvents(handle, &events) != FALSE;
}

bool isPipe() {
    return GetFileType(windows::input()) == FILE_TYPE_PIPE;
}

// What a pipe holds. Wine cannot look into a pipe of the system under it;
// such a pipe is read blocking.
enum class Pipe { empty, holds, ended, unseen };

Pipe lookIntoPipe() {
    DWORD available = 0;
    if (PeekNamedPipe(windows::input(), nullptr, 0, nullptr, &available, nullptr) != FALSE) {
        return available > 0 ? Pipe::holds : Pipe::empty;
    }
    return GetLastError() == ERROR_BROKEN_PIPE ? Pipe::ended : Pipe::unseen;
}

// The width of the echo's screen buffer, 0 where there is none; and the
// width that the echo was last given.
SHORT bufferWidth() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (echo == INVALID_HANDLE_VALUE || GetConsoleScreenBufferInfo(echo, &info) == FALSE) {
        return 0;
    }
    return info.dwSize.X > 0 ? info.dwSize.X : 0;
}

SHORT echoWidth = 0;

// Moves the echo's cursor `count` rows up (A) or columns along (C), no
// further than the buffer's edge.
void moveCursor(char command, int count) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(echo, &info) == FALSE) {
        return;
    }
    COORD at = info.dwCursorPosition;
    if (command == 'A') {
        at.Y = static_cast<SHORT>(at.Y > count ? at.Y - count : 0);
    } else if (command == 'C') {
        at.X = static_cast<SHORT>(info.dwSize.X - at.X > count ? at.X + count : info.dwSize.X - 1);
    }
    SetConsoleCursorPosition(echo, at);
}

// The final wait's read of a pipe that cannot be looked into has returned:
// a byte came, or the end of input.
bool unseenPipeReadReturned = false;

bool writeConsole(HANDLE handle, std::string_view bytes) {
    std::array<wchar_t, 2048> wide{};
    while (!bytes.empty()) {
        // Whole characters only: cut before a continuation byte.
        std::size_t part = bytes.size() < 1024 ? bytes.size() : 1024;
        while (part < bytes.size() && (static_cast<unsigned char>(bytes[part]) & 0xC0U) == 0x80) {
            --part;
        }
        const int count = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(part),
                                              wide.data(), static_cast<int>(wide.size()));
        int done = 0;
        while (done < count) {
            DWORD written = 0;
            if (WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(count - done),
                              &written, nullptr) == FALSE) {
                return false;
            }
            done += static_cast<int>(written);
        }
        bytes.remove_prefix(part);
    }
    return true;
}

} // namespace

HANDLE windows::input() {
    return GetStdHandle(STD_INPUT_HANDLE);
}

HANDLE windows::output() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

bool windows::breakRecorded() {
    return breakFlag != 0;
}

windows::Wait windows::waitConsole(DWORD timeoutMs) {
    if (breakRecorded()) {
        return Wait::event;
    }
    const std::array<HANDLE, 2> handles = {input(), wake};
    const DWORD count = wake != nullptr ? 2 : 1;
    switch (WaitForMultipleObjects(count, handles.data(), FALSE, timeoutMs)) {
    case WAIT_OBJECT_0:
        return breakRecorded() ? Wait::event : Wait::ready;
    case WAIT_OBJECT_0 + 1:
        return Wait::event;
    case WAIT_TIMEOUT:
        return Wait::timeout;
    default:
        return Wait::failed;
    }
}

bool inputIsTerminal() {
    static const bool terminal =
        isConsoleInput(windows::input()) && GetConsoleMode(windows::input(), &foundModes) != FALSE;
    return terminal;
}

TerminalModes::TerminalModes() {
    if (!inputIsTerminal()) {
        return;
    }
    // Keys come one by one and unechoed; Ctrl-C stays the break, and arrows
    // come as keys, not as escape sequences. The input buffer is kept.
    const DWORD modes = (foundModes & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                          ENABLE_VIRTUAL_TERMINAL_INPUT)) |
                        ENABLE_PROCESSED_INPUT;
    if (SetConsoleMode(windows::input(), modes) == FALSE) {
        return;
    }
    InterlockedExchange(&modesTaken, 1);
    taken_ = true;
    echo = isConsole(windows::output()) ? windows::output()
                                        : CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                      OPEN_EXISTING, 0, nullptr);
}

TerminalModes::~TerminalModes() {
    restore();
}

void TerminalModes::restore() {
    if (InterlockedExchange(&modesTaken, 0) != 0) {
        SetConsoleMode(windows::input(), foundModes);
    }
}

void installSignalHandlers(bool /*terminal*/) {
    wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControl, TRUE);
    SetUnhandledExceptionFilter(onFault);
}

Event takeEvent() {
    if (InterlockedExchange(&breakFlag, 0) != 0) {
        ResetEvent(wake);
        return Event::breakRequest;
    }
    return Event::none;
}

void terminate() {
    TerminalModes::restore();
    ExitProcess(3);
}

Status readInput(char* into, std::size_t room, std::size_t& count) {
    count = 0;
    const auto want = static_cast<DWORD>(room < 65536 ? room : 65536);
    for (Pipe pipe = isPipe() ? lookIntoPipe() : Pipe::holds; pipe == Pipe::empty;
         pipe = lookIntoPipe()) {
        if (windows::breakRecorded()) {
            return Status::interrupted;
        }
        WaitForSingleObject(wake, pipePollMs);
    }
    if (windows::breakRecorded()) {
        return Status::interrupted;
    }
    DWORD got = 0;
    if (ReadFile(windows::input(), into, want, &got, nullptr) == FALSE) {
        return GetLastError() == ERROR_BROKEN_PIPE ? Status::done : Status::failed;
    }
    count = got;
    return Status::done;
}

bool inputWaiting() {
    if (inputIsTerminal()) {
        return windows::consoleKeyWaiting();
    }
    if (!isPipe()) {
        return true;
    }
    const Pipe pipe = lookIntoPipe();
    return pipe == Pipe::holds || pipe == Pipe::ended ||
           (pipe == Pipe::unseen && unseenPipeReadReturned);
}

void waitForInput() {
    if (inputIsTerminal()) {
        windows::waitConsole(INFINITE);
    } else if (isPipe() && lookIntoPipe() == Pipe::unseen) {
        char byte = 0;
        DWORD got = 0;
        ReadFile(windows::input(), &byte, 1, &got, nullptr);
        unseenPipeReadReturned = true;
    } else if (isPipe()) {
        WaitForSingleObject(wake, pipePollMs);
    }
}

Status writeOutput(std::string_view bytes, std::size_t& written) {
    written = 0;
    const HANDLE out = windows::output();
    if (isConsole(out)) {
        if (!writeConsole(out, bytes)) {
            return Status::failed;
        }
        written = bytes.size();
        return Status::done;
    }
    while (written < bytes.size()) {
        DWORD count = 0;
        if (WriteFile(out, bytes.data() + written, static_cast<DWORD>(bytes.size() - written),
                      &count, nullptr) == FALSE) {
            return Status::failed;
        }
        written += count;
    }
    return Status::done;
}

void writeOutputNow(std::string_view bytes) {
    std::size_t written = 0;
    writeOutput(bytes, written);
}

void writeEcho(std::string_view bytes) {
    if (echo == INVALID_HANDLE_VALUE) {
        return;
    }
    // The echo moves the cursor up and along by ECMA-48's CUU and CUF, which
    // the console's own output need not know: they are made on its cursor.
    for (std::size_t move = bytes.find("\x1b["); move != std::string_view::npos;
         move = bytes.find("\x1b[")) {
        writeConsole(echo, bytes.substr(0, move));
        bytes.remove_prefix(move + 2);
        int count = 0;
        std::size_t end = 0;
        for (; end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9'; ++end) {
            count = count * 10 + (bytes[end] - '0');
        }
        if (end == bytes.size()) {
            return;
        }
        moveCursor(bytes[end], count > 0 ? count : 1);
        bytes.remove_prefix(end + 1);
    }
    writeConsole(echo, bytes);
}

EchoScreen echoScreen() {
    echoWidth = bufferWidth();
    // Its Backspace stops at the first column.
    return {static_cast<std::size_t>(echoWidth), false, {}};
}

bool takeWindowChange() {
    return bufferWidth() != echoWidth;
}

void discardInput() {
    if (inputIsTerminal()) {
        FlushConsoleInputBuffer(windows::input());
    }
}

void holdOwnWindow() {
    // Started from Explorer, the program is alone on the console made for
    // it; started from cmd, PowerShell or Windows Terminal, it shares theirs.
    std::array<DWORD, 2> attached{};
    if (!inputIsTerminal() || GetConsoleProcessList(attached.data(), attached.size()) != 1) {
        return;
    }
    // Keys typed before the report would close the window before it is read.
    FlushConsoleInputBuffer(windows::input());
    for (;;) {
        if (windows::waitConsole(INFINITE) != windows::Wait::ready) {
            return; // a break: Ctrl-C closes the window too
        }
        INPUT_RECORD record{};
        DWORD count = 0;
        if (ReadConsoleInputW(windows::input(), &record, 1, &count) == FALSE ||
            (count == 1 && windows::isKeyPress(record))) {
            return;
        }
    }
}

void exitWith(int status) {
    std::exit(status);
}

std::uint32_t timeOfDayHundredths() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::uint32_t seconds = (now.wHour * 60U + now.wMinute) * 60U + now.wSecond;
    return seconds * 100U + now.wMilliseconds / 10U;
}

} // namespace console::platform
