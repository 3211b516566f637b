// SPDX-License-Identifier: MIT
// A Windows program that runs the program its first argument names in the
// same console, with the standard input that its second argument names,
// waits for it, then prints the console's input and output modes from
// before, while it ran (each mode seen, in turn) and after, and the
// program's exit status, each on a line of its own:
//
//   input modes 1f7, while 1f7 1f1, then 1f7.
//   output modes 3, while 3, then 3.
//   status 0.
//
// The standard inputs:
//   console             the console's input, as when started from the console
//   console-output      the console's output handle
//   pipe-write-end      the end of a pipe that is written to
//   unwaitable-console  the console's input, without the right to wait on it
//   write-only-console  the console's input, opened for writing only
//   invalid             INVALID_HANDLE_VALUE
//   none                no handle at all
//   closed              a handle closed before the program starts
//   quiet-pipe          a pipe that stays empty until a line is typed at this
//                       console, which is then written to it

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The break is the program's: this one waits on.
BOOL WINAPI outlastBreak(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// The modes of a console handle, before, while the program ran and after.
struct ModesSeen {
    HANDLE handle;
    DWORD before = 0;
    std::vector<DWORD> during{};
    DWORD after = 0;

    explicit ModesSeen(HANDLE of) : handle(of) { GetConsoleMode(handle, &before); }
    void look() {
        DWORD now = 0;
        GetConsoleMode(handle, &now);
        if (during.empty() || during.back() != now) {
            during.push_back(now);
        }
    }
    [[nodiscard]] std::string told() const {
        std::array<char, 16> hex{};
        std::string text;
        std::snprintf(hex.data(), hex.size(), "%lx", static_cast<unsigned long>(before));
        text += std::string(hex.data()) + ", while";
        for (const DWORD mode : during) {
            std::snprintf(hex.data(), hex.size(), " %lx", static_cast<unsigned long>(mode));
            text += hex.data();
        }
        std::snprintf(hex.data(), hex.size(), "%lx", static_cast<unsigned long>(after));
        return text + ", then " + hex.data();
    }
};

HANDLE inheritable(HANDLE handle) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

// Writes each line typed at this console to the pipe `argument` names.
DWORD WINAPI passTypedLines(void* argument) {
    const HANDLE pipe = argument;
    std::array<char, 256> line{};
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), line.data(), line.size(), &got, nullptr) !=
               FALSE &&
           got > 0) {
        DWORD written = 0;
        WriteFile(pipe, line.data(), got, &written, nullptr);
    }
    return 0;
}

// The standard input that `kind` names, or false for a kind unknown.
bool standardInput(const char* kind, HANDLE& in) {
    const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (std::strcmp(kind, "console") == 0) {
        in = console;
    } else if (std::strcmp(kind, "console-output") == 0) {
        in = GetStdHandle(STD_OUTPUT_HANDLE);
    } else if (std::strcmp(kind, "pipe-write-end") == 0) {
        CreatePipe(&readEnd, &writeEnd, nullptr, 0);
        in = inheritable(writeEnd);
    } else if (std::strcmp(kind, "unwaitable-console") == 0) {
        DuplicateHandle(GetCurrentProcess(), console, GetCurrentProcess(), &in,
                        FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES, TRUE, 0);
    } else if (std::strcmp(kind, "write-only-console") == 0) {
        in = inheritable(CreateFileA("CONIN$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    } else if (std::strcmp(kind, "invalid") == 0) {
        in = INVALID_HANDLE_VALUE;
    } else if (std::strcmp(kind, "none") == 0) {
        in = nullptr;
    } else if (std::strcmp(kind, "closed") == 0) {
        CreatePipe(&readEnd, &writeEnd, nullptr, 0);
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        in = readEnd;
    } else if (std::strcmp(kind, "quiet-pipe") == 0) {
        CreatePipe(&readEnd, &writeEnd, nullptr, 0);
        in = inheritable(readEnd);
        CreateThread(nullptr, 0, passTypedLines, writeEnd, 0, nullptr);
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    HANDLE in = nullptr;
    if (argc != 3 || !standardInput(argv[2], in)) {
        return 2;
    }
    SetConsoleCtrlHandler(outlastBreak, TRUE);
    ModesSeen input(GetStdHandle(STD_INPUT_HANDLE));
    ModesSeen output(GetStdHandle(STD_OUTPUT_HANDLE));
    std::string command = std::string("\"") + argv[1] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (std::strcmp(argv[2], "console") != 0) {
        startup.dwFlags = STARTF_USESTDHANDLES;
    }
    startup.hStdInput = in;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process) == FALSE) {
        return 3;
    }
    // No change of the modes lasts a while unseen: the program waits far longer.
    do {
        input.look();
        output.look();
    } while (WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    GetConsoleMode(input.handle, &input.after);
    GetConsoleMode(output.handle, &output.after);
    std::printf("input modes %s.\noutput modes %s.\nstatus %lu.\n", input.told().c_str(),
                output.told().c_str(), static_cast<unsigned long>(status));
    return 0;
}
