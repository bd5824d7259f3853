"""Threads draw at once and give the same bytes as one thread."""

import concurrent.futures
import sys
import threading
import time

import pytest

import stripemark

JOBS = [(f"{n:0{2 + n % 19}d}", format, {"module_width": 1 + n % 3, "rotation": 90 * (n % 4),
                                          "label": n % 5 != 0, "bold": n % 7 == 0})
        for n in range(240) for format in ("bmp", "png", "svg")]


def draw(job):
    digits, format, options = job
    return stripemark.draw(digits, format=format, **options)


def render(job):
    digits, _, options = job
    return memoryview(stripemark.render(stripemark.encode(digits), **options)).tobytes()


def test_eight_threads_draw_what_one_thread_draws():
    alone = [draw(job) for job in JOBS]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        together = list(pool.map(draw, JOBS))
    assert together == alone
    assert len(set(alone)) == len(alone)


def test_eight_threads_render_what_one_thread_renders():
    jobs = JOBS[::3]
    alone = [render(job) for job in jobs]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        assert list(pool.map(render, jobs)) == alone


def test_threads_save_their_own_files(tmp_path):
    jobs = [(f"{n:06d}", tmp_path / f"{n}.png") for n in range(64)]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        list(pool.map(lambda job: stripemark.save(*job), jobs))
    for digits, path in jobs:
        assert path.read_bytes() == stripemark.draw(digits)


def other_thread_ran_during(action, attempts=200):
    """Whether another Python thread ran while `action` did. With a switch interval far longer
    than the test, the interpreter never takes the lock from this thread: the other thread (which
    gives the lock up after every count) runs only when this thread's calls release the lock.
    On a busy machine the other thread may not be scheduled while one call has the lock released,
    so the action is repeated, up to `attempts` times, until it has been seen to run: the plain
    Python between the calls never lets it."""
    count = 0
    stop = False

    def counter():
        nonlocal count
        while not stop:
            count += 1
            time.sleep(0)

    interval = sys.getswitchinterval()
    # Set before the other thread first waits for the lock: a wait takes the interval it began
    # with.
    sys.setswitchinterval(1000)
    thread = threading.Thread(target=counter)
    thread.start()
    try:
        for _ in range(attempts):
            before = count
            action()
            if count > before:
                return True
        return False
    finally:
        stop = True
        thread.join()
        sys.setswitchinterval(interval)


def test_the_lock_is_held_through_plain_python():
    assert not other_thread_ran_during(lambda: sum(range(3_000_000)), attempts=3)


@pytest.mark.parametrize("call", [
    # A draw long enough to gain from the release (about 1 ms; the lock is kept after draws
    # shorter than 100 us, see below).
    lambda folder: [stripemark.draw("12345678901234567890", module_width=16, bar_height=1000)
                    for _ in range(40)],
    lambda folder: [stripemark.save("12345678901234567890", folder / "label.bmp", bar_height=300)
                    for _ in range(40)],
    lambda folder: [stripemark.render(stripemark.encode("1234567890"), module_width=8,
                                      bar_height=400) for _ in range(40)],
], ids=["draw", "save", "render"])
def test_drawing_releases_the_lock(tmp_path, call):
    assert other_thread_ran_during(lambda: call(tmp_path))


def test_long_draws_after_short_ones_release_the_lock():
    # A draw of a few microseconds keeps the lock through the next two draws of its format on the
    # thread (handing it over would cost the other threads more than they gain), but two long ones
    # release it again from the draw after them.
    for _ in range(40):
        stripemark.draw("1234", format="bmp", label=False)
    assert other_thread_ran_during(
        lambda: [stripemark.draw("1234", format="bmp", module_width=16, bar_height=2000)
                 for _ in range(4)])
