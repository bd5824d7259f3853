"""Failures raise stripemark.Error, a ValueError with the run-time error number and a text that
says what is wrong in the caller's terms, before anything is drawn or written."""

import os
import pickle

import pytest

import stripemark
from conftest import LibraryRefused

# The numbers the library documents: 5 for a bad argument, 6 for more than 1000 digits, 13 for a
# character that is not a digit; and the words that say so, the bad character pointed at (and,
# for a character that is not a digit, how to draw text).
HINT = " (kind='text' draws text)"
BAD_DIGITS = [
    ("", 5, "'' holds no digits: a symbol needs at least one"),
    ("12a4", 13, "'12a4': character 3, 'a', is not a digit 0 to 9" + HINT),
    ("12 4", 13, "'12 4': character 3, ' ', is not a digit 0 to 9" + HINT),
    ("-12", 13, "'-12': character 1, '-', is not a digit 0 to 9" + HINT),
    ("١٢", 13, "'١٢': character 1, '١', is not a digit 0 to 9" + HINT),  # another script's digits
    ("12\x1b[2J", 13, "'12\\x1b[2J': character 3, '\\x1b', is not a digit 0 to 9" + HINT),
    ("9" * 1001, 6, "'" + "9" * 256 + "...' has 1001 digits, more than the 1000 a symbol takes"),
    ("1" * 5000, 6, "'" + "1" * 256 + "...' has 5000 digits, more than the 1000 a symbol takes"),
]


@pytest.mark.parametrize("digits, number, text", BAD_DIGITS)
def test_bad_digits_raise_their_number_and_say_what_is_wrong(reference, digits, number, text):
    with pytest.raises(stripemark.Error) as raised:
        stripemark.draw(digits)
    assert (raised.value.number, str(raised.value)) == (number, text)
    with pytest.raises(LibraryRefused) as cpp:
        reference.draw(digits, "png")
    assert cpp.value.number == number
    with pytest.raises(stripemark.Error) as by_encode:
        stripemark.encode(digits)
    assert (by_encode.value.number, str(by_encode.value)) == (number, text)


def test_every_string_of_330_digits_draws(reference):
    assert stripemark.draw("9" * 330, format="bmp") == reference.draw("9" * 330, "bmp")


OUT_OF_RANGE = [
    ("module_width", 0), ("module_width", 17), ("module_width", -2),
    ("bar_height", 0), ("bar_height", 4001),
    ("font_size", -1), ("font_size", 73),  # 0 is the size that suits the module
    ("quiet_zone", -2), ("quiet_zone", 101),  # -1 is the symbology's own quiet zone
    ("dpi", -1), ("dpi", 100001),
    ("rotation", 45), ("rotation", -90), ("rotation", 360), ("rotation", 1),
    ("module_width", 2**31), ("bar_height", -2**31 - 1), ("dpi", 2**80), ("quiet_zone", -2**80),
]


# font_size 0 is the size that suits the module.
RANGES = {"module_width": (1, 16), "bar_height": (1, 4000), "font_size": (0, 72),
          "quiet_zone": (0, 100), "dpi": (0, 100000)}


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
    if name == "rotation":
        assert str(raised.value) == f"rotation={value} is not 0, 90, 180 or 270"
    else:
        low, high = RANGES[name]
        assert str(raised.value) == f"{name}={value} is outside {low} to {high}"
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


@pytest.mark.parametrize("action, text", [
    (lambda folder: stripemark.draw("12", format="gif"),
     "format='gif' is not 'png', 'bmp', 'svg', 'pdf', 'eps' or 'zpl'"),
    (lambda folder: stripemark.draw("12", format=""),
     "format='' is not 'png', 'bmp', 'svg', 'pdf', 'eps' or 'zpl'"),
    (lambda folder: stripemark.save("12", folder / "label.gif"),
     "cannot write '{folder}/label.gif': its extension is none of .png, .bmp, .svg, .pdf, .eps "
     "and .zpl (any case)"),
    (lambda folder: stripemark.save("12", folder / "a\x1b[2J.gif"),
     "cannot write '{folder}/a\\x1b[2J.gif': its extension is none of .png, .bmp, .svg, .pdf, "
     ".eps and .zpl (any case)"),
    (lambda folder: stripemark.save("12", folder / "label"),
     "cannot write '{folder}/label': its extension is none of .png, .bmp, .svg, .pdf, .eps and "
     ".zpl (any case)"),
    (lambda folder: stripemark.encode("123", odd="refuse"),
     "'123' has an odd number of digits (refused by odd='refuse')"),
    (lambda folder: stripemark.encode("12", odd="trailing-zero"),
     "odd='trailing-zero' is not 'exact', 'pad' or 'refuse'"),
    (lambda folder: stripemark.draw("12", kind="letters"),
     "kind='letters' is not 'digits', 'text' or 'gs1'"),
])
def test_bad_arguments_raise_5_and_say_which(tmp_path, action, text):
    with pytest.raises(stripemark.Error) as raised:
        action(tmp_path)
    assert raised.value.number == 5
    assert str(raised.value) == text.format(folder=tmp_path)
    assert os.listdir(tmp_path) == []


def test_an_odd_count_refused_by_cpp_too(reference):
    with pytest.raises(LibraryRefused) as cpp:
        reference.encode("123", "refuse")
    with pytest.raises(stripemark.Error) as raised:
        stripemark.encode("123", odd="refuse")
    assert raised.value.number == cpp.value.number == 5
    assert cpp.value.text == "'123' has an odd number of digits"
    assert str(raised.value) == "'123' has an odd number of digits (refused by odd='refuse')"


def test_a_save_into_a_missing_folder_says_which_folder(tmp_path):
    with pytest.raises(stripemark.Error) as raised:
        stripemark.save("12", tmp_path / "missing" / "label.png")
    assert raised.value.number == 76
    assert str(raised.value) == (f"cannot write '{tmp_path}/missing/label.png': the folder "
                                 f"'{tmp_path}/missing' does not exist")
    assert os.listdir(tmp_path) == []


def test_error_is_a_value_error_that_pickles_with_its_number():
    assert issubclass(stripemark.Error, ValueError)
    assert stripemark.Error.__module__ == "stripemark"
    with pytest.raises(ValueError) as raised:
        stripemark.draw("x")
    copy = pickle.loads(pickle.dumps(raised.value))
    assert type(copy) is stripemark.Error
    assert (copy.number, str(copy)) == (
        13, "'x': character 1, 'x', is not a digit 0 to 9 (kind='text' draws text)")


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
    assert raised.value.number == 75
    assert str(raised.value) == f"cannot write '{tmp_path}/label.png': it is a folder"
    assert sorted(os.listdir(tmp_path)) == ["label.png", "other.bmp"]
    assert os.listdir(tmp_path / "label.png") == ["inside"]
    assert (tmp_path / "label.png" / "inside").read_bytes() == b"kept"
    assert (tmp_path / "other.bmp").read_bytes() == b"other"


@pytest.mark.parametrize("action, text", [
    (lambda folder: stripemark.save("1234", folder / "x\x00.png"),
     "path='{folder}/x\\x00.png' holds a NUL byte (\\x00), which no file name may hold"),
    (lambda folder: stripemark.save("1234", os.fsencode(folder / "x\x00.png")),
     "path='{folder}/x\\x00.png' holds a NUL byte (\\x00), which no file name may hold"),
    (lambda folder: stripemark.save_many(["12"], f"{folder}/\x00~.png"),
     "pattern='{folder}/\\x00~.png' holds a NUL byte (\\x00), which no file name may hold"),
])
def test_a_nul_in_a_file_name_is_a_value_error_naming_the_argument(tmp_path, action, text):
    with pytest.raises(ValueError) as raised:  # as os.open refuses it
        action(tmp_path)
    assert isinstance(raised.value, stripemark.Error) and raised.value.number == 5
    assert str(raised.value) == text.format(folder=tmp_path)
    assert os.listdir(tmp_path) == []


# A lone surrogate's place in the str and the reason, naming the argument; None places it
# after the folder.
NO_FILE_NAME = ": no file name holds it (give the name as bytes, or as os.fsdecode gives it)"


@pytest.mark.parametrize("action, position, reason", [
    (lambda folder: stripemark.save("1234", folder / "\ud800.png"), None,
     "path holds a lone surrogate, which is no character" + NO_FILE_NAME),
    (lambda folder: stripemark.save_many(["12"], folder / "\ud800~.png"), None,
     "pattern holds a lone surrogate, which is no character" + NO_FILE_NAME),
    (lambda folder: stripemark.draw("\ud800", kind="text"), 0,
     "data holds a lone surrogate, which is no character"),
    (lambda folder: stripemark.save("12\udfff", folder / "x.png", kind="text"), 2,
     "data holds a lone surrogate, which is no character"),
    (lambda folder: stripemark.encode("1\ud800"), 1,
     "data holds a lone surrogate, which is no character"),
    (lambda folder: stripemark.draw_many(["12", "3\ud800"]), 1,
     "data[1] holds a lone surrogate, which is no character"),
    (lambda folder: stripemark.save_many(["\ud800"], folder / "~.png"), 0,
     "data[0] holds a lone surrogate, which is no character"),
])
def test_a_lone_surrogate_is_a_unicode_encode_error_naming_the_argument(tmp_path, action,
                                                                        position, reason):
    with pytest.raises(UnicodeEncodeError) as raised:  # as os.fsencode refuses it
        action(tmp_path)
    if position is None:  # the first character of the name, after the folder
        position = len(f"{tmp_path}/")
    assert raised.value.start == position and raised.value.end == position + 1
    assert raised.value.reason == reason
    assert os.listdir(tmp_path) == []


def test_a_file_name_of_surrogate_escapes_is_its_bytes(tmp_path):
    name = os.fsdecode(b"\xff.png")  # not UTF-8: os.fsdecode gives '\udcff.png'
    stripemark.save("12", tmp_path / name)
    assert os.listdir(os.fsencode(tmp_path)) == [b"\xff.png"]


@pytest.mark.parametrize("action, text", [
    (lambda: stripemark.draw("12", bar_heigth=30),
     "draw() got an unexpected keyword argument 'bar_heigth' (did you mean 'bar_height'?)"),
    (lambda: stripemark.save_many(["12"], "~.png", worker=2),
     "save_many() got an unexpected keyword argument 'worker' (did you mean 'workers'?)"),
    (lambda: stripemark.encode("12", kinds="text"),
     "encode() got an unexpected keyword argument 'kinds' (did you mean 'kind'?)"),
    (lambda: stripemark.draw("12", colour="FF0000"),
     "draw() got an unexpected keyword argument 'colour' (it takes addon, bar_height, barcode, "
     "bearer, bearer_width, bg, bold, check, data, digital_link, dm_shape, dm_size, dmre, dpi, "
     "ecc, fg, font_size, format, full_ascii, kind, label, margin_marks, mask, module_width, odd, "
     "qr_version, quiet_zone, ratio, rotation, stars)"),
])
def test_an_unknown_keyword_is_named(action, text):
    with pytest.raises(TypeError) as raised:
        action()
    assert str(raised.value) == text
