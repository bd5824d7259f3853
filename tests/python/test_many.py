"""draw_many and save_many: the bytes of draw and save for each item, with the lock released once."""

import concurrent.futures
import os
import re
import signal
import threading

import pytest

import stripemark
from test_threads import other_thread_ran_during

DATA = [f"{n:0{2 + n % 19}d}" for n in range(60)] + ["123", "0", "4006381333931"]

OPTIONS = [
    {},
    {"format": "bmp", "module_width": 1, "rotation": 90},
    {"format": "svg", "label": False, "dpi": 300},
    {"format": "png", "bold": True, "rotation": 270, "bar_height": 7, "quiet_zone": 0},
]


@pytest.mark.parametrize("options", OPTIONS, ids=lambda options: repr(options))
def test_draw_many_gives_the_bytes_of_draw_in_order(options):
    assert stripemark.draw_many(DATA, **options) == [stripemark.draw(d, **options) for d in DATA]


# Items that draw more than themselves: each is made into its data in a buffer kept from one item
# to the next, so a longer item before a shorter one must leave nothing of itself behind.
@pytest.mark.parametrize("items, options", [
    (["400638133393", "978020137962", "501234567890"], {"barcode": "ean13", "addon": "12"}),
    (["03600029145", "01234565999"], {"barcode": "upca", "addon": "52495"}),
    (["(01)09506000134352(10)ABCDEF(17)261231", "(01)09506000134352"],
     {"kind": "gs1", "digital_link": True}),
])
def test_draw_many_draws_each_item_with_its_add_on_or_address_as_draw_does(items, options):
    drawn = stripemark.draw_many(items, **options)
    assert drawn == [stripemark.draw(item, **options) for item in items]
    assert len(set(drawn)) == len(items)


def test_draw_many_takes_any_iterable():
    assert stripemark.draw_many([]) == []
    assert stripemark.draw_many(d for d in ("12", "34")) == [stripemark.draw("12"),
                                                               stripemark.draw("34")]
    assert stripemark.draw_many(("12",), format="BMP") == [stripemark.draw("12", format="bmp")]


@pytest.mark.parametrize("data, index, number", [
    (["12", "12a4", "34"], 1, 13),
    (["", "12"], 0, 5),
    (["12", "34", "9" * 1001], 2, 6),
])
def test_draw_many_names_the_first_item_it_cannot_draw(data, index, number):
    with pytest.raises(stripemark.Error) as raised:
        stripemark.draw_many(data)
    assert raised.value.number == number
    with pytest.raises(stripemark.Error) as alone:
        stripemark.draw(data[index])
    assert str(raised.value) == f"data[{index}]: {alone.value}"


def test_draw_many_refuses_items_that_are_not_str_and_options_out_of_range():
    with pytest.raises(TypeError, match=r"data\[1\] is int"):
        stripemark.draw_many(["12", 34])
    with pytest.raises(TypeError):
        stripemark.draw_many(1234)
    with pytest.raises(stripemark.Error) as raised:
        stripemark.draw_many(["12"], module_width=0)
    assert raised.value.number == 380
    with pytest.raises(stripemark.Error) as raised:
        stripemark.draw_many(["12"], format="gif")
    assert raised.value.number == 5


def test_threads_calling_draw_many_get_what_one_thread_gets():
    shares = [DATA[i::8] for i in range(8)]
    alone = [stripemark.draw_many(share) for share in shares]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        assert list(pool.map(stripemark.draw_many, shares)) == alone


@pytest.mark.parametrize("call", [
    lambda folder: stripemark.draw_many(["12345678901234567890"] * 40, module_width=4,
                                        bar_height=300),
    lambda folder: stripemark.save_many(["12345678901234567890"] * 40, folder / "~~.bmp",
                                        bar_height=300),
], ids=["draw_many", "save_many"])
def test_many_symbols_release_the_lock(tmp_path, call):
    assert other_thread_ran_during(lambda: call(tmp_path))


def test_ctrl_c_stops_draw_many_and_says_how_many_were_drawn():
    count = 1_000_000  # far more than are drawn before the signal lands
    taken = threading.Event()

    def items():
        for n in range(count):
            yield str(n)
        taken.set()  # every item is taken: the call draws from here on

    def interrupt_once_drawing():
        taken.wait()
        os.kill(os.getpid(), signal.SIGINT)

    sender = threading.Thread(target=interrupt_once_drawing)
    sender.start()
    try:
        with pytest.raises(KeyboardInterrupt) as raised:
            stripemark.draw_many(items(), format="bmp", module_width=1, bar_height=1, label=False)
    finally:
        sender.join()
    notes = getattr(raised.value, "__notes__", [])
    assert len(notes) == 1, notes
    found = re.fullmatch(rf"draw_many stopped after drawing (\d+) of {count} symbols; "
                         "nothing is returned", notes[0])
    assert found, notes[0]
    assert int(found[1]) < count
    assert stripemark.draw_many(["12"]) == [stripemark.draw("12")]


def test_save_many_names_the_files_as_the_pattern_says(tmp_path):
    data = [f"{n:04d}" for n in range(1, 12)]
    stripemark.save_many(data, tmp_path / "lbl~.png", module_width=3)
    # One '~' takes as many digits as the number has.
    names = sorted(os.listdir(tmp_path))
    assert names == sorted(f"lbl{n}.png" for n in range(1, 12))
    for n, digits in enumerate(data, 1):
        assert (tmp_path / f"lbl{n}.png").read_bytes() == stripemark.draw(digits, module_width=3)

    stripemark.save_many(iter(["12", "3456"]), str(tmp_path / "d-{digits}-~~~.BMP"))
    assert (tmp_path / "d-12-001.BMP").read_bytes() == stripemark.draw("12", format="bmp")
    assert (tmp_path / "d-3456-002.BMP").read_bytes() == stripemark.draw("3456", format="bmp")


def test_save_many_passes_a_patterns_bytes_unchanged(tmp_path):
    folder = os.fsencode(tmp_path)
    stripemark.save_many(["12"], os.fsdecode(folder + b"/bad\xff~.svg"))
    assert os.listdir(folder) == [b"bad\xff1.svg"]


@pytest.mark.parametrize("data, pattern, number, text", [
    (["12", "34"], "same.png", 5, "names the same file for every item"),
    (["12", "34"], "~.gif", 5, ""),
    (["12", "12"], "{digits}.png", 5, r"data\[0\] and data\[1\] would both be written to '.*12\.png'"),
    (["12", "1x"], "~.png", 13, r"^data\[1\]: '1x': character 2, 'x', is not a digit"),
    (["12", ""], "~.png", 5, r"^data\[1\]: '' holds no digits"),
])
def test_save_many_refuses_bad_input_before_writing_anything(tmp_path, data, pattern, number,
                                                              text):
    with pytest.raises(stripemark.Error, match=text) as raised:
        stripemark.save_many(data, tmp_path / pattern)
    assert raised.value.number == number
    assert os.listdir(tmp_path) == []


def test_save_many_names_the_item_whose_file_cannot_be_written(tmp_path):
    (tmp_path / "2.png").mkdir()  # the second item's name is taken by a folder
    with pytest.raises(stripemark.Error, match=r"^data\[1\]: cannot write '.*2\.png': ") as raised:
        stripemark.save_many(["12", "34", "56"], tmp_path / "~.png")
    assert raised.value.number == 75
    # The first file is written whole; nothing after the failure is tried.
    assert (tmp_path / "1.png").read_bytes() == stripemark.draw("12")
    assert sorted(os.listdir(tmp_path)) == ["1.png", "2.png"]


def test_draw_many_and_save_many_take_the_kind_and_the_odd_count_policy(tmp_path):
    data = ["Shelf b-7", "12345"]
    assert stripemark.draw_many(data, kind="text") == [stripemark.draw(d, kind="text")
                                                       for d in data]
    assert stripemark.draw_many(["12345"], odd="pad") == [stripemark.draw("12345", odd="pad")]
    with pytest.raises(stripemark.Error, match=r"^data\[0\]: '12345'") as raised:
        stripemark.draw_many(["12345"], odd="refuse")
    assert raised.value.number == 5
    stripemark.save_many(data, tmp_path / "t~.svg", kind="text")
    for n, d in enumerate(data, 1):
        assert (tmp_path / f"t{n}.svg").read_bytes() == stripemark.draw(d, format="svg",
                                                                         kind="text")
    # Only digits name files.
    with pytest.raises(stripemark.Error, match="kind='text'") as raised:
        stripemark.save_many(["a/b"], tmp_path / "{digits}.png", kind="text")
    assert raised.value.number == 5
    assert sorted(os.listdir(tmp_path)) == ["t1.svg", "t2.svg"]
