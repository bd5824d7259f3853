"""Failures raise stripemark.Error, a ValueError with the run-time error number and its text,
before anything is drawn or written."""

import os
import pickle

import pytest

import stripemark
from conftest import LibraryRefused

# The numbers the library documents: 5 for a bad argument, 6 for too many digits, 13 for a
# character that is not a digit.
BAD_DIGITS = [
    ("", 5),
    ("12a4", 13),
    ("12 4", 13),
    ("-12", 13),
    ("١٢", 13),  # digits of another script
    ("9" * 332, 6),  # the 166th pair 99 overflows the check sum
    ("1" * 5000, 6),
]


@pytest.mark.parametrize("digits, number", BAD_DIGITS)
def test_bad_digits_raise_their_number_and_cpp_text(reference, digits, number):
    with pytest.raises(stripemark.Error) as raised:
        stripemark.draw(digits)
    assert raised.value.number == number
    with pytest.raises(LibraryRefused) as cpp:
        reference.draw(digits, "png")
    assert cpp.value.number == number
    assert str(raised.value) == cpp.value.text
    with pytest.raises(stripemark.Error) as by_encode:
        stripemark.encode(digits)
    assert (by_encode.value.number, str(by_encode.value)) == (number, cpp.value.text)


def test_every_string_of_330_digits_draws(reference):
    assert stripemark.draw("9" * 330, format="bmp") == reference.draw("9" * 330, "bmp")


OUT_OF_RANGE = [
    ("module_width", 0), ("module_width", 17), ("module_width", -2),
    ("bar_height", 0), ("bar_height", 4001),
    ("font_size", -1), ("font_size", 73),  # 0 is the size that suits the module
    ("quiet_zone", -1), ("quiet_zone", 101),
    ("dpi", -1), ("dpi", 100001),
    ("rotation", 45), ("rotation", -90), ("rotation", 360), ("rotation", 1),
    ("module_width", 2**31), ("bar_height", -2**31 - 1), ("dpi", 2**80), ("quiet_zone", -2**80),
]


@pytest.mark.parametrize("name, value", OUT_OF_RANGE)
@pytest.mark.parametrize("call", ["draw", "save", "render"])
def test_options_out_of_range_raise_380_and_draw_nothing(tmp_path, name, value, call):
    target = tmp_path / "kept.png"
    target.write_bytes(b"what was there")
    with pytest.raises(stripemark.Error) as raised:
        if call == "draw":
            stripemark.draw("1234", **{name: value})
        elif call == "save":
            stripemark.save("1234", target, **{name: value})
        else:
            stripemark.render(stripemark.encode("1234"), **{name: value})
    assert raised.value.number == 380
    if name in ("module_width", "bar_height"):
        # Sizes name the argument, the value and why.
        assert str(raised.value).startswith(f"{name}={value!r} is outside ")
    else:
        assert str(raised.value) == "380: Invalid property value"
    assert target.read_bytes() == b"what was there"


@pytest.mark.parametrize("name, low, high", [
    ("module_width", 1, 16), ("bar_height", 1, 4000), ("font_size", 1, 72),
    ("quiet_zone", 0, 100), ("dpi", 0, 100000),
])
def test_the_ends_of_each_range_draw(reference, name, low, high):
    for value in (low, high):
        # Points are on paper: at 100000 dpi a label's em would be beyond the font's largest.
        options = {name: value, **({"label": False} if (name, value) == ("dpi", high) else {})}
        assert stripemark.draw("12", format="bmp", **options) == reference.draw(
            "12", "bmp", **options)


def test_a_label_too_large_for_its_resolution_raises_380():
    with pytest.raises(stripemark.Error) as raised:
        stripemark.draw("12", dpi=100000)
    assert raised.value.number == 380
    assert str(raised.value).startswith("font_size=6 at dpi=100000 is an em of 8333 dots")


def test_an_option_refused_before_a_bad_file_name_or_digits(tmp_path):
    # Bad options are refused first, whatever else is wrong with the call.
    with pytest.raises(stripemark.Error) as raised:
        stripemark.save("12", tmp_path / "label.gif", module_width=0)
    assert raised.value.number == 380
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("action", [
    lambda folder: stripemark.draw("12", format="gif"),
    lambda folder: stripemark.draw("12", format=""),
    lambda folder: stripemark.save("12", folder / "label.gif"),
    lambda folder: stripemark.save("12", folder / "label"),
    lambda folder: stripemark.encode("123", odd="refuse"),
    lambda folder: stripemark.encode("12", odd="trailing-zero"),
])
def test_bad_arguments_raise_5(tmp_path, action):
    with pytest.raises(stripemark.Error) as raised:
        action(tmp_path)
    assert raised.value.number == 5
    assert str(raised.value) == "5: Invalid procedure call or argument"
    assert os.listdir(tmp_path) == []


def test_an_odd_count_refused_by_cpp_too(reference):
    with pytest.raises(LibraryRefused) as cpp:
        reference.encode("123", "refuse")
    with pytest.raises(stripemark.Error) as raised:
        stripemark.encode("123", odd="refuse")
    assert (raised.value.number, str(raised.value)) == (cpp.value.number, cpp.value.text)


def test_a_save_into_a_missing_folder_raises_a_file_error(tmp_path):
    with pytest.raises(stripemark.Error) as raised:
        stripemark.save("12", tmp_path / "missing" / "label.png")
    assert 53 <= raised.value.number <= 76
    assert str(raised.value).startswith(f"{raised.value.number}: ")
    assert os.listdir(tmp_path) == []


def test_error_is_a_value_error_that_pickles_with_its_number():
    assert issubclass(stripemark.Error, ValueError)
    assert stripemark.Error.__module__ == "stripemark"
    with pytest.raises(ValueError) as raised:
        stripemark.draw("x")
    copy = pickle.loads(pickle.dumps(raised.value))
    assert type(copy) is stripemark.Error
    assert (copy.number, str(copy)) == (13, "13: Type mismatch")


@pytest.mark.parametrize("action", [
    lambda: stripemark.draw(1234),
    lambda: stripemark.draw("12", module_width=2.0),
    lambda: stripemark.draw("12", rotation="90"),
    lambda: stripemark.draw("12", "png"),
    lambda: stripemark.draw("12", colour=3),
    lambda: stripemark.save("12", "label.png", format="png"),
    lambda: stripemark.render("12"),
    lambda: stripemark.encode("12", "refuse"),
])
def test_wrong_types_and_positional_options_raise_type_error(action):
    with pytest.raises(TypeError):
        action()


def test_a_failed_save_leaves_what_was_there(tmp_path):
    # A folder in the file's place cannot be replaced: the save fails after drawing, and neither
    # the folder nor anything beside it changes (no partial or temporary file is left).
    (tmp_path / "label.png").mkdir()
    (tmp_path / "label.png" / "inside").write_bytes(b"kept")
    (tmp_path / "other.bmp").write_bytes(b"other")
    with pytest.raises(stripemark.Error) as raised:
        stripemark.save("12", tmp_path / "label.png")
    assert 53 <= raised.value.number <= 76
    assert sorted(os.listdir(tmp_path)) == ["label.png", "other.bmp"]
    assert os.listdir(tmp_path / "label.png") == ["inside"]
    assert (tmp_path / "label.png" / "inside").read_bytes() == b"kept"
    assert (tmp_path / "other.bmp").read_bytes() == b"other"
