"""The module's surface: its stub file, its docstrings and the README's example."""

import ast
import contextlib
import io
import os
import pathlib
import re

import pytest

import stripemark
from conftest import zbar_read

ROOT = pathlib.Path(__file__).parents[2]
STUB = ast.parse((ROOT / "python" / "stripemark.pyi").read_text())


def stub_functions():
    return {node.name: node for node in STUB.body if isinstance(node, ast.FunctionDef)}


def stub_classes():
    return {node.name: node for node in STUB.body if isinstance(node, ast.ClassDef)}


def public_names(namespace):
    return {name for name in dir(namespace) if not name.startswith("_")}


def parameters(function):
    """Name, kind and default of each parameter of a parsed function."""
    arguments = function.args
    positional = arguments.posonlyargs + arguments.args
    defaults = [None] * (len(positional) - len(arguments.defaults)) + arguments.defaults
    result = [(a.arg, "positional", d and ast.literal_eval(d))
              for a, d in zip(positional, defaults)]
    result += [(a.arg, "keyword", d and ast.literal_eval(d))
               for a, d in zip(arguments.kwonlyargs, arguments.kw_defaults)]
    return result


def runtime_signature(function):
    """The signature pybind11 writes on the first line of a function's docstring, parsed."""
    first_line = function.__doc__.split("\n", 1)[0]
    return ast.parse(f"def {first_line}: pass").body[0]


def symbology_keywords(function):
    """The names the docstring's section of symbology keywords lists."""
    doc = function.__doc__
    section = doc[doc.index("Symbology keywords (keyword-only):"):]
    return set(re.findall(r"^  (\w+) ", section, re.M))


def test_the_stub_names_what_the_module_holds():
    assert set(stub_functions()) | set(stub_classes()) == public_names(stripemark)
    annotated = {node.target.id for node in STUB.body if isinstance(node, ast.AnnAssign)}
    assert "__version__" in annotated
    assert re.fullmatch(r"\d+\.\d+\.\d+", stripemark.__version__)


@pytest.mark.parametrize("name", ["draw", "save", "encode", "render"])
def test_stub_functions_take_the_modules_parameters_and_defaults(name):
    # The symbology keywords come through **kwargs: the stub names them where the signature has
    # **kwargs, and the docstring's section lists them.
    keywords = symbology_keywords(getattr(stripemark, name))
    assert keywords, name
    stub = [p for p in parameters(stub_functions()[name]) if p[0] not in keywords]
    assert stub == parameters(runtime_signature(getattr(stripemark, name)))
    assert {p[0] for p in parameters(stub_functions()[name])} >= keywords


@pytest.mark.parametrize("name", ["Symbol", "Bitmap"])
def test_stub_classes_have_the_modules_members(name):
    members = {node.name for node in stub_classes()[name].body if isinstance(node, ast.FunctionDef)}
    assert members - {"__buffer__", "__init__"} == public_names(getattr(stripemark, name))


def test_the_option_defaults_are_the_libraries():
    # The docstrings print the library's defaults and ranges; the signatures take the defaults.
    documented = dict(re.findall(r"^  (\w+) .*\(default (\w+)", stripemark.draw.__doc__, re.M))
    signature = {name: default
                 for name, _, default in parameters(runtime_signature(stripemark.draw))}
    stub = {name: default for name, _, default in parameters(stub_functions()["draw"])}
    for name, default in documented.items():
        # A symbology keyword's default is the stub's, where it is a value (not "...").
        given = signature[name] if name in signature else stub[name]
        if given is not Ellipsis:
            assert str(given) == default, name
    assert "check" in documented and "quiet_zone" in signature


def documented_objects():
    """The module, its functions and classes, and the members each class defines itself."""
    yield stripemark
    for name in public_names(stripemark):
        value = getattr(stripemark, name)
        yield value
        if isinstance(value, type):
            for member, defined in vars(value).items():
                if not member.startswith("_") or member in ("__init__", "__reduce__", "__repr__"):
                    yield defined


def test_every_function_class_and_member_has_a_docstring():
    for value in documented_objects():
        doc = value.__doc__ or ""
        # pybind11 puts the signature first; the description must follow it.
        signed = doc.startswith(getattr(value, "__name__", "?") + "(")
        text = doc.split("\n", 1)[1] if signed else doc
        assert text.strip(), value


def readme_example():
    readme = (ROOT / "README.md").read_text()
    section = readme.split("## Use it from Python", 1)[1].split("\n## ", 1)[0]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_the_readme_example_runs(tmp_path, monkeypatch):
    code = readme_example()
    assert len([line for line in code.splitlines() if line.strip()]) == 5
    monkeypatch.chdir(tmp_path)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(compile(code, "README.md", "exec"), {})
    written = sorted(os.listdir(tmp_path))
    assert written, "the example writes a file"
    for name in written:
        assert zbar_read(tmp_path / name) == "12345678901234567890"
    assert out.getvalue().strip()
