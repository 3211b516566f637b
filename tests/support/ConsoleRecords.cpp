// SPDX-License-Identifier: MIT
// A Windows program that runs the program its first argument names alone on
// this console, as in a window of its own, and once the file that its second
// argument names exists, writes the console input records that the further
// arguments name into that console and removes the file. It ends with the
// program's exit status.
//
// The records:
//   release  a key release: x let go
//   shift    a lone Shift, pressed and let go
//   focus    the window given the focus
//   mouse    the left mouse button pressed in the window

#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace {

INPUT_RECORD keyRecord(bool down, WORD virtualKey, wchar_t character) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.wVirtualScanCode =
        static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = virtualKey == VK_SHIFT && down ? SHIFT_PRESSED : 0;
    return record;
}

// Adds the records that `name` names to `records`, or returns false for a
// name unknown.
bool addRecords(const char* name, std::vector<INPUT_RECORD>& records) {
    if (std::strcmp(name, "release") == 0) {
        records.push_back(keyRecord(false, 'X', L'x'));
    } else if (std::strcmp(name, "shift") == 0) {
        records.push_back(keyRecord(true, VK_SHIFT, 0));
        records.push_back(keyRecord(false, VK_SHIFT, 0));
    } else if (std::strcmp(name, "focus") == 0) {
        INPUT_RECORD record{};
        record.EventType = FOCUS_EVENT;
        record.Event.FocusEvent.bSetFocus = TRUE;
        records.push_back(record);
    } else if (std::strcmp(name, "mouse") == 0) {
        INPUT_RECORD record{};
        record.EventType = MOUSE_EVENT;
        record.Event.MouseEvent.dwMousePosition = {2, 1};
        record.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
        records.push_back(record);
    } else {
        return false;
    }
    return true;
}

// Writes `records` into the input of the console of process `id`.
bool writeInto(DWORD id, const std::vector<INPUT_RECORD>& records) {
    if (AttachConsole(id) == FALSE) {
        return false;
    }
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    const bool done = input != INVALID_HANDLE_VALUE &&
                      WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()),
                                         &written) != FALSE &&
                      written == records.size();
    if (input != INVALID_HANDLE_VALUE) {
        CloseHandle(input);
    }
    FreeConsole();
    return done;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<INPUT_RECORD> records;
    for (int at = 3; at < argc; ++at) {
        if (!addRecords(argv[at], records)) {
            return 2;
        }
    }
    if (argc < 4) {
        return 2;
    }
    std::string command = std::string("\"") + argv[1] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process) == FALSE) {
        return 3;
    }
    // The program is then the console's only one.
    FreeConsole();
    const char* signal = argv[2];
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
        if (GetFileAttributesA(signal) != INVALID_FILE_ATTRIBUTES) {
            if (!writeInto(process.dwProcessId, records)) {
                TerminateProcess(process.hProcess, 4);
                return 4;
            }
            DeleteFileA(signal);
            signal = "";
        }
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
