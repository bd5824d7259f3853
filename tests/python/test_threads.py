"""Threads draw at once and give the same bytes as one thread."""

import concurrent.futures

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
