#!/usr/bin/env python3
"""The Python module against the C++ library, side by side in one run.

1. stripemark.draw() of a labelled 20-digit PNG against the C++ Draw of the same symbol
   (png_draw_bench): the goal is at most 1.5 times the C++ time.
2. 10,000 symbols drawn by 8 Python threads against one thread: the goal is no slower in total
   (a ratio of at least 1.0; draw() keeps the interpreter lock through calls this short). The
   same batch through C++ threads, and both without the label, show what the library itself
   allows; as many ctypes calls of the same length that release the interpreter lock and do
   nothing else show what handing the lock over on every call would give, and as many plain
   Python calls of the same length (holding the lock) what the interpreter's own switching
   between 8 threads costs.
3. stripemark.draw_many() of the 10,000 labelled symbols in one call against the C++ loop of
   Draw over them (the goal is at most 1.1 times its time), and 8 Python threads each calling
   draw_many() on its share against one thread calling it on its 8 shares in turn (the goal is
   at least 5 times faster), and that speed-up against the library's own from 8 C++ threads in
   the same run (the ceiling the machine gives).

For each Python case with threads, the processor time a symbol took on its own thread and the
context switches a call, for 1 thread and for 8: on a busy machine, where the times in all are
poor, a processor time that stays flat from 1 to 8 threads shows that the threads share nothing
that makes them wait, and few switches a call that draw() does not hand the interpreter lock
back and forth.

Usage: /usr/bin/python3 bench/python_draw_bench.py [BUILD_DIR]
BUILD_DIR defaults to build/bench, a Release build:
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench
"""

import concurrent.futures
import ctypes
import json
import os
import pathlib
import resource
import statistics
import subprocess
import sys
import tempfile
import time
import timeit

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "bench").resolve()
sys.path.insert(0, str(BUILD / "python"))

import stripemark  # noqa: E402

DIGITS = "12345678901234567890"
ROUNDS = 5


def cpp_seconds():
    """The C++ times from png_draw_bench (the best of its repetitions), by benchmark name: one
    symbol for BM_DrawPng, a batch of 10,000 for BM_DrawPngBatch."""
    with tempfile.TemporaryDirectory() as folder:
        out = pathlib.Path(folder) / "png_draw_bench.json"
        subprocess.run(
            [str(BUILD / "png_draw_bench"), f"--benchmark_out={out}",
             "--benchmark_out_format=json", f"--benchmark_repetitions={ROUNDS}",
             "--benchmark_min_time=0.2"],
            stdout=subprocess.DEVNULL, check=True)
        runs = json.loads(out.read_text())["benchmarks"]
    unit = {"us": 1e-6, "ms": 1e-3}
    best = {}
    for run in runs:
        if run["run_type"] == "iteration":
            seconds = run["real_time"] * unit[run["time_unit"]]
            name = run["run_name"]
            best[name] = min(best.get(name, seconds), seconds)
    return best


def python_draw_seconds():
    """stripemark.draw()'s time for the same symbol and options (the best of the rounds)."""
    timer = timeit.Timer(lambda: stripemark.draw(DIGITS))
    count, _ = timer.autorange()
    count = max(count, 1000)
    return min(timer.repeat(ROUNDS, count)) / count


class Threaded:
    """What `threads` Python threads did, each working through its own share: the best round's
    time in all, and over the rounds the median processor time an item took on its own thread
    (time.thread_time) and the median count of context switches a call (getrusage of the
    thread). On a busy machine the time in all says as much about the machine as about the
    module; the processor time an item stays flat from 1 to 8 threads when nothing the threads
    share makes them wait for each other, and the switches show a convoy on the interpreter
    lock (a thread that hands it over and waits for it back switches twice a call)."""

    def __init__(self, threads, shares, work, calls_of=len, items_of=len):
        items = sum(items_of(share) for share in shares)
        calls = sum(calls_of(share) for share in shares)

        def run(share):
            before = resource.getrusage(resource.RUSAGE_THREAD)
            cpu = time.thread_time()
            work(share)
            cpu = time.thread_time() - cpu
            after = resource.getrusage(resource.RUSAGE_THREAD)
            return cpu, (after.ru_nvcsw - before.ru_nvcsw) + (after.ru_nivcsw - before.ru_nivcsw)

        self.seconds = float("inf")
        cpu, switches = [], []
        with concurrent.futures.ThreadPoolExecutor(threads) as pool:
            for _ in range(ROUNDS):
                start = time.perf_counter()
                done = list(pool.map(run, shares))
                self.seconds = min(self.seconds, time.perf_counter() - start)
                cpu.append(sum(c for c, _ in done) / items)
                switches.append(sum(w for _, w in done) / calls)
        self.cpu_per_item = statistics.median(cpu)
        self.switches_per_call = statistics.median(switches)


def describe(one, eight):
    """The processor time an item and the switches a call, 1 thread against 8."""
    return (f"processor time a symbol {one.cpu_per_item * 1e6:.1f} us, 8 threads"
            f" {eight.cpu_per_item * 1e6:.1f} us ({eight.cpu_per_item / one.cpu_per_item:.2f}x);"
            f" context switches a call {one.switches_per_call:.3f}, 8 threads"
            f" {eight.switches_per_call:.3f}")


def batch(threads, symbols, label):
    """`threads` Python threads drawing `symbols` between them, each its own share."""
    def draw_share(share):
        for digits in share:
            stripemark.draw(digits, label=label)

    return Threaded(threads, [symbols[i::threads] for i in range(threads)], draw_share)


def draw_many_at_once(threads, symbols):
    """`threads` Python threads each calling draw_many() once on its share of `symbols`."""
    return Threaded(threads, [symbols[i::threads] for i in range(threads)], stripemark.draw_many,
                    calls_of=lambda share: 1)


def released_call_seconds(threads, seconds_each, count):
    """The time for `threads` Python threads to make `count` calls between them of a C function
    that releases the interpreter lock for about `seconds_each` (libc's memset through ctypes, on
    a buffer of each thread's own): what any binding's threads reach with calls that long."""
    libc = ctypes.CDLL(None)
    size = 1 << 16
    for _ in range(3):  # the time per byte depends on the size: settle it on the size itself
        probe = ctypes.create_string_buffer(size)
        timer = timeit.Timer(lambda: libc.memset(probe, 1, size))
        size = max(1, int(size * seconds_each / (min(timer.repeat(ROUNDS, 200)) / 200)))

    def call_share(share):
        buffer = ctypes.create_string_buffer(size)
        for _ in range(share):
            libc.memset(buffer, 1, size)

    shares = [count // threads + (i < count % threads) for i in range(threads)]
    best = float("inf")
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        for _ in range(ROUNDS):
            start = time.perf_counter()
            list(pool.map(call_share, shares))
            best = min(best, time.perf_counter() - start)
    return best


def held_call_seconds(threads, seconds_each, count):
    """The time for `threads` Python threads to make `count` calls between them of a plain Python
    function that runs about `seconds_each` holding the interpreter lock: what the interpreter's
    own switching between the threads costs calls that keep the lock."""
    def busy(n):
        total = 0
        for i in range(n):
            total += i
        return total

    steps = 1000
    for _ in range(3):
        timer = timeit.Timer(lambda: busy(steps))
        steps = max(1, int(steps * seconds_each / (min(timer.repeat(ROUNDS, 200)) / 200)))

    def call_share(share):
        for _ in range(share):
            busy(steps)

    shares = [count // threads + (i < count % threads) for i in range(threads)]
    best = float("inf")
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        for _ in range(ROUNDS):
            start = time.perf_counter()
            list(pool.map(call_share, shares))
            best = min(best, time.perf_counter() - start)
    return best


def draw_many_in_turn(threads, symbols):
    """One thread calling draw_many() on each of the `threads` shares of `symbols` in turn: the
    same calls as draw_many_at_once makes at once."""
    shares = [symbols[i::threads] for i in range(threads)]

    def in_turn(all_shares):
        for share in all_shares:
            stripemark.draw_many(share)

    return Threaded(1, [shares], in_turn, calls_of=len,
                    items_of=lambda all_shares: sum(len(share) for share in all_shares))


def main():
    print(f"stripemark {stripemark.__version__} from {stripemark.__file__}")
    print(f"{os.cpu_count()} processors, load average {os.getloadavg()[0]:.1f} at the start")
    cpp = cpp_seconds()
    python = python_draw_seconds()
    one_cpp = cpp["BM_DrawPng"]
    print(f"labelled 20-digit PNG: C++ Draw {one_cpp * 1e6:.1f} us, Python draw"
          f" {python * 1e6:.1f} us, ratio {python / one_cpp:.2f} (goal <= 1.5)")

    symbols = [f"{n:020d}" for n in range(10_000)]
    for label in (True, False):
        one = batch(1, symbols, label)
        eight = batch(8, symbols, label)
        cpp_one = cpp[f"BM_DrawPngBatch/label:{int(label)}/threads:1/real_time"]
        cpp_eight = cpp[f"BM_DrawPngBatch/label:{int(label)}/threads:8/real_time"]
        kind = "labelled" if label else "unlabelled"
        print(f"10,000 {kind} symbols, Python: 1 thread {one.seconds * 1e3:.0f} ms, 8 threads"
              f" {eight.seconds * 1e3:.0f} ms, speed-up {one.seconds / eight.seconds:.2f}"
              f" (goal >= 1.0: no slower)")
        print(f"    {describe(one, eight)}")
        print(f"10,000 {kind} symbols, C++:    1 thread {cpp_one * 1e3:.0f} ms, 8 threads"
              f" {cpp_eight * 1e3:.0f} ms, speed-up {cpp_one / cpp_eight:.2f}")
        # The same count of calls that release the lock just as long, doing nothing else.
        each = one.seconds / len(symbols)
        lone = released_call_seconds(1, each, len(symbols))
        eight_released = released_call_seconds(8, each, len(symbols))
        print(f"10,000 C calls as long, releasing the lock: 1 thread {lone * 1e3:.0f} ms,"
              f" 8 threads {eight_released * 1e3:.0f} ms, speed-up {lone / eight_released:.2f}")
        # And as many plain Python calls as long, which keep the lock.
        lone = held_call_seconds(1, each, len(symbols))
        eight_held = held_call_seconds(8, each, len(symbols))
        held = lone / eight_held
        print(f"10,000 Python calls as long, holding the lock: 1 thread {lone * 1e3:.0f} ms,"
              f" 8 threads {eight_held * 1e3:.0f} ms, speed-up {held:.2f}; draw()'s against"
              f" it {one.seconds / eight.seconds / held:.2f}")

    many_one = draw_many_at_once(1, symbols)
    many_eight = draw_many_at_once(8, symbols)
    many_in_turn = draw_many_in_turn(8, symbols)
    cpp_one = cpp["BM_DrawPngBatch/label:1/threads:1/real_time"]
    cpp_eight = cpp["BM_DrawPngBatch/label:1/threads:8/real_time"]
    print(f"draw_many of 10,000 labelled symbols: {many_one.seconds * 1e3:.0f} ms, C++ loop of"
          f" Draw {cpp_one * 1e3:.0f} ms, ratio {many_one.seconds / cpp_one:.2f} (goal <= 1.1)")
    speed_up = many_in_turn.seconds / many_eight.seconds
    print(f"draw_many, 8 threads each on its share: {many_eight.seconds * 1e3:.0f} ms, speed-up"
          f" {speed_up:.2f} over one thread making the 8 calls in turn"
          f" ({many_in_turn.seconds * 1e3:.0f} ms; goal >= 5),"
          f" {many_one.seconds / many_eight.seconds:.2f} over one call of all")
    print(f"    against the library's own 8 threads in the same run (C++, {cpp_one / cpp_eight:.2f}x):"
          f" {speed_up / (cpp_one / cpp_eight):.2f}")
    print(f"    {describe(many_in_turn, many_eight)}")
    print(f"load average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
