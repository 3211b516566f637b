/* SPDX-License-Identifier: MIT */
/* The rules of one game as the benchmark's peer programs share them: the
   draw with its mirror repair, the count and the verdicts, and the numbers
   of a typed line. Plain C that a C++ program can include as well. */
#ifndef ZANTIL_BENCH_LOTTERY_H
#define ZANTIL_BENCH_LOTTERY_H

#include <ctype.h>
#include <stdlib.h>
#include <time.h>

enum { ticketSize = 6, lineLimit = 126 };

/* The verdict for each count of matches, from none to six. */
static const char* const verdicts[ticketSize + 1] = {
    "Too bad! You got nothing this time!",
    "Wow! You got a whole 1 out of 6!!!",
    "I`m sorry... 2 ot 6. Forget it.",
    "Bravo! - 3 ot 6 ! You lose anything but time.",
    "Bravo!! - 4 ot 6 !! Ain`t bad but try again.",
    "Bravo!!! - 5 ot 6 !!! You should try your luck in reallity.",
    "Congratulations!!! - 6 out of 6 !!! You Won!!! It really is your lucky day!",
};

/* Draws six numbers from 1 to 49, seeded from the clock, then replaces each
   one that stands in another slot too by 50 minus it, in one pass. */
static inline void drawNumbers(int draw[ticketSize]) {
    srand((unsigned)time(NULL));
    for (int slot = 0; slot < ticketSize; ++slot) {
        draw[slot] = rand() % 49 + 1;
    }
    for (int slot = 0; slot < ticketSize; ++slot) {
        for (int other = 0; other < ticketSize; ++other) {
            if (other != slot && draw[other] == draw[slot]) {
                draw[slot] = 50 - draw[slot];
                break;
            }
        }
    }
}

/* How many of the ticket's entries stand in the draw, each counted once. */
static inline int countMatches(const int ticket[ticketSize], const int draw[ticketSize]) {
    int hits = 0;
    for (int entry = 0; entry < ticketSize; ++entry) {
        for (int slot = 0; slot < ticketSize; ++slot) {
            if (ticket[entry] == draw[slot]) {
                ++hits;
                break;
            }
        }
    }
    return hits;
}

/* Takes the numbers of one typed line into the ticket from slot *count on,
   until it holds six; the rest of the line is dropped. Gives 0 at the first
   entry that is not a number from 1 to 49, else 1. */
static inline int takeNumbers(const char* line, int ticket[ticketSize], int* count) {
    while (*count < ticketSize) {
        while (isspace((unsigned char)*line) != 0) {
            ++line;
        }
        if (*line == '\0') {
            return 1;
        }
        char* end = NULL;
        long number = strtol(line, &end, 10);
        if (end == line || (*end != '\0' && isspace((unsigned char)*end) == 0) || number < 1 ||
            number > 49) {
            return 0;
        }
        ticket[(*count)++] = (int)number;
        line = end;
    }
    return 1;
}

#endif
