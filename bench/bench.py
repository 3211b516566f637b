#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures zantil against a floor: minimal C programs, built here, that
write the very bytes of one game. The piped floor reads its input to the
end, as zantil reads it; the terminal floor puts the terminal in raw mode,
reads and echoes the ticket a key at a time, and waits for a final key.
Prints a table of ratios and exits non-zero when a target is missed.

Usage: bench.py [--link static|runtime|shared] PATH-TO-ZANTIL

--link tells how zantil was linked, so that the floors are linked the same
way: static links everything in; runtime and shared use the shared C library.
"""

import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

TICKET = b"1 2 3 4 5 6\n"
# A terminal ticket with one arrow key in it, and a longer one for the cost
# of each further key.
ARROW_TICKET = b"1 2 3\x1b[A 4 5 6\r"
LONGER_TICKET = b"11 22 33\x1b[A 44 15 16\r"
LINE_BYTES = 64 << 20
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")
TERM = "xterm-256color"


def need(tool, package):
    if shutil.which(tool) is None:
        sys.exit(f"bench: {tool} is missing: apt-get install {package}")


def c_literal(data):
    return "".join(f"\\x{byte:02x}" for byte in data)


FLOOR_FLAGS = ["-static"]


def build_c(work, name, source, flags=None):
    flags = FLOOR_FLAGS if flags is None else flags
    path = os.path.join(work, name + ".c")
    with open(path, "w") as out:
        out.write(source)
    binary = os.path.join(work, name)
    subprocess.run(["cc", "-O2", *flags, path, "-o", binary], check=True)
    return binary


def build_floor(work, game):
    return build_c(work, "floor", (
        "#include <unistd.h>\n"
        f'static const char game[] = "{c_literal(game)}";\n'
        "int main(void) {\n"
        "    char input[4096];\n"
        "    while (read(0, input, sizeof input) > 0) {}\n"
        "    return write(1, game, sizeof game - 1) == sizeof game - 1 ? 0 : 1;\n"
        "}\n"))


def build_terminal_floor(work, opening, rest):
    return build_c(work, "floor-tty", (
        "#include <termios.h>\n"
        "#include <unistd.h>\n"
        f'static const char opening[] = "{c_literal(opening)}";\n'
        f'static const char rest[] = "{c_literal(rest)}";\n'
        "int main(void) {\n"
        "    struct termios found, raw;\n"
        "    if (tcgetattr(0, &found) != 0) return 1;\n"
        "    raw = found;\n"
        "    cfmakeraw(&raw);\n"
        "    tcsetattr(0, TCSANOW, &raw);\n"
        "    write(1, opening, sizeof opening - 1);\n"
        "    char key = 0;\n"
        "    while (read(0, &key, 1) == 1 && key != '\\r') write(1, &key, 1);\n"
        "    write(1, \"\\r\\n\", 2);\n"
        "    write(1, rest, sizeof rest - 1);\n"
        "    read(0, &key, 1);\n"
        "    tcsetattr(0, TCSANOW, &found);\n"
        "    return 0;\n"
        "}\n"))


def callgrind_count(log):
    with open(log) as text:
        found = re.search(r"Collected : (\d+)", text.read())
    if not found:
        sys.exit(f"bench: callgrind gave no count in {log}")
    return int(found.group(1))


def instructions(program, stdin_path, work):
    log = os.path.join(work, "callgrind.log")
    with open(stdin_path, "rb") as stdin:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                        f"--log-file={log}", program],
                       stdin=stdin, stdout=subprocess.DEVNULL, check=False)
    return callgrind_count(log)


def strace_calls(summary):
    with open(summary) as text:
        found = re.search(r"^\S+\s+\S+\s+\S+\s+(\d+)\s+(?:\d+\s+)?total$", text.read(), re.M)
    if not found:
        sys.exit(f"bench: strace gave no total in {summary}")
    return int(found.group(1))


def system_calls(program, stdin_path, work):
    summary = os.path.join(work, "strace.txt")
    with open(stdin_path, "rb") as stdin:
        subprocess.run(["strace", "-c", "-o", summary, program], stdin=stdin,
                       stdout=subprocess.DEVNULL, check=False)
    return strace_calls(summary)


class Terminal:
    """The controlling side of a pseudo-terminal, and what came out of it."""

    def __init__(self, master):
        self.master = master
        self.output = b""

    def read_until(self, predicate, limit=20.0):
        deadline = time.monotonic() + limit
        while not predicate(self.output) and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    self.output += os.read(self.master, 4096)
                except OSError:
                    break


def terminal_game(command, ticket):
    """Plays a game in a new pseudo-terminal: the ticket a key at a time, as a
    player types it, then one final key. Gives everything written."""
    pid, master = pty.fork()
    if pid == 0:
        os.environ["TERM"] = TERM
        os.execvp(command[0], command)
    terminal = Terminal(master)
    terminal.read_until(lambda out: b"ENTER)\r\n" in out)
    at = 0
    while at < len(ticket):
        # The bytes of an escape sequence come together, as a terminal sends them.
        length = 3 if ticket[at:at + 1] == b"\x1b" else 1
        os.write(master, ticket[at:at + length])
        at += length
        time.sleep(0.005)
    terminal.read_until(lambda out: out.count(b"\r\n") >= 10)
    time.sleep(0.05)
    os.write(master, b"x")
    terminal.read_until(lambda out: False, limit=0.3)
    os.waitpid(pid, 0)
    os.close(master)
    return terminal.output


# A launcher for the peak memory: the kernel counts a child's peak from the
# memory it had at fork, so /usr/bin/time's own pages (about 550 KB, more than
# the floor's) would swamp the figures; this static launcher adds none of note.
PEAK_SOURCE = r"""
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    pid_t pid = fork();
    if (pid == 0) { execv(argv[2], argv + 2); _exit(127); }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return 1;
    FILE* out = fopen(argv[1], "w");
    fprintf(out, "%ld\n", usage.ru_maxrss);
    fclose(out);
    return 0;
}
"""


def warm(*paths):
    """Reads files into the page cache: how many pages of a program a run
    maps depends on how many of them the cache holds."""
    for path in paths:
        with open(path, "rb") as data:
            data.read()


def peak_kb(launcher, program, stdin_path, work):
    """Peak resident memory in KB, the least of three runs."""
    warm(launcher, program)
    report = os.path.join(work, "peak.txt")
    peaks = []
    for _ in range(3):
        with open(stdin_path, "rb") as stdin:
            subprocess.run([launcher, report, program], stdin=stdin,
                           stdout=subprocess.DEVNULL, check=False)
        with open(report) as text:
            peaks.append(int(text.read()))
    return min(peaks)


def terminal_peak_kb(launcher, program, work):
    warm(launcher, program)
    report = os.path.join(work, "peak.txt")
    peaks = []
    for _ in range(3):
        terminal_game([launcher, report, program], ARROW_TICKET)
        with open(report) as text:
            peaks.append(int(text.read()))
    return min(peaks)


def seconds(program, stdin_path, runs=5):
    """The best wall time of a few runs, in seconds."""
    best = float("inf")
    for _ in range(runs):
        with open(stdin_path, "rb") as stdin:
            start = time.perf_counter()
            subprocess.run([program], stdin=stdin, stdout=subprocess.DEVNULL, check=False)
            best = min(best, time.perf_counter() - start)
    return best


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wait_cpu_ms(program, wait_seconds=2.0):
    """CPU time that the program uses while it waits for the final key."""
    pid, master = pty.fork()
    if pid == 0:
        os.execv(program, [program])
    terminal = Terminal(master)
    terminal.read_until(lambda out: b"ENTER)\r\n" in out)
    os.write(master, TICKET.replace(b"\n", b"\r"))
    terminal.read_until(lambda out: out.count(b"\r\n") >= 10)
    time.sleep(0.1)
    before = cpu_ticks(pid)
    time.sleep(wait_seconds)
    after = cpu_ticks(pid)
    os.write(master, b"x")
    os.waitpid(pid, 0)
    os.close(master)
    return (after - before) * 1000 / TICKS_PER_SECOND


def terminal_instructions(program, work):
    log = os.path.join(work, "callgrind-tty.log")
    terminal_game(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                   f"--log-file={log}", program], ARROW_TICKET)
    return callgrind_count(log)


def terminal_system_calls(program, ticket, work):
    summary = os.path.join(work, "strace-tty.txt")
    terminal_game(["strace", "-c", "-o", summary, program], ticket)
    return strace_calls(summary)


def keys_of(ticket):
    return len(ticket) - 2  # the arrow's 3 bytes are one key


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "--link" and args[1] in ("static", "runtime", "shared"):
        FLOOR_FLAGS[:] = ["-static"] if args[1] == "static" else []
        args = args[2:]
    if len(args) != 1:
        sys.exit(__doc__)
    zantil = os.path.abspath(args[0])
    need("valgrind", "valgrind")
    need("strace", "strace")
    need("cc", "gcc")

    work = tempfile.mkdtemp(prefix="zantil-bench-")
    try:
        ticket = os.path.join(work, "ticket")
        with open(ticket, "wb") as out:
            out.write(TICKET)

        def line_after_ticket(name, size):
            path = os.path.join(work, name)
            with open(path, "wb") as out:
                out.write(TICKET.rstrip(b"\n") + b" ")
                block = b"7" * (1 << 20)
                for _ in range(size // len(block)):
                    out.write(block)
                out.write(b"\n")
            return path

        long_line = line_after_ticket("long-line", LINE_BYTES)
        shorter_line = line_after_ticket("shorter-line", 1 << 20)
        game = subprocess.run([zantil], stdin=open(ticket, "rb"), capture_output=True).stdout
        floor = build_floor(work, game)
        opening_end = game.index(b"ENTER)\r\n") + len(b"ENTER)\r\n")
        terminal_floor = build_terminal_floor(work, game[:opening_end], game[opening_end:])
        launcher = build_c(work, "peak", PEAK_SOURCE, ["-static"])

        rows = []

        def row(measure, ours, theirs, unit, target, met):
            ratio = f"{ours / theirs:.2f}" if theirs else "-"
            shown = (lambda v: f"{v:.3f} s") if unit == "s" else \
                (lambda v: f"{v:,.1f} {unit}".strip()) if unit == "calls/key" else \
                (lambda v: f"{v:,.0f} {unit}".strip())
            rows.append((measure, shown(ours), shown(theirs), ratio, target,
                         "yes" if met else "NO"))

        def ratio_row(measure, ours, theirs, unit, limit):
            row(measure, ours, theirs, unit, f"<= {limit}", ours <= limit * theirs)

        ratio_row("instructions, one piped game", instructions(zantil, ticket, work),
                  instructions(floor, ticket, work), "", 1.5)
        ratio_row("instructions, a terminal game with an arrow key",
                  terminal_instructions(zantil, work), terminal_instructions(terminal_floor, work),
                  "", 1.5)
        ratio_row("peak memory, one piped game", peak_kb(launcher, zantil, ticket, work),
                  peak_kb(launcher, floor, ticket, work), "KB", 1.5)
        ratio_row("peak memory, a terminal game with an arrow key",
                  terminal_peak_kb(launcher, zantil, work),
                  terminal_peak_kb(launcher, terminal_floor, work), "KB", 1.5)
        ratio_row("system calls, one piped game", system_calls(zantil, ticket, work),
                  system_calls(floor, ticket, work), "", 1.25)

        def per_key(program):
            extra = keys_of(LONGER_TICKET) - keys_of(ARROW_TICKET)
            return (terminal_system_calls(program, LONGER_TICKET, work) -
                    terminal_system_calls(program, ARROW_TICKET, work)) / extra

        ratio_row("system calls per typed key", per_key(zantil), per_key(terminal_floor),
                  "calls/key", 1.25)

        wait_ms = wait_cpu_ms(zantil)
        row("CPU in a 2 s final wait", wait_ms, 0, "ms", "0", wait_ms == 0)

        row("time to skip a 64 MB line", seconds(zantil, long_line), seconds(floor, long_line),
            "s", "-", True)
        ours_long_peak = peak_kb(launcher, zantil, long_line, work)
        ours_shorter_peak = peak_kb(launcher, zantil, shorter_line, work)
        row("peak memory skipping a 64 MB line", ours_long_peak,
            peak_kb(launcher, floor, long_line, work), "KB", "= for 1 MB",
            abs(ours_long_peak - ours_shorter_peak) <= 0.1 * ours_shorter_peak)

        header = ("measure", "zantil", "floor", "ratio", "target", "met")
        widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
        for line in [header, tuple("-" * w for w in widths)] + rows:
            print("  ".join(str(cell).ljust(width) for cell, width in zip(line, widths)).rstrip())
        return 0 if all(r[-1] == "yes" for r in rows) else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
