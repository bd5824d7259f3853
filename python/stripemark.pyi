"""Code 128 barcodes of digits, of any text or of GS1 element strings (GS1-128), and with
barcode= EAN-13, EAN-8, UPC-A, UPC-E, ITF-14, Interleaved 2 of 5, Code 39, QR Code and Data
Matrix (and their GS1 forms), drawn with their text, turned, and encoded as PNG, BMP, SVG, PDF,
EPS or ZPL bytes: the same bytes as the C++ library. The keywords of one symbology (ecc=,
addon=, ...) given with another raise Error 5 naming those they belong to.

Formats (the C++ library's table, kFormats): 'png' (raster, transparency), 'bmp' (raster),
'svg' (vector, transparency), 'pdf' (vector, transparency), 'eps' (vector, transparency), 'zpl'
(raster). A transparent background (bg='transparent') is white in BMP and ZPL. The default
format here is 'png'; C++'s Draw and the command's default file name keep BMP, the control's
own format."""

import datetime
import os
from typing import Iterable, List, Literal, Mapping, Optional, Sequence, Union

__version__: str

class Error(ValueError):
    """A failure of Stripemark: `number` is the run-time error number and str() is the C++
    library's words in the caller's terms ("module_width=0 is outside 1 to 16")."""

    number: int
    def __init__(self, message: str, number: int = 0) -> None: ...

class FileError(Error, OSError):
    """A file that could not be written (errors 53 to 76; 67 for too many open files, with
    errno.EMFILE): an OSError with `errno`, `filename`
    (the path as given) and `strerror` (the same words as str()), and a stripemark.Error."""

    def __init__(
        self, message: str, number: int = 0, errno: int | None = None, filename: object = None
    ) -> None: ...

class FolderNotFoundError(FileError, FileNotFoundError):
    """The file's folder does not exist (error 76)."""

class FilePermissionError(FileError, PermissionError):
    """The file or its folder may not be written (error 70)."""

class IsAFolderError(FileError, IsADirectoryError):
    """The path names a folder (error 75)."""

Format = Literal["png", "bmp", "svg", "pdf", "eps", "zpl"]

Kind = Literal["digits", "text", "gs1"]
Odd = Literal["exact", "pad", "leading-zero", "refuse"]
# The symbologies by name (barcode=), the C++ library's table kSymbologyNames.
Barcode = Literal[
    "code128",
    "gs1-128",
    "ean13",
    "ean8",
    "upca",
    "upce",
    "itf14",
    "itf",
    "code39",
    "qr",
    "gs1-qr",
    "datamatrix",
    "gs1-datamatrix",
]

class Symbol:
    """An encoded symbol: what it carries, its label and its module-width string. Made by
    encode()."""

    @property
    def data(self) -> str: ...
    @property
    def label(self) -> str: ...
    @property
    def gs1(self) -> bool: ...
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

class Label:
    """A label layout (a TOML file of text, barcodes, lines, boxes and images), read and checked
    once, then drawn for many rows, from many threads."""

    def __init__(self, path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]) -> None: ...
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def dpi(self) -> int: ...
    @property
    def columns(self) -> List[str]: ...
    def draw(
        self,
        row: Optional[Mapping[str, str]] = None,
        *,
        format: Literal["png", "bmp", "svg", "zpl", "pdf"] = "png",
        counter: int = 1,
        date: Optional[datetime.date] = None,
        zpl: Literal["graphic", "native"] = "graphic",
    ) -> bytes:
        """The label of one row as the bytes of a PNG, BMP, SVG, ZPL (one ^XA...^XZ label) or
        PDF (one page) file; ZPL with zpl="native" in the printer's own text, barcode and box
        commands instead of the label's dots."""
    def save_many(
        self,
        rows: Iterable[Union[Mapping[str, str], Sequence[str]]],
        pattern: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]],
        *,
        start: int = 1,
        step: int = 1,
        date: Optional[datetime.date] = None,
        workers: int = 1,
    ) -> None:
        """Draws the label of each row and writes it whole to the file `pattern` names for it
        ('~' a digit of the row's number from 1, '{shard:N}' its number modulo N), in the
        format of its extension (.png, .bmp, .svg, .zpl or .pdf), making missing folders. A row
        maps the columns' names to their text, or is a sequence of their texts in the order of
        `columns`; {n} is `start`, then grows by `step` a row. The rows are checked before
        anything is written; the first row the layout cannot draw stops the call and raises its
        Error ('rows[3]: ...'), the files before it written. `workers` and Ctrl-C as for
        stripemark.save_many."""

def draw(
    data: str,
    *,
    format: Format = "png",
    kind: Kind = "digits",
    odd: Odd = "exact",
    module_width: Union[int, str] = 2,
    bar_height: Union[int, str] = 50,
    label: bool = True,
    font_size: int = 0,
    bold: bool = False,
    quiet_zone: int = -1,
    rotation: Literal[0, 90, 180, 270] = 0,
    dpi: int = 0,
    fg: str = "000000",
    bg: str = "FFFFFF",
    barcode: Barcode = "code128",
    addon: str = ...,
    check: bool = False,
    full_ascii: bool = False,
    stars: bool = True,
    ecc: Literal["L", "M", "Q", "H"] = "M",
    qr_version: int = ...,
    mask: int = ...,
    dm_shape: Literal["square", "rect", "any"] = "square",
    dm_size: tuple[int, int] = ...,
    dmre: bool = False,
    digital_link: Union[bool, str] = False,
    margin_marks: bool = False,
    bearer: Literal["frame", "bars", "none"] = ...,
    bearer_width: int = ...,
    ratio: float = ...,
) -> bytes:
    """The file bytes of the symbol of `data`, drawn and turned as the options say. The
    interpreter lock is released while it draws, unless one of the thread's last two draws of
    the format took less than 100 us (draw_many releases it once for many)."""

def save(
    data: str,
    path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]],
    *,
    kind: Kind = "digits",
    odd: Odd = "exact",
    module_width: Union[int, str] = 2,
    bar_height: Union[int, str] = 50,
    label: bool = True,
    font_size: int = 0,
    bold: bool = False,
    quiet_zone: int = -1,
    rotation: Literal[0, 90, 180, 270] = 0,
    dpi: int = 0,
    fg: str = "000000",
    bg: str = "FFFFFF",
    barcode: Barcode = "code128",
    addon: str = ...,
    check: bool = False,
    full_ascii: bool = False,
    stars: bool = True,
    ecc: Literal["L", "M", "Q", "H"] = "M",
    qr_version: int = ...,
    mask: int = ...,
    dm_shape: Literal["square", "rect", "any"] = "square",
    dm_size: tuple[int, int] = ...,
    dmre: bool = False,
    digital_link: Union[bool, str] = False,
    margin_marks: bool = False,
    bearer: Literal["frame", "bars", "none"] = ...,
    bearer_width: int = ...,
    ratio: float = ...,
) -> None:
    """Draws the symbol of `data` and writes it whole to `path`, in the format of its
    extension (.png, .bmp, .svg, .pdf, .eps, .zpl, any case); a file that cannot be written
    raises FileError, the OSError of its cause. A path with a NUL byte raises ValueError (Error
    5), a str with a lone surrogate UnicodeEncodeError, each naming the argument."""

def draw_many(
    data: Iterable[str],
    *,
    format: Format = "png",
    kind: Kind = "digits",
    odd: Odd = "exact",
    module_width: Union[int, str] = 2,
    bar_height: Union[int, str] = 50,
    label: bool = True,
    font_size: int = 0,
    bold: bool = False,
    quiet_zone: int = -1,
    rotation: Literal[0, 90, 180, 270] = 0,
    dpi: int = 0,
    fg: str = "000000",
    bg: str = "FFFFFF",
    barcode: Barcode = "code128",
    addon: str = ...,
    check: bool = False,
    full_ascii: bool = False,
    stars: bool = True,
    ecc: Literal["L", "M", "Q", "H"] = "M",
    qr_version: int = ...,
    mask: int = ...,
    dm_shape: Literal["square", "rect", "any"] = "square",
    dm_size: tuple[int, int] = ...,
    dmre: bool = False,
    digital_link: Union[bool, str] = False,
    margin_marks: bool = False,
    bearer: Literal["frame", "bars", "none"] = ...,
    bearer_width: int = ...,
    ratio: float = ...,
) -> List[bytes]:
    """The file bytes of the symbol of each item of `data`, as draw() gives them, in order; the
    interpreter lock is released once for all of them, taken again every 50 ms for Python's
    signal handlers: Ctrl-C stops the call, nothing returned, its KeyboardInterrupt noting how
    many symbols were drawn."""

def save_many(
    data: Iterable[str],
    pattern: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]],
    *,
    kind: Kind = "digits",
    odd: Odd = "exact",
    workers: int = 1,
    module_width: Union[int, str] = 2,
    bar_height: Union[int, str] = 50,
    label: bool = True,
    font_size: int = 0,
    bold: bool = False,
    quiet_zone: int = -1,
    rotation: Literal[0, 90, 180, 270] = 0,
    dpi: int = 0,
    fg: str = "000000",
    bg: str = "FFFFFF",
    barcode: Barcode = "code128",
    addon: str = ...,
    check: bool = False,
    full_ascii: bool = False,
    stars: bool = True,
    ecc: Literal["L", "M", "Q", "H"] = "M",
    qr_version: int = ...,
    mask: int = ...,
    dm_shape: Literal["square", "rect", "any"] = "square",
    dm_size: tuple[int, int] = ...,
    dmre: bool = False,
    digital_link: Union[bool, str] = False,
    margin_marks: bool = False,
    bearer: Literal["frame", "bars", "none"] = ...,
    bearer_width: int = ...,
    ratio: float = ...,
) -> None:
    """Draws the symbol of each item of `data` and writes it whole to the file `pattern` names
    for it ('~' a digit of the item's number from 1, '{digits}' its digits, '{shard:N}' its
    number modulo N, spreading the files over N folders), in the format of the pattern's
    extension, making missing folders; the same files as `stripemark --batch`. `workers`
    threads draw and write them (1, the default, one after another; 0 four for each folder the
    pattern reaches, at most one per core, as the command's -j; at most 256) with the
    interpreter lock released, taken
    again every 50 ms for Python's signal handlers: Ctrl-C stops the call, the files in flight
    finished, its KeyboardInterrupt noting how many files were written."""

def encode(
    data: str,
    *,
    kind: Kind = "digits",
    odd: Odd = "exact",
    barcode: Barcode = "code128",
    addon: str = ...,
    check: bool = False,
    full_ascii: bool = False,
    stars: bool = True,
    ecc: Literal["L", "M", "Q", "H"] = "M",
    qr_version: int = ...,
    mask: int = ...,
    dm_shape: Literal["square", "rect", "any"] = "square",
    dm_size: tuple[int, int] = ...,
    dmre: bool = False,
    digital_link: Union[bool, str] = False,
) -> Symbol:
    """The symbol of `data` in the fewest symbol characters: digits (an odd count as given,
    padded with a leading zero, or refused), any text of U+0000 to U+00FF, or GS1 element
    strings."""

def render(
    symbol: Symbol,
    *,
    module_width: Union[int, str] = 2,
    bar_height: Union[int, str] = 50,
    label: bool = True,
    font_size: int = 0,
    bold: bool = False,
    quiet_zone: int = -1,
    rotation: Literal[0, 90, 180, 270] = 0,
    dpi: int = 0,
    fg: str = "000000",
    bg: str = "FFFFFF",
    margin_marks: bool = False,
    bearer: Literal["frame", "bars", "none"] = ...,
    bearer_width: int = ...,
    ratio: float = ...,
) -> Bitmap:
    """The image of an encoded symbol: quiet zones, bars and label, turned as `rotation` says."""
