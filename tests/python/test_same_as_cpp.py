"""The module draws, renders and encodes exactly what the C++ library does for the same input."""

import pytest

import stripemark

# Digits, format and options: every option away from its default somewhere, every format, odd
# and even counts, every turn.
DRAW_CASES = [
    ("12345678901234567890", "png", {}),
    ("0123456789012", "bmp", {}),
    ("0123456789012", "svg", {}),
    ("123", "png", {"label": False}),
    ("9", "svg", {"bold": True, "font_size": 14}),
    ("42", "bmp", {"module_width": 1, "bar_height": 1}),
    ("1234", "png", {"module_width": 16, "quiet_zone": 0}),
    ("55555", "bmp", {"bold": True, "font_size": 24}),
    ("12345678", "png", {"rotation": 90, "dpi": 300}),
    ("12345678", "bmp", {"rotation": 180, "dpi": 96}),
    ("12345678", "svg", {"rotation": 270, "dpi": 600, "module_width": 3}),
    ("0000", "png", {"font_size": 72, "quiet_zone": 100, "bar_height": 4000}),
    ("31415926535", "bmp", {"module_width": 3, "label": False, "rotation": 90}),
]


@pytest.mark.parametrize("digits, format, options", DRAW_CASES)
def test_draw_gives_the_bytes_of_cpp_draw(reference, digits, format, options):
    assert stripemark.draw(digits, format=format, **options) == reference.draw(
        digits, format, **options)


def test_format_names_any_case_and_png_by_default(reference):
    assert stripemark.draw("2468") == reference.draw("2468", "png")
    assert stripemark.draw("2468", format="BMP") == reference.draw("2468", "bmp")
    assert stripemark.draw("2468", format="Svg") == reference.draw("2468", "svg")


# A value away from the default for each option, to show that every option reaches the library:
# without it the comparisons above could pass with an option dropped on the way.
@pytest.mark.parametrize("format, name, value", [
    ("bmp", "module_width", 3), ("bmp", "bar_height", 20), ("bmp", "label", False),
    ("bmp", "font_size", 20), ("bmp", "bold", True), ("bmp", "quiet_zone", 12),
    ("bmp", "rotation", 90), ("bmp", "dpi", 300), ("png", "dpi", 300), ("svg", "dpi", 300),
])
def test_every_option_changes_the_drawing(reference, format, name, value):
    changed = stripemark.draw("0123456789", format=format, **{name: value})
    assert changed != stripemark.draw("0123456789", format=format)
    assert changed == reference.draw("0123456789", format, **{name: value})


RENDER_CASES = [
    ("12345678901234567890", {}),
    ("123", {"label": False, "quiet_zone": 0}),
    ("8", {"module_width": 1, "font_size": 6}),
    ("246802", {"module_width": 5, "bar_height": 7, "bold": True}),
    ("1357", {"rotation": 90}),
    ("1357", {"rotation": 180, "dpi": 200}),
    ("1357", {"rotation": 270, "label": False}),
]


@pytest.mark.parametrize("digits, options", RENDER_CASES)
def test_render_gives_the_pixels_of_cpp_render(reference, digits, options):
    bitmap = stripemark.render(stripemark.encode(digits), **options)
    width, height, pixels = reference.render(digits, **options)
    assert (bitmap.width, bitmap.height) == (width, height)
    assert bytes(memoryview(bitmap)) == pixels
    assert bitmap.dpi == options.get("dpi", 0)
    # pixel() agrees with the buffer: black is 0, white 255, nothing else.
    assert set(pixels) <= {0, 255}
    for y in range(0, height, max(1, height // 7)):
        for x in range(width):
            assert bitmap.pixel(x, y) == (pixels[y * width + x] == 0)


@pytest.mark.parametrize("digits, odd", [
    ("12", "leading-zero"), ("123", "leading-zero"), ("7", "leading-zero"),
    ("0000000000", "refuse"), ("9" * 330, "leading-zero"), ("1" * 329, "leading-zero"),
])
def test_encode_gives_the_modules_of_cpp_encode(reference, digits, odd):
    symbol = stripemark.encode(digits, odd=odd)
    assert symbol.modules == reference.encode(digits, odd)
    assert symbol.label == digits
    assert symbol.data == ("0" + digits if symbol.padded else digits)
    assert symbol.padded == (len(digits) % 2 == 1)
    assert symbol.module_count == sum(int(width) for width in symbol.modules)
    assert set(symbol.modules) <= set("1234")
    assert repr(symbol) == f"<stripemark.Symbol '{digits}'>"


def test_render_of_an_odd_count_labels_the_digits_as_given(reference):
    # An odd count draws the bars of the digits as given; the image is the library's.
    odd = stripemark.render(stripemark.encode("123"))
    width, height, pixels = reference.render("123")
    assert bytes(memoryview(odd)) == pixels
    assert repr(odd) == f"<stripemark.Bitmap {width} x {height}>"
