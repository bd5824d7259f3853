"""The commonest mistakes say the same words in C++ (Error::what() of the reference program), in
the command's standard error and in Python's str(error): the library's words, the option spelled
as each front end spells it, and each front end's own hint after them."""

import os
import re
import subprocess

import pytest

import stripemark
from conftest import LibraryRefused, child_env

COMMAND = os.path.join(os.environ.get("STRIPEMARK_BUILD_DIR", ""), "stripemark")
COMPLETION = os.path.join(os.path.dirname(__file__), "..", "..", "completions", "stripemark")
EXTENSIONS = ".png, .bmp, .svg, .pdf, .eps and .zpl (any case)"


def run_command(arguments, folder):
    """The command's exit status and standard error, run in `folder`."""
    done = subprocess.run([COMMAND, *arguments], capture_output=True, cwd=folder, env=child_env(),
                          check=False)
    return done.returncode, done.stderr.decode(errors="surrogateescape")


# Each case: its name; the library's words (FOLDER for the test's folder); the reference
# program's arguments (draw FORMAT DATA ... or save PATH DATA ...); the command's arguments; the
# Python call (None where Python cannot pass the data: a str is always Unicode); the command's
# spelling of the option the words start with, and each front end's hint.
CASES = [
    ("module width 0", "module_width=0 is outside 1 to 16",
     ["draw", "png", "12", "module_width=0"], ["12", "--module-width", "0", "-o", "x.png"],
     lambda folder: stripemark.draw("12", module_width=0), ("module_width", "--module-width"),
     "", ""),
    ("height 0", "bar_height=0 is outside 1 to 4000",
     ["draw", "png", "12", "bar_height=0"], ["12", "--height", "0", "-o", "x.png"],
     lambda folder: stripemark.draw("12", bar_height=0), ("bar_height", "--height"), "", ""),
    ("dpi out of range", "dpi=100001 is outside 0 to 100000",
     ["draw", "png", "12", "dpi=100001"], ["12", "--dpi", "100001", "-o", "x.png"],
     lambda folder: stripemark.draw("12", dpi=100001), ("dpi", "--dpi"), "", ""),
    ("a letter in digits", "'12a4': character 3, 'a', is not a digit 0 to 9",
     ["draw", "png", "12a4"], ["12a4", "-o", "x.png"],
     lambda folder: stripemark.draw("12a4"), None, " (--text draws text)",
     " (kind='text' draws text)"),
    ("an odd count refused", "'123' has an odd number of digits",
     ["draw", "png", "123", "odd=2"], ["123", "--odd", "refuse", "-o", "x.png"],
     lambda folder: stripemark.draw("123", odd="refuse"), None, " (refused by --odd refuse)",
     " (refused by odd='refuse')"),
    ("a character Code 128 cannot carry",
     "'ab日': character 3, '日' (U+65E5), is not a character Code 128 carries (U+0000 to U+00FF)",
     ["draw", "png", "ab日", "kind=1"], ["--text", "ab日", "-o", "x.png"],
     lambda folder: stripemark.draw("ab日", kind="text"), None, "", ""),
    ("a broken GS1 string", "AI (01) GTIN: the check digit of '09501101530004' is 4, expected 3",
     ["draw", "png", "(01)09501101530004", "kind=2"], ["--gs1", "(01)09501101530004", "-o", "x.png"],
     lambda folder: stripemark.draw("(01)09501101530004", kind="gs1"), None, "", ""),
    ("too long", "'" + "9" * 256 + "...' has 1001 digits, more than the 1000 a symbol takes",
     ["draw", "png", "9" * 1001], ["9" * 1001, "-o", "x.png"],
     lambda folder: stripemark.draw("9" * 1001), None, "", ""),
    ("an unknown extension", f"cannot write 'x.gif': its extension is none of {EXTENSIONS}",
     ["save", "x.gif", "12"], ["12", "-o", "x.gif"],
     lambda folder: stripemark.save("12", "x.gif"), None, ", or give --filetype", ""),
    ("a missing folder", "cannot write 'nope/x.png': the folder 'nope' does not exist",
     ["save", "nope/x.png", "12"], ["12", "-o", "nope/x.png"],
     lambda folder: stripemark.save("12", "nope/x.png"), None, "", ""),
    ("a folder given as the file", "cannot write 'taken.png': it is a folder",
     ["save", "taken.png", "12"], ["12", "-o", "taken.png"],
     lambda folder: stripemark.save("12", "taken.png"), None, "", ""),
    ("text that is not UTF-8", "'ab\\xff': character 3, '\\xff', is not UTF-8",
     ["draw", "png", b"ab\xff", "kind=1"], ["--text", b"ab\xff", "-o", "x.png"], None, None, "",
     ""),
]


@pytest.mark.parametrize("name, words, cpp, command, python, spelling, command_hint, python_hint",
                         CASES, ids=[case[0] for case in CASES])
def test_the_same_mistake_says_the_same_words(tmp_path, monkeypatch, reference, name, words, cpp,
                                              command, python, spelling, command_hint,
                                              python_hint):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "taken.png").mkdir()
    with pytest.raises(LibraryRefused) as cpp_error:
        kind, *arguments = cpp
        if kind == "draw":
            format, data, *options = arguments
            reference._run(["draw", format, data, *options])
        else:
            reference._run(["save", *arguments])
    assert cpp_error.value.text == words

    status, err = run_command(command, tmp_path)
    assert status in (1, 2)
    command_words = words if spelling is None else words.replace(spelling[0], spelling[1], 1)
    assert err == f"stripemark: {command_words}{command_hint}\n"

    if python is not None:
        with pytest.raises(stripemark.Error) as raised:
            python(tmp_path)
        assert str(raised.value) == words + python_hint
        assert raised.value.number == cpp_error.value.number
    assert sorted(os.listdir(tmp_path)) == ["taken.png"]


@pytest.mark.parametrize("path, kind, errno_name, number", [
    ("missing/label.png", FileNotFoundError, "ENOENT", 76),
    ("label.png", IsADirectoryError, "EISDIR", 75),
])
def test_file_errors_are_the_oserror_of_their_cause_with_the_path(tmp_path, path, kind,
                                                                   errno_name, number):
    (tmp_path / "label.png").mkdir()
    (tmp_path / "label1.png").mkdir()  # save_many's first name
    target = tmp_path / path
    calls = [lambda: stripemark.save("12", target)]
    # save_many makes a missing folder, as the command's batches do.
    if kind is not FileNotFoundError:
        calls.append(lambda: stripemark.save_many(["12", "34"], tmp_path / path.replace(".", "~.")))
    for call in calls:
        with pytest.raises(kind) as raised:
            call()
        error = raised.value
        assert isinstance(error, OSError) and isinstance(error, stripemark.FileError)
        assert isinstance(error, stripemark.Error)  # caught as before
        assert error.errno == getattr(__import__("errno"), errno_name)
        assert error.number == number
        assert os.fsdecode(error.filename).startswith(str(tmp_path))
        assert f"cannot write '{os.fsdecode(error.filename)}': " in str(error)


def test_a_file_error_pickles_whole(tmp_path):
    import pickle
    with pytest.raises(FileNotFoundError) as raised:
        stripemark.save("12", tmp_path / "missing" / "x.png")
    copy = pickle.loads(pickle.dumps(raised.value))
    assert type(copy) is type(raised.value)
    assert (str(copy), copy.number, copy.errno, copy.filename) == (
        str(raised.value), 76, raised.value.errno, raised.value.filename)


def test_every_list_of_formats_is_the_librarys_table(reference):
    names = reference.formats()
    assert names == ["png", "bmp", "svg", "pdf", "eps", "zpl"]
    # The command's --filetype list and its help.
    done = subprocess.run([COMMAND, "--help"], capture_output=True, env=child_env(), check=True)
    assert ", ".join(names[:-1]) + " or " + names[-1] in done.stdout.decode()
    # The completion's words for --filetype and its file names for -o.
    with open(COMPLETION, encoding="utf-8") as completion:
        text = completion.read()
    assert re.search(r"compgen -W '([a-z ]+)'", text[text.index("\n    --filetype)"):]).group(1).split() \
        == names
    assert "_filedir '@(" + "|".join(names) + ")'" in text
    # Python: each name is taken, and the refusal lists them all.
    for name in names:
        assert stripemark.draw("12", format=name.upper())
    with pytest.raises(stripemark.Error) as raised:
        stripemark.draw("12", format="gif")
    assert str(raised.value) == "format='gif' is not " + ", ".join(
        f"'{name}'" for name in names[:-1]) + f" or '{names[-1]}'"
    for name in names:
        assert f"'{name}'" in stripemark.draw.__doc__
