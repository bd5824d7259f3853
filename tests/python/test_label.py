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
    with pytest.raises(stripemark.Error, match=r"^format='svg' is not 'png', 'bmp' or 'zpl'$"):
        label.draw(first_row(), format="svg")
    bad = tmp_path / "bad.toml"
    bad.write_text('[label]\nwidth = 10\nheight = 10\n[[element]]\ntype = "circle"\n')
    with pytest.raises(stripemark.Error, match=r"bad.toml:5: element 1: type = 'circle'"):
        stripemark.Label(bad)
    with pytest.raises(stripemark.Error) as missing:
        stripemark.Label(tmp_path / "none.toml")
    assert missing.value.number == 53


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
