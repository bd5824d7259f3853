"""Code 128 code set C barcodes (strings of digits), drawn with the digits under the bars,
turned, and encoded as BMP, PNG or SVG bytes: the same bytes as the C++ library."""

import os
from typing import Literal, Union

__version__: str

class Error(ValueError):
    """A failure of Stripemark: `number` is the run-time error number and str() says what is
    wrong in the caller's terms ("module_width=0 is outside 1 to 16")."""

    number: int
    def __init__(self, message: str, number: int = 0) -> None: ...

class Symbol:
    """An encoded symbol: its digits and its module-width string. Made by encode()."""

    @property
    def digits(self) -> str: ...
    @property
    def modules(self) -> str: ...
    @property
    def padded(self) -> bool: ...
    @property
    def module_count(self) -> int: ...

class Bitmap:
    """A one-bit image, one byte a pixel (0 black, 255 white), rows top first; a read-only
    buffer shaped (height, width). Made by render()."""

    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def dpi(self) -> int: ...
    def pixel(self, x: int, y: int) -> bool: ...
    def __buffer__(self, flags: int) -> memoryview: ...

def draw(
    digits: str,
    *,
    format: Literal["png", "bmp", "svg", "pdf", "eps", "zpl"] = "png",
    module_width: Union[int, str] = 2,
    bar_height: Union[int, str] = 50,
    label: bool = True,
    font_size: int = 0,
    bold: bool = False,
    quiet_zone: int = 10,
    rotation: Literal[0, 90, 180, 270] = 0,
    dpi: int = 0,
    fg: str = "000000",
    bg: str = "FFFFFF",
) -> bytes:
    """The file bytes of the symbol of `digits`, drawn and turned as the options say."""

def save(
    digits: str,
    path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]],
    *,
    module_width: Union[int, str] = 2,
    bar_height: Union[int, str] = 50,
    label: bool = True,
    font_size: int = 0,
    bold: bool = False,
    quiet_zone: int = 10,
    rotation: Literal[0, 90, 180, 270] = 0,
    dpi: int = 0,
    fg: str = "000000",
    bg: str = "FFFFFF",
) -> None:
    """Draws the symbol of `digits` and writes it whole to `path`, in the format of its
    extension (.png, .bmp, .svg, .pdf, .eps, .zpl)."""

def encode(digits: str, *, odd: Literal["leading-zero", "refuse"] = "leading-zero") -> Symbol:
    """The symbol of `digits`: its module-width string."""

def render(
    symbol: Symbol,
    *,
    module_width: Union[int, str] = 2,
    bar_height: Union[int, str] = 50,
    label: bool = True,
    font_size: int = 0,
    bold: bool = False,
    quiet_zone: int = 10,
    rotation: Literal[0, 90, 180, 270] = 0,
    dpi: int = 0,
    fg: str = "000000",
    bg: str = "FFFFFF",
) -> Bitmap:
    """The image of an encoded symbol: quiet zones, bars and label, turned as `rotation` says."""
