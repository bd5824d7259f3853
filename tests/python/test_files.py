"""Saved files hold the drawn bytes and scan as the digits; the module installs with cmake."""

import os
import pathlib
import subprocess
import sys

import pytest

import stripemark
from conftest import child_env, zbar_read


@pytest.mark.parametrize("name", ["label.png", "label.bmp", "label.svg", "LABEL.PNG", "a.b.Bmp",
                                  "label.pdf", "label.EPS", "label.zpl"])
def test_save_writes_the_bytes_draw_gives(tmp_path, name):
    path = tmp_path / name
    stripemark.save("0123456789", path, module_width=3, rotation=90)
    format = path.suffix[1:].lower()
    assert path.read_bytes() == stripemark.draw("0123456789", format=format, module_width=3,
                                                rotation=90)
    assert os.listdir(tmp_path) == [name]


@pytest.mark.parametrize("as_given", [os.fsdecode, bytes, lambda raw: pathlib.Path(os.fsdecode(raw))],
                         ids=["str", "bytes", "pathlike"])
def test_save_writes_the_paths_bytes_unchanged(tmp_path, as_given):
    raw = os.fsencode(tmp_path) + b"/bad\xff.png"
    stripemark.save("12", as_given(raw))
    assert os.listdir(os.fsencode(tmp_path)) == [b"bad\xff.png"]
    assert open(raw, "rb").read() == stripemark.draw("12")


def test_save_takes_a_str_path_and_replaces_the_file(tmp_path):
    path = tmp_path / "label.bmp"
    path.write_bytes(b"old")
    stripemark.save("2222", str(path))
    assert path.read_bytes() == stripemark.draw("2222", format="bmp")


SCANS = [
    ("12345678901234567890", "label.png", {}),
    ("0123456789012", "label.bmp", {}),
    ("4711", "label.png", {"rotation": 90, "dpi": 300}),
    ("4711", "label.bmp", {"rotation": 180, "label": False}),
    ("98765432", "label.png", {"rotation": 270, "module_width": 1, "bold": True}),
    ("123", "label.png", {"module_width": 4}),  # an odd count scans as given
    ("123", "label.bmp", {"odd": "pad"}),  # or with its leading zero
]


@pytest.mark.parametrize("digits, name, options", SCANS)
def test_zbarimg_reads_saved_files(tmp_path, digits, name, options):
    path = tmp_path / name
    stripemark.save(digits, path, **options)
    expected = "0" + digits if options.get("odd") == "pad" else digits
    assert zbar_read(path) == expected


@pytest.mark.parametrize("format, start", [("pdf", b"%PDF-"), ("EPS", b"%!PS-Adobe-3.0 EPSF-3.0"),
                                           ("zpl", b"^XA\n")])
def test_draw_names_the_printer_formats(format, start):
    assert stripemark.draw("0123456789", format=format, dpi=300).startswith(start)


def test_zbarimg_reads_a_saved_pdf_rendered_by_poppler(tmp_path):
    path = tmp_path / "label.pdf"
    stripemark.save("24682468", path, dpi=300, rotation=90)
    subprocess.run(["pdftoppm", "-r", "300", "-gray", "-singlefile", str(path),
                    str(tmp_path / "page")], check=True, env=child_env())
    assert zbar_read(tmp_path / "page.pgm") == "24682468"


@pytest.mark.parametrize("options", [{}, {"rotation": 90, "dpi": 200}])
def test_zbarimg_reads_saved_svg_files_rasterised(tmp_path, options):
    path = tmp_path / "label.svg"
    stripemark.save("24682468", path, **options)
    png = tmp_path / "svg.png"
    # At the drawing's own resolution, so a module stays whole pixels.
    dpi = str(options.get("dpi", 96))
    subprocess.run(["rsvg-convert", "-b", "white", "-d", dpi, "-p", dpi, "-o", str(png), str(path)],
                   check=True, env=child_env())
    assert zbar_read(png) == "24682468"


def test_cmake_install_puts_the_module_and_its_stub_into_site_packages(tmp_path):
    build = os.environ["STRIPEMARK_BUILD_DIR"]
    site = tmp_path / os.environ["STRIPEMARK_PYTHON_INSTALL_DIR"]
    subprocess.run([os.environ["CMAKE_COMMAND"], "--install", build, "--prefix", str(tmp_path),
                    "--component", "python"], check=True, capture_output=True)
    installed = sorted(path.name for path in site.iterdir())
    assert installed[0].startswith("stripemark.cpython-") and installed[0].endswith(".so")
    assert installed[1:] == ["stripemark.pyi"]
    assert (site / "stripemark.pyi").read_text() == (
        pathlib.Path(__file__).parents[2] / "python" / "stripemark.pyi").read_text()
    # A fresh interpreter finds the installed module there and draws the same bytes.
    env = dict(os.environ, PYTHONPATH=str(site))
    done = subprocess.run(
        [sys.executable, "-c",
         "import stripemark, sys; sys.stdout.write(stripemark.__file__ + '\\n');"
         "sys.stdout.write(stripemark.draw('1234', format='bmp').hex())"],
        capture_output=True, text=True, env=env, cwd=tmp_path, check=True)
    file, data = done.stdout.split("\n")
    assert pathlib.Path(file).parent == site
    assert bytes.fromhex(data) == stripemark.draw("1234", format="bmp")
