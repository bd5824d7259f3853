#!/usr/bin/env python3
"""The Python module against the C++ library, side by side in one run.

1. stripemark.draw() of a labelled 20-digit PNG against the C++ Draw of the same symbol
   (png_draw_bench): the goal is at most 1.5 times the C++ time.
2. 10,000 symbols drawn by 8 Python threads against one thread: the goal is at least 4 times
   faster.

Usage: python3 bench/python_draw_bench.py [BUILD_DIR]   (default build/bench, a Release build:
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench)
"""

import concurrent.futures
import json
import os
import pathlib
import subprocess
import sys
import time
import timeit

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "bench").resolve()
sys.path.insert(0, str(BUILD / "python"))

import stripemark  # noqa: E402

DIGITS = "12345678901234567890"
ROUNDS = 5


def cpp_draw_seconds():
    """The C++ Draw's time for one symbol, from Google Benchmark (the best of its repetitions)."""
    done = subprocess.run(
        [str(BUILD / "png_draw_bench"), "--benchmark_format=json",
         f"--benchmark_repetitions={ROUNDS}", "--benchmark_min_time=0.3"],
        capture_output=True, text=True, check=True)
    runs = [run for run in json.loads(done.stdout)["benchmarks"] if run["run_type"] == "iteration"]
    assert all(run["time_unit"] == "us" for run in runs)
    return min(run["real_time"] for run in runs) * 1e-6


def python_draw_seconds():
    """stripemark.draw()'s time for the same symbol and options (the best of the rounds)."""
    timer = timeit.Timer(lambda: stripemark.draw(DIGITS))
    count, _ = timer.autorange()
    count = max(count, 1000)
    return min(timer.repeat(ROUNDS, count)) / count


def batch_seconds(threads, symbols):
    """The time for `threads` threads to draw `symbols` between them, each its own share."""
    shares = [symbols[i::threads] for i in range(threads)]

    def draw_share(share):
        for digits in share:
            stripemark.draw(digits)

    best = float("inf")
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        for _ in range(ROUNDS):
            start = time.perf_counter()
            list(pool.map(draw_share, shares))
            best = min(best, time.perf_counter() - start)
    return best


def main():
    print(f"stripemark {stripemark.__version__} from {stripemark.__file__}")
    print(f"{os.cpu_count()} processors")
    cpp = cpp_draw_seconds()
    python = python_draw_seconds()
    print(f"labelled 20-digit PNG: C++ Draw {cpp * 1e6:.1f} us, Python draw {python * 1e6:.1f} us,"
          f" ratio {python / cpp:.2f} (goal <= 1.5)")

    symbols = [f"{n:020d}" for n in range(10_000)]
    one = batch_seconds(1, symbols)
    eight = batch_seconds(8, symbols)
    print(f"10,000 symbols: 1 thread {one * 1e3:.0f} ms, 8 threads {eight * 1e3:.0f} ms,"
          f" speed-up {one / eight:.2f} (goal >= 4)")


if __name__ == "__main__":
    main()
