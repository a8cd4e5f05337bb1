"""Writes the C++ of one module: wire data, data views and serializers (the shared header), plain
types and interfaces (the main header) and their out-of-line code (the source), each output by a
generator of its own."""

from weft_codegen_main_header import MainHeaderGenerator
from weft_codegen_shared_header import SharedHeaderGenerator
from weft_codegen_source import SourceGenerator


class ModuleGenerator(SharedHeaderGenerator, MainHeaderGenerator, SourceGenerator):
    """All three outputs of one module."""
