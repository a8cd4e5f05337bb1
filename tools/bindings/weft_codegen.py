"""Writes the C++ of one module: wire data, data views and serializers (the shared header), plain
types and interfaces (the main header) and their out-of-line code (the source)."""

from weft_parser import SCALARS, Type
from weft_types import (camel, data_type, data_view, handle_kind, has_handles, layout,
                        program_type, qualified, size_align, slot_type)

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
    return type_.kind in ("scalar", "bool") or (type_.kind == "enum" and type_.ref.extensible)


def points_at_plain_struct(type_):
    """Whether a field points at a struct whose every field needs no check: its header is all
    there is to validate."""
    return type_.kind == "struct" and all(needs_no_check(f.type) for f in type_.ref.fields)


def guard(path):
    return "".join(c if c.isalnum() else "_" for c in path).upper() + "_"


def bool_literal(value):
    return "true" if value else "false"


# Marks what the bindings library exports; it builds everything else hidden.
EXPORT = "LOOM_BINDINGS_EXPORT"


class ModuleGenerator:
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

    # ---------------------------------------------------------------- shared header

    def shared_header(self, path):
        w = Writer()
        g = guard(path)
        w(f"// Generated from {self.module.include_path}. Do not edit.\n")
        w(f"#ifndef {g}\n#define {g}\n")
        for include in ("<cstdint>", "<iosfwd>", "<optional>", "<string>", "<vector>", "<map>"):
            w(f"#include {include}")
        w()
        for include in ("platform/weft/bindings_export.h",
                        "platform/weft/container_validation.h", "platform/weft/message.h",
                        "platform/weft/message_fragment.h", "platform/weft/serialization.h",
                        "platform/weft/validation_context.h", "platform/weft/validation_util.h",
                        "platform/weft/wire_types.h"):
            w(f'#include "{include}"')
        for imported in self.module.imports:
            w(f'#include "{imported.include_path}-shared.h"')
        w()
        w(f"namespace {self.ns} {{\n")
        for enum in self.enums:
            w(f"enum class {enum.name} : int32_t {{")
            for name, value in enum.values:
                w(f"  {name} = {value},")
            w("};\n")
            if enum.text_form:
                w(f"{EXPORT} std::string ToString({enum.name} value);")
                w(f"{EXPORT} std::ostream& operator<<(std::ostream& stream, {enum.name} value);\n")
        for kind in self.structs + self.unions:
            w(f"class {kind.name}DataView;")
        for kind in self.structs + self.unions:
            w(f"{'struct' if kind.kind == 'struct' else 'class'} {kind.name};")
        for interface in self.interfaces + self.forward_interfaces:
            w(f"class {interface.name};")
        w("\nnamespace internal {\n")
        for kind in self.enums + self.structs + self.unions:
            w(f"struct {kind.name}_Data;")
        w()
        w("}  // namespace internal\n")
        w(f"}}  // namespace {self.ns}\n")
        w("namespace weft::internal {\n")
        for enum in self.enums:
            w("template <>")
            w(f"struct WireTraits<{qualified(enum)}> {{")
            w("  using Slot = int32_t;")
            w("  static constexpr WireKind kKind = WireKind::kEnum;")
            if enum.extensible:
                w(f"  using Data = {data_type(enum)};")
                w("  // What a value this end does not know reads as.")
                w(f"  static constexpr {qualified(enum)} kDefault = "
                  f"{qualified(enum)}::{enum.default};")
            w("};\n")
        for kind in self.structs + self.unions:
            is_struct = kind.kind == "struct"
            w("template <>")
            w(f"struct WireTraits<{qualified(kind, 'DataView')}> {{")
            w(f"  using Data = {data_type(kind)};")
            w(f"  using Slot = {'Pointer<Data>' if is_struct else 'Data'};")
            w(f"  static constexpr WireKind kKind = WireKind::{'kStruct' if is_struct else 'kUnion'};")
            w("};\n")
        w("}  // namespace weft::internal\n")
        w(f"namespace {self.ns} {{\n")
        w("namespace internal {\n")
        for enum in self.enums:
            w(f"struct {EXPORT} {enum.name}_Data {{")
            w("  static bool IsKnownValue(int32_t value);")
            w("};\n")
        for union in self.unions:
            self.union_data(w, union)
        for struct in self.structs:
            self.struct_data(w, struct.name, struct.fields, struct.size)
        for name, fields, size in self.params:
            self.struct_data(w, name, fields, size)
        w("}  // namespace internal\n")
        for union in self.unions:
            self.union_data_view(w, union)
        for struct in self.structs:
            self.data_view_class(w, struct.name, struct.fields)
        for name, fields, _ in self.params:
            self.data_view_class(w, name, fields)
        for definition in self.deferred:
            w(definition)
        w(f"}}  // namespace {self.ns}\n")
        w("namespace weft::internal {\n")
        for struct in self.structs:
            self.struct_serializer(w, struct)
        for union in self.unions:
            self.union_serializer(w, union)
        w("}  // namespace weft::internal\n")
        w(f"#endif  // {g}")
        return w.text()

    def struct_data(self, w, name, fields, size):
        w(f"struct {EXPORT} alignas(8) {name}_Data {{")
        w(f"  static bool Validate(const void* data, weft::internal::ValidationContext* context);\n")
        w("  weft::internal::StructHeader header_;")
        placed = {}
        for field in fields:
            placed.setdefault(field.offset, []).append(field)
        offset = 8
        for at in sorted(placed):
            if at > offset:
                w(f"  uint8_t pad{offset}_[{at - offset}];")
            group = placed[at]
            if group[0].type.kind == "bool":
                names = ", ".join(f.name for f in group)
                w(f"  uint8_t bits_{at}_;  // {names}")
                offset = at + 1
            else:
                field = group[0]
                w(f"  {slot_type(field.type)} {field.name};")
                offset = at + self.size_of(field)
        if size > offset:
            w(f"  uint8_t pad{offset}_[{size - offset}];")
        w("};")
        w(f"static_assert(sizeof({name}_Data) == {size});")
        asserted = set()
        for field in fields:
            member = f"bits_{field.offset}_" if field.type.kind == "bool" else field.name
            if member not in asserted:
                asserted.add(member)
                w(f"static_assert(offsetof({name}_Data, {member}) == {field.offset});")
        w()

    def size_of(self, field):
        return size_align(field.type, self.module)[0]

    def union_data(self, w, union):
        w(f"struct {EXPORT} alignas(8) {union.name}_Data {{")
        w("  static constexpr bool kIsUnion = true;")
        w("  static bool Validate(const void* data, weft::internal::ValidationContext* context,")
        w("                       bool inlined);")
        w("  bool is_null() const { return size == 0; }\n")
        w("  uint32_t size;")
        w("  uint32_t tag;")
        w("  union Value {")
        w("    uint64_t unknown;")
        for field in union.fields:
            w(f"    {slot_type(field.type, in_union=True)} f_{field.name};")
        w("  } data;")
        w("};")
        w(f"static_assert(sizeof({union.name}_Data) == 16);\n")

    # Data views ------------------------------------------------------------

    def accessors(self, w, owner, fields, slot_of):
        for field in fields:
            t = field.type
            slot = slot_of(field)
            method = camel(field.name)
            if t.kind == "scalar":
                w(f"  {SCALARS[t.name][0]} {field.name}() const {{ return {slot}; }}")
            elif t.kind == "bool":
                if field.bit is None:
                    w(f"  bool {field.name}() const {{ return {slot} != 0; }}")
                else:
                    w(f"  bool {field.name}() const {{ return ({slot} >> {field.bit}) & 1; }}")
            elif t.kind == "enum":
                w(f"  {qualified(t.ref)} {field.name}() const {{")
                w(f"    return static_cast<{qualified(t.ref)}>({slot});")
                w("  }")
                w("  template <typename U>")
                w(f"  bool Read{method}(U* output) const {{")
                w(f"    return weft::internal::DeserializeEnum<{qualified(t.ref)}>({slot}, output);")
                w("  }")
            elif t.kind == "handle":
                w(f"  {data_view(t)} Take{method}() {{")
                w(f"    {data_view(t)} output;")
                w(f"    weft::internal::DeserializeHandleLike({slot}, &output, message_);")
                w("    return output;")
                w("  }")
            else:
                target = f"&{slot}" if t.kind == "union" else f"{slot}.Get()"
                if t.kind != "union":
                    w(f"  void Get{method}DataView({data_view(t)}* output) const;")
                    self.deferred.append(
                        f"inline void {owner}::Get{method}DataView({data_view(t)}* output) const {{\n"
                        f"  *output = {data_view(t)}({target}, message_);\n}}\n")
                w("  template <typename U>")
                w(f"  bool Read{method}(U* output) const {{")
                w(f"    return weft::internal::Deserialize<{data_view(t)}>({target}, output, "
                  "message_);")
                w("  }")

    def data_view_class(self, w, name, fields):
        w(f"class {name}DataView {{")
        w(" public:")
        w(f"  {name}DataView() = default;")
        w(f"  {name}DataView(internal::{name}_Data* data, weft::Message* message)")
        w("      : data_(data), message_(message) {}\n")
        w("  bool is_null() const { return !data_; }")
        self.accessors(w, f"{name}DataView", fields, lambda f: (f"data_->bits_{f.offset}_" if f.type.kind == "bool"
                                             else f"data_->{f.name}"))
        w("\n private:")
        w(f"  internal::{name}_Data* data_ = nullptr;")
        w("  [[maybe_unused]] weft::Message* message_ = nullptr;")
        w("};\n")

    def union_data_view(self, w, union):
        w(f"class {union.name}DataView {{")
        w(" public:")
        w("  enum class Tag : uint32_t {")
        for i, field in enumerate(union.fields):
            w(f"    k{camel(field.name)} = {i},")
        w("  };\n")
        w(f"  {union.name}DataView() = default;")
        w(f"  {union.name}DataView(internal::{union.name}_Data* data, weft::Message* message)")
        w("      : data_(data), message_(message) {}\n")
        w("  bool is_null() const { return !data_ || data_->is_null(); }")
        w("  Tag tag() const { return static_cast<Tag>(data_->tag); }")
        for field in union.fields:
            w(f"  bool is_{field.name}() const {{ return tag() == Tag::k{camel(field.name)}; }}")
        self.accessors(w, f"{union.name}DataView", union.fields, lambda f: f"data_->data.f_{f.name}")
        w("\n private:")
        w(f"  internal::{union.name}_Data* data_ = nullptr;")
        w("  [[maybe_unused]] weft::Message* message_ = nullptr;")
        w("};\n")

    # Serializers ------------------------------------------------------------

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

    def struct_serializer(self, w, struct):
        dv = qualified(struct, "DataView")
        w("template <typename UserType>")
        w("  requires(!IsOptional<UserType>::value)")
        w(f"struct Serializer<{dv}, UserType> {{")
        w(f"  using Traits = weft::StructTraits<{dv}, UserType>;\n")
        w("  template <typename Input>")
        w(f"  static void Serialize(Input& input, MessageFragment<{data_type(struct)}>& fragment) {{")
        w("    fragment.Allocate();")
        for field in struct.fields:
            slot = (f"fragment->bits_{field.offset}_" if field.type.kind == "bool"
                    else f"fragment->{field.name}")
            self.write_field(w, field, slot, f"Traits::{field.name}(input)", "fragment")
        w("  }\n")
        w(f"  static bool Deserialize({data_type(struct)}* input, UserType* output, "
          "Message* message) {")
        w("    if (!input)")
        w("      return true;")
        w(f"    return Traits::Read({dv}(input, message), output);")
        w("  }")
        w("};\n")

    def union_serializer(self, w, union):
        dv = qualified(union, "DataView")
        w("template <typename UserType>")
        w("  requires(!IsOptional<UserType>::value)")
        w(f"struct Serializer<{dv}, UserType> {{")
        w(f"  using Traits = weft::UnionTraits<{dv}, UserType>;\n")
        w("  template <typename Input>")
        w(f"  static void Serialize(Input& input, MessageFragment<{data_type(union)}>& fragment) {{")
        w("    if (fragment.is_null())")
        w("      fragment.Allocate();")
        w("    fragment->size = 16;")
        w("    const auto tag = Traits::GetTag(input);")
        w("    fragment->tag = static_cast<uint32_t>(tag);")
        w("    switch (tag) {")
        for field in union.fields:
            w(f"      case {dv}::Tag::k{camel(field.name)}:")
            self.write_field(w, field, f"fragment->data.f_{field.name}",
                             f"Traits::{field.name}(input)", "fragment", indent="        ")
            w("        break;")
        w("    }")
        w("  }\n")
        w(f"  static bool Deserialize({data_type(union)}* input, UserType* output, "
          "Message* message) {")
        w("    if (!input || input->is_null())")
        w("      return true;")
        w(f"    return Traits::Read({dv}(input, message), output);")
        w("  }")
        w("};\n")

    # ---------------------------------------------------------------- main header

    def main_header(self, path):
        w = Writer()
        g = guard(path)
        w(f"// Generated from {self.module.include_path}. Do not edit.\n")
        w(f"#ifndef {g}\n#define {g}\n")
        for include in ("<cstdint>", "<map>", "<memory>", "<optional>", "<string>", "<variant>",
                        "<vector>"):
            w(f"#include {include}")
        w()
        w(f'#include "{self.module.include_path}-shared.h"')
        for include in ("platform/base/callback.h", "platform/weft/message_receiver.h",
                        "platform/weft/pending_receiver.h", "platform/weft/pending_remote.h",
                        "platform/weft/platform_handle.h", "platform/weft/proxy_to_responder.h"):
            w(f'#include "{include}"')
        for imported in self.module.imports:
            w(f'#include "{imported.include_path}.h"')
        for module in [self.module] + self.module.imports:
            for _, headers in module.typemaps.values():
                for header in headers:
                    w(f'#include "{header}"')
        w()
        w("namespace base::trace_event {\nclass TracedValue;\n}  // namespace base::trace_event\n")
        w(f"namespace {self.ns} {{\n")
        for kind in self.plain_order():
            if kind.kind == "union":
                self.plain_union(w, kind)
            else:
                self.plain_struct(w, kind)
        for interface in self.interfaces:
            self.interface_decls(w, interface)
        w(f"}}  // namespace {self.ns}\n")
        w("namespace weft {\n")
        for struct in self.structs:
            self.plain_struct_traits(w, struct)
        for union in self.unions:
            self.plain_union_traits(w, union)
        w("}  // namespace weft\n")
        w(f"#endif  // {g}")
        return w.text()

    def plain_order(self):
        """Structs and unions of this module, each after the ones it holds."""
        kinds = self.structs + self.unions
        kinds.sort(key=self.module.order.index)
        done = []

        def refs(type_):
            if type_.kind in ("struct", "union") and type_.ref.module is self.module:
                yield type_.ref
            for inner in (type_.element, type_.key, type_.value):
                if inner is not None:
                    yield from refs(inner)

        def visit(kind, active):
            if kind in done or kind in active:
                return
            active.append(kind)
            for field in kind.fields:
                for ref in refs(field.type):
                    visit(ref, active)
            active.pop()
            done.append(kind)

        for kind in kinds:
            visit(kind, [])
        return done

    def plain_union(self, w, union):
        name = union.name
        types = [program_type(f.type, self.module) for f in union.fields]
        w(f"class {name} {{")
        w(" public:")
        w(f"  using Tag = {name}DataView::Tag;\n")
        w(f"  {name}() = default;")
        for i, field in enumerate(union.fields):
            w(f"  static {name} New{camel(field.name)}({types[i]} value) {{")
            w(f"    {name} result;")
            w(f"    result.value_.emplace<{i}>(std::move(value));")
            w("    return result;")
            w("  }")
        w("\n  Tag which() const { return static_cast<Tag>(value_.index()); }")
        for i, field in enumerate(union.fields):
            w(f"  bool is_{field.name}() const {{ return value_.index() == {i}; }}")
            w(f"  const {types[i]}& get_{field.name}() const {{ return std::get<{i}>(value_); }}")
            w(f"  {types[i]}& get_{field.name}() {{ return std::get<{i}>(value_); }}")
            w(f"  void set_{field.name}({types[i]} value) {{ value_.emplace<{i}>(std::move(value)); }}")
        if not any(has_handles(f.type) for f in union.fields):
            w(f"\n  bool operator==(const {name}& other) const = default;")
        w("\n private:")
        w(f"  std::variant<{', '.join(types)}> value_;")
        w("};\n")

    def plain_struct(self, w, struct):
        name = struct.name
        w(f"struct {EXPORT} {name} {{")
        w(f"  {name}() = default;")
        if struct.fields:
            params = ", ".join(f"{program_type(f.type, self.module)} {f.name}_in"
                               for f in struct.fields)
            explicit = "explicit " if len(struct.fields) == 1 else ""
            w(f"  {explicit}{name}({params})")
            inits = ", ".join(f"{f.name}(std::move({f.name}_in))" for f in struct.fields)
            w(f"      : {inits} {{}}")
        if not any(has_handles(f.type) for f in struct.fields):
            w(f"\n  bool operator==(const {name}& other) const = default;")
        w("\n  // One entry per field, in order: numbers and bools as themselves, the rest as "
          "\"<value>\".")
        w("  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;")
        w()
        for field in struct.fields:
            init = field.default if field.default is not None else ""
            w(f"  {program_type(field.type, self.module)} {field.name}{{{init}}};")
        w("};\n")

    def plain_struct_traits(self, w, struct):
        dv = qualified(struct, "DataView")
        w("template <>")
        w(f"struct StructTraits<{dv}, {qualified(struct)}> {{")
        for field in struct.fields:
            w("  template <typename In>")
            w(f"  static auto& {field.name}(In& input) {{ return input.{field.name}; }}")
        w(f"  static bool Read({dv} data, {qualified(struct)}* output) {{")
        for field in struct.fields:
            self.read_into(w, field, "data", f"output->{field.name}", "    ", "return false;")
        w("    return true;")
        w("  }")
        w("};\n")

    def read_into(self, w, field, view, target, indent, on_failure):
        t = field.type
        if t.kind in ("scalar", "bool"):
            w(f"{indent}{target} = {view}.{field.name}();")
        elif t.kind == "handle":
            w(f"{indent}{target} = {view}.Take{camel(field.name)}();")
        else:
            w(f"{indent}if (!{view}.Read{camel(field.name)}(&{target}))")
            w(f"{indent}  {on_failure}")

    def plain_union_traits(self, w, union):
        dv = qualified(union, "DataView")
        name = qualified(union)
        w("template <>")
        w(f"struct UnionTraits<{dv}, {name}> {{")
        w(f"  static {dv}::Tag GetTag(const {name}& input) {{ return input.which(); }}")
        for field in union.fields:
            w("  template <typename In>")
            w(f"  static auto& {field.name}(In& input) {{ return input.get_{field.name}(); }}")
        w(f"  static bool Read({dv} data, {name}* output) {{")
        w("    switch (data.tag()) {")
        for field in union.fields:
            w(f"      case {dv}::Tag::k{camel(field.name)}: {{")
            w(f"        {program_type(field.type, self.module)} value{{}};")
            self.read_into(w, field, "data", "value", "        ", "return false;")
            w(f"        output->set_{field.name}(std::move(value));")
            w("        return true;")
            w("      }")
        w("    }")
        w("    return false;")
        w("  }")
        w("};\n")

    # Interfaces ---------------------------------------------------------------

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

    def interface_decls(self, w, interface):
        name = interface.name
        has_replies = any(m.response is not None for m in interface.methods)
        has_sync = any(m.sync for m in interface.methods)
        w(f"class {name}Proxy;")
        w(f"class {name}StubDispatch;")
        w(f"class {name}RequestValidator;")
        if has_replies:
            w(f"class {name}ResponseValidator;")
        w()
        w("namespace internal {")
        for method in interface.methods:
            w(f"inline constexpr uint32_t k{name}_{method.name}_Name = 0x{method.ordinal:08X};")
        w("}  // namespace internal\n")
        w(f"class {EXPORT} {name} {{")
        w(" public:")
        w(f'  static constexpr char Name_[] = "{self.module.name}.{name}";')
        w("  static constexpr uint32_t Version_ = 0;")
        w(f"  static constexpr bool HasSyncMethods_ = {bool_literal(has_sync)};")
        w(f"  using Proxy_ = {name}Proxy;")
        w(f"  using StubDispatch_ = {name}StubDispatch;")
        w(f"  using RequestValidator_ = {name}RequestValidator;")
        w(f"  using ResponseValidator_ = "
          f"{name + 'ResponseValidator' if has_replies else 'weft::PassThroughFilter'};\n")
        w("  // Trace functions: the method hash of a message name (0 when unknown) and the label.")
        w("  static uint32_t MessageToMethodHash(weft::Message& message);")
        w("  static const char* MessageToMethodName(weft::Message& message);\n")
        w(f"  virtual ~{name}() = default;\n")
        for method in interface.methods:
            if method.response is not None:
                w(f"  using {method.name}Callback = {self.callback_type(method)};")
            for ret, params, form in self.operations(method):
                if form == "sync":
                    w(f"  virtual {ret} {method.name}({params});")
                else:
                    w(f"  virtual {ret} {method.name}({params}) = 0;")
        w("};\n")

        w(f"class {EXPORT} {name}Proxy : public {name} {{")
        w(" public:")
        w(f"  explicit {name}Proxy(weft::MessageReceiverWithResponder* receiver);")
        for method in interface.methods:
            for ret, params, _ in self.operations(method):
                w(f"  {ret} {method.name}({params}) final;")
        w("\n private:")
        w("  weft::MessageReceiverWithResponder* receiver_;")
        w("};\n")

        w(f"class {EXPORT} {name}StubDispatch {{")
        w(" public:")
        w(f"  static bool Accept({name}* impl, weft::Message* message);")
        w(f"  static bool AcceptWithResponder({name}* impl, weft::Message* message,")
        w("                                  std::unique_ptr<weft::MessageReceiverWithStatus> "
          "responder);")
        w("};\n")
        for cls in ["RequestValidator"] + (["ResponseValidator"] if has_replies else []):
            w(f"class {EXPORT} {name}{cls} : public weft::MessageReceiver {{")
            w(" public:")
            w("  bool Accept(weft::Message* message) override;")
            w("};\n")

        for method in interface.methods:
            if method.response is None:
                continue
            base = f"{name}_{method.name}"
            w(f"class {EXPORT} {base}_ProxyToResponder : public weft::internal::ProxyToResponder {{")
            w(" public:")
            w(f"  static {name}::{method.name}Callback CreateCallback(")
            w("      weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> "
              "responder);")
            w("  using ProxyToResponder::ProxyToResponder;")
            w(f"  void Run({self.args(method.response)});")
            w("};\n")
            w(f"class {EXPORT} {base}_ForwardToCallback : public weft::MessageReceiver {{")
            w(" public:")
            w(f"  explicit {base}_ForwardToCallback({name}::{method.name}Callback callback)")
            w("      : callback_(std::move(callback)) {}")
            w("  bool Accept(weft::Message* message) override;\n")
            w(" private:")
            w(f"  {name}::{method.name}Callback callback_;")
            w("};\n")
            if method.sync:
                reader = f"{base}_{self.module.options['sync_reply_suffix']}"
                outs = "".join(f", {program_type(f.type, self.module)}* out_{f.name}"
                               for f in method.response)
                w(f"class {EXPORT} {reader} : public weft::MessageReceiver {{")
                w(" public:")
                w(f"  {reader}(bool* result{outs})")
                inits = "".join(f", out_{f.name}_(out_{f.name})" for f in method.response)
                w(f"      : result_(result){inits} {{}}")
                w("  bool Accept(weft::Message* message) override;\n")
                w(" private:")
                w("  bool* result_;")
                for f in method.response:
                    w(f"  {program_type(f.type, self.module)}* out_{f.name}_;")
                w("};\n")

        forwarder = f"{name}{self.module.options['testing_forwarder_suffix']}"
        w("// Testing aid: every operation goes to the implementation GetForwardingInterface "
          "returns.")
        w(f"class {forwarder} : public {name} {{")
        w(" public:")
        w(f"  virtual {name}* GetForwardingInterface() = 0;")
        for method in interface.methods:
            for ret, params, form in self.operations(method):
                names = [f"std::move(in_{f.name})" for f in method.params]
                if form == "sync":
                    names += [f"out_{f.name}" for f in method.response]
                elif method.response is not None:
                    names.append("std::move(callback)")
                call = f"GetForwardingInterface()->{method.name}({', '.join(names)})"
                w(f"  {ret} {method.name}({params}) override {{")
                w(f"    {'return ' if ret == 'bool' else ''}{call};")
                w("  }")
        w("};\n")

        if has_replies:
            w("// Testing aid: calls a method with a reply and runs a nested loop until it came.")
            w(f"class {EXPORT} {name}BlockingWaiter {{")
            w(" public:")
            w(f"  explicit {name}BlockingWaiter({name}* proxy) : proxy_(proxy) {{}}")
            for method in interface.methods:
                if method.response is not None:
                    w(f"  void {method.name}({self.sync_args(method)});")
            w("\n private:")
            w(f"  {name}* proxy_;")
            w("};\n")

    # ---------------------------------------------------------------- source

    def enum_text_form(self, w, enum):
        names = {}
        for name, value in enum.values:
            names.setdefault(value, []).append(name)
        w(f"std::string ToString({enum.name} value) {{")
        w("  switch (static_cast<int32_t>(value)) {")
        for value in sorted(names):
            text = names[value][0] if len(names[value]) == 1 else "{" + ", ".join(names[value]) + "}"
            w(f"    case {value}:")
            w(f'      return "{text}";')
        w("  }")
        w(f'  return "Unknown {enum.name} value: " + std::to_string(static_cast<int32_t>(value));')
        w("}\n")
        w(f"std::ostream& operator<<(std::ostream& stream, {enum.name} value) {{")
        w("  return stream << ToString(value);")
        w("}\n")

    def source(self, header_path):
        w = Writer()
        w(f"// Generated from {self.module.include_path}. Do not edit.\n")
        w(f'#include "{header_path}"\n')
        w("#include <ostream>\n#include <utility>\n")
        for include in ("platform/base/bind.h", "platform/base/run_loop.h",
                        "platform/base/trace_event/trace_event.h",
                        "platform/base/trace_event/traced_value.h",
                        "platform/weft/validation_errors.h"):
            w(f'#include "{include}"')
        w()
        w(f"namespace {self.ns} {{\n")
        for enum in self.enums:
            if enum.text_form:
                self.enum_text_form(w, enum)
        w("namespace internal {\n")
        for enum in self.enums:
            w(f"bool {enum.name}_Data::IsKnownValue(int32_t value) {{")
            w("  switch (value) {")
            for value in sorted({v for _, v in enum.values}):
                w(f"    case {value}:")
            if enum.values:
                w("      return true;")
            w("  }")
            w("  return false;")
            w("}\n")
        for union in self.unions:
            self.union_validate(w, union)
        for struct in self.structs:
            self.struct_validate(w, struct.name, struct.fields)
        for name, fields, _ in self.params:
            self.struct_validate(w, name, fields)
        w("}  // namespace internal\n")
        for struct in self.structs:
            self.trace_writer(w, struct)
        for interface in self.interfaces:
            self.interface_source(w, interface)
        w(f"}}  // namespace {self.ns}")
        return w.text()

    def trace_writer(self, w, struct):
        w(f"void {struct.name}::WriteIntoTrace(base::trace_event::TracedValue* dict) const {{")
        for field in struct.fields:
            t = field.type
            if t.kind == "bool":
                w(f'  dict->SetBoolean("{field.name}", {field.name});')
            elif t.kind == "scalar" and t.name in ("float", "double"):
                w(f'  dict->SetDouble("{field.name}", {field.name});')
            elif t.kind == "scalar":
                w(f'  dict->SetInteger("{field.name}", static_cast<int64_t>({field.name}));')
            else:
                w(f'  dict->SetString("{field.name}", "<value>");')
        w("}\n")

    def container_params(self, w, type_, name):
        """Declares the static validation params of an array, string or map type; returns the
        variable's name."""
        element = key = value = "nullptr"
        expected = 0
        nullable = False
        enum_check = "nullptr"
        element_kind = "weft::internal::HandleKind::kMessagePipe"
        if type_.kind == "array":
            expected = type_.fixed
            nullable = type_.element.nullable
            if type_.element.kind == "handle":
                element_kind = handle_kind(type_.element) or element_kind
            if type_.element.kind in ("array", "map", "string"):
                element = "&" + self.container_params(w, type_.element, name + "_element")
            if type_.element.kind == "enum" and not type_.element.ref.extensible:
                enum_check = f"&{data_type(type_.element.ref)}::IsKnownValue"
        elif type_.kind == "map":
            key = "&" + self.container_params(w, Type("array", element=type_.key), name + "_keys")
            value = "&" + self.container_params(w, Type("array", element=type_.value),
                                                name + "_values")
        w(f"  static constexpr weft::internal::ContainerValidateParams {name}{{")
        w(f"      .expected_num_elements = {expected},")
        w(f"      .element_is_nullable = {bool_literal(nullable)},")
        w(f"      .element_handle_kind = {element_kind},")
        w(f"      .element_params = {element},")
        w(f"      .key_params = {key},")
        w(f"      .value_params = {value},")
        w(f"      .validate_enum = {enum_check},")
        w(f"      .max_array_start = {self.limit},")
        w(f"      .map_header_check = {self.map_header_check}}};")
        return name

    def validate_field(self, w, field, slot, indent="  "):
        t = field.type
        pos = field.position
        if t.kind == "enum":
            if t.ref.extensible:
                return
            w(f"{indent}if (!{data_type(t.ref)}::IsKnownValue({slot}))")
            w(f"{indent}  return weft::internal::ReportUnknownEnumValue(context);")
        elif t.kind == "handle":
            kind = handle_kind(t)
            kind_arg = f", {kind}" if kind else ""
            if not t.nullable:
                w(f"{indent}if (!weft::internal::ValidateHandleOrInterfaceNonNullable({slot}, "
                  f"{pos}, context{kind_arg}))")
                w(f"{indent}  return false;")
            w(f"{indent}if (!weft::internal::ValidateHandleOrInterface({slot}, context{kind_arg}))")
            w(f"{indent}  return false;")
        elif t.kind == "union":
            if not t.nullable:
                w(f"{indent}if (!weft::internal::ValidateInlinedUnionNonNullable({slot}, {pos}, "
                  "context))")
                w(f"{indent}  return false;")
            w(f"{indent}if (!weft::internal::ValidateInlinedUnion({slot}, context))")
            w(f"{indent}  return false;")
        elif t.kind in POINTER_KINDS:
            if not t.nullable:
                w(f"{indent}if (!weft::internal::ValidatePointerNonNullable({slot}, {pos}, "
                  "context))")
                w(f"{indent}  return false;")
            if t.kind == "struct":
                w(f"{indent}if (!weft::internal::ValidateStruct({slot}, context))")
            else:
                params = self.container_params(w, t, f"k{camel(field.name)}Params")
                w(f"{indent}if (!weft::internal::ValidateContainer({slot}, context, &{params}))")
            w(f"{indent}  return false;")

    def validate_plain_run(self, w, fields, slot_of, indent="  "):
        """Validates fields that point at plain structs, laid out one after the other, with one
        bounds test; a run the quick test does not take is checked field by field."""
        slots = ", ".join(slot_of(f) for f in fields)
        guard = ""
        if fields[0].type.nullable:
            guard = f"!{slot_of(fields[0])}.is_null() && "
        w(f"{indent}if ({guard}!weft::internal::ClaimPlainStructRun(context, {slots})) {{")
        for field in fields:
            self.validate_field(w, field, slot_of(field), indent + "  ")
        w(f"{indent}}}")

    def validate_fields(self, w, fields, slot_of, indent="  "):
        """Validates fields in order; runs of required plain structs between fields that need
        no check are taken together, a nullable plain struct alone."""
        run = []

        def flush():
            if run:
                self.validate_plain_run(w, run, slot_of, indent)
                run.clear()

        for field in fields:
            if points_at_plain_struct(field.type):
                if field.type.nullable:
                    flush()
                    self.validate_plain_run(w, [field], slot_of, indent)
                else:
                    run.append(field)
            elif needs_no_check(field.type):
                continue
            else:
                flush()
                self.validate_field(w, field, slot_of(field), indent)
        flush()

    def struct_validate(self, w, name, fields):
        w(f"bool {name}_Data::Validate(const void* data, weft::internal::ValidationContext* "
          "context) {")
        w("  if (!data)")
        w("    return true;")
        w("  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(")
        w(f"          data, sizeof({name}_Data), context)) {{")
        w("    return false;")
        w("  }")
        if any(f.type.kind not in ("scalar", "bool") for f in fields):
            w(f"  [[maybe_unused]] const auto* object = static_cast<const {name}_Data*>(data);")
        self.validate_fields(w, fields, lambda f: f"object->{f.name}")
        w("  return true;")
        w("}\n")

    def union_validate(self, w, union):
        w(f"bool {union.name}_Data::Validate(const void* data, "
          "weft::internal::ValidationContext* context,")
        w("                       bool inlined) {")
        w("  if (!data)")
        w("    return true;")
        w("  if (!inlined && !weft::internal::ValidateNonInlinedUnionHeaderAndClaimMemory(data, "
          "context))")
        w("    return false;")
        w(f"  const auto* object = static_cast<const {union.name}_Data*>(data);")
        w("  if (object->is_null())")
        w("    return true;")
        w("  if (object->size != 16) {")
        w("    weft::internal::ReportValidationError(context, "
          "weft::internal::ValidationError::kBadUnionHeader);")
        w("    return false;")
        w("  }")
        w("  if (context->ExceedsMaxDepth()) {")
        w("    weft::internal::ReportValidationError(context, "
          "weft::internal::ValidationError::kNestingTooDeep);")
        w("    return false;")
        w("  }")
        w("  switch (object->tag) {")
        for i, field in enumerate(union.fields):
            w(f"    case {i}: {{")
            self.validate_fields(w, [field], lambda f: f"object->data.f_{f.name}", "      ")
            w("      return true;")
            w("    }")
        w("  }")
        w("  weft::internal::ReportValidationError(context, "
          "weft::internal::ValidationError::kUnknownUnionTag,")
        w(f'                                        "unknown tag in {union.name}");')
        w("  return false;")
        w("}\n")

    def write_params(self, w, name, fields, message):
        w(f"  weft::internal::MessageFragment<internal::{name}_Data> params({message});")
        w("  params.Allocate();")
        for field in fields:
            slot = (f"params->bits_{field.offset}_" if field.type.kind == "bool"
                    else f"params->{field.name}")
            value = f"in_{field.name}"
            self.write_field(w, field, slot, value, "params", indent="  ")

    def read_params(self, w, name, fields, indent):
        """Reads params into locals p_<field>; leaves `success`."""
        w(f"{indent}auto* params = reinterpret_cast<internal::{name}_Data*>("
          "message->mutable_payload());")
        w(f"{indent}[[maybe_unused]] {name}DataView view(params, message);")
        w(f"{indent}bool success = true;")
        for field in fields:
            w(f"{indent}{program_type(field.type, self.module)} p_{field.name}{{}};")
        for field in fields:
            t = field.type
            if t.kind in ("scalar", "bool"):
                w(f"{indent}p_{field.name} = view.{field.name}();")
            elif t.kind == "handle":
                w(f"{indent}if (success)")
                w(f"{indent}  p_{field.name} = view.Take{camel(field.name)}();")
            else:
                w(f"{indent}if (success && !view.Read{camel(field.name)}(&p_{field.name}))")
                w(f"{indent}  success = false;")

    def check_reply_name(self, w, interface, method):
        """Refuses a reply of another message: it was validated as that message's reply."""
        w(f"  if (message->name() != internal::k{interface.name}_{method.name}_Name) {{")
        w("    weft::internal::ReportValidationErrorForMessage(")
        w("        message, weft::internal::ValidationError::kUnexpectedRequestId, "
          f"{interface.name}::Name_, {method.index}, true);")
        w("    return false;")
        w("  }")

    def interface_source(self, w, interface):
        name = interface.name
        has_replies = any(m.response is not None for m in interface.methods)
        # Trace functions.
        w(f"uint32_t {name}::MessageToMethodHash(weft::Message& message) {{")
        w("  switch (message.name()) {")
        for method in interface.methods:
            w(f"    case internal::k{name}_{method.name}_Name:")
            w(f"      return 0x{method.hash:08X};")
        w("  }")
        w("  return 0;")
        w("}\n")
        w(f"const char* {name}::MessageToMethodName(weft::Message& message) {{")
        w("  return message.has_flag(weft::Message::kFlagIsResponse) ? \"Receive weft reply\"")
        w("                                                          : \"Receive weft message\";")
        w("}\n")
        # Default sync forms.
        for method in interface.methods:
            if method.sync:
                w(f"bool {name}::{method.name}({self.sync_args(method)}) {{")
                w("  return false;")
                w("}\n")
        # Proxy.
        w(f"{name}Proxy::{name}Proxy(weft::MessageReceiverWithResponder* receiver)")
        w("    : receiver_(receiver) {}\n")
        for method in interface.methods:
            creation = ", weft::Message::kCreateUnlimitedSize" if method.unlimited else ""
            msg_name = f"internal::k{name}_{method.name}_Name"
            base = f"{name}_{method.name}"
            for ret, params, form in self.operations(method):
                w(f"{ret} {name}Proxy::{method.name}({params}) {{")
                if form == "sync":
                    w(f'  TRACE_EVENT0("wire", "{name}::{method.name}");')
                    flags = "weft::Message::kFlagExpectsResponse | weft::Message::kFlagIsSync"
                    if method.no_interrupt:
                        flags += " | weft::Message::kFlagNoInterrupt"
                elif method.response is not None:
                    flags = "weft::Message::kFlagExpectsResponse"
                else:
                    flags = "0"
                w(f"  weft::Message message({msg_name}, {flags}, 0, 0{creation}, nullptr);")
                self.write_params(w, method.params_name, method.params, "message")
                if method.response is None:
                    w("  weft::internal::SendMessageW(*receiver_, message);")
                elif form == "async":
                    w(f"  std::unique_ptr<weft::MessageReceiver> responder(")
                    w(f"      new {base}_ForwardToCallback(std::move(callback)));")
                    w("  weft::internal::SendMessageW(*receiver_, message, std::move(responder));")
                else:
                    reader = f"{base}_{self.module.options['sync_reply_suffix']}"
                    outs = "".join(f", out_{f.name}" for f in method.response)
                    w("  bool result = false;")
                    w(f"  std::unique_ptr<weft::MessageReceiver> responder(new {reader}(&result{outs}));")
                    w("  weft::internal::SendMessageW(*receiver_, message, std::move(responder));")
                    w("  return result;")
                w("}\n")
        # Stub dispatch.
        for with_responder in (False, True):
            if with_responder:
                w(f"bool {name}StubDispatch::AcceptWithResponder(")
                w(f"    {name}* impl, weft::Message* message,")
                w("    std::unique_ptr<weft::MessageReceiverWithStatus> responder) {")
            else:
                w(f"bool {name}StubDispatch::Accept({name}* impl, weft::Message* message) {{")
            methods = [m for m in interface.methods if (m.response is not None) == with_responder]
            if methods:
                w("  switch (message->name()) {")
                for method in methods:
                    w(f"    case internal::k{name}_{method.name}_Name: {{")
                    self.read_params(w, method.params_name, method.params, "      ")
                    w("      if (!success) {")
                    w("        weft::internal::ReportValidationErrorForMessage(")
                    w("            message, weft::internal::ValidationError::kReadFailed, "
                      f"{name}::Name_, {method.index}, false);")
                    w("        return false;")
                    w("      }")
                    args = [f"std::move(p_{f.name})" for f in method.params]
                    if with_responder:
                        w(f"      {name}::{method.name}Callback callback =")
                        w(f"          {name}_{method.name}_ProxyToResponder::CreateCallback("
                          "*message, std::move(responder));")
                        args.append("std::move(callback)")
                    w(f"      impl->{method.name}({', '.join(args)});")
                    w("      return true;")
                    w("    }")
                w("  }")
            w("  return false;")
            w("}\n")
        # Validators.
        w("namespace {\n")
        w(f"constexpr weft::internal::GenericValidationInfo k{name}ValidationInfo[] = {{")
        for method in interface.methods:
            response = (f"&internal::{method.response_name}_Data::Validate"
                        if method.response is not None else "nullptr")
            w(f"    {{internal::k{name}_{method.name}_Name, "
              f"&internal::{method.params_name}_Data::Validate, {response}}},")
        w("};\n")
        w("}  // namespace\n")
        w(f"bool {name}RequestValidator::Accept(weft::Message* message) {{")
        w(f"  return weft::internal::ValidateRequestGeneric(message, {name}::Name_, "
          f"k{name}ValidationInfo);")
        w("}\n")
        if has_replies:
            w(f"bool {name}ResponseValidator::Accept(weft::Message* message) {{")
            w(f"  return weft::internal::ValidateResponseGeneric(message, {name}::Name_, "
              f"k{name}ValidationInfo);")
            w("}\n")
        # Reply objects.
        for method in interface.methods:
            if method.response is None:
                continue
            base = f"{name}_{method.name}"
            msg_name = f"internal::k{name}_{method.name}_Name"
            w(f"{name}::{method.name}Callback {base}_ProxyToResponder::CreateCallback(")
            w("    weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> "
              "responder) {")
            w(f"  auto proxy = std::make_unique<{base}_ProxyToResponder>(message, "
              "std::move(responder));")
            params = self.args(method.response, prefix="")
            lead = f"std::unique_ptr<{base}_ProxyToResponder> proxy"
            args = ", ".join(f"std::move({f.name})" for f in method.response)
            w("  return base::BindOnce(")
            w(f"      []({', '.join(p for p in (lead, params) if p)}) {{ proxy->Run({args}); }},")
            w("      std::move(proxy));")
            w("}\n")
            w(f"void {base}_ProxyToResponder::Run({self.args(method.response)}) {{")
            w(f"  weft::Message message({msg_name}, reply_flags(), 0, 0, nullptr);")
            self.write_params(w, method.response_name, method.response, "message")
            w("  SendResponse(message);")
            w("}\n")
            w(f"bool {base}_ForwardToCallback::Accept(weft::Message* message) {{")
            self.check_reply_name(w, interface, method)
            self.read_params(w, method.response_name, method.response, "  ")
            w("  if (!success) {")
            w("    weft::internal::ReportValidationErrorForMessage(")
            w(f"        message, weft::internal::ValidationError::kReadFailed, {name}::Name_, "
              f"{method.index}, true);")
            w("    return false;")
            w("  }")
            w("  if (!callback_.is_null())")
            args = ", ".join(f"std::move(p_{f.name})" for f in method.response)
            w(f"    std::move(callback_).Run({args});")
            w("  return true;")
            w("}\n")
            if method.sync:
                reader = f"{base}_{self.module.options['sync_reply_suffix']}"
                w(f"bool {reader}::Accept(weft::Message* message) {{")
                self.check_reply_name(w, interface, method)
                self.read_params(w, method.response_name, method.response, "  ")
                w("  if (!success) {")
                w("    weft::internal::ReportValidationErrorForMessage(")
                w(f"        message, weft::internal::ValidationError::kReadFailed, {name}::Name_, "
                  f"{method.index}, true);")
                w("    return false;")
                w("  }")
                for f in method.response:
                    w(f"  *out_{f.name}_ = std::move(p_{f.name});")
                w("  *result_ = true;")
                w("  return true;")
                w("}\n")
        # Blocking waiter.
        for method in interface.methods:
            if method.response is None:
                continue
            w(f"void {name}BlockingWaiter::{method.name}({self.sync_args(method)}) {{")
            w("  base::RunLoop loop;")
            outs = ", ".join(f"{program_type(f.type, self.module)}* out_{f.name}"
                             for f in method.response)
            values = ", ".join(f"{program_type(f.type, self.module)} {f.name}"
                               for f in method.response)
            lam_params = ", ".join(p for p in ("base::RunLoop* loop", outs, values) if p)
            w(f"  auto done = []({lam_params}) {{")
            for f in method.response:
                w(f"    *out_{f.name} = std::move({f.name});")
            w("    loop->Quit();")
            w("  };")
            bound = ", ".join(["base::Unretained(&loop)"] +
                              [f"base::Unretained(out_{f.name})" for f in method.response])
            args = [f"std::move(in_{f.name})" for f in method.params]
            args.append(f"base::BindOnce(done, {bound})")
            w(f"  proxy_->{method.name}({', '.join(args)});")
            w("  loop.Run();")
            w("}\n")
