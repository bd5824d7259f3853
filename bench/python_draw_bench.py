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
   at least 5 times faster).

Usage: /usr/bin/python3 bench/python_draw_bench.py [BUILD_DIR]
BUILD_DIR defaults to build/bench, a Release build:
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench
"""

import concurrent.futures
import ctypes
import json
import os
import pathlib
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


def batch_seconds(threads, symbols, label):
    """The time for `threads` Python threads to draw `symbols` between them, each its own share
    (the best of the rounds)."""
    shares = [symbols[i::threads] for i in range(threads)]

    def draw_share(share):
        for digits in share:
            stripemark.draw(digits, label=label)

    best = float("inf")
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        for _ in range(ROUNDS):
            start = time.perf_counter()
            list(pool.map(draw_share, shares))
            best = min(best, time.perf_counter() - start)
    return best


def draw_many_seconds(threads, symbols):
    """The time for `threads` Python threads each to call draw_many() once on its share of
    `symbols` (the best of the rounds)."""
    shares = [symbols[i::threads] for i in range(threads)]
    best = float("inf")
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        for _ in range(ROUNDS):
            start = time.perf_counter()
            list(pool.map(stripemark.draw_many, shares))
            best = min(best, time.perf_counter() - start)
    return best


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


def draw_many_in_turn_seconds(threads, symbols):
    """The time for one thread to call draw_many() on each of the `threads` shares of `symbols`
    in turn (the best of the rounds): the same calls as draw_many_seconds makes at once."""
    shares = [symbols[i::threads] for i in range(threads)]
    best = float("inf")
    for _ in range(ROUNDS):
        start = time.perf_counter()
        for share in shares:
            stripemark.draw_many(share)
        best = min(best, time.perf_counter() - start)
    return best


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
        one = batch_seconds(1, symbols, label)
        eight = batch_seconds(8, symbols, label)
        cpp_one = cpp[f"BM_DrawPngBatch/label:{int(label)}/threads:1/real_time"]
        cpp_eight = cpp[f"BM_DrawPngBatch/label:{int(label)}/threads:8/real_time"]
        kind = "labelled" if label else "unlabelled"
        print(f"10,000 {kind} symbols, Python: 1 thread {one * 1e3:.0f} ms, 8 threads"
              f" {eight * 1e3:.0f} ms, speed-up {one / eight:.2f} (goal >= 1.0: no slower)")
        print(f"10,000 {kind} symbols, C++:    1 thread {cpp_one * 1e3:.0f} ms, 8 threads"
              f" {cpp_eight * 1e3:.0f} ms, speed-up {cpp_one / cpp_eight:.2f}")
        # The same count of calls that release the lock just as long, doing nothing else.
        lone = released_call_seconds(1, one / len(symbols), len(symbols))
        eight_released = released_call_seconds(8, one / len(symbols), len(symbols))
        print(f"10,000 C calls as long, releasing the lock: 1 thread {lone * 1e3:.0f} ms,"
              f" 8 threads {eight_released * 1e3:.0f} ms, speed-up {lone / eight_released:.2f}")
        # And as many plain Python calls as long, which keep the lock.
        lone = held_call_seconds(1, one / len(symbols), len(symbols))
        eight_held = held_call_seconds(8, one / len(symbols), len(symbols))
        print(f"10,000 Python calls as long, holding the lock: 1 thread {lone * 1e3:.0f} ms,"
              f" 8 threads {eight_held * 1e3:.0f} ms, speed-up {lone / eight_held:.2f}")

    many_one = draw_many_seconds(1, symbols)
    many_eight = draw_many_seconds(8, symbols)
    many_in_turn = draw_many_in_turn_seconds(8, symbols)
    cpp_one = cpp["BM_DrawPngBatch/label:1/threads:1/real_time"]
    print(f"draw_many of 10,000 labelled symbols: {many_one * 1e3:.0f} ms, C++ loop of Draw"
          f" {cpp_one * 1e3:.0f} ms, ratio {many_one / cpp_one:.2f} (goal <= 1.1)")
    print(f"draw_many, 8 threads each on its share: {many_eight * 1e3:.0f} ms, speed-up"
          f" {many_in_turn / many_eight:.2f} over one thread making the 8 calls in turn"
          f" ({many_in_turn * 1e3:.0f} ms; goal >= 5), {many_one / many_eight:.2f} over one call"
          f" of all")
    print(f"load average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
