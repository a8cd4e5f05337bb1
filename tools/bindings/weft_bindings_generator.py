#!/usr/bin/env python3
"""Writes the C++ bindings of one interface definition file.

usage: weft_bindings_generator.py --root REPO --out GEN_DIR path/to/file.weft

Writes GEN_DIR/path/to/file.weft-shared.h, file.weft.h and file.weft.cc.
"""

import argparse
import os
import sys

# The generator runs from the source tree; keep it free of bytecode caches.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from weft_codegen import ModuleGenerator  # noqa: E402
from weft_parser import DefinitionError, load  # noqa: E402


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--depfile", help="where to list the definition file and its imports")
    parser.add_argument("definition")
    args = parser.parse_args()
    try:
        module = load(args.definition, args.root)
        generator = ModuleGenerator(module)
    except DefinitionError as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    rel = module.include_path
    write_if_changed(os.path.join(args.out, rel + "-shared.h"),
                     generator.shared_header(rel + "-shared.h"))
    write_if_changed(os.path.join(args.out, rel + ".h"), generator.main_header(rel + ".h"))
    write_if_changed(os.path.join(args.out, rel + ".cc"), generator.source(rel + ".h"))
    if args.depfile:
        # The definition itself heads the list: ninja takes a depfile without dependencies for
        # a missing one and would regenerate on every build.
        target = os.path.join(args.out, rel + "-shared.h")
        deps = " ".join([module.path] + sorted(imported_paths(module)))
        write_if_changed(args.depfile, f"{target}: {deps}\n")
    return 0


def imported_paths(module, seen=None):
    seen = set() if seen is None else seen
    for imported in module.imports:
        if imported.path not in seen:
            seen.add(imported.path)
            imported_paths(imported, seen)
    return seen


if __name__ == "__main__":
    sys.exit(main())
