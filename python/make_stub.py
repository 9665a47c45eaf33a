#!/usr/bin/python3
"""Writes the type stub of the built module `tavrel` from the signatures that
pybind11 puts at the head of every docstring.

    make_stub.py OUT.pyi        (with the module importable)

Arrays, written numpy.ndarray[uint8, 2-D] in the signatures, become
numpy.typing.NDArray[numpy.uint8]; the rank stays in the docstrings.
"""
import re
import sys

import tavrel

ARRAY = re.compile(r"numpy\.ndarray\[(\w+), \d-D\]")


def annotation(text):
    text = ARRAY.sub(r"NDArray[numpy.\1]", text)
    text = text.replace("tavrel.", "")
    return text


def signatures(name, doc):
    """The (parameters, return) of each overload in a pybind11 docstring."""
    found = []
    for line in (doc or "").splitlines():
        m = re.match(r"^(?:\d+\. )?" + re.escape(name) + r"\((.*)\) -> (.+)$", line.strip())
        if m:
            found.append((annotation(m.group(1)), annotation(m.group(2))))
    return found


def function(out, name, doc, indent="", decorator=None):
    sigs = signatures(name, doc)
    for params, ret in sigs:
        if len(sigs) > 1:
            out.append(f"{indent}@overload")
        if decorator:
            out.append(f"{indent}{decorator}")
        out.append(f"{indent}def {name}({params}) -> {ret}: ...")


def is_function(obj):
    return type(obj).__name__ in ("builtin_function_or_method", "instancemethod")


def klass(out, name, cls):
    bases = "(OSError)" if issubclass(cls, BaseException) else ""
    out.append(f"class {name}{bases}:")
    body = []
    members = getattr(cls, "__members__", None)
    if members is not None:
        for member in members:
            body.append(f"    {member}: ClassVar[{name}]")
        body.append("    def __init__(self, value: int) -> None: ...")
        body.append("    def __int__(self) -> int: ...")
        body.append("    @property\n    def name(self) -> str: ...")
        body.append("    @property\n    def value(self) -> int: ...")
    elif issubclass(cls, BaseException):
        body.append("    filename: str")
        body.append("    strerror: str")
    else:
        for attr, obj in cls.__dict__.items():
            if isinstance(obj, property):
                m = re.search(r"\) -> (.+)$", (obj.fget.__doc__ or "").splitlines()[0]) if obj.fget else None
                body.append(f"    {attr}: {annotation(m.group(1)) if m else 'Any'}")
            elif isinstance(obj, staticmethod):
                function(body, attr, obj.__func__.__doc__, "    ", "@staticmethod")
            elif is_function(obj) and (not attr.startswith("__") or attr in (
                    "__init__", "__bool__", "__enter__", "__exit__", "__repr__")):
                function(body, attr, obj.__doc__, "    ")
    out.extend(body or ["    ..."])
    out.append("")


def main(path):
    out = [
        "# Type stub of the module tavrel, written by python/make_stub.py from the built module.",
        "import os",
        "from typing import Any, ClassVar, List, Literal, Optional, Tuple, overload",
        "",
        "import numpy",
        "from numpy.typing import NDArray",
        "",
        "__version__: str",
        "",
    ]
    names = sorted(n for n in dir(tavrel) if not n.startswith("__"))
    for name in names:
        obj = getattr(tavrel, name)
        if isinstance(obj, type):
            klass(out, name, obj)
    for name in names:
        obj = getattr(tavrel, name)
        if is_function(obj):
            function(out, name, obj.__doc__)
        elif isinstance(obj, (int, str)) and not isinstance(obj, bool):
            out.append(f"{name}: {type(obj).__name__}")
        elif isinstance(obj, list):
            out.append(f"{name}: List[str]")
        elif type(obj).__module__ == "tavrel":
            out.append(f"{name}: {type(obj).__name__}")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
