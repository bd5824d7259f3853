// The Python module `stripemark`: the typed library with Python's habits. Options are keyword-only
// with the library's defaults, failures raise stripemark.Error (a ValueError) with the run-time
// error number and the library's words in the caller's terms ("module_width=0 is outside 1 to
// 16"), a file that cannot be written its OSError as well, and the
// interpreter lock is released while a symbol is drawn, so threads draw in parallel. A Bitmap lends
// its pixels through the buffer protocol without copying them.
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stripemark/batch.h"
#include "stripemark/label.h"
#include "stripemark/name_pattern.h"
#include "stripemark/stripemark.h"

namespace py = pybind11;

namespace stripemark::python {

// A str argument and a path argument (str, bytes or os.PathLike) as the objects the call gave,
// so that a value that cannot become bytes is refused in words naming the argument.
struct TextArgument {
  py::object object;
};
struct PathArgument {
  py::object object;  // the str or bytes of os.fspath
};

}  // namespace stripemark::python

namespace pybind11::detail {

template <>
struct type_caster<stripemark::python::TextArgument> {
  PYBIND11_TYPE_CASTER(stripemark::python::TextArgument, const_name("str"));
  bool load(handle source, bool) {
    if (!source || !PyUnicode_Check(source.ptr())) return false;
    value.object = reinterpret_borrow<object>(source);
    return true;
  }
};

template <>
struct type_caster<stripemark::python::PathArgument> {
  PYBIND11_TYPE_CASTER(stripemark::python::PathArgument, const_name("os.PathLike"));
  bool load(handle source, bool) {
    if (!source) return false;
    PyObject* const named = PyOS_FSPath(source.ptr());
    if (named == nullptr) {
      PyErr_Clear();  // not a path: pybind11's TypeError names the types the function takes
      return false;
    }
    value.object = reinterpret_steal<object>(named);
    return true;
  }
};

}  // namespace pybind11::detail

namespace stripemark::python {
namespace {

// The module's failures, made once when the module is imported: Error (a ValueError) for data
// and options, and for a file that cannot be written an Error that is also the OSError of its
// cause (FileNotFoundError, PermissionError, IsADirectoryError, or OSError itself), its errno and
// its filename set; and the wrapper that names a keyword a function does not take.
constexpr const char* kErrorClasses = R"py(
class Error(ValueError):
    """A failure of Stripemark: `number` is the run-time error number and str() says what is
    wrong in the caller's terms, as in "'12a4': character 3, 'a', is not a digit 0 to 9" for
    error 13."""

    def __init__(self, message, number=0):
        """An error with its text and number."""
        super().__init__(message)
        self.number = number

    def __reduce__(self):
        """Pickles the number with the text, so the error crosses to other processes whole."""
        return (type(self), (str(self), self.number))


class FileError(Error, OSError):
    """A file that could not be written (errors 53 to 76): an OSError with `errno`, `strerror`
    (the same words as str()) and `filename` (the path as given), and a stripemark.Error."""

    def __init__(self, message, number=0, errno=None, filename=None):
        """An error with its text, number, errno and path."""
        OSError.__init__(self, errno, message, filename)
        self.number = number

    def __str__(self):
        return self.strerror

    def __reduce__(self):
        """Pickles every field, so the error crosses to other processes whole."""
        return (type(self), (self.strerror, self.number, self.errno, self.filename))


class FolderNotFoundError(FileError, FileNotFoundError):
    """The file's folder does not exist (error 76)."""


class FilePermissionError(FileError, PermissionError):
    """The file or its folder may not be written (error 70)."""


class IsAFolderError(FileError, IsADirectoryError):
    """The path names a folder (error 75)."""


def keywords_named(function, more=()):
    """`function` refusing a keyword it does not take by its name, with the nearest it takes,
    where pybind11 would say only "incompatible function arguments"; `more` are the keywords it
    takes through **kwargs."""
    import difflib
    import functools
    import re

    signature = function.__doc__.split("\n", 1)[0].rsplit(") ->", 1)[0]
    names = frozenset(re.findall(r"(?:\(|, )(\w+):", signature)) | frozenset(more)

    @functools.wraps(function)
    def call(*args, **keywords):
        if not names.issuperset(keywords):
            unknown = next(name for name in keywords if name not in names)
            near = difflib.get_close_matches(unknown, sorted(names), 1)
            hint = (f"did you mean {near[0]!r}?" if near
                    else "it takes " + ", ".join(sorted(names)))
            raise TypeError(f"{function.__name__}() got an unexpected keyword argument "
                            f"{unknown!r} ({hint})")
        return function(*args, **keywords)

    return call
)py";

// The classes, by name, kept for the life of the interpreter (never released, so no destructor
// runs at exit).
py::object& ErrorClass(const char* name = "Error") {
  static py::dict* scope = nullptr;
  if (scope == nullptr) {
    scope = new py::dict();
    py::exec(kErrorClasses, *scope);
    for (const char* made :
         {"Error", "FileError", "FolderNotFoundError", "FilePermissionError", "IsAFolderError"}) {
      (*scope)[made].attr("__module__") = "stripemark";
    }
  }
  static std::unordered_map<std::string, py::object*> classes;
  py::object*& found = classes[name];
  if (found == nullptr) found = new py::object((*scope)[name]);
  return *found;
}

// Raises the Python exception of a library Error: the OSError of a file's cause, else Error.
void RaiseError(const Error& error) {
  struct Kind {
    Cause cause;
    const char* name;
    int errno_value;
  };
  constexpr Kind kFileKinds[] = {
      {Cause::kFolderMissing, "FolderNotFoundError", ENOENT},
      {Cause::kPermissionDenied, "FilePermissionError", EACCES},
      {Cause::kIsAFolder, "IsAFolderError", EISDIR},
      {Cause::kDiskFull, "FileError", ENOSPC},
      {Cause::kDeviceFailed, "FileError", EIO},
      {Cause::kTooManyOpen, "FileError", EMFILE},
      {Cause::kNotAFile, "FileError", EINVAL},
      {Cause::kUnspecified, "FileError", 0},
  };
  if (!error.path().empty() && error.cause() != Cause::kUnknownExtension) {
    for (const Kind& kind : kFileKinds) {
      if (kind.cause != error.cause() && kind.cause != Cause::kUnspecified) continue;
      const py::object path = py::cast(std::filesystem::path(error.path()));
      const py::object instance =
          ErrorClass(kind.name)(error.what(), error.number(), kind.errno_value, path);
      PyErr_SetObject(ErrorClass(kind.name).ptr(), instance.ptr());
      return;
    }
  }
  const py::object instance = ErrorClass()(error.what(), error.number());
  PyErr_SetObject(ErrorClass().ptr(), instance.ptr());
}

// Raises the UnicodeEncodeError of a str argument that cannot become bytes (a lone surrogate, as
// "\ud800"), the codec's with its reason naming the argument and what to do.
[[noreturn]] void RaiseUnencodable(const std::string& name, const py::handle& text,
                                   const std::string& advice) {
  py::error_already_set original;  // the codec's UnicodeEncodeError
  if (!original.matches(PyExc_UnicodeEncodeError)) throw original;
  const py::object codec = original.value();
  const py::object error = py::reinterpret_borrow<py::object>(PyExc_UnicodeEncodeError)(
      codec.attr("encoding"), text, codec.attr("start"), codec.attr("end"),
      name + " holds a lone surrogate, which is no character" + advice);
  PyErr_SetObject(PyExc_UnicodeEncodeError, error.ptr());
  throw py::error_already_set();
}

// The UTF-8 bytes of the str argument `name`; UnicodeEncodeError naming it for a lone surrogate.
std::string TextOf(const std::string& name, const py::handle& text) {
  Py_ssize_t size = 0;
  const char* const bytes = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
  if (bytes == nullptr) RaiseUnencodable(name, text, "");
  return std::string(bytes, static_cast<std::size_t>(size));
}

// The operating system's bytes of the path argument `name`, as os.fsencode gives them:
// UnicodeEncodeError naming it for a str that has none, error 5 for a NUL byte (as os refuses it
// with ValueError).
std::filesystem::path PathOf(const char* name, const PathArgument& path) {
  py::object encoded = path.object;
  if (PyUnicode_Check(encoded.ptr())) {
    PyObject* const bytes = PyUnicode_EncodeFSDefault(encoded.ptr());
    if (bytes == nullptr) {
      RaiseUnencodable(name, encoded,
                       ": no file name holds it (give the name as bytes, or as os.fsdecode "
                       "gives it)");
    }
    encoded = py::reinterpret_steal<py::object>(bytes);
  }
  std::string native = encoded.cast<std::string>();
  if (native.find('\0') != std::string::npos) {
    throw Error(ErrorCode::kInvalidCall, Cause::kUnspecified,
                std::string(name) + "=" + Shown(native) +
                    " holds a NUL byte (\\x00), which no file name may hold");
  }
  return native;
}

// Refuses an argument outside the values it may take with error 5, in words naming it.
[[noreturn]] void RefuseArgument(const char* name, const std::string& value,
                                 const std::string& values) {
  throw Error(ErrorCode::kInvalidCall, Cause::kUnspecified,
              std::string(name) + "=" + Shown(value) + " is not " + values);
}

// The drawing options of a call, and how the call wrote each: the module's name of each library
// option and the value as Python writes it, for the library's words in the caller's terms.
struct Drawing {
  RenderOptions options;
  std::map<std::string, std::pair<std::string, std::string>, std::less<>> given;
};

// The library's words for `error` in the module's terms: an option as the call named it
// ("module_width='0.33mm': ...", "fg: ..."), and the hint of its cause for data that is not
// digits or an odd count refused.
Error InPythonTerms(const Error& error, const Drawing* drawing, DataKind kind) {
  std::string what = error.what();
  if (drawing != nullptr) {
    const auto given = drawing->given.find(error.option());
    if (given != drawing->given.end()) {
      what = error.WhatWithOption(given->second.first, given->second.second);
    }
  }
  if (error.cause() == Cause::kNotADigit && kind == DataKind::kDigits) {
    what += " (kind='text' draws text)";
  } else if (error.cause() == Cause::kOddCountRefused) {
    what += " (refused by odd='refuse')";
  }
  return error.Reworded(what);
}

// Runs `steps`, putting the library's refusals in the module's terms.
template <typename Steps>
decltype(auto) InTerms(const Drawing* drawing, DataKind kind, Steps&& steps) {
  try {
    return std::forward<Steps>(steps)();
  } catch (const Error& error) {
    throw InPythonTerms(error, drawing, kind);
  }
}

// A whole number argument as an int: one beyond an int is the nearest int, which the library
// refuses as outside its range (the words then show the value as the call wrote it).
int IntOf(const py::int_& value) {
  int overflow = 0;
  const long long wide = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow > 0 || wide > std::numeric_limits<int>::max()) {
    return std::numeric_limits<int>::max();
  }
  if (overflow < 0 || wide < std::numeric_limits<int>::min()) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(wide);
}

// Degrees clockwise as the library's turn; error 380 for any other angle.
Rotation RotationOf(const py::int_& degrees) {
  switch (IntOf(degrees)) {
    case 0:
      return Rotation::k0;
    case 90:
      return Rotation::k90;
    case 180:
      return Rotation::k180;
    case 270:
      return Rotation::k270;
    default:
      break;
  }
  const std::string shown = py::repr(degrees).cast<std::string>();
  throw Error(ErrorCode::kInvalidPropertyValue, Cause::kOutOfRange,
              "rotation=" + shown + " is not 0, 90, 180 or 270", "rotation", shown);
}

// A size argument: an int is dots, a str a length as the command takes it ("0.33mm", "15 mm",
// "3"); TypeError for anything else, Error 380 naming it for a str that is not a length. Its
// range is the library's to check.
Length SizeOf(const char* name, const py::object& value) {
  if (py::isinstance<py::int_>(value)) return IntOf(value.cast<py::int_>());
  if (!py::isinstance<py::str>(value)) {
    throw py::type_error(std::string(name) +
                         " takes an int (dots) or a str such as '0.33mm', not " +
                         py::str(value.get_type().attr("__name__")).cast<std::string>());
  }
  std::string why;
  const std::optional<Length> parsed = ParseLength(value.cast<std::string>(), &why);
  if (!parsed) {
    const std::string shown = py::repr(value).cast<std::string>();
    throw Error(ErrorCode::kInvalidPropertyValue, Cause::kOutOfRange,
                std::string(name) + "=" + shown + ": " + why, name, shown);
  }
  return *parsed;
}

// A colour argument: "RRGGBB", "#RRGGBB" or "transparent"; Error 380 naming it otherwise.
Colour ColourOf(const char* name, const std::string& value) {
  std::string why;
  const std::optional<Colour> colour = ParseColour(value, &why);
  if (!colour) {
    throw Error(ErrorCode::kInvalidPropertyValue, Cause::kOutOfRange,
                std::string(name) + ": " + why);
  }
  return *colour;
}

// The options a call names, checked by the library's one check before anything is drawn. A
// colour pair that scanners may not read draws with a UserWarning.
Drawing DrawingOf(const py::object& module_width, const py::object& bar_height, bool label,
                  const py::int_& font_size, bool bold, const py::int_& quiet_zone,
                  const py::int_& rotation, const py::int_& dpi, const std::string& fg,
                  const std::string& bg) {
  const auto repr = [](const py::handle& value) { return py::repr(value).cast<std::string>(); };
  Drawing drawing;
  drawing.given = {
      {"module_width", {"module_width", repr(module_width)}},
      {"bar_height", {"bar_height", repr(bar_height)}},
      // The size that suits the module is the library's to show (the call said 0).
      {"font_size", {"font_size", IntOf(font_size) == kAutoFontSize ? "" : repr(font_size)}},
      {"quiet_zone", {"quiet_zone", repr(quiet_zone)}},
      {"rotation", {"rotation", repr(rotation)}},
      {"dpi", {"dpi", repr(dpi)}},
      {"foreground", {"fg", repr(py::str(fg))}},
      {"background", {"bg", repr(py::str(bg))}},
  };
  InTerms(&drawing, DataKind::kDigits, [&] {
    drawing.options.dpi(IntOf(dpi))
        .module_width(SizeOf("module_width", module_width))
        .bar_height(SizeOf("bar_height", bar_height))
        .human_readable(label)
        .font_size(IntOf(font_size))  // 0 (kAutoFontSize) for the size that suits the module
        .bold(bold)
        .quiet_zone(IntOf(quiet_zone))
        .rotation(RotationOf(rotation))
        .foreground(ColourOf("fg", fg))
        .background(ColourOf("bg", bg));
    Validate(drawing.options);
  });
  const std::string contrast =
      DescribeContrast(drawing.options.foreground(), drawing.options.background());
  if (!contrast.empty() && PyErr_WarnEx(PyExc_UserWarning, contrast.c_str(), 1) != 0) {
    throw py::error_already_set();
  }
  return drawing;
}

// The keyword-only options every drawing function takes, with the library's defaults.
auto OptionArguments() {
  const RenderOptions defaults;
  return std::make_tuple(py::arg("module_width") = 2, py::arg("bar_height") = 50,
                         py::arg("label") = defaults.human_readable(),
                         py::arg("font_size") = defaults.font_size(),
                         py::arg("bold") = defaults.bold(), py::arg("quiet_zone") = kAutoQuietZone,
                         py::arg("rotation") = 0, py::arg("dpi") = defaults.dpi(),
                         py::arg("fg") = ToString(defaults.foreground()),
                         py::arg("bg") = ToString(defaults.background()));
}

// A format by its name, in any case (the library's table); error 5 for any other name.
// The format a file name pattern's extension names; its refusal led by "the pattern".
Format FormatOfPattern(const std::filesystem::path& pattern) {
  try {
    return FormatOf(pattern);
  } catch (const Error& error) {
    throw error.Reworded(std::string("the pattern ") + error.what());
  }
}

Format FormatCalled(const std::string& given) {
  if (const std::optional<Format> format = FormatNamed(given)) return *format;
  RefuseArgument("format", given, FormatList(false, "or", "'"));
}

// The kind of data by its name: "digits", "text" or "gs1"; error 5 for any other name.
DataKind KindNamed(const std::string& name) {
  if (name == "digits") return DataKind::kDigits;
  if (name == "text") return DataKind::kText;
  if (name == "gs1") return DataKind::kGs1;
  RefuseArgument("kind", name, "'digits', 'text' or 'gs1'");
}

// The odd-count policy by its name: "exact", "pad" (also by its earlier name, "leading-zero",
// which the command takes too) or "refuse"; error 5 for any other name.
OddDigits OddNamed(const std::string& name) {
  if (name == "exact") return OddDigits::kExact;
  if (name == "pad" || name == "leading-zero") return OddDigits::kLeadingZero;
  if (name == "refuse") return OddDigits::kRefuse;
  RefuseArgument("odd", name, "'exact', 'pad' or 'refuse'");
}

// What a call's symbology keywords make: the symbology named by barcode=, its options, and what
// becomes of the data (an add-on after it, or its Digital Link address).
struct Symbolic {
  const SymbologyName* barcode = &kSymbologyNames[0];
  EncodeOptions encoding;
  std::string addon;
  std::string digital_link;  // the domain; empty without digital_link=
};

// Which calls take a keyword: those that encode, those that draw, or both.
enum class Part { kEncoding, kDrawing };

// A keyword of some symbologies only: the symbologies it belongs to (a bit each), whether it goes
// with their GS1 forms too, which calls take it, its values and default for the docstring, and
// what it sets.
struct SymbologyKeyword {
  const char* name;
  std::uint32_t symbologies;
  bool gs1_too;
  Part part;
  const char* doc;
  void (*apply)(const py::handle& value, Symbolic& symbolic, Drawing& drawing);
};

constexpr std::uint32_t Bit(Symbology symbology) {
  return std::uint32_t{1} << static_cast<int>(symbology);
}

// A keyword's value of the type it takes; TypeError naming it otherwise.
template <typename Type>
Type ValueOf(const char* name, const py::handle& value, const char* type_name) {
  // bool is an int in Python: an int keyword refuses it, as a bool keyword refuses an int.
  const bool is_bool = py::isinstance<py::bool_>(value);
  bool fits = false;
  if constexpr (std::is_same_v<Type, bool>) {
    fits = is_bool;
  } else if constexpr (std::is_same_v<Type, py::int_>) {
    fits = py::isinstance<py::int_>(value) && !is_bool;
  } else if constexpr (std::is_same_v<Type, double>) {
    fits = (py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value)) && !is_bool;
  } else {
    fits = py::isinstance<py::str>(value);
  }
  if (!fits) {
    throw py::type_error(std::string(name) + " takes " + type_name + ", not " +
                         py::str(value.get_type().attr("__name__")).cast<std::string>());
  }
  if constexpr (std::is_same_v<Type, py::int_>) {
    return value.cast<py::int_>();
  } else {
    return value.cast<Type>();
  }
}

// One of the names a str keyword takes, as its index; error 5 naming it otherwise.
std::size_t ChoiceOf(const char* name, const py::handle& value,
                     std::initializer_list<const char*> names) {
  const std::string given = ValueOf<std::string>(name, value, "a str");
  std::string listed;
  std::size_t index = 0;
  for (const char* one : names) {
    if (given == one) return index;
    listed += (index == 0                  ? "'"
               : index + 1 == names.size() ? " or '"
                                           : ", '") +
              std::string(one) + "'";
    ++index;
  }
  RefuseArgument(name, given, listed);
}

const SymbologyKeyword kSymbologyKeywords[] = {
    {"addon", Bit(Symbology::kEan13) | Bit(Symbology::kUpcA) | Bit(Symbology::kUpcE), true,
     Part::kEncoding, "an add-on of 2 or 5 digits, a str (default none)",
     [](const py::handle& value, Symbolic& symbolic, Drawing&) {
       symbolic.addon = ValueOf<std::string>("addon", value, "a str");
       if (symbolic.addon.find_first_not_of("0123456789") != std::string::npos ||
           (symbolic.addon.size() != 2 && symbolic.addon.size() != 5)) {
         RefuseArgument("addon", symbolic.addon, "2 or 5 digits");
       }
     }},
    {"margin_marks", Bit(Symbology::kEan13) | Bit(Symbology::kEan8), true, Part::kDrawing,
     "the light margin indicators, '>' (and '<' for EAN-8) in the quiet zones (default False)",
     [](const py::handle& value, Symbolic&, Drawing& drawing) {
       drawing.options.margin_indicators(ValueOf<bool>("margin_marks", value, "a bool"));
     }},
    {"bearer", Bit(Symbology::kItf14) | Bit(Symbology::kItf), true, Part::kDrawing,
     "'frame', 'bars' or 'none' (default a frame for itf14, none for itf)",
     [](const py::handle& value, Symbolic&, Drawing& drawing) {
       constexpr Bearer kBearers[] = {Bearer::kFrame, Bearer::kBars, Bearer::kNone};
       drawing.options.bearer(kBearers[ChoiceOf("bearer", value, {"frame", "bars", "none"})]);
     }},
    {"bearer_width", Bit(Symbology::kItf14) | Bit(Symbology::kItf), true, Part::kDrawing,
     "the bearer bars' width in modules, 1 to 20, itf14 from 2 (default 5 for itf14, 2 for itf)",
     [](const py::handle& value, Symbolic&, Drawing& drawing) {
       drawing.options.bearer_width(IntOf(ValueOf<py::int_>("bearer_width", value, "an int")));
       drawing.given["bearer_width"] = {"bearer_width", py::repr(value).cast<std::string>()};
     }},
    {"ratio", Bit(Symbology::kItf14) | Bit(Symbology::kItf) | Bit(Symbology::kCode39), true,
     Part::kDrawing,
     "the wide elements' width in narrow ones, 2.25 to 3 for ITF (default 2.5), 2 to 3 for Code "
     "39 (default 3)",
     [](const py::handle& value, Symbolic&, Drawing& drawing) {
       drawing.options.wide_ratio(ValueOf<double>("ratio", value, "a float"));
       drawing.given["wide_ratio"] = {"ratio", py::repr(value).cast<std::string>()};
     }},
    {"check", Bit(Symbology::kCode39), true, Part::kEncoding,
     "append the modulo 43 check character (default False)",
     [](const py::handle& value, Symbolic& symbolic, Drawing&) {
       symbolic.encoding.check_character(ValueOf<bool>("check", value, "a bool"));
     }},
    {"full_ascii", Bit(Symbology::kCode39), true, Part::kEncoding,
     "any ASCII, the characters beyond its 43 as pairs of them (default False)",
     [](const py::handle& value, Symbolic& symbolic, Drawing&) {
       symbolic.encoding.full_ascii(ValueOf<bool>("full_ascii", value, "a bool"));
     }},
    {"stars", Bit(Symbology::kCode39), true, Part::kEncoding,
     "the start and stop characters (*) in the label (default True)",
     [](const py::handle& value, Symbolic& symbolic, Drawing&) {
       symbolic.encoding.stars_shown(ValueOf<bool>("stars", value, "a bool"));
     }},
    {"ecc", Bit(Symbology::kQrCode), true, Part::kEncoding,
     "the error correction level, 'L', 'M', 'Q' or 'H' (default 'M')",
     [](const py::handle& value, Symbolic& symbolic, Drawing&) {
       constexpr QrLevel kLevels[] = {QrLevel::kL, QrLevel::kM, QrLevel::kQ, QrLevel::kH};
       symbolic.encoding.qr_level(kLevels[ChoiceOf("ecc", value, {"L", "M", "Q", "H"})]);
     }},
    {"qr_version", Bit(Symbology::kQrCode), true, Part::kEncoding,
     "the version, 1 to 40 (default the smallest that holds the data)",
     [](const py::handle& value, Symbolic& symbolic, Drawing& drawing) {
       symbolic.encoding.qr_version(IntOf(ValueOf<py::int_>("qr_version", value, "an int")));
       drawing.given["qr_version"] = {"qr_version", py::repr(value).cast<std::string>()};
     }},
    {"mask", Bit(Symbology::kQrCode), true, Part::kEncoding,
     "the mask, 0 to 7 (default the one of least penalty)",
     [](const py::handle& value, Symbolic& symbolic, Drawing& drawing) {
       symbolic.encoding.qr_mask(IntOf(ValueOf<py::int_>("mask", value, "an int")));
       drawing.given["qr_mask"] = {"mask", py::repr(value).cast<std::string>()};
     }},
    {"dm_shape", Bit(Symbology::kDataMatrix), true, Part::kEncoding,
     "the shapes the size is chosen from, 'square', 'rect' or 'any' (default 'square')",
     [](const py::handle& value, Symbolic& symbolic, Drawing&) {
       constexpr DmShape kShapes[] = {DmShape::kSquare, DmShape::kRectangle, DmShape::kAny};
       symbolic.encoding.dm_shape(kShapes[ChoiceOf("dm_shape", value, {"square", "rect", "any"})]);
     }},
    {"dm_size", Bit(Symbology::kDataMatrix), true, Part::kEncoding,
     "the size, rows by columns, a tuple (16, 48) (default the smallest that holds the data)",
     [](const py::handle& value, Symbolic& symbolic, Drawing& drawing) {
       const bool pair = py::isinstance<py::tuple>(value) && py::len(value) == 2;
       if (!pair) {
         throw py::type_error("dm_size takes a tuple (rows, columns), not " +
                              py::str(value.get_type().attr("__name__")).cast<std::string>());
       }
       const py::tuple size = value.cast<py::tuple>();
       symbolic.encoding.dm_size({IntOf(ValueOf<py::int_>("dm_size", size[0], "ints")),
                                  IntOf(ValueOf<py::int_>("dm_size", size[1], "ints"))});
       drawing.given["dm_size"] = {"dm_size", py::repr(value).cast<std::string>()};
     }},
    {"dmre", Bit(Symbology::kDataMatrix), true, Part::kEncoding,
     "the rectangular sizes of DMRE may be chosen too (default False)",
     [](const py::handle& value, Symbolic& symbolic, Drawing&) {
       symbolic.encoding.dmre(ValueOf<bool>("dmre", value, "a bool"));
     }},
    {"digital_link", Bit(Symbology::kQrCode) | Bit(Symbology::kDataMatrix), false, Part::kEncoding,
     "True, or a domain such as 'https://example.com': kind='gs1' element strings drawn as "
     "their GS1 Digital Link address (default False; barcode='qr' when no barcode is named)",
     [](const py::handle& value, Symbolic& symbolic, Drawing&) {
       if (py::isinstance<py::bool_>(value)) {
         symbolic.digital_link = value.cast<bool>() ? std::string(kGs1Resolver) : "";
       } else {
         symbolic.digital_link = ValueOf<std::string>("digital_link", value, "a bool or a str");
       }
     }},
};

// "'qr' and 'gs1-qr'": the names of kSymbologyNames a keyword belongs to.
std::string NamesOf(const SymbologyKeyword& keyword) {
  std::vector<std::string> names;
  for (const SymbologyName& entry : kSymbologyNames) {
    if ((keyword.symbologies & Bit(entry.symbology)) != 0 && (keyword.gs1_too || !entry.gs1)) {
      names.push_back("'" + std::string(entry.name) + "'");
    }
  }
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    joined += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return joined;
}

// Applies the keywords of `part` the call gave to `symbolic` and `drawing`, for the symbology
// `barcode`: error 5 for one that belongs to another ("ecc belongs to barcode 'qr' and 'gs1-qr',
// not 'ean13'").
void ApplyKeywords(const py::kwargs& keywords, Part part, const SymbologyName& barcode,
                   Symbolic& symbolic, Drawing& drawing) {
  for (const SymbologyKeyword& keyword : kSymbologyKeywords) {
    if (keyword.part != part || !keywords.contains(keyword.name)) continue;
    const bool belongs =
        (keyword.symbologies & Bit(barcode.symbology)) != 0 && (keyword.gs1_too || !barcode.gs1);
    if (!belongs) {
      throw Error(ErrorCode::kInvalidCall, Cause::kNotForSymbology,
                  std::string(keyword.name) + " belongs to barcode " + NamesOf(keyword) +
                      ", not '" + std::string(barcode.name) + "'");
    }
    keyword.apply(keywords[keyword.name], symbolic, drawing);
  }
}

// The symbology of barcode= (with digital_link= and no barcode, QR Code), its options, and the
// kind and odd-count policy: the encoding of a call; with `drawing`, its drawing keywords too,
// checked with the symbology's own ranges.
Symbolic SymbolicOf(const py::kwargs& keywords, const std::string& kind, const std::string& odd,
                    Drawing& drawing, bool draws) {
  Symbolic symbolic;
  InTerms(&drawing, DataKind::kDigits, [&] {
    if (keywords.contains("barcode")) {
      const std::string name = ValueOf<std::string>("barcode", keywords["barcode"], "a str");
      symbolic.barcode = SymbologyNamed(name);
      if (symbolic.barcode == nullptr) {
        std::string names;
        for (const SymbologyName& entry : kSymbologyNames) {
          names += (names.empty()                                                        ? "'"
                    : entry.name == kSymbologyNames[std::size(kSymbologyNames) - 1].name ? " or '"
                                                                                         : ", '") +
                   std::string(entry.name) + "'";
        }
        RefuseArgument("barcode", name, names);
      }
    } else if (keywords.contains("digital_link")) {
      symbolic.barcode = SymbologyNamed("qr");
    }
    const SymbologyName& barcode = *symbolic.barcode;
    DataKind data_kind = KindNamed(kind);
    if (barcode.gs1) {
      if (data_kind == DataKind::kText) {
        RefuseArgument("kind", kind,
                       "'digits' or 'gs1' with barcode='" + std::string(barcode.name) +
                           "', whose data is GS1 element strings");
      }
      data_kind = DataKind::kGs1;
    }
    // Code 39, QR Code and Data Matrix take text as their own data.
    if (data_kind == DataKind::kDigits &&
        (barcode.symbology == Symbology::kCode39 || IsMatrix(barcode.symbology))) {
      data_kind = DataKind::kText;
    }
    if (odd != "exact" && barcode.symbology != Symbology::kCode128) {
      throw Error(ErrorCode::kInvalidCall, Cause::kNotForSymbology,
                  "odd belongs to barcode 'code128', not '" + std::string(barcode.name) + "'");
    }
    symbolic.encoding.symbology(barcode.symbology).kind(data_kind).odd(OddNamed(odd));
    ApplyKeywords(keywords, Part::kEncoding, barcode, symbolic, drawing);
    if (!symbolic.digital_link.empty()) {
      if (data_kind != DataKind::kGs1) {
        RefuseArgument("kind", kind, "'gs1' with digital_link: it draws GS1 element strings");
      }
      symbolic.encoding.kind(DataKind::kText);  // the address
    }
    if (draws) {
      ApplyKeywords(keywords, Part::kDrawing, barcode, symbolic, drawing);
      Validate(drawing.options, barcode.symbology);
    }
  });
  return symbolic;
}

// The kind whose hints a refusal of the data takes: Code 128's alone have any (kind='text' for
// characters that are not digits).
DataKind HintKind(const Symbolic& symbolic) {
  return symbolic.encoding.symbology() == Symbology::kCode128 ? symbolic.encoding.kind()
                                                              : DataKind::kText;
}

// The data the library draws for an item: with its add-on, or as its Digital Link address.
std::string SymbolDataOf(const Symbolic& symbolic, std::string data) {
  if (!symbolic.digital_link.empty()) return DigitalLinkOf(data, symbolic.digital_link);
  if (!symbolic.addon.empty()) data += " " + symbolic.addon;
  return data;
}

// The same for a drawing: the item itself when it is drawn as it is (no copy), else the data made
// into `scratch`, whose room a caller drawing many items keeps from one to the next.
std::string_view DrawnDataOf(const Symbolic& symbolic, const std::string& data,
                             std::string& scratch) {
  if (symbolic.digital_link.empty() && symbolic.addon.empty()) return data;
  if (!symbolic.digital_link.empty()) {
    scratch = DigitalLinkOf(data, symbolic.digital_link);
  } else {
    scratch.assign(data).append(" ").append(symbolic.addon);
  }
  return scratch;
}

// A draw() keeps the interpreter lock when the shorter of the thread's last two draws of its
// format took less than this. Handing the lock over costs a few context switches while other
// threads wait for it (about 30 us a call with 8 threads drawing, measured: 8 threads of 18 us
// draws took 1.9 times as long as one thread), so only a call several times that long gains from
// letting the others run meanwhile; and the interpreter itself lets a thread keep the lock for
// 5 ms. Two draws, so that one cut short by the machine's other work does not hand the lock over.
constexpr auto kShortestReleasedDraw = std::chrono::microseconds(100);

static_assert(std::size(kFormats) == static_cast<std::size_t>(Format::kZpl) + 1,
              "a format's place in the table is its number");
// How long the last two draw() calls of each format took on this thread; before them, a draw is
// taken for a long one.
struct RecentDraws {
  std::chrono::steady_clock::duration last = std::chrono::steady_clock::duration::max();
  std::chrono::steady_clock::duration before = std::chrono::steady_clock::duration::max();
};
thread_local std::array<RecentDraws, std::size(kFormats)> t_recent_draws;

py::bytes DrawBytes(const TextArgument& given, const std::string& format, const std::string& kind,
                    const std::string& odd, const py::object& module_width,
                    const py::object& bar_height, bool label, const py::int_& font_size, bool bold,
                    const py::int_& quiet_zone, const py::int_& rotation, const py::int_& dpi,
                    const std::string& fg, const std::string& bg, const py::kwargs& keywords) {
  const Format chosen = FormatCalled(format);
  Drawing drawing = DrawingOf(module_width, bar_height, label, font_size, bold, quiet_zone,
                              rotation, dpi, fg, bg);
  const Symbolic symbolic = SymbolicOf(keywords, kind, odd, drawing, true);
  const EncodeOptions& encoding = symbolic.encoding;
  const std::string data = TextOf("data", given.object);
  std::vector<std::uint8_t> bytes;
  std::string scratch;
  const auto draw = [&] {
    InTerms(&drawing, HintKind(symbolic), [&] {
      Draw(DrawnDataOf(symbolic, data, scratch), encoding, drawing.options, chosen, bytes);
    });
  };
  RecentDraws& recent = t_recent_draws[static_cast<std::size_t>(chosen)];
  const auto start = std::chrono::steady_clock::now();
  if (std::min(recent.last, recent.before) < kShortestReleasedDraw) {
    draw();
  } else {
    py::gil_scoped_release unlocked;
    draw();
  }
  recent.before = recent.last;
  recent.last = std::chrono::steady_clock::now() - start;
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void SaveFile(const TextArgument& given, const PathArgument& named, const std::string& kind,
              const std::string& odd, const py::object& module_width, const py::object& bar_height,
              bool label, const py::int_& font_size, bool bold, const py::int_& quiet_zone,
              const py::int_& rotation, const py::int_& dpi, const std::string& fg,
              const std::string& bg, const py::kwargs& keywords) {
  Drawing drawing = DrawingOf(module_width, bar_height, label, font_size, bold, quiet_zone,
                              rotation, dpi, fg, bg);
  const Symbolic symbolic = SymbolicOf(keywords, kind, odd, drawing, true);
  const EncodeOptions& encoding = symbolic.encoding;
  const std::string data = TextOf("data", given.object);
  const std::filesystem::path path = PathOf("path", named);
  py::gil_scoped_release unlocked;
  InTerms(&drawing, HintKind(symbolic),
          [&] { Save(SymbolDataOf(symbolic, data), path, encoding, drawing.options); });
}

Symbol EncodeData(const TextArgument& given, const std::string& kind, const std::string& odd,
                  const py::kwargs& keywords) {
  Drawing drawing;  // for the words of the encoding keywords
  const Symbolic symbolic = SymbolicOf(keywords, kind, odd, drawing, false);
  const std::string data = TextOf("data", given.object);
  py::gil_scoped_release unlocked;
  return InTerms(&drawing, HintKind(symbolic),
                 [&] { return Encode(SymbolDataOf(symbolic, data), symbolic.encoding); });
}

Bitmap RenderSymbol(const Symbol& symbol, const py::object& module_width,
                    const py::object& bar_height, bool label, const py::int_& font_size, bool bold,
                    const py::int_& quiet_zone, const py::int_& rotation, const py::int_& dpi,
                    const std::string& fg, const std::string& bg, const py::kwargs& keywords) {
  Drawing drawing = DrawingOf(module_width, bar_height, label, font_size, bold, quiet_zone,
                              rotation, dpi, fg, bg);
  // The drawing keywords of the symbol's own symbology.
  Symbolic symbolic;
  InTerms(&drawing, DataKind::kDigits, [&] {
    const SymbologyName* barcode =
        SymbologyNamed(SymbologyNameOf(symbol.symbology(), symbol.gs1()));
    ApplyKeywords(keywords, Part::kDrawing, *barcode, symbolic, drawing);
  });
  py::gil_scoped_release unlocked;
  return InTerms(&drawing, DataKind::kDigits, [&] { return Render(symbol, drawing.options); });
}

// How many items are taken between two looks for a signal that Python has to answer.
constexpr std::size_t kItemsPerSignalCheck = 4096;

// The items of a many-symbol call, as the strings of digits they hold: `data` is any iterable of
// str. Taken whole before the interpreter lock is released, so nothing Python owns is touched
// without it.
std::vector<std::string> ItemsOf(const py::iterable& data) {
  std::vector<std::string> items;
  if (const Py_ssize_t size = PyObject_LengthHint(data.ptr(), 0); size > 0) {
    items.reserve(static_cast<std::size_t>(size));
  }
  for (const py::handle item : data) {
    if (!py::isinstance<py::str>(item)) {
      throw py::type_error("data[" + std::to_string(items.size()) + "] is " +
                           std::string(py::str(py::type::of(item).attr("__name__"))) +
                           ", not a str");
    }
    items.push_back(TextOf("data[" + std::to_string(items.size()) + "]", item));
    // A long iterable of str runs no Python code between items: Ctrl-C is answered here.
    if (items.size() % kItemsPerSignalCheck == 0 && PyErr_CheckSignals() != 0) {
      throw py::error_already_set();
    }
  }
  return items;
}

// How often a running draw_many or save_many looks for a signal (Ctrl-C) that Python has to
// answer.
constexpr auto kSignalCheckInterval = std::chrono::milliseconds(50);

// Error `error` of item `index`, its text led by the item's place: "data[3]: '12a4': character
// 3, 'a', is not a digit 0 to 9".
Error ItemError(std::size_t index, const Error& error, std::string_view name = "data") {
  return error.Reworded(std::string(name) + "[" + std::to_string(index) + "]: " + error.what());
}

py::list DrawMany(const py::iterable& data, const std::string& format, const std::string& kind,
                  const std::string& odd, const py::object& module_width,
                  const py::object& bar_height, bool label, const py::int_& font_size, bool bold,
                  const py::int_& quiet_zone, const py::int_& rotation, const py::int_& dpi,
                  const std::string& fg, const std::string& bg, const py::kwargs& keywords) {
  const Format chosen = FormatCalled(format);
  Drawing drawing = DrawingOf(module_width, bar_height, label, font_size, bold, quiet_zone,
                              rotation, dpi, fg, bg);
  const Symbolic symbolic = SymbolicOf(keywords, kind, odd, drawing, true);
  const EncodeOptions& encoding = symbolic.encoding;
  const std::vector<std::string> items = ItemsOf(data);
  // The files one after another in one buffer, each drawn into a buffer used again for the next,
  // so that drawing many takes no allocation per symbol beyond what Draw itself makes.
  std::vector<std::uint8_t> files;
  std::vector<std::size_t> ends(items.size());
  std::size_t drawn = 0;
  std::optional<py::error_already_set> interrupted;
  {
    py::gil_scoped_release unlocked;
    std::vector<std::uint8_t> file;
    std::string scratch;
    auto last_check = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < items.size(); drawn = ++i) {
      if (const auto now = std::chrono::steady_clock::now();
          now - last_check >= kSignalCheckInterval) {
        last_check = now;
        py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) {
          interrupted.emplace();  // takes the exception the handler raised
          break;
        }
      }
      try {
        InTerms(&drawing, HintKind(symbolic), [&] {
          Draw(DrawnDataOf(symbolic, items[i], scratch), encoding, drawing.options, chosen, file);
        });
      } catch (const Error& error) {
        throw ItemError(i, error);  // the failure in words, as draw() gives it
      }
      // Room for all the files at once, taken as the size of the first times their count (and an
      // eighth more, for files a little larger), so that the buffer is not moved and its pages
      // not faulted in again as it grows: it grows as it must only when the guess is short.
      if (i == 0) files.reserve(file.size() * (items.size() + items.size() / 8 + 1));
      files.insert(files.end(), file.begin(), file.end());
      ends[i] = files.size();
    }
  }
  if (interrupted) {
    files = {};  // nothing is returned: the memory goes back before Python answers the signal
    const py::object raised = interrupted->value();
    if (py::hasattr(raised, "add_note")) {
      raised.attr("add_note")("draw_many stopped after drawing " + std::to_string(drawn) + " of " +
                              std::to_string(items.size()) + " symbols; nothing is returned");
    }
    throw *interrupted;
  }
  py::list result(items.size());
  for (std::size_t i = 0, begin = 0; i < items.size(); begin = ends[i++]) {
    result[i] = py::bytes(reinterpret_cast<const char*>(files.data() + begin), ends[i] - begin);
  }
  return result;
}

// Refuses a save_many call before anything is written, with error 5 and what is wrong.
[[noreturn]] void RefuseNames(const std::string& why) {
  throw Error(ErrorCode::kInvalidCall, Cause::kUnspecified, why);
}

// Items whose data one thread checks, at the least, before the check is shared out.
constexpr std::size_t kItemsPerChecker = 2048;

// Refuses bad data (the first bad item's Error, led by its place) and two items that would name
// the same file before anything is written; the data is checked by up to `workers` threads, each
// a run of the items.
void CheckMany(const std::vector<std::string>& items, const NamePattern& names,
               const Symbolic& symbolic, int workers) {
  const EncodeOptions& encoding = symbolic.encoding;
  const std::size_t checkers = std::clamp<std::size_t>(items.size() / kItemsPerChecker, 1,
                                                       static_cast<std::size_t>(workers));
  const std::size_t share = (items.size() + checkers - 1) / checkers;
  std::vector<std::exception_ptr> failures(checkers);
  const auto check = [&](std::size_t checker) {
    const std::size_t end = std::min(items.size(), (checker + 1) * share);
    for (std::size_t i = checker * share; i < end; ++i) {
      try {
        InTerms(nullptr, HintKind(symbolic),
                [&] { Encode(SymbolDataOf(symbolic, items[i]), encoding); });
      } catch (const Error& error) {
        failures[checker] = std::make_exception_ptr(ItemError(i, error));
        return;
      } catch (...) {
        failures[checker] = std::current_exception();
        return;
      }
    }
  };
  {
    std::vector<std::jthread> others;
    for (std::size_t checker = 1; checker < checkers; ++checker)
      others.emplace_back(check, checker);
    check(0);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  if (!names.may_repeat()) return;
  std::vector<std::string> paths(items.size());
  std::unordered_map<std::string_view, std::size_t> first_with_name;
  for (std::size_t i = 0; i < items.size(); ++i) {
    names.Expand(static_cast<long>(i) + 1, items[i], paths[i]);
    const auto [earlier, fresh] = first_with_name.emplace(paths[i], i);
    if (!fresh) {
      RefuseNames("data[" + std::to_string(earlier->second) + "] and data[" + std::to_string(i) +
                  "] would both be written to " + Shown(paths[i]));
    }
  }
}

// Raises what made the item of `report` fail, as save() words it, led by the item's place.
[[noreturn]] void RaiseItemFailure(const BatchReport& report, const Drawing& drawing,
                                   DataKind kind) {
  const std::size_t index = static_cast<std::size_t>(report.number - 1);
  try {
    std::rethrow_exception(report.error);
  } catch (const Error& error) {
    throw ItemError(index, InPythonTerms(error, &drawing, kind));
  }
}

// Writes the files of `items` through the batch writer with the interpreter lock released,
// retaking it every kSignalCheckInterval to let Python run its signal handlers: an exception they
// raise (KeyboardInterrupt) stops the batch, the files in flight finished, and comes out of the
// call with a note of how many files were written. The first item that fails stops it too and
// raises what `raise` throws for its report.
void WriteMany(BatchWriter& writer, const std::vector<std::string>& items,
               const std::function<void(const BatchReport&)>& raise) {
  std::exception_ptr failure;
  std::optional<py::error_already_set> interrupted;
  auto last_check = std::chrono::steady_clock::now();
  writer.set_stop_at_failure(true)
      .on_report([&](const BatchReport& report) {
        if (report.outcome == BatchOutcome::kWritten || report.outcome == BatchOutcome::kNotDone) {
          return true;
        }
        try {
          raise(report);
        } catch (...) {
          if (!failure) failure = std::current_exception();
        }
        return false;
      })
      .on_tick(
          [&](const BatchSummary&) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last_check < kSignalCheckInterval) return true;
            last_check = now;
            py::gil_scoped_acquire locked;
            if (PyErr_CheckSignals() == 0) return true;
            interrupted.emplace();  // takes the exception the handler raised
            return false;
          },
          kSignalCheckInterval);
  BatchSummary summary;
  {
    py::gil_scoped_release unlocked;
    summary = writer.Run(items);
  }
  if (interrupted) {
    const py::object raised = interrupted->value();
    if (py::hasattr(raised, "add_note")) {
      raised.attr("add_note")("save_many stopped with " + std::to_string(summary.written) + " of " +
                              std::to_string(items.size()) +
                              " files written, each whole; the others were not written");
    }
    throw *interrupted;
  }
  if (failure) std::rethrow_exception(failure);
}

void SaveMany(const py::iterable& data, const PathArgument& named_pattern, const std::string& kind,
              const std::string& odd, int workers, const py::object& module_width,
              const py::object& bar_height, bool label, const py::int_& font_size, bool bold,
              const py::int_& quiet_zone, const py::int_& rotation, const py::int_& dpi,
              const std::string& fg, const std::string& bg, const py::kwargs& keywords) {
  Drawing drawing = DrawingOf(module_width, bar_height, label, font_size, bold, quiet_zone,
                              rotation, dpi, fg, bg);
  const Symbolic symbolic = SymbolicOf(keywords, kind, odd, drawing, true);
  const EncodeOptions& encoding = symbolic.encoding;
  const std::filesystem::path pattern = PathOf("pattern", named_pattern);
  const std::string shown = Shown(pattern.string());
  const Format format = FormatOfPattern(pattern);
  const NamePattern names(pattern.native());
  if (!names.varies()) {
    RefuseNames("the pattern " + shown +
                " names the same file for every item: put '~' (a digit of the item's number) or "
                "'{digits}' into it");
  }
  // Only digits may name files: other data may hold a slash or anything else.
  if (names.may_repeat() && encoding.kind() != DataKind::kDigits) {
    RefuseNames("the pattern " + shown + " names files by the items' digits ('{digits}'): with " +
                (symbolic.encoding.symbology() == Symbology::kCode128
                     ? "kind='" + kind + "'"
                     : "barcode='" + std::string(symbolic.barcode->name) + "'") +
                " put '~' (a digit of the item's number) in its place");
  }
  // The options were checked with the symbology's own ranges (SymbolicOf).
  BatchWriter writer(
      names, [&symbolic, &drawing, format](std::string_view item, std::vector<std::uint8_t>& out) {
        Draw(SymbolDataOf(symbolic, std::string(item)), symbolic.encoding, drawing.options, format,
             out);
      });
  writer.set_workers(workers);
  const std::vector<std::string> items = ItemsOf(data);
  {
    py::gil_scoped_release unlocked;
    CheckMany(items, names, symbolic, writer.workers());
  }
  WriteMany(writer, items, [&drawing, kind = HintKind(symbolic)](const BatchReport& report) {
    RaiseItemFailure(report, drawing, kind);
  });
}

// The options' part of a docstring: their ranges and defaults, from the library's own.
// The formats with transparency, from the library's table: "PNG, SVG, PDF and EPS".
std::string TransparentFormats() {
  std::vector<std::string> names;
  for (const FormatInfo& info : kFormats) {
    if (!info.transparency) continue;
    std::string name(info.name);
    for (char& c : name) c = static_cast<char>(c - 'a' + 'A');
    names.push_back(name);
  }
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += names[i];
  }
  return list;
}

// The formats' part of a docstring, from the library's table.
std::string FormatsDoc() {
  std::string doc = "Formats (the library's table): ";
  for (const FormatInfo& info : kFormats) {
    if (info.format != kFormats[0].format) doc += ", ";
    doc += "'" + std::string(info.name) + "' (" + (info.raster ? "raster" : "vector") +
           (info.transparency ? ", transparency" : "") + ")";
  }
  return doc + ".\n";
}

std::string OptionsDoc() {
  const RenderOptions defaults;
  const auto range = [](int low, int high) {
    return std::to_string(low) + " to " + std::to_string(high);
  };
  const auto flag = [](bool value) { return std::string(value ? "True" : "False"); };
  return "\nOptions (keyword-only):\n"
         "  module_width  the X dimension: dots (an int), or with dpi a str such as '0.33mm', "
         "'0.013in' or '13mil'; the nearest whole dots, " +
         range(kMinModuleWidth, kMaxModuleWidth) +
         " (default 2)\n"
         "  bar_height    dots, or with dpi a size on paper such as '15mm'; " +
         range(kMinBarHeight, kMaxBarHeight) +
         " dots (default 50)\n"
         "  label         the text under the bars (default " +
         flag(defaults.human_readable()) +
         ")\n"
         "  font_size     the label's size in points on paper (at dpi, else at 96 dpi), " +
         range(kMinFontSize, kMaxFontSize) +
         ", or 0 for a size that suits the module width (default 0)\n"
         "  bold          the label in bold (default " +
         flag(defaults.bold()) +
         ")\n"
         "  quiet_zone    modules of white on each side, " +
         range(kMinQuietZone, kMaxQuietZone) + ", or " + std::to_string(kAutoQuietZone) +
         " (the default) for the symbology's own: " +
         std::to_string(QuietZoneOf(Symbology::kCode128)) +
         " for Code 128, its minimum, 11 left of EAN-13, 4 round QR Code, 1 round Data Matrix\n"
         "  rotation      0, 90, 180 or 270 degrees clockwise, the whole image turned (default 0)\n"
         "  dpi           the printer's resolution, for sizes on paper and the font, and written "
         "into the file, " +
         range(kMinDpi, kMaxDpi) + "; 0 writes none (default " + std::to_string(defaults.dpi()) +
         ")\n"
         "  fg            the colour of the bars and the label, 'RRGGBB' (default '000000')\n"
         "  bg            the background's colour, 'RRGGBB' or 'transparent' (" +
         TransparentFormats() +
         "; white elsewhere) (default 'FFFFFF')\n\n"
         "A value outside its range raises Error 380 before anything is drawn; a colour pair "
         "that scanners may not read draws with a UserWarning.";
}

// The symbology keywords' part of a docstring, from their table: barcode= and those of `part`.
std::string SymbologyDoc(bool drawing, bool encoding) {
  std::string doc = "\nSymbology keywords (keyword-only):\n";
  if (encoding) {
    doc += "  barcode       the symbology: ";
    for (const SymbologyName& entry : kSymbologyNames) {
      if (entry.name != kSymbologyNames[0].name) doc += ", ";
      doc += "'" + std::string(entry.name) + "'";
    }
    doc += " (default 'code128'); what each takes:\n";
    for (const SymbologyName& entry : kSymbologyNames) {
      doc += "      " + std::string(entry.name) + ": " + std::string(entry.takes) + "\n";
    }
  }
  for (const SymbologyKeyword& keyword : kSymbologyKeywords) {
    if ((keyword.part == Part::kDrawing ? drawing : encoding) == false) continue;
    std::string name = keyword.name;
    name.resize(std::max<std::size_t>(name.size() + 1, 14), ' ');
    doc += "  " + name + NamesOf(keyword) + ": " + keyword.doc + "\n";
  }
  return doc +
         "A keyword given with a barcode it does not belong to raises Error 5 naming those it "
         "belongs to.\n";
}

// The names of the symbology keywords a call takes, for the wrapper that names a keyword a
// function does not take.
py::tuple SymbologyKeywordNames(bool drawing, bool encoding) {
  py::list names;
  if (encoding) names.append("barcode");
  for (const SymbologyKeyword& keyword : kSymbologyKeywords) {
    if ((keyword.part == Part::kDrawing ? drawing : encoding)) names.append(keyword.name);
  }
  return py::tuple(names);
}

// Defines a module function whose leading arguments come first and the options after them; its
// docstring ends with the options' ranges.
template <typename Function, typename... Leading>
void DefineDrawing(py::module_& module, const char* name, Function function, const char* doc,
                   Leading... leading) {
  const bool encodes = std::string_view(name) != "render";
  const std::string full_doc =
      std::string(doc) + FormatsDoc() + OptionsDoc() + SymbologyDoc(true, encodes);
  std::apply(
      [&](auto... options) {
        module.def(name, function, full_doc.c_str(), leading..., options...);
      },
      OptionArguments());
}

// The date of {today}: `date` (a datetime.date), or today for None.
std::tm TodayOf(const py::object& date) {
  if (date.is_none()) return Today();
  std::tm today{};
  today.tm_year = date.attr("year").cast<int>() - 1900;
  today.tm_mon = date.attr("month").cast<int>() - 1;
  today.tm_mday = date.attr("day").cast<int>();
  today.tm_isdst = -1;
  std::mktime(&today);  // the day of the week and of the year
  return today;
}

// A format a label is written as, by its name: error 5 for any other.
Format LabelFormatCalled(const std::string& format) {
  const Format chosen = FormatCalled(format);
  if (chosen == Format::kEps)
    RefuseArgument("format", format, "'png', 'bmp', 'svg', 'zpl' or 'pdf'");
  return chosen;
}

// The label of one row of `label`: `row` a mapping of column names to their text (None for no
// row), `counter` the {n} of the row, `date` a datetime.date for {today} (None for today), as
// the bytes of a file of one label.
py::bytes DrawLabel(const Label& label, const py::object& row, const std::string& format,
                    long long counter, const py::object& date, const std::string& zpl) {
  std::vector<std::string> columns, values;
  if (!row.is_none()) {
    for (const auto& [key, value] :
         py::cast<py::dict>(py::module_::import("builtins").attr("dict")(row))) {
      if (!PyUnicode_Check(key.ptr()) || !PyUnicode_Check(value.ptr())) {
        throw py::type_error("row maps the names of columns (str) to their text (str)");
      }
      columns.push_back(TextOf("row", key));
      values.push_back(TextOf("row", value));
    }
  }
  const Format chosen = LabelFormatCalled(format);
  if (zpl != "graphic" && zpl != "native") RefuseArgument("zpl", zpl, "'graphic' or 'native'");
  if (zpl == "native" && chosen != Format::kZpl) {
    RefuseArgument("zpl", zpl, "'graphic' unless format is 'zpl'");
  }
  const std::tm today = TodayOf(date);
  std::vector<std::uint8_t> bytes;
  {
    const py::gil_scoped_release unlocked;
    label.Check(columns);
    const LabelData data{columns, values, counter, today};
    if (zpl == "native") {
      AppendNativeLabelZpl(label, data, 1, bytes);
    } else {
      AppendLabelFile(label.Draw(data), chosen, bytes);
    }
  }
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The values of each row of `rows` for the layout's columns, in their order: a row is a mapping
// of the columns' names to their text (more keys are left alone) or a sequence of the columns'
// texts in the order of Label.columns. Error 5 naming the row for a column it lacks or a sequence
// of another length; TypeError for anything else.
std::vector<std::vector<std::string>> LabelRowsOf(const Label& label, const py::iterable& rows) {
  const std::vector<std::string>& columns = label.columns();
  std::vector<std::vector<std::string>> values;
  const py::object mapping = py::module_::import("collections.abc").attr("Mapping");
  for (const py::handle& row : rows) {
    const std::string place = "rows[" + std::to_string(values.size()) + "]";
    std::vector<std::string>& taken = values.emplace_back();
    taken.reserve(columns.size());
    const auto take = [&](const py::handle& value, const std::string& column) {
      if (!PyUnicode_Check(value.ptr())) {
        throw py::type_error(place + ": the column " + Shown(column) + " is " +
                             py::str(py::type::of(value).attr("__name__")).cast<std::string>() +
                             ", not str");
      }
      taken.push_back(TextOf(place, value));
    };
    if (py::isinstance(row, mapping)) {
      for (const std::string& column : columns) {
        const py::str key(column);
        if (!row.attr("__contains__")(key).cast<bool>()) {
          throw Error(ErrorCode::kInvalidCall, Cause::kBadRow,
                      place + ": the column " + Shown(column) + " the layout names is missing");
        }
        take(row[key], column);
      }
    } else if (PySequence_Check(row.ptr()) && !PyUnicode_Check(row.ptr()) &&
               !PyBytes_Check(row.ptr())) {
      const py::sequence sequence = py::reinterpret_borrow<py::sequence>(row);
      if (sequence.size() != columns.size()) {
        throw Error(ErrorCode::kInvalidCall, Cause::kBadRow,
                    place + ": a row of " + std::to_string(sequence.size()) +
                        " values for the layout's " + std::to_string(columns.size()) +
                        " columns (Label.columns)");
      }
      for (std::size_t i = 0; i < columns.size(); ++i) take(sequence[i], columns[i]);
    } else {
      throw py::type_error(place +
                           ": a row is a mapping of the columns' names to their text, or "
                           "a sequence of their texts, not " +
                           py::str(py::type::of(row).attr("__name__")).cast<std::string>());
    }
    if (values.size() % kItemsPerSignalCheck == 0 && PyErr_CheckSignals() != 0) {
      throw py::error_already_set();
    }
  }
  return values;
}

// Draws the label of each row and writes it whole to the file `pattern` names for it, through the
// batch writer as save_many writes symbols.
void SaveLabels(const Label& label, const py::iterable& rows, const PathArgument& named_pattern,
                long long start, long long step, const py::object& date, int workers) {
  const std::filesystem::path pattern = PathOf("pattern", named_pattern);
  const std::string shown = Shown(pattern.string());
  const Format format = FormatOfPattern(pattern);
  if (format == Format::kEps) {
    RefuseNames("the pattern " + shown +
                " names EPS files: a label is written as PNG, BMP, "
                "SVG, ZPL or PDF");
  }
  const NamePattern names(pattern.native());
  if (names.may_repeat()) {
    RefuseNames("the pattern " + shown +
                " names files by '{digits}', which a label has none of: put '~' (a digit of the "
                "row's number) in its place");
  }
  if (!names.varies()) {
    RefuseNames("the pattern " + shown +
                " names the same file for every row: put '~' (a digit of the row's number) "
                "into it");
  }
  const std::tm today = TodayOf(date);
  const std::vector<std::vector<std::string>> values = LabelRowsOf(label, rows);
  // The counter of each row, refused before anything is written when one would not fit.
  std::vector<long long> counters(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    long long steps = 0;
    if (__builtin_mul_overflow(step, static_cast<long long>(i), &steps) ||
        __builtin_add_overflow(start, steps, &counters[i])) {
      throw Error(ErrorCode::kInvalidCall, Cause::kBadRow,
                  "rows[" + std::to_string(i) + "]: the counter {n} would not fit a 64-bit number");
    }
  }
  // Each item is the row's index.
  std::vector<std::string> items(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) items[i] = std::to_string(i);
  const std::vector<std::string>& header = label.columns();
  BatchWriter writer(names, [&](std::string_view item, std::vector<std::uint8_t>& out) {
    const std::size_t i = std::stoul(std::string(item));
    out.clear();
    AppendLabelFile(label.Draw(LabelData{header, values[i], counters[i], today}), format, out);
  });
  writer.set_workers(workers);
  WriteMany(writer, items, [](const BatchReport& report) {
    const std::size_t index = static_cast<std::size_t>(report.number - 1);
    try {
      std::rethrow_exception(report.error);
    } catch (const Error& error) {
      throw ItemError(index, error, "rows");
    }
  });
}

// The classes Symbol and Bitmap.
void DefineTypes(py::module_& module) {
  py::class_<Symbol>(module, "Symbol",
                     "An encoded symbol: what it carries, its label and its module-width string. "
                     "Made by encode().")
      .def_property_readonly(
          "data", [](const Symbol& symbol) { return symbol.data(); },
          "What a scanner reads: the digits (with the leading zero of odd='pad'), the text, or "
          "for GS1 the AIs and their data with '\\x1d' (GS) for each separator.")
      .def_property_readonly(
          "label", [](const Symbol& symbol) { return symbol.label(); },
          "The text under the bars: the digits as given, the text with <NUL> to <US>, <DEL> and "
          "<80> to <9F> for characters that cannot be printed, or GS1's (01)... form.")
      .def_property_readonly("gs1", &Symbol::gs1,
                             "True for a GS1-128 symbol (FNC1 after the start character).")
      .def_property_readonly(
          "modules", [](const Symbol& symbol) { return symbol.modules(); },
          "The module-width string from the start character to the stop pattern: characters "
          "'1' to '4', bars at even indices, spaces at odd ones; no quiet zones.")
      .def_property_readonly("padded", &Symbol::padded,
                             "True when a leading zero was encoded in front of an odd count of "
                             "digits.")
      .def_property_readonly("module_count", &Symbol::module_count,
                             "The symbol's width in modules, without quiet zones.")
      .def(
          "__repr__",
          [](const Symbol& symbol) { return "<stripemark.Symbol '" + symbol.label() + "'>"; },
          "The symbol's label, for reading.");

  py::class_<Bitmap>(module, "Bitmap", py::buffer_protocol(),
                     "A one-bit image, one byte a pixel (0 black, 255 white), rows top first. "
                     "Made by render(). Its buffer is read-only, shaped (height, width), and "
                     "lends the pixels without copying: memoryview(bitmap), "
                     "PIL.Image.frombuffer('L', (bitmap.width, bitmap.height), bitmap, 'raw', "
                     "'L', 0, 1).")
      .def_property_readonly("width", &Bitmap::width, "The width in pixels.")
      .def_property_readonly("height", &Bitmap::height, "The height in pixels.")
      .def_property_readonly("dpi", &Bitmap::dpi, "The resolution to write into files, 0 for none.")
      .def(
          "pixel",
          [](const Bitmap& bitmap, int x, int y) {
            if (x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height()) {
              throw py::index_error("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                    ") lies outside the " + std::to_string(bitmap.width()) + " x " +
                                    std::to_string(bitmap.height()) + " image");
            }
            return bitmap.pixel(x, y);
          },
          "True when the pixel at (x, y) is black; (0, 0) is the top left. IndexError outside "
          "the image.",
          py::arg("x"), py::arg("y"))
      .def(
          "__repr__",
          [](const Bitmap& bitmap) {
            return "<stripemark.Bitmap " + std::to_string(bitmap.width()) + " x " +
                   std::to_string(bitmap.height()) + ">";
          },
          "The image's size, for reading.")
      .def_buffer([](const Bitmap& bitmap) {
        const py::ssize_t width = bitmap.width();
        const py::ssize_t height = bitmap.height();
        // The buffer is exported read-only, so the pixels are never written through it.
        return py::buffer_info(const_cast<std::uint8_t*>(bitmap.data().data()), 1,
                               py::format_descriptor<std::uint8_t>::format(), 2, {height, width},
                               {width, py::ssize_t{1}}, true);
      });

  py::class_<Label>(module, "Label",
                    "A label layout (a TOML file of text, barcodes, lines, boxes and images), "
                    "read and checked once, then drawn for many rows, from many threads. "
                    "Label(path) raises Error (errors 5 and 53) naming the file's line and the "
                    "reason for a layout that cannot be drawn.")
      .def(py::init([](const PathArgument& path) { return Label::FromFile(PathOf("path", path)); }),
           "Reads and checks the layout at `path` (str, bytes or os.PathLike); an image's "
           "relative path is taken from the layout's folder.",
           py::arg("path"))
      .def_property_readonly("width", &Label::width, "The label's width in dots.")
      .def_property_readonly("height", &Label::height, "The label's height in dots.")
      .def_property_readonly("dpi", &Label::dpi, "The printer's resolution, dots per inch.")
      .def_property_readonly(
          "columns",
          [](const Label& label) {
            py::list names;
            for (const std::string& name : label.columns()) names.append(py::str(name));
            return names;
          },
          "The columns the layout's fields name, in the order they first appear.")
      .def(
          "draw", &DrawLabel,
          "The label of one row: `row` maps each column the layout names to its text (a dict, "
          "or None for a layout without columns), `counter` is {n}, `date` (a datetime.date) "
          "{today}, by default today. `format` is 'png', 'bmp', 'svg', 'zpl' (one ^XA...^XZ label: "
          "with zpl='native' the printer's own text, barcode and box commands instead of the "
          "label's dots) or 'pdf' (one page). "
          "A column the layout names and the row lacks raises Error 5 naming the field's line; "
          "a row the layout cannot draw (data its barcode refuses, text too wide for its box) "
          "raises the Error naming the element.",
          py::arg("row") = py::none(), py::kw_only(), py::arg("format") = "png",
          py::arg("counter") = 1, py::arg("date") = py::none(), py::arg("zpl") = "graphic")
      .def("save_many", &SaveLabels,
           "Draws the label of each row of `rows` and writes it whole to the file `pattern` names "
           "for it ('~' a digit of the row's number from 1, '{shard:N}' its number modulo N), in "
           "the format of the pattern's extension (.png, .bmp, .svg, .zpl or .pdf), making missing "
           "folders; the files of `stripemark label --csv ... -o PATTERN`. A row is a mapping of "
           "the columns' names to their text, or a sequence of their texts in the order of "
           "`columns`; {n} is `start` for the first row and grows by `step`; `date` (a "
           "datetime.date) is {today}, by default today. The rows are checked before anything is "
           "written (a missing column, a sequence of another length: Error 5 naming the row); "
           "`workers` threads draw and write the files as save_many's do, with the interpreter "
           "lock released (Ctrl-C stops the call, the files in flight finished). The first row "
           "the layout cannot draw stops the call and raises its Error, led by its place "
           "('rows[3]: ...'); the files written before it stay.",
           py::arg("rows"), py::arg("pattern"), py::kw_only(), py::arg("start") = 1,
           py::arg("step") = 1, py::arg("date") = py::none(), py::arg("workers") = 1);
}

// The module's functions.
void DefineFunctions(py::module_& module) {
  DefineDrawing(module, "draw", &DrawBytes,
                "The file bytes of the symbol of `data` (of the kind and odd-count policy "
                "given, as for encode()), drawn and turned as the options say. `format` is "
                "'png', 'bmp', 'svg', 'pdf', 'eps' or 'zpl' (any case); any other raises "
                "Error 5. The interpreter lock is released while it draws, unless one of the "
                "thread's last two draws of the format took less than 100 us: handing the lock "
                "over would cost other threads more than they gain (draw_many releases it once "
                "for many).\n",
                py::arg("data"), py::kw_only(), py::arg("format") = "png",
                py::arg("kind") = "digits", py::arg("odd") = "exact");
  DefineDrawing(
      module, "save", &SaveFile,
      "Draws the symbol of `data` (of the kind and odd-count policy given, as for "
      "encode()) and writes it to `path` (str, bytes or os.PathLike: the operating system's "
      "bytes, as os.fsencode gives them) in the format of its "
      "extension: .png, .bmp, .svg, .pdf, .eps or .zpl, any case; any other raises Error 5. "
      "The file is "
      "written whole: it takes the place of what was there only once every byte is "
      "written, so a failed save leaves whatever was there. A file that cannot be written "
      "raises FileError (errors 53 to 76), the OSError of its cause with its filename: "
      "FileNotFoundError for a missing folder, PermissionError, IsADirectoryError. A path "
      "with a NUL byte raises ValueError (Error 5) as os does, a str with a lone surrogate "
      "UnicodeEncodeError as os.fsencode does, each naming the argument.\n",
      py::arg("data"), py::arg("path"), py::kw_only(), py::arg("kind") = "digits",
      py::arg("odd") = "exact");
  DefineDrawing(module, "draw_many", &DrawMany,
                "The file bytes of the symbol of each str in `data` (any iterable; of the "
                "kind and odd-count policy given, as for encode()), as draw() gives them one by "
                "one, in a list in the same order. The "
                "interpreter lock is released once for all of them, so threads that each draw "
                "many symbols draw in parallel. The first item that cannot be drawn raises "
                "the Error draw() would raise, its text led by the item's place "
                "(\"data[3]: '12a4': character 3, 'a', is not a digit 0 to 9\"); nothing is "
                "returned then. The lock is taken again every 50 ms to run Python's signal "
                "handlers: Ctrl-C stops the call within a fraction of a second, nothing "
                "returned, and the KeyboardInterrupt carries a note of how many symbols were "
                "drawn.\n",
                py::arg("data"), py::kw_only(), py::arg("format") = "png",
                py::arg("kind") = "digits", py::arg("odd") = "exact");
  DefineDrawing(module, "save_many", &SaveMany,
                "Draws the symbol of each str in `data` (any iterable; of the kind and odd-count "
                "policy given) and writes "
                "it, as save() does, to the file `pattern` names for it: each run of '~' "
                "stands for the item's number (the first is 1), zero-padded to the run's "
                "length, '{digits}' for its digits (kind='digits' only) and '{shard:N}' for its "
                "number modulo N, which spreads the files over N folders ('labels/~~~~~.png' "
                "names the first "
                "'labels/00001.png'); the format is the pattern's extension, and missing "
                "folders of a file's path are made. `workers` threads draw and write the files "
                "(1, the default, draws them one after another in order; 0 takes 4 for each "
                "folder the pattern reaches, at most one per core, as the command's --batch "
                "does; at most 256), with the interpreter "
                "lock released, taken again every 50 ms to run Python's signal handlers: "
                "Ctrl-C stops the call within a fraction of a second, the files in flight "
                "finished whole, and the KeyboardInterrupt carries a note of how many files "
                "were written. Before anything is written, a pattern "
                "that names one file for every item, an unknown extension, two items that "
                "would name the same file (Error 5) and bad data (the Error draw() would "
                "raise, its text led by the item's place, 'data[3]: ...') are refused. A file "
                "that cannot be written raises its Error, led by the item's place, and stops "
                "the call: the files of the items before it stay written, each whole (and with "
                "more than one worker, some after it may be written too).\n",
                py::arg("data"), py::arg("pattern"), py::kw_only(), py::arg("kind") = "digits",
                py::arg("odd") = "exact", py::arg("workers") = 1);
  const std::string encode_doc =
      "The symbol of `data`, in the fewest symbol characters Code 128 allows. kind='digits' "
      "(the characters 0 to 9; any other raises Error 13), 'text' (any text of U+0000 to "
      "U+00FF; Latin-1 goes through FNC4, which many scanners read only when told to) or "
      "'gs1' (element strings, each AI in parentheses: '(01)09501101530003(17)261231'). An "
      "odd count of digits is encoded as given (odd='exact'), with a leading zero as the "
      "PicBox control does (odd='pad'; a scanner then reads the zero too, the label stays "
      "as given) or refused with Error 5 (odd='refuse'). Bad data raises Error 5 naming "
      "the value, what is wrong and the character's position; more than 1000 characters "
      "raise Error 6. Other symbologies with barcode= (see draw()) and their encoding "
      "keywords.\n" +
      SymbologyDoc(false, true);
  module.def("encode", &EncodeData, encode_doc.c_str(), py::arg("data"), py::kw_only(),
             py::arg("kind") = "digits", py::arg("odd") = "exact");
  DefineDrawing(module, "render", &RenderSymbol,
                "The image of an encoded symbol: quiet zones, bars and label, turned "
                "as `rotation` says.\n",
                py::arg("symbol"), py::kw_only());
}

}  // namespace
}  // namespace stripemark::python

PYBIND11_MODULE(stripemark, module) {
  using namespace stripemark;
  using namespace stripemark::python;
  module.doc() =
      "Code 128 barcodes of digits, of any text or of GS1 element strings (GS1-128), drawn with "
      "their text under the bars, turned, and encoded as PNG, BMP, SVG, PDF, EPS or ZPL bytes: "
      "the same bytes as the C++ library. Data and option errors raise stripemark.Error (a "
      "ValueError); a file that cannot be written raises stripemark.FileError, also the OSError "
      "of its cause (FileNotFoundError, PermissionError, IsADirectoryError), its filename set.";
  module.attr("__version__") = kVersion;
  for (const char* name :
       {"Error", "FileError", "FolderNotFoundError", "FilePermissionError", "IsAFolderError"}) {
    module.attr(name) = ErrorClass(name);
  }
  py::register_exception_translator([](std::exception_ptr raised) {
    try {
      if (raised) std::rethrow_exception(raised);
    } catch (const Error& error) {
      RaiseError(error);
    }
  });
  DefineTypes(module);
  DefineFunctions(module);
  for (const char* name : {"draw", "save", "draw_many", "save_many", "encode", "render"}) {
    const std::string_view named = name;
    module.attr(name) = ErrorClass("keywords_named")(  // made with the classes
        module.attr(name), SymbologyKeywordNames(named != "encode", named != "render"));
  }
}
