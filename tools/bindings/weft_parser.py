"""Reads interface definition files (.weft) into a small model.

The format, by example:

    // Comments run to the end of the line.
    module toy.wire;                        // C++ namespace toy::wire, names "toy.wire.X"
    option interface_info_alignment = 4;    // module settings (see MODULE_OPTIONS)
    import "platform/weft/test/other.weft"; // types of another module
    typemap Point = gfx::Point "platform/gfx/point.h" "platform/gfx/wire/point_traits.h";

    enum Color { kRed = 0, kGreen = 1, kBlue };
    [Extensible] enum Mood { kCalm, kCheerful, [Default] kUnknown };
    [TextForm] enum Side { kLeft, kRight };  // with ToString and operator<<
    [Native] enum Format;                   // another library's int32 enum, read by its traits
    struct Point { int32 x; int32 y; };
    union Shape { Point point; float radius; };
    interface Toy {
      Ping(int32 value) @0x0A0B0C0D hash 0x11223344;
      [Sync, NoInterrupt, Unlimited] Echo(string text) => (string text) @0x2 hash 0x3;
    };
    interface Elsewhere;                    // defined in a module not imported here
    struct Options { bool enabled = true; };  // a default of the plain struct's member

Types: bool int8 uint8 int16 uint16 int32 uint32 int64 uint64 float double string handle
pipe, named enums / structs / unions, array<T>, array<T, N>, map<K, V>, pending_remote<I>,
pending_receiver<I>, pending_associated_remote<I>, pending_associated_receiver<I>; a trailing
? makes a field nullable. An Extensible enum passes validation with any value, and a value
this end does not know reads as its [Default] enumerator. A Native enum has no enumerators:
any value passes validation and its typemap's EnumTraits alone decide what reads.
"""

import os
import re

# Settings that differ between the two protocol families. Defaults are those of the compositing
# protocol; the privileged interfaces set the other values.
MODULE_OPTIONS = {
    # Alignment of pending remotes (interface infos): 8 or 4.
    "interface_info_alignment": 8,
    # Highest address at which an array may start: "inclusive" refuses starts above 2^64 - 8,
    # "exclusive" above 2^64 - 9.
    "array_start_limit": "inclusive",
    # Enum range test: "unsigned" (no negative enumerators allowed) or "signed".
    "enum_range": "unsigned",
    # When a map's header is compared with {24, 0}: "after_claim" (the size it claims is checked
    # against the data first, code 2) or "before_claim" (code 3 before anything is claimed).
    "map_header_check": "after_claim",
    # Name suffixes of the sync reply handler and of the forwarding testing aid.
    "sync_reply_suffix": "SyncResponseReader",
    "testing_forwarder_suffix": "ForwarderForTesting",
}

SCALARS = {
    # name: (C++ type, size, alignment)
    "int8": ("int8_t", 1, 1),
    "uint8": ("uint8_t", 1, 1),
    "int16": ("int16_t", 2, 2),
    "uint16": ("uint16_t", 2, 2),
    "int32": ("int32_t", 4, 4),
    "uint32": ("uint32_t", 4, 4),
    "int64": ("int64_t", 8, 8),
    "uint64": ("uint64_t", 8, 8),
    "float": ("float", 4, 4),
    "double": ("double", 8, 8),
}

HANDLE_KINDS = ("pending_remote", "pending_receiver", "pending_associated_remote",
                "pending_associated_receiver")


class DefinitionError(Exception):
    pass


class Type:
    """kind: scalar, bool, enum, struct, union, array, map, string, handle."""

    def __init__(self, kind, name=None, element=None, key=None, value=None, fixed=0,
                 ref=None, handle_kind=None, nullable=False):
        self.kind = kind
        self.name = name
        self.element = element
        self.key = key
        self.value = value
        self.fixed = fixed
        self.ref = ref
        self.handle_kind = handle_kind
        self.nullable = nullable


class Field:
    def __init__(self, name, type_, position, default=None):
        self.name = name
        self.type = type_
        self.position = position  # 1-based, declaration order
        self.default = default  # C++ initializer of the plain struct's member, or None
        self.offset = None
        self.bit = None


class Enum:
    kind = "enum"

    def __init__(self, module, name, values, default=None, text_form=False, native=False):
        self.module = module
        self.name = name
        self.values = values  # [(name, int)]
        # [TextForm]: ToString and operator<< print the enumerator's name (names sharing a
        # value as "{A, B}"), any other value as "Unknown <Enum> value: <n>".
        self.text_form = text_form
        # Extensible enums pass validation with any value; a value this end does not know
        # reads as the enumerator `default`.
        self.default = default
        self.native = native

    @property
    def extensible(self):
        return self.default is not None

    @property
    def unchecked(self):
        """Whether the validator takes any value of this enum."""
        return self.extensible or self.native


class Struct:
    kind = "struct"

    def __init__(self, module, name, fields):
        self.module = module
        self.name = name
        self.fields = fields
        self.size = None


class Union:
    kind = "union"

    def __init__(self, module, name, fields):
        self.module = module
        self.name = name
        self.fields = fields


class Method:
    def __init__(self, name, index, params, response, ordinal, hash_, attributes):
        self.name = name
        self.index = index
        self.params = params
        self.response = response  # None: one-way
        self.ordinal = ordinal
        self.hash = hash_
        self.sync = "Sync" in attributes
        self.no_interrupt = "NoInterrupt" in attributes
        self.unlimited = "Unlimited" in attributes


class Interface:
    kind = "interface"

    def __init__(self, module, name, methods, attributes=()):
        self.module = module
        self.name = name
        self.methods = methods  # None: declared here, defined in another module
        # Its requests may be read on another sequence: the bindings write the capture that
        # keeps each call for the bound sequence to make.
        self.capturable = "Capturable" in attributes

    @property
    def forward(self):
        return self.methods is None


class Module:
    def __init__(self, path, include_path):
        self.path = path
        self.include_path = include_path  # repository-relative path of the definition file
        self.name = None
        self.options = dict(MODULE_OPTIONS)
        self.imports = []
        self.typemaps = {}  # wire name -> (C++ type, [headers])
        self.kinds = {}  # name -> Enum / Struct / Union / Interface
        self.order = []

    @property
    def namespace(self):
        return "::".join(self.name.split("."))

    def lookup(self, name):
        if name in self.kinds:
            return self.kinds[name]
        for imported in self.imports:
            if name in imported.kinds:
                return imported.kinds[name]
        return None

    def typemap_of(self, kind):
        for module in [self] + self.imports:
            if kind.module is module and kind.name in module.typemaps:
                return module.typemaps[kind.name]
        return None


TOKEN = re.compile(r"""
    (?P<space>\s+|//[^\n]*)
  | (?P<string>"[^"\n]*")
  | (?P<number>-?0[xX][0-9a-fA-F]+|-?[0-9]+)
  | (?P<name>[A-Za-z_][A-Za-z0-9_.:]*)
  | (?P<arrow>=>)
  | (?P<punct>[{}()<>\[\],;=?@])
""", re.VERBOSE)


def tokenize(text, path):
    tokens = []
    pos = 0
    line = 1
    while pos < len(text):
        match = TOKEN.match(text, pos)
        if not match:
            raise DefinitionError(f"{path}:{line}: unexpected {text[pos]!r}")
        kind = match.lastgroup
        value = match.group(kind)
        if kind != "space":
            tokens.append((kind, value, line))
        line += value.count("\n")
        pos = match.end()
    return tokens


class Parser:
    def __init__(self, module, tokens):
        self.module = module
        self.tokens = tokens
        self.pos = 0

    def error(self, message):
        line = self.tokens[min(self.pos, len(self.tokens) - 1)][2] if self.tokens else 0
        raise DefinitionError(f"{self.module.path}:{line}: {message}")

    def peek(self, offset=0):
        if self.pos + offset < len(self.tokens):
            return self.tokens[self.pos + offset][1]
        return None

    def take(self, expected=None):
        if self.pos >= len(self.tokens):
            self.error("unexpected end of file")
        value = self.tokens[self.pos][1]
        if expected is not None and value != expected:
            self.error(f"expected {expected!r}, found {value!r}")
        self.pos += 1
        return value

    def take_kind(self, kind):
        if self.pos >= len(self.tokens) or self.tokens[self.pos][0] != kind:
            self.error(f"expected a {kind}")
        return self.take()

    def number(self):
        return int(self.take_kind("number"), 0)

    def parse(self, loader):
        while self.pos < len(self.tokens):
            word = self.take()
            if word == "module":
                self.module.name = self.take_kind("name")
                self.take(";")
            elif word == "option":
                self.parse_option()
            elif word == "import":
                path = self.take_kind("string")[1:-1]
                self.take(";")
                self.module.imports.append(loader(path))
            elif word == "typemap":
                self.parse_typemap()
            elif word == "enum":
                self.add(self.parse_enum([]))
            elif word == "[":
                self.pos -= 1
                attributes = self.parse_attributes()
                if self.peek() == "interface":
                    self.take("interface")
                    self.add(self.parse_interface(attributes))
                else:
                    self.take("enum")
                    self.add(self.parse_enum(attributes))
            elif word == "struct":
                name = self.take_kind("name")
                self.add(Struct(self.module, name, self.parse_fields("{", "}")))
                self.take(";")
            elif word == "union":
                name = self.take_kind("name")
                self.add(Union(self.module, name, self.parse_fields("{", "}")))
                self.take(";")
            elif word == "interface":
                self.add(self.parse_interface())
            else:
                self.error(f"unexpected {word!r}")
        if not self.module.name:
            self.error("missing module declaration")

    def add(self, kind):
        if kind.name in self.module.kinds:
            self.error(f"{kind.name} declared twice")
        self.module.kinds[kind.name] = kind
        self.module.order.append(kind)

    def parse_option(self):
        name = self.take_kind("name")
        self.take("=")
        if name not in MODULE_OPTIONS:
            self.error(f"unknown option {name}")
        value = self.take()
        self.take(";")
        default = MODULE_OPTIONS[name]
        self.module.options[name] = int(value, 0) if isinstance(default, int) else value
        allowed = {
            "interface_info_alignment": (4, 8),
            "array_start_limit": ("inclusive", "exclusive"),
            "enum_range": ("unsigned", "signed"),
            "map_header_check": ("after_claim", "before_claim"),
        }
        if name in allowed and self.module.options[name] not in allowed[name]:
            self.error(f"option {name} takes one of {allowed[name]}")

    def parse_typemap(self):
        wire_name = self.take_kind("name")
        self.take("=")
        cpp_type = self.take_kind("name")
        headers = []
        while self.peek() != ";":
            headers.append(self.take_kind("string")[1:-1])
        self.take(";")
        self.module.typemaps[wire_name] = (cpp_type, headers)

    def parse_attributes(self):
        attributes = []
        if self.peek() == "[":
            self.take("[")
            while self.peek() != "]":
                attributes.append(self.take_kind("name"))
                if self.peek() == ",":
                    self.take(",")
            self.take("]")
        return attributes

    def parse_enum(self, attributes):
        name = self.take_kind("name")
        if any(a not in ("Extensible", "TextForm", "Native") for a in attributes):
            self.error(f"enum {name}: the enum attributes are Extensible, TextForm and Native")
        if "Native" in attributes:
            if attributes != ["Native"]:
                self.error(f"enum {name}: a Native enum takes no other attribute")
            self.take(";")
            return Enum(self.module, name, [], native=True)
        self.take("{")
        values = []
        default = None
        next_value = 0
        while self.peek() != "}":
            value_attributes = self.parse_attributes()
            value_name = self.take_kind("name")
            if value_attributes:
                if value_attributes != ["Default"] or default is not None:
                    self.error(f"enum {name}: enumerators take only [Default], and only one "
                               "enumerator takes it")
                default = value_name
            if self.peek() == "=":
                self.take("=")
                next_value = self.number()
            values.append((value_name, next_value))
            next_value += 1
            if self.peek() == ",":
                self.take(",")
        self.take("}")
        self.take(";")
        if self.module.options["enum_range"] == "unsigned" and any(v < 0 for _, v in values):
            self.error(f"enum {name}: negative values need option enum_range = signed")
        if ("Extensible" in attributes) != (default is not None):
            self.error(f"enum {name}: an Extensible enum needs a [Default] enumerator, and only "
                       "it has one")
        return Enum(self.module, name, values, default, "TextForm" in attributes)

    def parse_type(self):
        word = self.take_kind("name")
        if word in ("array", "map") or word in HANDLE_KINDS:
            self.take("<")
            if word == "array":
                element = self.parse_type()
                fixed = 0
                if self.peek() == ",":
                    self.take(",")
                    fixed = self.number()
                self.take(">")
                type_ = Type("array", element=element, fixed=fixed)
            elif word == "map":
                key = self.parse_type()
                self.take(",")
                value = self.parse_type()
                self.take(">")
                type_ = Type("map", key=key, value=value)
            else:
                interface = self.take_kind("name")
                self.take(">")
                type_ = Type("handle", handle_kind=word, name=interface)
        elif word in SCALARS:
            type_ = Type("scalar", name=word)
        elif word == "bool":
            type_ = Type("bool", name=word)
        elif word == "string":
            type_ = Type("string", name=word)
        elif word in ("handle", "pipe"):
            type_ = Type("handle", handle_kind=word, name=word)
        else:
            type_ = Type("named", name=word)
        if self.peek() == "?":
            self.take("?")
            type_.nullable = True
        return type_

    def parse_fields(self, open_, close):
        self.take(open_)
        fields = []
        while self.peek() != close:
            type_ = self.parse_type()
            name = self.take_kind("name")
            default = None
            if self.peek() == "=":
                self.take("=")
                default = self.take()
                if type_.kind not in ("scalar", "bool"):
                    self.error(f"{name}: only scalars and bools take a default")
            fields.append(Field(name, type_, len(fields) + 1, default))
            if self.peek() in (";", ","):
                self.take()
        self.take(close)
        return fields

    def parse_interface(self, interface_attributes=()):
        name = self.take_kind("name")
        if any(a != "Capturable" for a in interface_attributes):
            self.error(f"interface {name}: the interface attribute is Capturable")
        if self.peek() == ";":
            if interface_attributes:
                self.error(f"interface {name}: a declared interface takes no attribute")
            self.take(";")
            return Interface(self.module, name, None)
        self.take("{")
        methods = []
        while self.peek() != "}":
            attributes = self.parse_attributes()
            method_name = self.take_kind("name")
            params = self.parse_fields("(", ")")
            response = None
            if self.peek() == "=>":
                self.take("=>")
                response = self.parse_fields("(", ")")
            self.take("@")
            ordinal = self.number()
            self.take("hash")
            hash_ = self.number()
            self.take(";")
            if ("Sync" in attributes or "NoInterrupt" in attributes) and response is None:
                self.error(f"{method_name}: a sync method needs a reply")
            if "NoInterrupt" in attributes and "Sync" not in attributes:
                self.error(f"{method_name}: NoInterrupt needs Sync")
            methods.append(Method(method_name, len(methods), params, response, ordinal, hash_,
                                  attributes))
        self.take("}")
        self.take(";")
        return Interface(self.module, name, methods, interface_attributes)


def resolve(module):
    """Binds named types to their declarations and checks what the wire cannot carry."""

    def resolve_type(type_, where, in_array=False):
        if type_.kind == "named":
            ref = module.lookup(type_.name)
            if ref is None or ref.kind == "interface":
                raise DefinitionError(f"{module.path}: {where}: unknown type {type_.name}")
            type_.kind = ref.kind
            type_.ref = ref
        elif type_.kind == "array":
            if type_.element.kind == "bool":
                raise DefinitionError(f"{module.path}: {where}: arrays of bool are not supported")
            resolve_type(type_.element, where, True)
        elif type_.kind == "map":
            resolve_type(type_.key, where, True)
            resolve_type(type_.value, where, True)
            if type_.key.kind not in ("scalar", "enum", "string"):
                raise DefinitionError(f"{module.path}: {where}: map keys are scalars, enums or "
                                      "strings")
        elif type_.kind == "handle" and type_.handle_kind in HANDLE_KINDS:
            ref = module.lookup(type_.name)
            if ref is None or ref.kind != "interface":
                raise DefinitionError(f"{module.path}: {where}: unknown interface {type_.name}")
            type_.ref = ref
        if in_array and type_.nullable and type_.kind in ("scalar", "enum"):
            raise DefinitionError(f"{module.path}: {where}: nullable scalars are not supported")

    for kind in module.order:
        if kind.kind in ("struct", "union"):
            for field in kind.fields:
                resolve_type(field.type, f"{kind.name}.{field.name}")
                if field.type.nullable and field.type.kind in ("scalar", "bool", "enum"):
                    raise DefinitionError(f"{module.path}: {kind.name}.{field.name}: nullable "
                                          "scalars are not supported")
        elif kind.kind == "interface" and not kind.forward:
            for method in kind.methods:
                for field in method.params + (method.response or []):
                    resolve_type(field.type, f"{kind.name}.{method.name}.{field.name}")


def load(path, root, cache=None):
    """Parses the definition file at `path` (repository-relative or absolute)."""
    cache = {} if cache is None else cache
    full = path if os.path.isabs(path) else os.path.join(root, path)
    full = os.path.normpath(full)
    if full in cache:
        return cache[full]
    with open(full, encoding="utf-8") as f:
        text = f.read()
    module = Module(full, os.path.relpath(full, root))
    cache[full] = module
    Parser(module, tokenize(text, full)).parse(lambda p: load(p, root, cache))
    resolve(module)
    return module
