#!/usr/bin/env python3
"""Times the assemblers on generated programs of growing size.

Usage: bench/run.py [--build DIR] [--runs N] [--sizes 10000,100000,1000000]
                    [--cpu N | --no-pin]

For each processor and size it generates a program (bench/gen.py), then
runs N rounds over all the sizes; in each, every size runs plain, with
-l -s and, where it is installed, with its peer (z80-unknown-coff-as for the
Z80, as31 for the 8051), so that all the figures come from the same spells
of the machine. It prints the median wall time, the peak memory, the ratio
to the peer, the cost of -l -s, and the growth from one size to the next
(time per line relative to the size before: 1.10 is ten times the lines in
eleven times the time). The rows "macro" assemble the same programs with
every statement made by a one-line macro (gen.py's macro dialect): their
sizes count the lines assembled, calls and expansion lines alike.

All runs are pinned to one processor (the last one this process may use,
or --cpu N): on a virtual machine a child that starts on another, idle
processor waits for the host to wake it, which adds milliseconds at random
to short runs and skews the ratios.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def measure(cmd, cwd):
    """Runs cmd once; returns its wall time in seconds."""
    # posix_spawn keeps the cost of starting the child small and equal for all.
    devnull = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
    prog = shutil.which(cmd[0]) or cmd[0]
    old = os.getcwd()
    os.chdir(cwd)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(prog, cmd, os.environ, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.chdir(old)
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(cmd)}")
    return elapsed


def peak_memory(cmd, cwd):
    """Peak resident memory of one run of cmd in KiB (GNU time), or 0."""
    gnu_time = shutil.which("time") or "/usr/bin/time"
    if not os.path.exists(gnu_time):
        return 0
    out = os.path.join(cwd, "time.out")
    subprocess.call([gnu_time, "-f", "%M", "-o", out] + cmd, cwd=cwd,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with open(out) as f:
            return int(f.read().split()[-1])
    except (OSError, ValueError, IndexError):
        return 0


def generate(cpu, lines, dialect, path):
    with open(path, "w") as out:
        subprocess.run([sys.executable, os.path.join(HERE, "gen.py"), cpu, str(lines), dialect],
                       stdout=out, check=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--sizes", default="10000,100000,1000000")
    ap.add_argument("--cpu", type=int, help="processor to pin the runs to")
    ap.add_argument("--no-pin", action="store_true", help="let the system place the runs")
    args = ap.parse_args()
    if not args.no_pin and hasattr(os, "sched_setaffinity"):
        cpu = args.cpu if args.cpu is not None else max(os.sched_getaffinity(0))
        os.sched_setaffinity(0, {cpu})  # the children inherit it
        print(f"runs pinned to processor {cpu}")
    sizes = [int(s) for s in args.sizes.split(",")]

    cases = [
        # processor, program, peer command maker, peer dialect, sizes the peer takes, our dialect
        ("z80", "vornz80", shutil.which("z80-unknown-coff-as"), "gas", sizes, "vorn"),
        ("8051", "vorn51", shutil.which("as31"), "as31", [s for s in sizes if s <= 30000] or [30000], "vorn"),
        ("8085", "vorn85", None, None, sizes, "vorn"),
        ("8048", "vorn48", None, None, sizes, "vorn"),
    ]
    # Each processor's macro program right after its plain one.
    cases = [c for base in cases for c in (base, (base[0], base[1], None, None, sizes, "macro"))]
    work = tempfile.mkdtemp(prefix="vorn-bench-")
    print(f"{'program':12} {'lines':>8} {'median s':>9} {'peak MB':>8} {'-l -s s':>8} {'x -l-s':>7} "
          f"{'peer s':>8} {'ratio':>6} {'growth':>7}")
    try:
        for cpu, prog, peer, dialect, case_sizes, ours in cases:
            exe = os.path.join(args.build, prog)
            if not os.path.exists(exe):
                print(f"{prog}: not built in {args.build}", file=sys.stderr)
                continue
            if cpu == "8051" and ours == "vorn":
                case_sizes = sorted(set(case_sizes + [30000]))
            runs = []
            for lines in case_sizes:
                src = os.path.join(work, f"p{cpu}-{ours}-{lines}")
                generate(cpu, lines, ours, src + ".asm")
                peer_cmd = None
                if peer:
                    generate(cpu, lines, dialect, src + ".s")
                    peer_cmd = [peer, "-o", src + ".o", src + ".s"] if dialect == "gas" else [peer, src + ".s"]
                # Small programs run in milliseconds: more runs a round steady the medians.
                reps = max(1, min(100000 // lines, 5))
                runs.append({"lines": lines, "src": src, "peer": peer_cmd, "reps": reps,
                             "plain": [], "listed": [], "peer_times": []})
            # Warm-up: files in the page cache, the processor at speed. The
            # programs must assemble clean: error lines cost console output.
            for r in runs:
                check = subprocess.run([exe, r["src"]], cwd=work, capture_output=True, text=True)
                if "No error(s) found" not in check.stdout:
                    sys.exit(f"{prog}: the {r['lines']}-line {ours} program has errors")
                if r["peer"]:
                    measure(r["peer"], work)
            # Rounds over all sizes, each size's runs interleaved with its
            # listing run and its peer: a slow spell of the machine falls on
            # every column alike, so the ratios and the growth hold.
            for _ in range(args.runs):
                for r in runs:
                    for _ in range(r["reps"]):
                        r["plain"].append(measure([exe, r["src"]], work))
                        r["listed"].append(measure([exe, "-l", "-s", r["src"]], work))
                        if r["peer"]:
                            r["peer_times"].append(measure(r["peer"], work))
            previous = None
            for r in runs:
                lines = r["lines"]
                mem = peak_memory([exe, r["src"]], work)
                t = statistics.median(r["plain"])
                tl = statistics.median(r["listed"])
                name = prog if ours == "vorn" else f"{prog} {ours}"
                row = f"{name:12} {lines:8d} {t:9.4f} {mem / 1024:8.1f} {tl:8.4f} {tl / t:7.2f}"
                if r["peer_times"]:
                    tp = statistics.median(r["peer_times"])
                    row += f" {tp:8.4f} {t / tp:6.2f}"
                else:
                    row += f" {'-':>8} {'-':>6}"
                row += f" {t / previous[1] / (lines / previous[0]):7.2f}" if previous else f" {'-':>7}"
                print(row, flush=True)
                previous = (lines, t)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
