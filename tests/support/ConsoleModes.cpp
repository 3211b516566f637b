// SPDX-License-Identifier: MIT
// A Windows program that runs the program its argument names in the same
// console, waits for it, then prints the console's input modes from before
// and after, and the program's exit status.

#include <cstdio>
#include <string>
#include <windows.h>

namespace {

// The break is the program's: this one waits on.
BOOL WINAPI outlastBreak(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    SetConsoleCtrlHandler(outlastBreak, TRUE);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD before = 0;
    GetConsoleMode(input, &before);
    std::string command = std::string("\"") + argv[1] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process) == FALSE) {
        return 3;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    DWORD after = 0;
    GetConsoleMode(input, &after);
    std::printf("input modes %lx, then %lx; status %lu.\n", static_cast<unsigned long>(before),
                static_cast<unsigned long>(after), static_cast<unsigned long>(status));
    return 0;
}
