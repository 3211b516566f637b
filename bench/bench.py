#!/usr/bin/env python3
"""Measures one game of zantil against a floor: a minimal C program, built
here, that writes the very bytes of one game (after reading its input to the
end, as zantil reads it). Prints a table of ratios and exits non-zero when a
target is missed.

Usage: bench.py PATH-TO-ZANTIL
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
LINE_BYTES = 64 << 20
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def need(tool, package):
    if shutil.which(tool) is None:
        sys.exit(f"bench: {tool} is missing: apt-get install {package}")


def build_floor(work, game):
    literal = "".join(f"\\x{byte:02x}" for byte in game)
    return build_c(work, "floor", (
        "#include <unistd.h>\n"
        f'static const char game[] = "{literal}";\n'
        "int main(void) {\n"
        "    char input[4096];\n"
        "    while (read(0, input, sizeof input) > 0) {}\n"
        "    return write(1, game, sizeof game - 1) == sizeof game - 1 ? 0 : 1;\n"
        "}\n"))


def instructions(program, stdin_path, work):
    out = os.path.join(work, "callgrind.out")
    with open(stdin_path, "rb") as stdin:
        run = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", program],
            stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    found = re.search(rb"Collected : (\d+)", run.stderr)
    if not found:
        sys.exit(f"bench: callgrind gave no count for {program}:\n{run.stderr.decode()}")
    return int(found.group(1))


# A launcher for the peak memory: the kernel counts a child's peak from the
# memory it had at fork, so /usr/bin/time's own pages (about 550 KB, more than
# the floor's) would swamp the figures; this static launcher adds none of note.
PEAK_SOURCE = r"""
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    pid_t pid = fork();
    if (pid == 0) { execv(argv[1], argv + 1); _exit(127); }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return 1;
    fprintf(stderr, "Maximum resident set size (kbytes): %ld\n", usage.ru_maxrss);
    return 0;
}
"""


def build_c(work, name, source):
    path = os.path.join(work, name + ".c")
    with open(path, "w") as out:
        out.write(source)
    binary = os.path.join(work, name)
    subprocess.run(["cc", "-O2", "-static", path, "-o", binary], check=True)
    return binary


def peak_kb(launcher, program, stdin_path):
    """Peak resident memory in KB, the least of three runs."""
    peaks = []
    for _ in range(3):
        with open(stdin_path, "rb") as stdin:
            run = subprocess.run([launcher, program], stdin=stdin, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, check=False)
        found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr.decode())
        peaks.append(int(found.group(1)))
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
    output = b""

    def read_until(predicate, limit=5.0):
        nonlocal output
        deadline = time.monotonic() + limit
        while not predicate(output) and time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.05)
            if ready:
                try:
                    output += os.read(master, 4096)
                except OSError:
                    break

    read_until(lambda out: b"ENTER)\r\n" in out)
    os.write(master, TICKET.replace(b"\n", b"\r"))
    read_until(lambda out: out.count(b"\r\n") >= 10)
    time.sleep(0.1)
    before = cpu_ticks(pid)
    time.sleep(wait_seconds)
    after = cpu_ticks(pid)
    os.write(master, b"x")
    os.waitpid(pid, 0)
    os.close(master)
    return (after - before) * 1000 / TICKS_PER_SECOND


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    zantil = os.path.abspath(sys.argv[1])
    need("valgrind", "valgrind")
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
        launcher = build_c(work, "peak", PEAK_SOURCE)

        rows = []

        def row(measure, ours, theirs, unit, target, met):
            ratio = f"{ours / theirs:.2f}" if theirs else "-"
            rows.append((measure, f"{ours:,.0f} {unit}" if unit != "s" else f"{ours:.3f} s",
                         f"{theirs:,.0f} {unit}" if unit != "s" else f"{theirs:.3f} s",
                         ratio, target, "yes" if met else "NO"))

        ours_ir = instructions(zantil, ticket, work)
        floor_ir = instructions(floor, ticket, work)
        row("instructions, one piped game", ours_ir, floor_ir, "", "<= 1.5", ours_ir <= 1.5 * floor_ir)

        ours_peak = peak_kb(launcher, zantil, ticket)
        floor_peak = peak_kb(launcher, floor, ticket)
        row("peak memory, one piped game", ours_peak, floor_peak, "KB", "<= 1.5",
            ours_peak <= 1.5 * floor_peak)

        wait_ms = wait_cpu_ms(zantil)
        row("CPU in a 2 s final wait", wait_ms, 0, "ms", "0", wait_ms == 0)

        row("time to skip a 64 MB line", seconds(zantil, long_line), seconds(floor, long_line),
            "s", "-", True)
        ours_long_peak = peak_kb(launcher, zantil, long_line)
        ours_shorter_peak = peak_kb(launcher, zantil, shorter_line)
        row("peak memory skipping a 64 MB line", ours_long_peak, peak_kb(launcher, floor, long_line), "KB",
            "= for 1 MB", abs(ours_long_peak - ours_shorter_peak) <= 0.05 * ours_shorter_peak)

        header = ("measure", "zantil", "floor", "ratio", "target", "met")
        widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
        for line in [header, tuple("-" * w for w in widths)] + rows:
            print("  ".join(str(cell).ljust(width) for cell, width in zip(line, widths)).rstrip())
        return 0 if all(r[-1] == "yes" for r in rows) else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
