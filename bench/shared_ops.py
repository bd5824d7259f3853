#!/usr/bin/env python3
"""What one draw does that other threads drawing at the same time could feel, counted exactly:
atomic read-modify-write instructions (lock-prefixed, or xchg with memory: a count of references,
a lock, a once-flag), calls that take a lock (pthread mutexes, read-write locks, futex waits) and
allocations (malloc, free, operator new and delete), each per symbol drawn, for a labelled
20-digit symbol and for the same without its label.

The counts come from callgrind, which executes every instruction of the program: it runs
thread_bench --draws on 2 threads (so that the C library takes its paths for a program of many
threads) for COUNT and for 2 COUNT symbols a thread, and a figure is the difference divided by
COUNT a thread, so that what a run does once (loading faces, the first glyphs) drops out. No
timing is involved: the figures are the same on a quiet machine and a busy one.

Usage: /usr/bin/python3 bench/shared_ops.py [BUILD_DIR] [COUNT]
BUILD_DIR defaults to build/bench, a Release build with thread_bench; COUNT to 500.
With --python the same for stripemark.draw() and for draw_many() of the module in BUILD_DIR, on
2 Python threads. Under callgrind every draw() runs far longer than it would, so draw() hands the
interpreter lock over on every call there (see kShortestReleasedDraw in python/module.cpp): its
lock calls are those of the handover, which a draw of normal speed does not make.
"""

import collections
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
args = [a for a in sys.argv[1:] if not a.startswith("--")]
PYTHON = "--python" in sys.argv
BUILD = pathlib.Path(args[0] if args else ROOT / "build" / "bench").resolve()
COUNT = int(args[1]) if len(args) > 1 else 500
THREADS = 2

# Calls counted, by the kind they are counted under; names as callgrind gives them.
CALLS = {
    "lock": re.compile(r"^(pthread_mutex_lock|__pthread_mutex_lock|pthread_mutex_trylock|"
                       r"pthread_rwlock_\w*lock|__pthread_rwlock_\w*lock|__lll_lock_wait\w*|"
                       r"futex_wait\w*|__futex_abstimed_wait\w*|pthread_cond_wait\w*|"
                       r"sched_yield)$"),
    # The C library's calls alone: operator new and delete call these.
    "allocation": re.compile(r"^(malloc|calloc|realloc)$"),
    "free": re.compile(r"^(free|cfree)$"),
}
ATOMIC = re.compile(r"^\s*([0-9a-f]+):\s+(lock\s|xchg\s+%\w+,.*\(|xchg\s+.*\(.*\),%)")


def atomic_addresses(path, cache={}):
    """The addresses of the atomic read-modify-write instructions in an object file."""
    if path not in cache:
        found = set()
        if os.path.isfile(path):
            dump = subprocess.run(["objdump", "-d", "--no-show-raw-insn", path],
                                  capture_output=True, text=True, check=False).stdout
            for line in dump.splitlines():
                match = ATOMIC.match(line)
                if match:
                    found.add(int(match.group(1), 16))
        cache[path] = found
    return cache[path]


def parse(out):
    """Instructions, atomic instructions by function, and calls by callee, of a callgrind file
    written with --dump-instr=yes --compress-strings=no --compress-pos=no."""
    instructions = 0
    atomics = collections.Counter()
    calls = collections.Counter()
    ob = fn = ""
    skip_next = False
    callee = ""
    with open(out, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if skip_next:  # the cost of a call, counted where the callee's own lines are
                skip_next = False
                continue
            if line.startswith("ob="):
                ob = line[3:].strip()
            elif line.startswith("fn="):
                fn = line[3:].strip()
            elif line.startswith("cfn="):
                callee = line[4:].strip().split("@@")[0]  # without its symbol version
            elif line.startswith("calls="):
                calls[callee] += int(line.split()[0][6:])
                skip_next = True
            elif line.startswith("0x"):
                fields = line.split()
                cost = int(fields[-1])
                instructions += cost
                if int(fields[0], 16) in atomic_addresses(ob):
                    atomics[f"{fn} ({os.path.basename(ob)})"] += cost
    return instructions, atomics, calls


def counted(command):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=yes",
                        "--compress-strings=no", "--compress-pos=no",
                        f"--callgrind-out-file={out}"] + command,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return parse(out)


def per_draw(command_of):
    """Each count per symbol: the run of 2 COUNT symbols a thread less the run of COUNT."""
    a = counted(command_of(COUNT))
    b = counted(command_of(2 * COUNT))
    draws = COUNT * THREADS
    instructions = (b[0] - a[0]) / draws
    atomics = {k: (b[1][k] - a[1][k]) / draws for k in set(a[1]) | set(b[1])}
    calls = {k: (b[2][k] - a[2][k]) / draws for k in set(a[2]) | set(b[2])}
    kinds = {kind: sum(v for k, v in calls.items() if pattern.match(k))
             for kind, pattern in CALLS.items()}
    return instructions, atomics, calls, kinds


def report(name, command_of):
    instructions, atomics, calls, kinds = per_draw(command_of)
    total = sum(atomics.values())
    print(f"{name}: a symbol {instructions:,.0f} instructions, {total:.2f} atomic instructions,"
          f" {kinds['lock']:.2f} lock calls, {kinds['allocation']:.2f} allocations,"
          f" {kinds['free']:.2f} frees")
    for where, count in sorted(atomics.items(), key=lambda item: -abs(item[1]))[:6]:
        if abs(count) >= 0.01:
            print(f"    {count:7.2f} atomic in {where}")
    for callee, count in sorted(calls.items(), key=lambda item: -abs(item[1])):
        if abs(count) >= 0.01 and any(p.match(callee) for k, p in CALLS.items() if k == "lock"):
            print(f"    {count:7.2f} calls of {callee}")


def main():
    if PYTHON:
        script = ("import sys, threading; sys.path.insert(0, sys.argv[1]); import stripemark\n"
                  "n, many = int(sys.argv[2]), sys.argv[3] == 'many'\n"
                  "def work():\n"
                  "    if many: stripemark.draw_many(['12345678901234567890'] * n)\n"
                  "    else:\n"
                  "        for _ in range(n): stripemark.draw('12345678901234567890')\n"
                  f"threads = [threading.Thread(target=work) for _ in range({THREADS})]\n"
                  "[t.start() for t in threads]; [t.join() for t in threads]\n")
        for kind in ("draw", "many"):
            report(f"Python {'draw_many' if kind == 'many' else 'draw()'}, labelled PNG",
                   lambda n, kind=kind: [sys.executable, "-c", script, str(BUILD / "python"),
                                         str(n), kind])
        return
    bench = str(BUILD / "thread_bench")
    for label in (True, False):
        report("labelled" if label else "without the label",
               lambda n, label=label: [bench, "--draws", str(n), "--threads", str(THREADS)] +
               (["--label"] if label else []))


if __name__ == "__main__":
    main()
