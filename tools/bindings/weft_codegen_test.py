#!/usr/bin/env python3
"""Tests of the bindings generator: each output of the test protocols against its golden copy,
and the refusal of malformed definitions with the line and reason.

usage: weft_codegen_test.py --root REPO [--update]

--update rewrites the golden copies from the generator (review the diff before committing).
"""

import argparse
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from weft_codegen import ModuleGenerator  # noqa: E402
from weft_parser import DefinitionError, load  # noqa: E402

GOLDEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "testdata", "golden")
DEFINITIONS = ["platform/weft/test/toy.weft", "platform/weft/test/toy_privileged.weft"]
ROOT = None
UPDATE = False


def outputs(definition):
    """(golden file name, generated text) of each output of one definition."""
    module = load(definition, ROOT)
    generator = ModuleGenerator(module)
    rel = module.include_path
    base = os.path.basename(rel)
    return [
        (base + "-shared.h", generator.shared_header(rel + "-shared.h")),
        (base + ".h", generator.main_header(rel + ".h")),
        (base + ".cc", generator.source(rel + ".h")),
    ]


def first_difference(expected, actual):
    expected_lines = expected.split("\n")
    actual_lines = actual.split("\n")
    for number, (want, got) in enumerate(zip(expected_lines, actual_lines), 1):
        if want != got:
            return f"line {number}:\n  golden:    {want}\n  generated: {got}"
    return f"lengths differ: {len(expected_lines)} golden lines, {len(actual_lines)} generated"


class GoldenOutputTest(unittest.TestCase):
    def test_every_output_matches_its_golden_copy(self):
        for definition in DEFINITIONS:
            for name, text in outputs(definition):
                path = os.path.join(GOLDEN_DIR, name)
                if UPDATE:
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text)
                    continue
                with self.subTest(output=name):
                    with open(path, encoding="utf-8") as f:
                        golden = f.read()
                    if golden != text:
                        self.fail(f"{name} differs from its golden copy at "
                                  f"{first_difference(golden, text)}")


# Each malformed definition, the line the error names, and the reason it gives.
BAD_DEFINITIONS = [
    ("no module", "struct A { int32 x; };\n", 1, "missing module declaration"),
    ("stray character", "module m;\nstruct A { int32 x; } $\n", 2, "unexpected '$'"),
    ("unterminated struct", "module m;\nstruct A {\n  int32 x;\n", 3, "expected a name"),
    ("declared twice", "module m;\nstruct A { int32 x; };\nstruct A { int32 y; };\n", 3,
     "A declared twice"),
    ("unknown option", "module m;\noption colour = blue;\n", 2, "unknown option colour"),
    ("bad option value", "module m;\noption enum_range = wide;\n", 2,
     "option enum_range takes one of"),
    ("negative enumerator", "module m;\nenum E { kA = -1 };\n", 2,
     "enum E: negative values need option enum_range = signed"),
    ("extensible without default", "module m;\n[Extensible] enum E { kA, kB };\n", 2,
     "enum E: an Extensible enum needs a [Default] enumerator"),
    ("native with enumerators", "module m;\n[Native] enum E { kA };\n", 2, "expected ';'"),
    ("native with another attribute", "module m;\n[Native, TextForm] enum E;\n", 2,
     "enum E: a Native enum takes no other attribute"),
    ("sync without reply", "module m;\ninterface I {\n  [Sync] Go(int32 x) @0x1 hash 0x2;\n};\n",
     None, "Go: a sync method needs a reply"),
    ("unknown interface attribute", "module m;\n[Sync] interface I {\n  Go() @0x1 hash 0x2;\n};\n",
     2, "interface I: the interface attribute is Capturable"),
    ("capturable declaration", "module m;\n[Capturable] interface I;\n", 2,
     "interface I: a declared interface takes no attribute"),
    ("unknown type", "module m;\nstruct A { Missing m; };\n", None, "A.m: unknown type Missing"),
    ("array of bool", "module m;\nstruct A { array<bool> flags; };\n", None,
     "A.flags: arrays of bool are not supported"),
    ("nullable scalar", "module m;\nstruct A { int32? x; };\n", None,
     "nullable scalars are not supported"),
]


class ParseErrorTest(unittest.TestCase):
    def test_malformed_definitions_are_refused_with_line_and_reason(self):
        with tempfile.TemporaryDirectory() as root:
            for name, text, line, reason in BAD_DEFINITIONS:
                with self.subTest(name):
                    path = os.path.join(root, "bad.weft")
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text)
                    with self.assertRaises(DefinitionError) as raised:
                        load("bad.weft", root)
                    message = str(raised.exception)
                    self.assertIn(reason, message)
                    if line is not None:
                        self.assertTrue(message.startswith(f"{path}:{line}: "), message)


def main():
    global ROOT, UPDATE
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--update", action="store_true")
    args, rest = parser.parse_known_args()
    ROOT = os.path.abspath(args.root)
    UPDATE = args.update
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
