"""What the three outputs of a module share: the text writer, type tests, and the generator's
view of the module with the signatures and field writers that more than one output uses."""

from weft_types import (data_type, data_view, layout, program_type, qualified, size_align,
                        slot_type)

ARRAY_LIMITS = {
    "inclusive": "weft::internal::kMaxArrayStartInclusive",
    "exclusive": "weft::internal::kMaxArrayStartExclusive",
}

MAP_HEADER_CHECKS = {
    "after_claim": "weft::internal::MapHeaderCheck::kAfterClaim",
    "before_claim": "weft::internal::MapHeaderCheck::kBeforeClaim",
}

POINTER_KINDS = ("struct", "array", "map", "string")


class Writer:
    def __init__(self):
        self.lines = []

    def __call__(self, text=""):
        self.lines.extend(text.split("\n") if text else [""])

    def text(self):
        return "\n".join(self.lines) + "\n"


def needs_no_check(type_):
    """Whether a field of this type is sound whatever its bytes."""
    return type_.kind in ("scalar", "bool") or (type_.kind == "enum" and type_.ref.unchecked)


def fixed_array(type_):
    """Whether a field is a required array of a fixed number of plain values: one size."""
    return (type_.kind == "array" and type_.fixed and not type_.nullable and
            type_.element.kind != "bool" and needs_no_check(type_.element))


def checked_enum(type_):
    return type_.kind == "enum" and not type_.ref.unchecked


def fixed_struct(struct, outer=()):
    """Whether a struct, with everything it points at, has one size: each field is a plain value,
    an enum, a fixed array or points, required, at such a struct. Writers lay it out in one piece,
    which its parents check with one bounds test."""
    if struct in outer:
        return False
    return all(needs_no_check(f.type) or checked_enum(f.type) or fixed_array(f.type) or
               (f.type.kind == "struct" and not f.type.nullable and
                fixed_struct(f.type.ref, outer + (struct,)))
               for f in struct.fields)


def points_at_fixed_struct(type_):
    return type_.kind == "struct" and fixed_struct(type_.ref)


def points_at_fixed(type_):
    """Whether a field joins a run checked with one bounds test."""
    return points_at_fixed_struct(type_) or fixed_array(type_)


def run_member(type_, slot):
    """How a run names a field: a fixed array carries its length."""
    if type_.kind == "array":
        return f"weft::internal::FixedArray<{type_.fixed}>({slot})"
    return slot


def optional_fixed_array(type_):
    """Whether a field is an optional array of a fixed number of plain values."""
    return (type_.kind == "array" and type_.fixed and type_.nullable and
            type_.element.kind != "bool" and needs_no_check(type_.element))


def walkable(type_, outer=()):
    """Whether a field of a bounded struct has a shape writers fix: a value, a fixed array,
    required or optional, a pointer to a fixed or bounded struct, or an inline union with an
    alternative of such a shape (its other alternatives send a walk to the ordered checks)."""
    if needs_no_check(type_) or checked_enum(type_) or fixed_array(type_):
        return True
    if type_.kind == "array":
        return optional_fixed_array(type_)
    if type_.kind == "struct":
        return fixed_struct(type_.ref) or bounded_struct(type_.ref, outer)
    if type_.kind == "union":
        return type_.ref not in outer and any(
            f.type.kind != "union" and walkable(f.type, outer + (type_.ref,))
            for f in type_.ref.fields)
    return False


def bounded_struct(struct, outer=()):
    """Whether a struct that is not fixed is fixed apart from optional pointers and inline unions
    leading to fixed or bounded structs: writers lay it out in one piece too, which its validator
    walks before checking field by field (see one_piece_validation.h)."""
    if struct in outer or fixed_struct(struct):
        return False
    return all(walkable(f.type, outer + (struct,)) for f in struct.fields)


def walk_levels(type_, module):
    """How many levels of objects a walkable field leads to."""
    if type_.kind == "struct":
        if fixed_struct(type_.ref):
            return fixed_extent(type_.ref, module)[1]
        return 1 + max((walk_levels(f.type, module) for f in type_.ref.fields), default=0)
    if type_.kind == "array":
        return 1
    if type_.kind == "union":
        return max((walk_levels(f.type, module) for f in type_.ref.fields
                    if f.type.kind != "union" and walkable(f.type)), default=0)
    return 0


def fixed_array_bytes(type_, module):
    """Wire bytes of a fixed array, padded as writers place the next object."""
    return (8 + type_.fixed * size_align(type_.element, module)[0] + 7) // 8 * 8


def fixed_extent(struct, module):
    """(bytes, levels) of a fixed struct with everything it points at."""
    size = layout(struct.fields, module)
    levels = 1
    for field in struct.fields:
        if field.type.kind == "struct":
            child_size, child_levels = fixed_extent(field.type.ref, module)
            size += child_size
            levels = max(levels, 1 + child_levels)
        elif field.type.kind == "array":
            size += fixed_array_bytes(field.type, module)
            levels = max(levels, 2)
    return size, levels


def guard(path):
    return "".join(c if c.isalnum() else "_" for c in path).upper() + "_"


def bool_literal(value):
    return "true" if value else "false"


# Marks what the bindings library exports; it builds everything else hidden.
EXPORT = "LOOM_BINDINGS_EXPORT"


class GeneratorBase:
    def __init__(self, module):
        self.module = module
        self.ns = module.namespace
        self.structs = [k for k in module.order if k.kind == "struct"]
        self.unions = [k for k in module.order if k.kind == "union"]
        self.enums = [k for k in module.order if k.kind == "enum"]
        self.interfaces = [k for k in module.order if k.kind == "interface" and not k.forward]
        self.forward_interfaces = [k for k in module.order
                                   if k.kind == "interface" and k.forward]
        for struct in self.structs:
            struct.size = layout(struct.fields, module)
        self.params = []  # (name, fields, size) of every params and response params struct
        for interface in self.interfaces:
            for method in interface.methods:
                base = f"{interface.name}_{method.name}"
                method.params_name = f"{base}_Params"
                method.params_size = layout(method.params, module)
                self.params.append((method.params_name, method.params, method.params_size))
                if method.response is not None:
                    method.response_name = f"{base}_ResponseParams"
                    method.response_size = layout(method.response, module)
                    self.params.append((method.response_name, method.response,
                                        method.response_size))
        self.deferred = []
        self.limit = ARRAY_LIMITS[module.options["array_start_limit"]]
        self.map_header_check = MAP_HEADER_CHECKS[module.options["map_header_check"]]

    def write_field(self, w, field, slot, value, fragment, indent="    "):
        """Statements that write `value` into the slot `slot` of the object `fragment`."""
        t = field.type
        if t.kind == "scalar":
            w(f"{indent}{slot} = {value};")
        elif t.kind == "bool":
            if field.bit is None:
                w(f"{indent}{slot} = {value} ? 1 : 0;")
            else:
                w(f"{indent}{slot} |= static_cast<uint8_t>(({value} ? 1u : 0u) << {field.bit});")
        elif t.kind == "enum":
            w(f"{indent}{slot} = weft::internal::SerializeEnum<{qualified(t.ref)}>({value});")
        elif t.kind == "handle":
            # Getters may hand over a handle by value (a pipe made while writing).
            w(f"{indent}{{")
            w(f"{indent}  auto&& {field.name}_value = {value};")
            w(f"{indent}  weft::internal::SerializeHandleLike({field.name}_value, "
              f"{fragment}.message(), &{slot});")
            w(f"{indent}}}")
        elif t.kind == "union":
            w(f"{indent}{{")
            w(f"{indent}  auto&& {field.name}_value = {value};")
            w(f"{indent}  weft::internal::MessageFragment<{data_type(t.ref)}> "
              f"{field.name}_fragment({fragment}.message());")
            w(f"{indent}  {field.name}_fragment.Claim(&{slot});")
            w(f"{indent}  weft::internal::Serialize<{data_view(t)}>({field.name}_value, "
              f"{field.name}_fragment);")
            w(f"{indent}}}")
        else:
            data = slot_type(t)[len("weft::internal::Pointer<"):-1]
            w(f"{indent}{{")
            w(f"{indent}  auto&& {field.name}_value = {value};")
            w(f"{indent}  weft::internal::MessageFragment<{data}> {field.name}_fragment("
              f"{fragment}.message());")
            w(f"{indent}  weft::internal::Serialize<{data_view(t)}>({field.name}_value, "
              f"{field.name}_fragment);")
            w(f"{indent}  {slot}.Set({field.name}_fragment.data());")
            w(f"{indent}}}")

    def args(self, fields, prefix="in_"):
        return ", ".join(f"{program_type(f.type, self.module)} {prefix}{f.name}" for f in fields)

    def callback_type(self, method):
        types = ", ".join(program_type(f.type, self.module) for f in method.response)
        return f"base::OnceCallback<void({types})>"

    def sync_args(self, method):
        outs = ", ".join(f"{program_type(f.type, self.module)}* out_{f.name}"
                         for f in method.response)
        return ", ".join(a for a in (self.args(method.params), outs) if a)

    def operations(self, method):
        """(return type, name, parameter list) of the interface operations of one message."""
        if method.response is None:
            return [("void", self.args(method.params), "async")]
        callback = f"{method.name}Callback callback"
        ops = [("void", ", ".join(a for a in (self.args(method.params), callback) if a), "async")]
        if method.sync:
            ops.append(("bool", self.sync_args(method), "sync"))
        return ops
