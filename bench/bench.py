#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures zantil against a floor: minimal C programs, built here, that
write the very bytes of one game. The piped floor reads its input to the
end, as zantil reads it; the terminal floor puts the terminal in raw mode,
reads and echoes the ticket a key at a time, and waits for a final key.
Prints a table of ratios and exits non-zero when a target is missed, for
the runtime link, as the program is packaged; the other links are measured
for comparison. It
also finds, by bisection, the least stack and address space that a game
needs.

What the first extended key costs is measured against a ticket with three
blanks in the arrow key's place: each program reads and echoes those as it
would any three keys, so that the difference is what the arrow key itself
costs (for zantil, the reading of the terminal's entry).

Beside them it measures, with the same measures in the same run, peers: the
same dialogue as a developer would otherwise write it, with ncurses getnstr,
GNU readline, or iostream getline and a raw read for the final key (sources
in bench/peers, built here). They are for comparison: a peer that cannot be
built, or cannot play a measure's game, is reported in its column, and only
the digit's echo after the first arrow key is judged against them: no later
than the slower of the peers that read the terminal raw and echo its keys
themselves, ncurses and readline. iostream leaves the echo to the
terminal's line mode, which no program that edits its own line can match.

Usage: bench.py [--link static|runtime|shared] PATH-TO-ZANTIL

--link tells how zantil was linked, so that the floors and the peers are
linked the same way: static links everything in; runtime uses the shared C
library and links libstdc++ in; shared links every library shared.
"""

import collections
import ctypes
import os
import pty
import re
import resource
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import termios
import time

TICKET = b"1 2 3 4 5 6\n"
# The same ticket typed in a terminal, and one with an arrow key in it, a
# longer one for the cost of each further key, and one with more arrows for
# the cost of each arrow after the first.
TERMINAL_TICKET = b"1 2 3 4 5 6\r"
ARROW_TICKET = b"1 2 3\x1b[A 4 5 6\r"
LONGER_TICKET = b"11 22 33\x1b[A 44 15 16\r"
MORE_ARROWS = 10
ARROWS_TICKET = b"1 2 3" + b"\x1b[A" * (1 + MORE_ARROWS) + b" 4 5 6\r"
# The arrow ticket with three blanks in the arrow key's place, typed
# together as the arrow's bytes are.
ARROW = b"\x1b[A"
BLANKS = b"   "
BLANKS_TICKET = ARROW_TICKET.replace(ARROW, BLANKS)
# The most system calls, KB of peak memory and instructions that the first
# arrow key may cost beyond three blanks in its place, and the instructions
# of each arrow key after it.
ARROW_CALLS_LIMIT = 6
ARROW_MEMORY_LIMIT_KB = 8
ARROW_INSTRUCTIONS_LIMIT = 25000
LATER_ARROW_INSTRUCTIONS_LIMIT = 1600
# The most instructions of a terminal game, with an arrow key and without
# extended keys, and the median time to the digit's echo after the first
# arrow key, each against its floor's.
ARROW_GAME_RATIO = 1.5
PLAIN_GAME_RATIO = 1.4
ECHO_RATIO = 1.3
# The peers that read the terminal raw and echo its keys themselves: the
# digit's echo is no later than the slower of them.
RAW_PEERS = ("ncurses", "readline")
# How many games time the first arrow key and a digit to the digit's echo.
LATENCY_GAMES = 41
LINE_BYTES = 64 << 20
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")
TERM = "xterm-256color"
PROMPT = b"ENTER)"
# The longest one run may take, in seconds: zantil and the floors need a
# small part of it, some peers far more to skip a long line.
RUN_LIMIT = 10
PEER_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers")


def read_verdicts():
    """The seven verdicts, one of which is the last line of every game, as
    the peers' rules in PEER_SOURCES hold them."""
    with open(os.path.join(PEER_SOURCES, "lottery.h")) as rules:
        found = re.findall(r'^ +"(.+)",$', rules.read(), re.M)
    if len(found) != 7:
        sys.exit(f"bench: {len(found)} verdicts in {PEER_SOURCES}/lottery.h, not 7")
    return tuple(verdict.encode() for verdict in found)


VERDICTS = read_verdicts()

# A peer's source in PEER_SOURCES, the libraries it links, those that a static
# link needs besides, the Debian package that brings them, and whether it
# reads the ticket in the terminal's own line mode.
PeerSource = collections.namedtuple(
    "PeerSource", "name source libraries static_libraries package cooked")
PEERS = (
    PeerSource("ncurses", "ncurses_peer.c", ["-lncurses", "-ltinfo"], [], "libncurses-dev", False),
    PeerSource("readline", "readline_peer.c", ["-lreadline"], ["-ltinfo"], "libreadline-dev",
               False),
    PeerSource("iostream", "iostream_peer.cpp", [], [], "g++", True),
)


def need(tool, package):
    if shutil.which(tool) is None:
        sys.exit(f"bench: {tool} is missing: apt-get install {package}")


class Unmeasured(Exception):
    """A measure that a run could not give: `cell` for the table, `why` for
    the note under it."""

    def __init__(self, cell, why):
        super().__init__(why)
        self.cell = cell
        self.why = why


class Program:
    """A program to measure. `cooked` tells that it reads the ticket in the
    terminal's own line mode, and so is ready for it with the echo on;
    `missing` why it could not be built."""

    def __init__(self, name, path, cooked=False, missing=None):
        self.name = name
        self.path = path
        self.cooked = cooked
        self.missing = missing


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


def build_peer(work, link, peer):
    """Builds a peer linked as zantil is: everything static, libstdc++ linked
    in and the rest shared, or everything shared."""
    cpp = peer.source.endswith(".cpp")
    flags = {"static": ["-static", *peer.static_libraries],
             "runtime": ["-static-libstdc++", "-static-libgcc"] if cpp else [],
             "shared": []}[link]
    binary = os.path.join(work, "peer-" + peer.name)
    built = subprocess.run(["c++" if cpp else "cc", "-O2", os.path.join(PEER_SOURCES, peer.source),
                            "-o", binary, *peer.libraries, *flags],
                           capture_output=True, text=True)
    if built.returncode != 0:
        errors = [line for line in built.stderr.splitlines()
                  if "error" in line or "cannot find" in line] or ["failed"]
        return Program(peer.name, None, missing=f"not built: {errors[0].strip()} "
                                                f"(apt-get install {peer.package})")
    return Program(peer.name, binary, cooked=peer.cooked)


def run_limited(command, stdin_path, setup=None, env=None):
    """Runs a command with its input from a file and its output dropped, in
    a process group of its own, ended when it takes longer than RUN_LIMIT;
    `setup` runs in the child before the command, with `env` its environment
    and its complaints dropped. Gives the time it took; a run that fails is
    unmeasured."""
    with open(stdin_path, "rb") as stdin:
        start = time.perf_counter()
        child = subprocess.Popen(command, stdin=stdin, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL if setup else None,
                                 start_new_session=True, preexec_fn=setup, env=env)
        try:
            status = child.wait(timeout=RUN_LIMIT)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()
            raise Unmeasured(f"over {RUN_LIMIT} s", f"a run took over {RUN_LIMIT} s") from None
        took = time.perf_counter() - start
    if status != 0:
        raise Unmeasured("failed", f"a run ended with status {status}")
    return took


def callgrind(work):
    """Callgrind's command for a run whose profiles go to `work`: one file
    for each process, the parent's cut at each fork, so that a child, where
    a program starts one, counts only what it did itself."""
    out = os.path.join(work, "callgrind")
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)
    return ["valgrind", "--tool=callgrind", "--dump-before=fork",
            f"--callgrind-out-file={out}/out.%p", f"--log-file={out}/log"]


def callgrind_count(work):
    """The instructions of every process of the run, from callgrind's files."""
    out = os.path.join(work, "callgrind")
    total = 0
    for name in os.listdir(out):
        if name.startswith("out."):
            with open(os.path.join(out, name)) as profile:
                found = re.search(r"^totals: (\d+)", profile.read(), re.M)
            total += int(found.group(1)) if found else 0
    if total == 0:
        raise Unmeasured("failed", f"callgrind gave no count in {out}")
    return total


def instructions(program, stdin_path, work):
    run_limited([*callgrind(work), program.path], stdin_path)
    return callgrind_count(work)


def strace_calls(summary):
    with open(summary) as text:
        found = re.search(r"^\S+\s+\S+\s+\S+\s+(\d+)\s+(?:\d+\s+)?total$", text.read(), re.M)
    if not found:
        raise Unmeasured("failed", f"strace gave no total in {summary}")
    return int(found.group(1))


def system_calls(program, stdin_path, work):
    summary = os.path.join(work, "strace.txt")
    run_limited(["strace", "-f", "-c", "-o", summary, program.path], stdin_path)
    return strace_calls(summary)


def played(output):
    return any(verdict in output for verdict in VERDICTS)


def last_line(output):
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][0-9A-Za-z]|\x1b[=>]", b"\n", output)
    lines = [line.strip() for line in re.split(rb"[\r\n]", text) if line.strip()]
    return lines[-1].decode(errors="replace") if lines else "nothing"


class Terminal:
    """A program started in a new pseudo-terminal, and what came out of it."""

    def __init__(self, command, setup=None, env=None):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            if setup:
                setup()
            os.environ["TERM"] = TERM
            os.execvpe(command[0], command, env or os.environ)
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

    def echo_off(self):
        try:
            return not termios.tcgetattr(self.master)[3] & termios.ECHO
        except termios.error:
            return True

    def wait_ready(self, cooked):
        """Waits until the program is ready for the ticket: its prompt on the
        screen and, unless it reads in the terminal's line mode, the echo off."""
        self.read_until(lambda out: PROMPT in out and (cooked or self.echo_off()))

    def wait_played(self):
        """Waits for the verdict on the screen and the echo off for the final
        key; a game that ends without a verdict is unmeasured."""
        self.read_until(lambda out: played(out) and self.echo_off())
        if not played(self.output):
            raise Unmeasured("no game", f"no verdict in the terminal; its last line: "
                                        f"'{last_line(self.output)}'")

    def sent(self, key):
        """A key as the terminal sends it: a cursor key as ESC O and its
        letter while the program has the terminal's cursor keys in
        application mode (as ncurses' keypad asks), else as ESC [ and it."""
        output = self.output
        if key.startswith(b"\x1b[") and output.rfind(b"\x1b[?1h") > output.rfind(b"\x1b[?1l"):
            return b"\x1bO" + key[2:]
        return key

    def press(self, key):
        self.write(self.sent(key))

    def write(self, data):
        try:
            os.write(self.master, data)
        except OSError:
            pass  # the program has ended; wait_played tells why

    def end(self, limit=RUN_LIMIT):
        """Waits for the program's end, ending its process group after
        `limit` seconds; gives its exit status."""
        deadline = time.monotonic() + limit
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            if deadline and time.monotonic() > deadline:
                os.killpg(self.pid, signal.SIGKILL)
                deadline = None
            time.sleep(0.01)
        os.close(self.master)
        return os.waitstatus_to_exitcode(status)


def terminal_game(command, ticket, cooked=False, setup=None, env=None, at_verdict=None):
    """Plays a game in a new pseudo-terminal: the ticket a key at a time, as a
    player types it, then one final key; `at_verdict`, if given, is called
    with the terminal once the verdict is out. Gives everything written."""
    terminal = Terminal(command, setup, env)
    try:
        terminal.wait_ready(cooked)
        at = 0
        while at < len(ticket):
            # The bytes of an escape sequence come together, as a terminal
            # sends them, and so do the blanks in the arrow key's place.
            length = 3 if ticket[at:at + 3] in (ARROW, BLANKS) else 1
            terminal.press(ticket[at:at + length])
            at += length
            time.sleep(0.005)
        terminal.wait_played()
        time.sleep(0.05)
        if at_verdict:
            at_verdict(terminal)
        terminal.write(b"x")
        terminal.read_until(lambda out: False, limit=0.3)
    finally:
        status = terminal.end()
    if status != 0:
        raise Unmeasured("failed", f"a terminal game ended with status {status}")
    return terminal.output


# A launcher for the peak memory: the kernel counts a child's peak from the
# memory it had at fork, so /usr/bin/time's own pages (about 550 KB, more than
# the floor's) would swamp the figures; this static launcher adds none of note.
# It ends with the child's status. The child runs without address
# randomisation: where the mappings are placed decides how many pages of
# the shared libraries one fault maps in, which would move each figure by
# up to 100 KB from run to run.
PEAK_SOURCE = r"""
#include <stdio.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    pid_t pid = fork();
    if (pid == 0) {
        personality(ADDR_NO_RANDOMIZE);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return 1;
    FILE* out = fopen(argv[1], "w");
    fprintf(out, "%ld\n", usage.ru_maxrss);
    fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
    warm(launcher, program.path)
    report = os.path.join(work, "peak.txt")
    peaks = []
    for _ in range(3):
        run_limited([launcher, report, program.path], stdin_path)
        with open(report) as text:
            peaks.append(int(text.read()))
    return min(peaks)


def terminal_peak_kb(launcher, program, work, ticket=ARROW_TICKET, runs=3):
    """Peak resident memory in KB of a terminal game, the least of `runs`."""
    warm(launcher, program.path)
    report = os.path.join(work, "peak.txt")
    peaks = []
    for _ in range(runs):
        terminal_game([launcher, report, program.path], ticket, program.cooked)
        with open(report) as text:
            peaks.append(int(text.read()))
    return min(peaks)


def no_randomisation():
    ctypes.CDLL(None, use_errno=True).personality(ADDR_NO_RANDOMIZE)


def held_kb(program, ticket):
    """The memory that a terminal game holds once its verdict is out, in KB,
    which for a program that frees nothing is its peak: the resident pages
    that /proc/PID/smaps_rollup counts one by one. The kernel's own peak,
    ru_maxrss, is summed from counters that each processor keeps in batches,
    and misses a few pages here or there."""
    held = []

    def look(terminal):
        with open(f"/proc/{terminal.pid}/smaps_rollup") as rollup:
            held.append(int(re.search(r"^Rss:\s+(\d+) kB", rollup.read(), re.M).group(1)))

    terminal_game([program.path], ticket, program.cooked, no_randomisation, at_verdict=look)
    return held[0]


def extra_peak_kb(program, pairs=7):
    """The memory of the arrow ticket's game beyond that of the blanks
    ticket's, in KB: the median over pairs of games played back to back, so
    that what the page cache holds of the shared libraries, which decides how
    many of their pages one fault maps in, is the same for both."""
    return statistics.median(held_kb(program, ARROW_TICKET) - held_kb(program, BLANKS_TICKET)
                             for _ in range(pairs))


def seconds(program, stdin_path, runs=5, budget=1.0):
    """The best wall time of a few runs, in seconds: fewer runs once they
    have taken `budget` seconds in all."""
    times = []
    while len(times) < runs and sum(times) < budget:
        times.append(run_limited([program.path], stdin_path))
    return min(times)


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wait_cpu_ms(program, wait_seconds=2.0):
    """CPU time that the program uses while it waits for the final key."""
    terminal = Terminal([program.path])
    try:
        terminal.wait_ready(program.cooked)
        terminal.write(TERMINAL_TICKET)
        terminal.wait_played()
        time.sleep(0.1)
        before = cpu_ticks(terminal.pid)
        time.sleep(wait_seconds)
        after = cpu_ticks(terminal.pid)
        terminal.write(b"x")
    finally:
        terminal.end()
    return (after - before) * 1000 / TICKS_PER_SECOND


def terminal_instructions(program, ticket, work, env=None):
    terminal_game([*callgrind(work), program.path], ticket, program.cooked, env=env)
    return callgrind_count(work)


def without_escapes(output):
    return re.sub(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b[ -/]*[0-~]", b"", output)


def echo_latency(program):
    """The time, in seconds, from the first arrow key and a digit, typed at
    once right after the prompt, to the digit's echo on the screen."""
    terminal = Terminal([program.path])
    try:
        terminal.wait_ready(program.cooked)
        before = len(terminal.output)
        keys = terminal.sent(ARROW) + b"7"
        start = time.perf_counter()
        terminal.write(keys)
        terminal.read_until(lambda out: b"7" in without_escapes(out[before:]), RUN_LIMIT)
        took = time.perf_counter() - start
        if b"7" not in without_escapes(terminal.output[before:]):
            raise Unmeasured("no echo", "the digit after the arrow key was not echoed")
    finally:
        terminal.end(limit=0)
    return took


def echo_latencies_us(programs):
    """echo_latency() of each program, the median of LATENCY_GAMES games in
    microseconds: a game of each in turn, so that what else the machine does
    meanwhile weighs on all alike. A program that cannot play gives the
    Unmeasured that tells why."""
    samples = {program.name: [] for program in programs}
    missed = {}
    for _ in range(LATENCY_GAMES):
        for program in programs:
            if program.name in missed:
                continue
            try:
                if program.missing:
                    raise Unmeasured("not built", program.missing)
                samples[program.name].append(echo_latency(program))
            except Unmeasured as why:
                missed[program.name] = why
    return {name: missed.get(name) or statistics.median(times) * 1e6
            for name, times in samples.items()}


def processes_started(program, work):
    """How many processes the program starts in a terminal game with an
    arrow key (strace -f counts each fork, vfork and clone)."""
    trace = os.path.join(work, "processes.txt")
    terminal_game(["strace", "-f", "-qq", "-e", "trace=fork,vfork,clone,clone3", "-e",
                   "signal=none", "-o", trace, program.path], ARROW_TICKET, program.cooked)
    with open(trace) as text:
        return sum(1 for line in text if re.search(r"\) += [1-9][0-9]*$", line))


# The least stack and address space that a game needs, found by bisection
# with setrlimit in the child: piped; in a terminal with an arrow key in the
# ticket; and with the terminal's entry still read, which a ticket tells
# whose Backspace is a key string of that entry alone (the generic grammar
# reads ESC O l as the keypad's comma, and the ticket as no number).
ENTRY_SOURCE = "zb|zantil-bench|a terminal whose Backspace is its own,\n\tkbs=\\EOl, kcuu1=\\E[A,\n"
ENTRY_TICKET = b"1 2 3 47\x1bOl 5 6\r"
# The trials run with this environment alone: the stack holds it too.
TRIAL_ENVIRONMENT = {"PATH": "/usr/bin:/bin", "TERM": TERM}
# personality(2): no randomised placing of the stack and the mappings, which
# would move the figures by a few KB from run to run.
ADDR_NO_RANDOMIZE = 0x0040000


def limited(kind, kb):
    def apply():
        ctypes.CDLL(None, use_errno=True).personality(ADDR_NO_RANDOMIZE)
        resource.setrlimit(kind, (kb << 10, kb << 10))
    return apply


def least_kb(plays, kind, low_kb=4, high_kb=1 << 16):
    """The least limit in KB, to 4 KB, under which `plays` holds."""
    if not plays(limited(kind, high_kb)):
        raise Unmeasured("failed", f"no game even with {high_kb} KB")
    while high_kb - low_kb > 4:
        middle = (low_kb + high_kb) // 2
        if plays(limited(kind, middle)):
            high_kb = middle
        else:
            low_kb = middle
    return high_kb


def plays_piped(program, stdin_path):
    def plays(setup):
        try:
            run_limited([program.path], stdin_path, setup, TRIAL_ENVIRONMENT)
            return True
        except Unmeasured:
            return False
    return plays


def plays_in_terminal(program, ticket, environment=None):
    def plays(setup):
        try:
            terminal_game([program.path], ticket, program.cooked, setup,
                          {**TRIAL_ENVIRONMENT, **(environment or {})})
            return True
        except Unmeasured:
            return False
    return plays


def terminal_system_calls(program, ticket, work):
    summary = os.path.join(work, "strace-tty.txt")
    terminal_game(["strace", "-f", "-c", "-o", summary, program.path], ticket, program.cooked)
    return strace_calls(summary)


def keys_of(ticket):
    return len(ticket) - 2  # the arrow's 3 bytes are one key


def shown(unit, value):
    if unit == "s":
        return f"{value:.3f} s"
    if unit == "calls/key":
        return f"{value:,.1f} {unit}"
    if unit == "us":
        return f"{value:,.0f} µs"
    return f"{value:,.0f} {unit}".strip()


def measured(how, program):
    """A measure of zantil or a floor, which must give one."""
    try:
        return how(program)
    except Unmeasured as missed:
        sys.exit(f"bench: {program.name}: {missed.why}")


class Table:
    """The report: for each measure zantil, its floor, the ratio and the
    target, then each peer."""

    def __init__(self, peers):
        self.peers = peers
        self.rows = []
        self.notes = {}

    def add(self, measure, unit, how, ours, theirs, target="-", met=True, peers=True):
        ratio = f"{ours / theirs:.2f}" if theirs else "-"
        values = [self.peer_value(measure, how, peer) if peers else None for peer in self.peers]
        self.add_row(measure, unit, ours, theirs, ratio, target, met, values, peers)

    def add_row(self, measure, unit, ours, theirs, ratio, target, met, values, peers=True):
        cells = [shown(unit, value) if not isinstance(value, Unmeasured) else value.cell
                 for value in values] if peers else ["-"] * len(self.peers)
        self.rows.append((measure, shown(unit, ours), "-" if theirs is None else
                          shown(unit, theirs), ratio, target, "yes" if met else "NO", *cells))

    def figure(self, measure, unit, how, zantil, floor):
        """A figure of zantil's and the floor's, with no target."""
        self.add(measure, unit, how, measured(how, zantil), measured(how, floor))

    def ratio(self, measure, unit, how, zantil, floor, limit):
        ours, theirs = measured(how, zantil), measured(how, floor)
        self.add(measure, unit, how, ours, theirs, f"<= {limit}", ours <= limit * theirs)

    def peer_value(self, measure, how, peer):
        """A peer's figure, or the Unmeasured that tells why there is none."""
        try:
            if peer.missing:
                raise Unmeasured("not built", peer.missing)
            return how(peer)
        except Unmeasured as missed:
            self.notes.setdefault((peer.name, missed.why), []).append(measure)
            return missed

    def at_most(self, measure, unit, how, zantil, floor, limit):
        """A figure of zantil's, with the floor's beside it, that may be at
        most `limit` itself."""
        ours = measured(how, zantil)
        self.add(measure, unit, how, ours, measured(how, floor), f"<= {limit:,}", ours <= limit)

    def print(self):
        header = ("measure", "zantil", "floor", "ratio", "target", "met",
                  *(peer.name for peer in self.peers))
        widths = [max(len(str(r[i])) for r in self.rows + [header]) for i in range(len(header))]
        for line in [header, tuple("-" * w for w in widths)] + self.rows:
            print("  ".join(str(cell).ljust(width) for cell, width in zip(line, widths)).rstrip())
        for (peer, why), measures in self.notes.items():
            where = "every measure" if len(measures) == len(self.rows) else "; ".join(measures)
            print(f"{peer}: {why} ({where})")

    def met(self):
        return all(row[5] == "yes" for row in self.rows)


def main():
    args = sys.argv[1:]
    link = "static"
    if len(args) == 3 and args[0] == "--link" and args[1] in ("static", "runtime", "shared"):
        link = args[1]
        FLOOR_FLAGS[:] = ["-static"] if link == "static" else []
        args = args[2:]
    if len(args) != 1:
        sys.exit(__doc__)
    zantil = Program("zantil", os.path.abspath(args[0]))
    need("valgrind", "valgrind")
    need("strace", "strace")
    need("cc", "gcc")
    need("strip", "binutils")
    # Every program, in a pipe as in a terminal, runs with the same terminal type.
    os.environ["TERM"] = TERM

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
        game = subprocess.run([zantil.path], stdin=open(ticket, "rb"), capture_output=True).stdout
        floor = Program("floor", build_floor(work, game))
        opening_end = game.index(b"ENTER)\r\n") + len(b"ENTER)\r\n")
        terminal_floor = Program("terminal floor", build_terminal_floor(
            work, game[:opening_end], game[opening_end:]))
        launcher = build_c(work, "peak", PEAK_SOURCE, ["-static"])
        peers = [build_peer(work, link, peer) for peer in PEERS]

        def stripped_size(program):
            stripped = os.path.join(work, "stripped")
            subprocess.run(["strip", "-o", stripped, program.path], check=True)
            return os.path.getsize(stripped)

        table = Table(peers)
        table.ratio("program file, stripped", "bytes", stripped_size, zantil, floor, 3)
        table.figure("instructions, one piped game", "",
                     lambda p: instructions(p, ticket, work), zantil, floor)
        table.ratio("instructions, a terminal game with an arrow key", "",
                    lambda p: terminal_instructions(p, ARROW_TICKET, work),
                    zantil, terminal_floor, ARROW_GAME_RATIO)

        def plain(program):
            return terminal_instructions(program, TERMINAL_TICKET, work)

        table.ratio("instructions, a terminal game without extended keys", "", plain, zantil,
                    terminal_floor, PLAIN_GAME_RATIO)

        def arrow_instructions(program):
            return (terminal_instructions(program, ARROW_TICKET, work) -
                    terminal_instructions(program, BLANKS_TICKET, work))

        table.at_most("instructions, extra for the arrow key", "", arrow_instructions, zantil,
                      terminal_floor, ARROW_INSTRUCTIONS_LIMIT)

        # What finding and reading the terminal's entry costs a terminal game
        # of zantil's, wherever it is done: the same game with TERM unset,
        # where the grammar alone reads the keys.
        def entry_read(program):
            unset = {name: value for name, value in os.environ.items() if name != "TERM"}
            return plain(program) - terminal_instructions(program, TERMINAL_TICKET, work,
                                                          env=unset)

        table.add("instructions, the entry found and read, in a terminal game (TERM set, unset)",
                  "", entry_read, measured(entry_read, zantil), None, peers=False)

        # The digit's echo after the first arrow key: at most ECHO_RATIO times
        # the floor's, and no later than the slower of the raw peers'.
        latencies = echo_latencies_us([zantil, terminal_floor, *peers])
        latency, floor_latency = latencies[zantil.name], latencies[terminal_floor.name]
        for ours in (latency, floor_latency):
            if isinstance(ours, Unmeasured):
                sys.exit(f"bench: {ours.why}")
        measure = "first arrow key and a digit, to the digit's echo (median)"
        peer_latencies = [latencies[peer.name] for peer in peers]
        for peer, value in zip(peers, peer_latencies):
            if isinstance(value, Unmeasured):
                table.notes.setdefault((peer.name, value.why), []).append(measure)
        raw_peers = [value for peer, value in zip(peers, peer_latencies)
                     if peer.name in RAW_PEERS and not isinstance(value, Unmeasured)]
        slower_raw_peer = max(raw_peers, default=None)
        table.add_row(measure, "us", latency, floor_latency, f"{latency / floor_latency:.2f}",
                      f"<= {ECHO_RATIO}, <= slower of {' and '.join(RAW_PEERS)}",
                      latency <= ECHO_RATIO * floor_latency and
                      (slower_raw_peer is None or latency <= slower_raw_peer),
                      peer_latencies)

        table.figure("peak memory, one piped game", "KB",
                     lambda p: peak_kb(launcher, p, ticket, work), zantil, floor)
        table.figure("peak memory, a terminal game with an arrow key", "KB",
                     lambda p: terminal_peak_kb(launcher, p, work), zantil, terminal_floor)

        def arrow_memory(program):
            return extra_peak_kb(program)

        table.at_most("peak memory, extra for the arrow key", "KB", arrow_memory, zantil,
                      terminal_floor, ARROW_MEMORY_LIMIT_KB)
        table.figure("system calls, one piped game", "",
                     lambda p: system_calls(p, ticket, work), zantil, floor)

        def per_key(program):
            extra = keys_of(LONGER_TICKET) - keys_of(ARROW_TICKET)
            return (terminal_system_calls(program, LONGER_TICKET, work) -
                    terminal_system_calls(program, ARROW_TICKET, work)) / extra

        table.figure("system calls per typed key", "calls/key", per_key, zantil, terminal_floor)

        def arrow_calls(program):
            return (terminal_system_calls(program, ARROW_TICKET, work) -
                    terminal_system_calls(program, BLANKS_TICKET, work))

        table.at_most("system calls, extra for the arrow key", "", arrow_calls, zantil,
                      terminal_floor, ARROW_CALLS_LIMIT)

        def started(program):
            return processes_started(program, work)

        table.at_most("processes started, a terminal game with an arrow key", "", started,
                      zantil, terminal_floor, 0)

        def per_arrow(program):
            return (terminal_instructions(program, ARROWS_TICKET, work) -
                    terminal_instructions(program, ARROW_TICKET, work)) / MORE_ARROWS

        table.at_most("instructions, each arrow key after the first", "", per_arrow, zantil,
                      terminal_floor, LATER_ARROW_INSTRUCTIONS_LIMIT)

        table.add("CPU in a 2 s final wait", "ms", wait_cpu_ms, measured(wait_cpu_ms, zantil), 0)

        too_slow = {}

        def skipping(line):
            def how(program):
                try:
                    return seconds(program, line)
                except Unmeasured as missed:
                    too_slow[program.name, line] = missed
                    raise
            return how

        def peak_skipping(line):
            def how(program):
                if (program.name, line) in too_slow:
                    raise too_slow[program.name, line]  # a run too long for the time, as well
                return peak_kb(launcher, program, line, work)
            return how

        for size, line in (("1 MB", shorter_line), ("64 MB", long_line)):
            skip = skipping(line)
            table.figure(f"time to skip a {size} line", "s", skip, zantil, floor)
        shorter_peak, long_peak = peak_skipping(shorter_line), peak_skipping(long_line)
        table.figure("peak memory skipping a 1 MB line", "KB", shorter_peak, zantil, floor)
        table.figure("peak memory skipping a 64 MB line", "KB", long_peak, zantil, floor)

        subprocess.run(["tic", "-o", work, "-"], input=ENTRY_SOURCE.encode(), check=True,
                       stderr=subprocess.DEVNULL)
        entry = {"TERM": "zb", "TERMINFO": work}
        for name, kind in (("stack", resource.RLIMIT_STACK), ("address space", resource.RLIMIT_AS)):
            def piped(program, kind=kind):
                return least_kb(plays_piped(program, ticket), kind)

            def terminal(program, kind=kind):
                return least_kb(plays_in_terminal(program, ARROW_TICKET), kind)

            def with_entry(program, kind=kind):
                return least_kb(plays_in_terminal(program, ENTRY_TICKET, entry), kind)

            table.add(f"least {name}, one piped game", "KB", piped, measured(piped, zantil),
                      measured(piped, floor), peers=False)
            table.add(f"least {name}, a terminal game with an arrow key", "KB", terminal,
                      measured(terminal, zantil), measured(terminal, terminal_floor), peers=False)
            table.add(f"least {name}, with the terminal's entry read", "KB", with_entry,
                      measured(with_entry, zantil), None, peers=False)

        table.print()
        # The targets are set for the program as it is packaged, linked to
        # the shared C library; the other links are measured beside it.
        if link != "runtime":
            print(f"(targets judged on the runtime link; linked {link}, for comparison)")
            return 0
        return 0 if table.met() else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
