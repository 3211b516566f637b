/* SPDX-License-Identifier: MIT */
/* One game as a GNU readline program would play it: the lines written with
   stdio, each line of the ticket read with readline, and readline's own
   read of one key, in its terminal mode, for the final key. */
#include "lottery.h"

#include <readline/readline.h>
#include <stdio.h>
#include <stdlib.h>

static void writeNumbers(const int numbers[ticketSize]) {
    printf("%d %d %d %d %d %d\n", numbers[0], numbers[1], numbers[2], numbers[3], numbers[4],
           numbers[5]);
}

int main(void) {
    int ticket[ticketSize];
    int draw[ticketSize];
    int count = 0;

    printf("\nZANTIL - 6 from 49\n\nInput 6 numbers (after each one press ENTER)\n");
    while (count < ticketSize) {
        char* line = readline("");
        if (line == NULL) {
            return 1;
        }
        int taken = takeNumbers(line, ticket, &count);
        free(line);
        if (!taken) {
            puts("Runtime error 201");
            return 201;
        }
    }
    writeNumbers(ticket);
    drawNumbers(draw);
    printf("\n");
    writeNumbers(draw);
    printf("\n%s\n", verdicts[countMatches(ticket, draw)]);
    if (fflush(stdout) != 0) {
        return 1;
    }
    rl_prep_terminal(0);
    rl_read_key();
    rl_deprep_terminal();
    return 0;
}
