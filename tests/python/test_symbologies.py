"""Every symbology through barcode= and its keywords: files read back by readers written
elsewhere, the same keywords on draw, save, draw_many and save_many, and refusals that name where
a keyword belongs."""

import subprocess

import pytest

import stripemark
from conftest import child_env, need_readers


def zxing_read(path, format_name):
    """ZXingReader's (format, text) of each symbol it finds in an image file, told the format."""
    need_readers("ZXingReader")
    done = subprocess.run(["ZXingReader", "-format", format_name, str(path)], capture_output=True,
                          env=child_env(), check=False)
    readings, text = [], None
    for line in done.stdout.decode().splitlines():
        key, _, value = line.partition(":")
        value = value.strip()
        if key == "Text":
            text = value[1:-1] if len(value) >= 2 and value[0] == value[-1] == '"' else value
        elif key == "Format" and text is not None:
            readings.append((value, text))
            text = None
    return readings


# data, keywords, ZXingReader's format and what it reads (GS1 as the symbol carries it).
READ_BACK = [
    ("400638133393", {"barcode": "ean13"}, "EAN-13", "4006381333931"),
    ("400638133393", {"barcode": "ean13", "addon": "12", "margin_marks": True}, "EAN-13",
     "4006381333931 12"),
    ("9638507", {"barcode": "ean8"}, "EAN-8", "96385074"),
    ("03600029145", {"barcode": "upca", "addon": "52495"}, "UPC-A", "036000291452 52495"),
    ("0425261", {"barcode": "upce"}, "UPC-E", "04252614"),
    ("1540014128876", {"barcode": "itf14", "bearer": "bars", "bearer_width": 3}, "ITF",
     "15400141288763"),
    ("12345678", {"barcode": "itf", "ratio": 3}, "ITF", "12345678"),
    ("ABC-123", {"barcode": "code39", "check": True, "stars": False, "ratio": 2.5}, "Code39",
     "ABC-123W"),
    ("Code 39!", {"barcode": "code39", "full_ascii": True}, "Code39", "C+O+D+E 39/A"),
    ("https://example.com", {"barcode": "qr", "ecc": "H", "mask": 2}, "QRCode",
     "https://example.com"),
    ("Größe 1", {"barcode": "qr", "qr_version": 3}, "QRCode", "Größe 1"),
    ("(01)09506000134352(17)261231(10)ABC", {"barcode": "gs1-qr"}, "QRCode",
     "01095060001343521726123110ABC"),
    ("(01)09506000134352(17)261231(10)ABC", {"barcode": "datamatrix", "kind": "gs1"},
     "DataMatrix", "01095060001343521726123110ABC"),
    ("Data Matrix", {"barcode": "datamatrix", "dm_shape": "rect"}, "DataMatrix", "Data Matrix"),
    ("ABC", {"barcode": "datamatrix", "dm_size": (16, 16)}, "DataMatrix", "ABC"),
    ("(01)09501101530003(17)261231", {"barcode": "gs1-128"}, "Code128",
     "010950110153000317261231"),
    ("(01)09506000134352(10)ABC(17)261231", {"kind": "gs1", "digital_link": True}, "QRCode",
     "https://id.gs1.org/01/09506000134352/10/ABC?17=261231"),
    ("(01)09506000134352", {"kind": "gs1", "barcode": "datamatrix",
                            "digital_link": "https://example.com"},
     "DataMatrix", "https://example.com/01/09506000134352"),
]


@pytest.mark.parametrize("data, keywords, format_name, reading", READ_BACK)
def test_every_symbology_is_read_back(tmp_path, data, keywords, format_name, reading):
    path = tmp_path / "symbol.png"
    stripemark.save(data, path, **keywords)
    assert (format_name, reading) in zxing_read(path, format_name)
    # draw() gives the bytes save() writes, and draw_many() the same one by one.
    assert stripemark.draw(data, **keywords) == path.read_bytes()
    assert stripemark.draw_many([data, data], **keywords) == [path.read_bytes()] * 2


def test_save_many_writes_the_symbology_of_every_item(tmp_path):
    items = ["400638133393", "9501101530003"]
    stripemark.save_many(items, str(tmp_path / "{digits}.png"), barcode="ean13", addon="07",
                         workers=2)
    for item, reading in zip(items, ["4006381333931 07", "9501101530003 07"]):
        assert ("EAN-13", reading) in zxing_read(tmp_path / f"{item}.png", "EAN-13")
    # Text items are named by their numbers only.
    with pytest.raises(stripemark.Error) as raised:
        stripemark.save_many(["a/b"], str(tmp_path / "{digits}.png"), barcode="qr")
    assert "'{digits}'" in str(raised.value)
    stripemark.save_many(["first", "second one"], str(tmp_path / "qr~.png"), barcode="qr")
    assert ("QRCode", "second one") in zxing_read(tmp_path / "qr2.png", "QRCode")


def test_encode_takes_the_encoding_keywords_and_says_the_symbology():
    symbol = stripemark.encode("ABC", barcode="code39", check=True)
    assert symbol.data == "ABCX"
    assert stripemark.encode("400638133393", barcode="ean13", addon="12").data == \
        "4006381333931 12"
    assert stripemark.encode("12345", barcode="qr").modules == ""
    with pytest.raises(TypeError, match="encode\\(\\) got an unexpected keyword argument 'ratio'"):
        stripemark.encode("12", barcode="itf", ratio=2.5)


def test_render_takes_the_drawing_keywords_of_the_symbols_symbology():
    symbol = stripemark.encode("12345678", barcode="itf")
    plain = stripemark.render(symbol)
    framed = stripemark.render(symbol, bearer="frame")
    assert (framed.width, framed.height) != (plain.width, plain.height) or \
        bytes(framed) != bytes(plain)
    with pytest.raises(stripemark.Error) as raised:
        stripemark.render(symbol, margin_marks=True)
    assert str(raised.value) == "margin_marks belongs to barcode 'ean13' and 'ean8', not 'itf'"


@pytest.mark.parametrize("call, keywords, words, number", [
    ("draw", {"barcode": "ean13", "ecc": "H"}, "ecc belongs to barcode 'qr' and 'gs1-qr', not "
     "'ean13'", 5),
    ("save", {"addon": "12"}, "addon belongs to barcode 'ean13', 'upca' and 'upce', not "
     "'code128'", 5),
    ("draw_many", {"barcode": "qr", "ratio": 2.5}, "ratio belongs to barcode 'itf14', 'itf' and "
     "'code39', not 'qr'", 5),
    ("save_many", {"barcode": "gs1-qr", "kind": "gs1", "digital_link": True},
     "digital_link belongs to barcode 'qr' and 'datamatrix', not 'gs1-qr'", 5),
    ("draw", {"barcode": "ean8", "odd": "pad"}, "odd belongs to barcode 'code128', not 'ean8'", 5),
    ("draw", {"barcode": "pdf417"}, "barcode='pdf417' is not 'code128', 'gs1-128', 'ean13', "
     "'ean8', 'upca', 'upce', 'itf14', 'itf', 'code39', 'qr', 'gs1-qr', 'datamatrix' or "
     "'gs1-datamatrix'", 5),
    ("draw", {"barcode": "qr", "ecc": "X"}, "ecc='X' is not 'L', 'M', 'Q' or 'H'", 5),
    ("draw", {"barcode": "upca", "addon": "123"}, "addon='123' is not 2 or 5 digits", 5),
    ("draw", {"barcode": "gs1-qr", "kind": "text"}, "kind='text' is not 'digits' or 'gs1' with "
     "barcode='gs1-qr', whose data is GS1 element strings", 5),
    ("draw", {"barcode": "qr", "digital_link": True}, "kind='digits' is not 'gs1' with "
     "digital_link: it draws GS1 element strings", 5),
    # The library's ranges, in the keywords' names.
    ("draw", {"barcode": "itf", "ratio": 2.1}, "ratio=2.1 is outside 2.25 to 3 for Interleaved 2 "
     "of 5", 380),
    ("save", {"barcode": "itf14", "bearer_width": 1}, "bearer_width=1 is outside 2 to 20 for "
     "ITF-14", 380),
    ("draw", {"barcode": "ean13", "quiet_zone": 5}, "quiet_zone=5 is outside 11 to 100 for "
     "EAN-13", 380),
    ("draw", {"barcode": "qr", "qr_version": 41}, "qr_version=41 is outside 1 to 40", 380),
    ("draw", {"barcode": "qr", "mask": 8}, "mask=8 is outside 0 to 7", 380),
])
def test_a_keyword_of_another_symbology_is_refused_where_it_belongs(tmp_path, call, keywords,
                                                                    words, number):
    calls = {
        "draw": lambda: stripemark.draw("1", **keywords),
        "save": lambda: stripemark.save("1", tmp_path / "x.png", **keywords),
        "draw_many": lambda: stripemark.draw_many(["1"], **keywords),
        "save_many": lambda: stripemark.save_many(["1"], str(tmp_path / "~.png"), **keywords),
    }
    with pytest.raises(stripemark.Error) as raised:
        calls[call]()
    assert (str(raised.value), raised.value.number) == (words, number)
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("keywords, words", [
    ({"barcode": 13}, "barcode takes a str, not int"),
    ({"barcode": "code39", "check": 1}, "check takes a bool, not int"),
    ({"barcode": "qr", "qr_version": True}, "qr_version takes an int, not bool"),
    ({"barcode": "datamatrix", "dm_size": "16x16"}, "dm_size takes a tuple (rows, columns), not "
     "str"),
])
def test_a_keyword_of_the_wrong_type_raises_type_error(keywords, words):
    with pytest.raises(TypeError) as raised:
        stripemark.draw("1", **keywords)
    assert str(raised.value) == words


def test_data_a_symbology_cannot_carry_is_refused_in_the_librarys_words():
    with pytest.raises(stripemark.Error) as raised:
        stripemark.draw("123", barcode="ean13")
    assert (str(raised.value), raised.value.number) == (
        "EAN-13 takes 12 or 13 digits; '123' has 3", 5)
    with pytest.raises(stripemark.Error) as raised:
        stripemark.draw_many(["400638133393", "4006381333932"], barcode="ean13")
    assert str(raised.value) == "data[1]: '4006381333932': the check digit is 2, expected 1"


def documented_keywords(function):
    """The keyword-only arguments a function's docstring names: those of its signature and of
    its sections of options and symbology keywords."""
    import re
    doc = function.__doc__
    signature = doc.split("\n", 1)[0]
    names = set(re.findall(r"(\w+): [^,]+ = ", signature))
    section = False
    for line in doc.splitlines():
        if line.endswith("(keyword-only):"):
            section = True
        elif section and line.startswith("  ") and not line.startswith("      "):
            names.add(line.split()[0])
        elif section and not line.startswith("      "):
            section = False
    return names


def test_the_stub_declares_the_keywords_each_function_takes():
    import ast
    import pathlib
    stub = pathlib.Path(stripemark.__file__).with_name("stripemark.pyi")
    tree = ast.parse(stub.read_text())
    declared = {node.name: {arg.arg for arg in node.args.kwonlyargs}
                for node in tree.body if isinstance(node, ast.FunctionDef)}
    for name in ("draw", "save", "draw_many", "save_many", "encode", "render"):
        documented = documented_keywords(getattr(stripemark, name))
        assert "quiet_zone" in documented or name == "encode", name
        assert ("barcode" in documented) == (name != "render"), name
        assert declared[name] == documented, name
