// SPDX-License-Identifier: MIT
#pragma once

// A child process of the end-to-end tests: made ready to start a program,
// looked at through /proc while it runs, and waited for when it ends.

#include "support/Deadline.hpp"

#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace testing_support {

// How a child ended: its exit status, or the signal that ended it.
struct Ending {
    int status = -1;
    int signal = 0;
    [[nodiscard]] bool exited() const { return signal == 0 && status >= 0; }
};

// A resource limit (setrlimit), soft and hard, set in the child before it
// starts the program.
struct Limit {
    int resource;
    rlim_t value;
};

// In a child before it execs: sets `limits`, allows no core files, and puts
// every signal at its default action with none blocked but `blocked`,
// whatever the test process has set, so that the program meets the signals
// as it would from a shell (or from a parent that left them blocked).
void prepareChildForExec(const std::vector<Limit>& limits, const std::vector<int>& blocked = {});

// The Ending that a status from wait(2) tells.
Ending endingOf(int waitStatus);

// Waits for `pid` until `deadline`, filling in `usage`; kills it when it is
// still running then and gives the Ending of a killed run (status -1).
Ending reap(pid_t pid, Clock::time_point deadline, rusage* usage);

// Field `field` of /proc/<pid>/stat, counted from 1 as proc(5) counts them
// (3 is the state); empty when the process is gone.
std::string procStatField(pid_t pid, int field);

// True when `pid` is asleep, as a program is while it waits for input.
bool isAsleep(pid_t pid);

// The scheduler state letter of `pid` (R running, S sleeping, ...); '?' when
// it is gone.
char schedulerStateOf(pid_t pid);

// Processor time that `pid` has used, user and system, in clock ticks.
long cpuTicksOf(pid_t pid);

// The bytes that `pid` has read so far, from any descriptor (rchar of
// /proc/<pid>/io); -1 when it is gone.
long bytesReadBy(pid_t pid);

} // namespace testing_support
