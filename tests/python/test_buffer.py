"""A Bitmap lends its pixels through the buffer protocol, read-only and without copying."""

import gc

import numpy
import pytest
from PIL import Image

import stripemark


def test_memoryview_is_a_read_only_grey_image(reference):
    bitmap = stripemark.render(stripemark.encode("0123456789"), rotation=90)
    view = memoryview(bitmap)
    assert view.obj is bitmap
    assert (view.format, view.itemsize, view.ndim) == ("B", 1, 2)
    assert view.shape == (bitmap.height, bitmap.width)
    assert view.strides == (bitmap.width, 1)
    assert view.readonly and view.c_contiguous
    assert view.tobytes() == reference.render("0123456789", rotation=90)[2]
    for x, y in [(0, 0), (bitmap.width - 1, bitmap.height - 1), (bitmap.width // 2, 60)]:
        assert (view[y, x] == 0) == bitmap.pixel(x, y)
    with pytest.raises(TypeError):
        view[0, 0] = 0


def test_views_outlive_the_names_of_the_bitmap_and_symbol(reference):
    # Nothing but the view holds the bitmap: it must stay alive with the view.
    view = memoryview(stripemark.render(stripemark.encode("97531"), module_width=3))
    gc.collect()
    assert view.tobytes() == reference.render("97531", module_width=3)[2]


def test_pillow_maps_the_pixels_without_copying():
    bitmap = stripemark.render(stripemark.encode("1234567890"))
    image = Image.frombuffer("L", (bitmap.width, bitmap.height), bitmap, "raw", "L", 0, 1)
    # Pillow marks an image read-only when it maps the buffer instead of copying it.
    assert image.readonly
    assert image.size == (bitmap.width, bitmap.height)
    for x in range(bitmap.width):
        assert (image.getpixel((x, 20)) == 0) == bitmap.pixel(x, 20)
    del bitmap
    gc.collect()
    assert image.getpixel((0, 0)) == 255


def test_numpy_arrays_share_the_bitmaps_memory():
    bitmap = stripemark.render(stripemark.encode("1234"))
    first = numpy.asarray(bitmap)
    second = numpy.frombuffer(bitmap, dtype=numpy.uint8)
    assert first.shape == (bitmap.height, bitmap.width)
    assert numpy.shares_memory(first, second)
    assert not first.flags.writeable
    assert int((first == 0).sum()) == sum(
        bitmap.pixel(x, y) for y in range(bitmap.height) for x in range(bitmap.width))


# Only a value past the int range is a TypeError, as for any int argument.
@pytest.mark.parametrize("x, y, refusal", [
    (-1, 0, IndexError), (0, -1, IndexError), ("width", 0, IndexError), (0, "height", IndexError),
    (2**40, 0, TypeError),
])
def test_pixel_outside_the_image_is_refused(x, y, refusal):
    bitmap = stripemark.render(stripemark.encode("12"))
    x = bitmap.width if x == "width" else x
    y = bitmap.height if y == "height" else y
    with pytest.raises(refusal):
        bitmap.pixel(x, y)
    assert bitmap.pixel(bitmap.width - 1, bitmap.height - 1) is False


def test_bitmaps_and_symbols_are_made_only_by_the_module():
    with pytest.raises(TypeError):
        stripemark.Bitmap()
    with pytest.raises(TypeError):
        stripemark.Symbol()
