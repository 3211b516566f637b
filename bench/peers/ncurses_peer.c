/* SPDX-License-Identifier: MIT */
/* One game as an ncurses program would play it: the screen taken with
   initscr, each line of the ticket read with getnstr, keypad on so that an
   extended key comes as one key, and getch for the final key, unechoed. */
#include "lottery.h"

#include <curses.h>

static void writeNumbers(const int numbers[ticketSize]) {
    printw("%d %d %d %d %d %d\n", numbers[0], numbers[1], numbers[2], numbers[3], numbers[4],
           numbers[5]);
}

int main(void) {
    int ticket[ticketSize];
    int draw[ticketSize];
    int count = 0;
    char line[lineLimit + 1];

    initscr();
    cbreak();
    keypad(stdscr, TRUE);
    scrollok(stdscr, TRUE);
    printw("\nZANTIL - 6 from 49\n\nInput 6 numbers (after each one press ENTER)\n");
    while (count < ticketSize) {
        if (getnstr(line, lineLimit) == ERR) {
            endwin();
            return 1;
        }
        if (!takeNumbers(line, ticket, &count)) {
            endwin();
            puts("Runtime error 201");
            return 201;
        }
    }
    writeNumbers(ticket);
    drawNumbers(draw);
    printw("\n");
    writeNumbers(draw);
    printw("\n%s\n", verdicts[countMatches(ticket, draw)]);
    noecho();
    getch();
    endwin();
    return 0;
}
