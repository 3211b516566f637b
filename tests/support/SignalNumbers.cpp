// SPDX-License-Identifier: MIT
// Prints the first and the last real-time signal of a program built as the
// program under test is, on the system that runs it: the C library decides
// them when the program starts, and keeps the ones below the first for
// itself.

#include <csignal>
#include <cstdio>

int main() {
    std::printf("%d %d\n", SIGRTMIN, SIGRTMAX);
    return 0;
}
