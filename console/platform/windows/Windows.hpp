// SPDX-License-Identifier: MIT
#pragma once

// What the Windows files of the platform layer share among themselves.

#include "console/input/Key.hpp"

#include <windows.h>

namespace console::platform::windows {

// The standard input and output handles.
HANDLE input();
HANDLE output();

// True when a break is recorded and not yet taken.
bool breakRecorded();

enum class Wait { ready, event, timeout };

// Sleeps until the console input handle is signalled, a break is recorded,
// or `timeoutMs` passed (INFINITE: no limit).
Wait waitConsole(DWORD timeoutMs);

// The key that an input record of the console types, if it is one: Enter,
// Backspace, Esc, a control key (its control character, as a terminal would
// send it: Ctrl-H is Backspace), or a printable character, whose first half
// `high` holds when it comes as a surrogate pair. A key without a character,
// a key with Alt, a key going up, a half of a surrogate pair without the
// other right next to it, and any other record are no key.
bool keyOfRecord(const INPUT_RECORD& record, wchar_t& high, Key& key);

// True when a keystroke waits in the console's queue, which keeps it; the
// records in front of it that are none are dropped.
bool consoleKeyWaiting();

// True for a key going down that the player pressed: a lone Shift, Ctrl,
// Alt or Caps Lock is none.
bool isKeystroke(const INPUT_RECORD& record);

} // namespace console::platform::windows
