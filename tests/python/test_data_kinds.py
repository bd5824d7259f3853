"""The kinds of data and the odd-count policy: the same symbols and files as the C++ library,
what a Symbol carries, and refusals that name the value and the character."""

import pytest

import stripemark

# The C++ enumerators' numbers, as the reference program takes them.
KINDS = {"digits": 0, "text": 1, "gs1": 2}
ODDS = {"exact": 0, "pad": 1}

SAME_AS_CPP = [
    ("1234567", "digits", "exact"),
    ("1234567", "digits", "pad"),
    ("12345678", "digits", "exact"),
    ("AB-12 x", "text", "exact"),
    ("Größe\t42\x01", "text", "exact"),
    ("(01)09501101530003(17)261231(10)ABC123", "gs1", "exact"),
]


@pytest.mark.parametrize("data, kind, odd", SAME_AS_CPP)
def test_draw_and_save_give_the_cpp_bytes(reference, tmp_path, data, kind, odd):
    expected = reference.draw(data, "png", kind=KINDS[kind], odd=ODDS[odd])
    assert stripemark.draw(data, kind=kind, odd=odd) == expected
    path = tmp_path / "out.png"
    stripemark.save(data, path, kind=kind, odd=odd)
    assert path.read_bytes() == expected


def test_an_odd_count_is_encoded_as_given_by_default():
    exact = stripemark.encode("1234567")
    assert (exact.data, exact.label, exact.padded, exact.gs1) == ("1234567", "1234567", False, False)
    padded = stripemark.encode("1234567", odd="pad")
    assert (padded.data, padded.label, padded.padded) == ("01234567", "1234567", True)
    # The name of earlier versions is still taken.
    assert stripemark.encode("1234567", odd="leading-zero").modules == padded.modules
    assert exact.modules != padded.modules


def test_a_symbol_tells_what_it_carries():
    text = stripemark.encode("Tab\there é", kind="text")
    assert (text.data, text.label, text.gs1) == ("Tab\there é", "Tab<HT>here é", False)
    gs1 = stripemark.encode("(10)ABC(17)261231", kind="gs1")
    assert (gs1.data, gs1.label, gs1.gs1) == ("10ABC\x1d17261231", "(10)ABC(17)261231", True)


REFUSED = [
    ("AB-12", {}, 13,
     "'AB-12': character 1, 'A', is not a digit 0 to 9 (kind='text' draws text)"),
    ("123", {"odd": "refuse"}, 5,
     "'123' has an odd number of digits (refused by odd='refuse')"),
    ("x日本", {"kind": "text"}, 5,
     "'x日本': character 2, '日' (U+65E5), is not a character Code 128 carries (U+0000 to "
     "U+00FF)"),
    ("(01)09501101530004", {"kind": "gs1"}, 5,
     "AI (01) GTIN: the check digit of '09501101530004' is 4, expected 3"),
]


@pytest.mark.parametrize("data, keywords, number, message", REFUSED)
def test_refusals_name_the_value_and_write_nothing(tmp_path, data, keywords, number, message):
    target = tmp_path / "kept.png"
    target.write_bytes(b"what was there")
    for call in (lambda: stripemark.save(data, target, **keywords),
                 lambda: stripemark.draw(data, **keywords),
                 lambda: stripemark.encode(data, **keywords)):
        with pytest.raises(stripemark.Error) as raised:
            call()
        assert (raised.value.number, str(raised.value)) == (number, message)
    assert target.read_bytes() == b"what was there"


@pytest.mark.parametrize("keywords", [{"kind": "letters"}, {"odd": "even"}, {"kind": 1}])
def test_an_unknown_kind_or_policy_is_refused(keywords):
    with pytest.raises((stripemark.Error, TypeError)):
        stripemark.draw("12", **keywords)
