"""save_many(..., workers=N): the library's batch writer, the same files as the command's batch,
its failures, and Ctrl-C."""

import os
import pathlib
import signal
import subprocess
import threading
import time

import pytest

import stripemark
from conftest import child_env

# Digit strings of many lengths (odd counts among them), one repeated.
ITEMS = [str(n * 7919 % 1000003).zfill(4 + n % 15) for n in range(300)] + ["0042", "0042"]

# Python's options and the command's flags for the same drawing.
CASES = [
    ({}, []),
    ({"module_width": 3, "rotation": 90, "label": False}, ["--module-width", "3", "--rotate", "90",
                                                          "--notext"]),
    ({"odd": "pad", "bold": True, "quiet_zone": 4, "dpi": 300, "bar_height": "12mm"},
     ["--odd", "pad", "--bold", "--quiet-zone", "4", "--dpi", "300", "--height", "12mm"]),
    ({"fg": "1F3A93", "bg": "transparent", "font_size": 9}, ["--fg", "1F3A93", "--bg",
                                                              "transparent", "--font-size", "9"]),
]


def command():
    return pathlib.Path(os.environ["STRIPEMARK_BUILD_DIR"]) / "stripemark"


def tree(root):
    """Every file under `root`: its path relative to `root`, and its bytes."""
    return {str(path.relative_to(root)): path.read_bytes()
            for path in sorted(root.rglob("*")) if path.is_file()}


@pytest.mark.parametrize("options, flags", CASES, ids=lambda case: repr(case))
@pytest.mark.parametrize("extension", ["png", "bmp", "svg"])
@pytest.mark.parametrize("workers", [1, 8])
def test_save_many_writes_the_files_of_the_commands_batch(tmp_path, options, flags, extension,
                                                          workers):
    items = ITEMS[:-2]  # the command reports a repeated name, save_many refuses it
    lines = tmp_path / "lines.txt"
    lines.write_text("\n".join(items) + "\n")
    ours = tmp_path / "ours"
    theirs = tmp_path / "theirs"
    stripemark.save_many(items, ours / "sub" / f"~~~~.{extension}", workers=workers, **options)
    done = subprocess.run([str(command()), "--batch", str(lines), "-o",
                           str(theirs / "sub" / f"~~~~.{extension}"), "-j", str(workers), *flags],
                          capture_output=True, env=child_env(), check=False)
    assert done.returncode == 0, done.stderr.decode()
    written = tree(ours)
    assert len(written) == len(items)
    assert written == tree(theirs)


def test_workers_one_and_many_write_the_same_files(tmp_path):
    for workers in (1, 0, 8, 256):
        stripemark.save_many(ITEMS[:-2], tmp_path / str(workers) / "{digits}.png", workers=workers)
    alone = tree(tmp_path / "1")
    assert len(alone) == len(set(ITEMS[:-2]))
    for workers in (0, 8, 256):
        assert tree(tmp_path / str(workers)) == alone


@pytest.mark.parametrize("workers", [1, 0])
def test_a_shard_spreads_the_files_over_its_folders_as_the_commands_batch_does(tmp_path, workers):
    items = ITEMS[:40]
    lines = tmp_path / "lines.txt"
    lines.write_text("\n".join(items) + "\n")
    stripemark.save_many(items, tmp_path / "ours" / "{shard:16}" / "~~.png", workers=workers)
    done = subprocess.run([str(command()), "--batch", str(lines), "-o",
                           str(tmp_path / "theirs" / "{shard:16}" / "~~.png")],
                          capture_output=True, env=child_env(), check=False)
    assert done.returncode == 0, done.stderr.decode()
    written = tree(tmp_path / "ours")
    assert sorted(written) == sorted(f"{n % 16:02d}/{n:02d}.png" for n in range(1, 41))
    assert written == tree(tmp_path / "theirs")
    with pytest.raises(stripemark.Error, match=r"'\{shard:0\}' is not '\{shard:N\}'"):
        stripemark.save_many(items, tmp_path / "{shard:0}" / "~.png", workers=workers)


@pytest.mark.parametrize("workers", [-1, 257])
def test_workers_out_of_range_are_refused_before_anything_is_written(tmp_path, workers):
    with pytest.raises(stripemark.Error, match=f"^workers={workers} is outside 0 to 256$") as raised:
        stripemark.save_many(["12"], tmp_path / "~.png", workers=workers)
    assert raised.value.number == 380
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("workers", [1, 4])
def test_bad_input_is_refused_before_anything_is_written_whatever_the_workers(tmp_path, workers):
    with pytest.raises(stripemark.Error, match=r"^data\[300\] and data\[301\] would both be written to '.*0042\.png'$"):
        stripemark.save_many(ITEMS, tmp_path / "{digits}.png", workers=workers)
    with pytest.raises(stripemark.Error, match=r"^data\[5\]: '1x'") as raised:
        stripemark.save_many(ITEMS[:5] + ["1x"], tmp_path / "~.png", workers=workers)
    assert raised.value.number == 13
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("workers", [1, 4])
def test_the_first_file_that_cannot_be_written_is_raised(tmp_path, workers):
    for taken in (40, 90):
        (tmp_path / f"{taken}.bmp").mkdir()  # a folder where a file goes
    with pytest.raises(stripemark.Error, match=r"^data\[39\]: cannot write '.*40\.bmp': ") as raised:
        stripemark.save_many(ITEMS[:200], tmp_path / "~.bmp", workers=workers)
    assert raised.value.number == 75
    written = {int(name.split(".")[0]) for name in os.listdir(tmp_path)} - {40, 90}
    # Every file before the failure is written, each whole.
    assert set(range(1, 40)) <= written
    for n in written:
        assert (tmp_path / f"{n}.bmp").read_bytes() == stripemark.draw(ITEMS[n - 1], format="bmp")
    if workers == 1:
        assert written == set(range(1, 40))


def test_a_folder_that_cannot_be_made_is_raised_with_its_name(tmp_path):
    (tmp_path / "file").write_text("not a folder")
    with pytest.raises(stripemark.Error,
                       match=r"^data\[0\]: cannot make the folder '.*file/sub': ") as raised:
        stripemark.save_many(["12", "34"], tmp_path / "file" / "sub" / "~.png", workers=2)
    assert raised.value.number == 76


def test_ctrl_c_stops_the_call_and_says_how_many_files_were_written(tmp_path):
    items = ITEMS[:-2] * 70  # 21,000 files, far more than are written before the signal lands
    out = tmp_path / "out"
    out.mkdir()

    def interrupt_once_files_appear():
        while not os.listdir(out):
            time.sleep(0.001)
        os.kill(os.getpid(), signal.SIGINT)

    sender = threading.Thread(target=interrupt_once_files_appear)
    sender.start()
    try:
        with pytest.raises(KeyboardInterrupt) as raised:
            stripemark.save_many(items, out / "~~~~~.png", workers=2, bar_height=200)
    finally:
        sender.join()
    notes = getattr(raised.value, "__notes__", [])
    assert len(notes) == 1, notes
    files = os.listdir(out)
    assert notes[0] == (f"save_many stopped with {len(files)} of {len(items)} files written, "
                        "each whole; the others were not written")
    assert 0 < len(files) < len(items)
    for name in files:
        n = int(name.split(".")[0])
        assert (out / name).read_bytes() == stripemark.draw(items[n - 1], bar_height=200)
