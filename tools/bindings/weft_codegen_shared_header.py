"""The shared header of a module: wire data, data views and serializers."""

from weft_codegen_common import (EXPORT, GeneratorBase, Writer, checked_enum, fixed_extent,
                                 fixed_struct, guard, run_member)
from weft_parser import SCALARS
from weft_types import camel, data_type, data_view, qualified, size_align, slot_type


class SharedHeaderGenerator(GeneratorBase):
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
            self.enum_data(w, enum)
        for union in self.unions:
            self.union_data(w, union)
        for struct in self.structs:
            self.struct_data(w, struct.name, struct.fields, struct.size,
                             fixed=fixed_struct(struct) and fixed_extent(struct, self.module))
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

    def struct_data(self, w, name, fields, size, fixed=None):
        w(f"struct {EXPORT} alignas(8) {name}_Data {{")
        w(f"  static bool Validate(const void* data, weft::internal::ValidationContext* context);\n")
        if fixed:
            self.fixed_layout(w, name, fields, size, *fixed)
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

    def enum_data(self, w, enum):
        """The enum's valid set, inline: parents check it among their own fields."""
        values = sorted({v for _, v in enum.values})
        w(f"struct {EXPORT} {enum.name}_Data {{")
        w("  static constexpr bool IsKnownValue(int32_t value) {")
        if values and values == list(range(values[0], values[-1] + 1)):
            w(f"    return value >= {values[0]} && value <= {values[-1]};")
        else:
            w("    switch (value) {")
            for value in values:
                w(f"      case {value}:")
            if values:
                w("        return true;")
            w("    }")
            w("    return false;")
        w("  }")
        w("};\n")

    def fixed_layout(self, w, name, fields, size, fixed_bytes, levels):
        """What a parent needs to check this fixed struct in a run (see ClaimFixedStructRun)."""
        w(f"  static constexpr uint64_t kFixedBytes = {fixed_bytes};")
        w(f"  static constexpr int kFixedDepth = {levels};")
        w("  [[gnu::always_inline]] static bool HasFixedLayout(uintptr_t at) {")
        enums = [f for f in fields if checked_enum(f.type)]
        pointers = [f for f in fields if f.type.kind in ("struct", "array")]
        checks = [f"weft::internal::HasExactHeader(at, {size})"]
        checks += [f"{data_type(f.type.ref)}::IsKnownValue(object->{f.name})" for f in enums]
        checks += ["weft::internal::NestedFixedStructFollows("
                   f"{run_member(f.type, 'object->' + f.name)}, next)" for f in pointers]
        if enums or pointers:
            w(f"    const auto* object = reinterpret_cast<const {name}_Data*>(at);")
        if pointers:
            w(f"    uintptr_t next = at + {size};")
        w(f"    return {checks[0]}" + (";" if len(checks) == 1 else " &&"))
        for i, check in enumerate(checks[1:], 2):
            w(f"           {check}" + (";" if i == len(checks) else " &&"))
        w("  }\n")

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
