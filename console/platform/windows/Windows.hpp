// SPDX-License-Identifier: MIT
#pragma once

// What the Windows files of the platform layer share among themselves.

#include "console/input/KeyEvents.hpp"

#include <windows.h>

namespace console::platform::windows {

// The standard input and output handles.
HANDLE input();
HANDLE output();

// True when a break is recorded and not yet taken.
bool breakRecorded();

enum class Wait { ready, event, timeout, failed };

// Sleeps until the console input handle is signalled, a break is recorded,
// or `timeoutMs` passed (INFINITE: no limit); `failed` when the handle
// cannot be waited on, so that no wait on it ever sleeps.
Wait waitConsole(DWORD timeoutMs);

// The plain copy of an input record of the console: its kind, and its key
// event when it holds one.
InputRecord recordOf(const INPUT_RECORD& record);

// The key that an input record types, if it is one (keyOfEvent); a record
// that is no key event is no key.
bool keyOfRecord(const INPUT_RECORD& record, char16_t& high, Key& key);

// True when a keystroke waits in the console's queue, which keeps it; the
// records in front of it that are none are dropped.
bool consoleKeyWaiting();

// True for a record that a wait for any key ends on (isKeyPress of its
// plain copy).
bool isKeyPress(const INPUT_RECORD& record);

} // namespace console::platform::windows
