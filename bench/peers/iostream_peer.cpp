// SPDX-License-Identifier: MIT
// One game as an iostream program would play it: the lines written to
// std::cout, each line of the ticket read with std::getline in the
// terminal's own line mode, its numbers taken with a string stream, and the
// final key read raw, with the terminal's line mode and echo off meanwhile.
#include "lottery.h"

#include <iostream>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

void writeNumbers(const int (&numbers)[ticketSize]) {
    for (int slot = 0; slot < ticketSize; ++slot) {
        std::cout << (slot > 0 ? " " : "") << numbers[slot];
    }
    std::cout << '\n';
}

// Waits for one key with the terminal's line mode and echo off, if the
// input is a terminal; else reads one byte.
void waitForKey() {
    termios found{};
    const bool terminal = tcgetattr(0, &found) == 0;
    if (terminal) {
        termios raw = found;
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &raw);
    }
    char key = 0;
    if (read(0, &key, 1) < 0) {
        key = 0;
    }
    if (terminal) {
        tcsetattr(0, TCSANOW, &found);
    }
}

} // namespace

int main() {
    int ticket[ticketSize];
    int draw[ticketSize];
    int count = 0;

    std::cout << "\nZANTIL - 6 from 49\n\nInput 6 numbers (after each one press ENTER)\n";
    std::string line;
    while (count < ticketSize && std::getline(std::cin, line)) {
        std::istringstream words(line);
        int number = 0;
        bool inRange = true;
        while (inRange && count < ticketSize && words >> number) {
            inRange = number >= 1 && number <= 49;
            if (inRange) {
                ticket[count++] = number;
            }
        }
        if (!inRange || (count < ticketSize && !words.eof())) {
            std::cout << "Runtime error 201" << std::endl;
            return 201;
        }
    }
    if (count < ticketSize) {
        return 1;
    }
    writeNumbers(ticket);
    drawNumbers(draw);
    std::cout << '\n';
    writeNumbers(draw);
    std::cout << '\n' << verdicts[countMatches(ticket, draw)] << '\n' << std::flush;
    waitForKey();
    return 0;
}
