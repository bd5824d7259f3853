"""stripemark.Label: a layout read once and drawn for rows, the same bytes as the command draws."""

import csv
import datetime
import os
import subprocess

import pytest

import stripemark
from conftest import child_env

COMMAND = os.path.join(os.environ.get("STRIPEMARK_BUILD_DIR", ""), "stripemark")
EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "labels")
LAYOUT = os.path.join(EXAMPLES, "gs1_logistic.toml")
ROWS = os.path.join(EXAMPLES, "gs1_logistic.csv")


def first_row():
    with open(ROWS, newline="", encoding="utf-8") as rows:
        return next(csv.DictReader(rows))


def test_a_layout_tells_its_size_and_columns():
    label = stripemark.Label(LAYOUT)
    assert (label.width, label.height, label.dpi) == (812, 1218, 203)
    assert label.columns[:3] == ["from_name", "from_street", "from_city"]
    assert "serial" in label.columns


def test_a_row_draws_the_bytes_the_command_draws(tmp_path):
    done = subprocess.run([COMMAND, "label", LAYOUT, "--csv", ROWS, "--date", "2027-01-31",
                           "-o", str(tmp_path / "~.png")], env=child_env(), capture_output=True)
    assert done.returncode == 0, done.stderr
    label = stripemark.Label(LAYOUT)
    row = first_row()
    drawn = label.draw(row, date=datetime.date(2027, 1, 31))
    assert drawn == (tmp_path / "1.png").read_bytes()
    assert label.draw(row, format="BMP")[:2] == b"BM"
    zpl = label.draw(row, format="zpl")
    assert zpl.startswith(b"^XA") and zpl.endswith(b"^XZ\n") and b"^PW812\n^LL1218\n" in zpl


def test_refusals_name_the_line_or_the_argument(tmp_path):
    label = stripemark.Label(LAYOUT)
    row = first_row()
    del row["serial"]
    with pytest.raises(stripemark.Error, match=r"gs1_logistic.toml:\d+: element \d+ \(barcode\): "
                                               r"the field \{serial\} names no column"):
        label.draw(row)
    with pytest.raises(stripemark.Error,
                       match=r"^format='eps' is not 'png', 'bmp', 'svg', 'zpl' or 'pdf'$"):
        label.draw(first_row(), format="eps")
    bad = tmp_path / "bad.toml"
    bad.write_text('[label]\nwidth = 10\nheight = 10\n[[element]]\ntype = "circle"\n')
    with pytest.raises(stripemark.Error, match=r"bad.toml:5: element 1: type = 'circle'"):
        stripemark.Label(bad)
    with pytest.raises(stripemark.Error) as missing:
        stripemark.Label(tmp_path / "none.toml")
    assert missing.value.number == 53


def rows_of_csv():
    with open(ROWS, newline="", encoding="utf-8") as rows:
        return list(csv.DictReader(rows))


@pytest.mark.parametrize("extension", ["png", "bmp", "svg", "zpl", "pdf"])
def test_save_many_writes_the_files_the_command_writes(tmp_path, extension):
    pattern = f"~~.{extension}"
    if extension in ("zpl", "pdf"):
        # The command writes one file of them all: each label of it is a file of save_many's.
        done = subprocess.run([COMMAND, "label", LAYOUT, "--csv", ROWS, "--date", "2027-01-31",
                               "-o", str(tmp_path / f"all.{extension}")],
                              env=child_env(), capture_output=True)
    else:
        done = subprocess.run([COMMAND, "label", LAYOUT, "--csv", ROWS, "--date", "2027-01-31",
                               "-o", str(tmp_path / "command" / pattern)],
                              env=child_env(), capture_output=True)
    assert done.returncode == 0, done.stderr
    label = stripemark.Label(LAYOUT)
    rows = rows_of_csv()
    # Mappings, and sequences in the order of Label.columns, draw the same labels.
    mixed = [rows[0], [rows[1][column] for column in label.columns], tuple(
        rows[2][column] for column in label.columns)]
    label.save_many(mixed, tmp_path / "python" / pattern, date=datetime.date(2027, 1, 31),
                    workers=2)
    written = sorted(os.listdir(tmp_path / "python"))
    assert written == [f"0{n}.{extension}" for n in (1, 2, 3)]
    for n, row in enumerate(rows, 1):
        drawn = (tmp_path / "python" / f"0{n}.{extension}").read_bytes()
        assert drawn == label.draw(row, format=extension, counter=n,
                                   date=datetime.date(2027, 1, 31))
        if extension not in ("zpl", "pdf"):
            assert drawn == (tmp_path / "command" / f"0{n}.{extension}").read_bytes()
    if extension == "zpl":
        together = b"".join((tmp_path / "python" / f"0{n}.zpl").read_bytes() for n in (1, 2, 3))
        assert together == (tmp_path / "all.zpl").read_bytes()


def test_save_many_counts_from_start_by_step(tmp_path):
    layout = tmp_path / "counter.toml"
    layout.write_text('[label]\nwidth = 40\nheight = 10\n[[element]]\ntype = "text"\n'
                      'x = 1\ny = 1\ntext = "{n:03} {name}"\n')
    label = stripemark.Label(layout)
    label.save_many([{"name": "a"}, {"name": "b"}], tmp_path / "out" / "~.png", start=7, step=5)
    for n, counter, name in ((1, 7, "a"), (2, 12, "b")):
        assert (tmp_path / "out" / f"{n}.png").read_bytes() == label.draw(
            {"name": name}, counter=counter)


def test_save_many_refuses_bad_rows_before_writing_and_stops_at_a_row_it_cannot_draw(tmp_path):
    label = stripemark.Label(LAYOUT)
    rows = rows_of_csv()
    without = dict(rows[1])
    del without["serial"]
    refusals = [
        ([rows[0], without], r"^rows\[1\]: the column 'serial' the layout names is missing$"),
        ([rows[0], ["too", "few"]], r"^rows\[1\]: a row of 2 values for the layout's \d+ columns"),
    ]
    for bad, words in refusals:
        with pytest.raises(stripemark.Error, match=words) as refused:
            label.save_many(bad, tmp_path / "out" / "~.png")
        assert refused.value.number == 5
        assert not (tmp_path / "out").exists()
    with pytest.raises(TypeError, match=r"^rows\[0\]: a row is a mapping"):
        label.save_many([42], tmp_path / "out" / "~.png")
    with pytest.raises(TypeError, match=r"^rows\[0\]: the column 'from_name' is int, not str$"):
        label.save_many([dict(rows[0], from_name=1)], tmp_path / "out" / "~.png")
    for pattern, words in (("same.png", "names the same file for every row"),
                           ("{digits}.png", "names files by '{digits}'"),
                           ("~.eps", "a label is written as PNG, BMP, SVG, ZPL or PDF"),
                           ("~.gif", "")):
        with pytest.raises(stripemark.Error, match=words):
            label.save_many(rows, tmp_path / "out" / pattern)
        assert not (tmp_path / "out").exists()
    # Data its barcode refuses: the first such row stops the call, the rows before it written.
    bad = dict(rows[1], count="4x")
    with pytest.raises(stripemark.Error, match=r"^rows\[1\]: .*gs1_logistic.toml:\d+: "
                                               r"element \d+ \(barcode\)") as stopped:
        label.save_many([rows[0], bad, rows[2]], tmp_path / "out" / "~.png")
    assert stopped.value.number != 0
    assert (tmp_path / "out" / "1.png").exists()
    assert not (tmp_path / "out" / "2.png").exists()


def test_the_readme_example_of_labels_writes_a_label_a_row(tmp_path, monkeypatch):
    root = os.path.join(os.path.dirname(__file__), "..", "..")
    with open(os.path.join(root, "README.md"), encoding="utf-8") as readme:
        section = readme.read().split("\n## Labels\n", 1)[1].split("\n## ", 1)[0]
    code = section.split("```python\n", 1)[1].split("```", 1)[0]
    os.symlink(os.path.abspath(os.path.join(root, "examples")), tmp_path / "examples")
    monkeypatch.chdir(tmp_path)
    exec(compile(code, "README.md", "exec"), {})
    label = stripemark.Label("examples/labels/shelf.toml")
    with open("examples/labels/shelf.csv", newline="", encoding="utf-8") as rows:
        rows = list(csv.DictReader(rows))
    assert sorted(os.listdir("shelves")) == [f"0{n}.png" for n in range(1, len(rows) + 1)]
    for n, row in enumerate(rows, 1):
        assert (tmp_path / "shelves" / f"0{n}.png").read_bytes() == label.draw(row, counter=n)


def test_native_zpl_is_the_commands_native_label(tmp_path):
    out = tmp_path / "labels.zpl"
    done = subprocess.run([COMMAND, "label", LAYOUT, "--csv", ROWS, "--date", "2027-01-31",
                           "--zpl", "native", "-o", str(out)], env=child_env(),
                          capture_output=True)
    assert done.returncode == 0, done.stderr
    label = stripemark.Label(LAYOUT)
    native = label.draw(first_row(), format="zpl", zpl="native", date=datetime.date(2027, 1, 31))
    first = out.read_bytes().split(b"^XZ\n")[0] + b"^XZ\n"
    assert native == first
    assert b"^BCN," in native and b"^CI28" in native
    graphic = label.draw(first_row(), format="zpl", date=datetime.date(2027, 1, 31))
    assert len(native) * 10 < len(graphic)
    with pytest.raises(stripemark.Error, match=r"^zpl='native' is not 'graphic' unless format"):
        label.draw(first_row(), zpl="native")
    with pytest.raises(stripemark.Error, match=r"^zpl='dots' is not 'graphic' or 'native'$"):
        label.draw(first_row(), format="zpl", zpl="dots")
