"""The source of a module: validators, parameter structs, proxies, stubs, responders and trace
writers, out of line."""

from weft_codegen_common import (POINTER_KINDS, GeneratorBase, Writer, bool_literal,
                                 bounded_struct, checked_enum, fixed_array, fixed_struct,
                                 needs_no_check, points_at_fixed, points_at_fixed_struct,
                                 run_member, walk_levels, walkable)
from weft_parser import Type
from weft_types import camel, data_type, handle_kind, program_type


def inline_name(kind):
    return f"Validate{kind.name}Inline"


def alternatives(union):
    """The alternatives of a union that a walk follows; the others send it to the ordered checks."""
    return [f for f in union.fields if f.type.kind != "union" and walkable(f.type)]


def array_of_bounded(type_):
    """Whether a field is an array of any length of required pointers to bounded structs."""
    return (type_.kind == "array" and not type_.fixed and type_.element.kind == "struct" and
            not type_.element.nullable and bounded_struct(type_.element.ref))


def fixed_piece(type_):
    """Whether a walkable field leads to one fixed object (or to none when optional)."""
    return type_.kind == "array" or (type_.kind == "struct" and fixed_struct(type_.ref))


class SourceGenerator(GeneratorBase):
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
                        "platform/weft/one_piece_validation.h",
                        "platform/weft/validation_errors.h"):
            w(f'#include "{include}"')
        w()
        w(f"namespace {self.ns} {{\n")
        for enum in self.enums:
            if enum.text_form:
                self.enum_text_form(w, enum)
        w("namespace internal {\n")
        local = Writer()
        self.walkers(local)
        self.inline_validators(local)
        if local.lines:
            w("namespace {\n")
            w.lines.extend(local.lines)
            w("}  // namespace\n")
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

    def container_params(self, w, type_, name, indent="  "):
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
                element = "&" + self.container_params(w, type_.element, name + "_element", indent)
            if type_.element.kind == "enum" and not type_.element.ref.unchecked:
                enum_check = f"&{data_type(type_.element.ref)}::IsKnownValue"
        elif type_.kind == "map":
            key = "&" + self.container_params(w, Type("array", element=type_.key), name + "_keys",
                                              indent)
            value = "&" + self.container_params(w, Type("array", element=type_.value),
                                                name + "_values", indent)
        w(f"{indent}static constexpr weft::internal::ContainerValidateParams {name}{{")
        w(f"{indent}    .expected_num_elements = {expected},")
        w(f"{indent}    .element_is_nullable = {bool_literal(nullable)},")
        w(f"{indent}    .element_handle_kind = {element_kind},")
        w(f"{indent}    .element_params = {element},")
        w(f"{indent}    .key_params = {key},")
        w(f"{indent}    .value_params = {value},")
        w(f"{indent}    .validate_enum = {enum_check},")
        w(f"{indent}    .max_array_start = {self.limit},")
        w(f"{indent}    .map_header_check = {self.map_header_check}}};")
        return name

    def validate_field(self, w, field, slot, indent="  "):
        t = field.type
        pos = field.position
        if t.kind == "enum":
            if t.ref.unchecked:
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
            if t.ref in self.inline_unions:
                w(f"{indent}if (!{inline_name(t.ref)}(&{slot}, context, true))")
            else:
                w(f"{indent}if (!weft::internal::ValidateInlinedUnion({slot}, context))")
            w(f"{indent}  return false;")
        elif t.kind in POINTER_KINDS:
            if not t.nullable:
                w(f"{indent}if (!weft::internal::ValidatePointerNonNullable({slot}, {pos}, "
                  "context))")
                w(f"{indent}  return false;")
            if t.kind == "struct" and t.ref in self.inline_structs:
                w(f"{indent}if (!weft::internal::ValidateStructWith<&{inline_name(t.ref)}>({slot}, "
                  "context))")
            elif t.kind == "struct":
                w(f"{indent}if (!weft::internal::ValidateStruct({slot}, context))")
            else:
                params = self.container_params(w, t, f"k{camel(field.name)}Params", indent)
                w(f"{indent}if (!weft::internal::ValidateContainer({slot}, context, &{params}))")
            w(f"{indent}  return false;")

    def validate_array_of_bounded(self, w, field, slot, indent):
        """An array of bounded structs: walked in one piece before the ordered checks."""
        element = field.type.element.ref
        levels = max(walk_levels(f.type, self.module) for f in element.fields)
        walk = self.walker_name(element.name)
        w(f"{indent}if (!weft::internal::ClaimBoundedStructArray<&{walk}, {levels}>({slot}, "
          "context)) {")
        self.validate_field(w, field, slot, indent + "  ")
        w(f"{indent}}}")

    def validate_fixed_run(self, w, fields, slot_of, indent="  "):
        """Validates fields that point at fixed structs and arrays, laid out one after the other,
        with one bounds test, and the enums among them; a run the quick test does not take is
        checked field by field."""
        pointers = [f for f in fields if points_at_fixed(f.type)]
        if not pointers:
            for field in fields:
                self.validate_field(w, field, slot_of(field), indent)
            return
        tests = [f"!{data_type(f.type.ref)}::IsKnownValue({slot_of(f)})"
                 for f in fields if checked_enum(f.type)]
        members = ", ".join(run_member(f.type, slot_of(f)) for f in pointers)
        tests.append(f"!weft::internal::ClaimFixedStructRun(context, {members})")
        if fields[0].type.nullable:
            tests.insert(0, f"!{slot_of(fields[0])}.is_null()")
            w(f"{indent}if ({' && '.join(tests)}) {{")
        else:
            w(f"{indent}if ({' || '.join(tests)}) {{")
        for field in fields:
            self.validate_field(w, field, slot_of(field), indent + "  ")
        w(f"{indent}}}")

    def validate_fields(self, w, fields, slot_of, indent="  "):
        """Validates fields in order; runs of required fixed structs and arrays, and enums, between
        fields that need no check are taken together, a nullable fixed struct alone."""
        run = []

        def flush():
            if run:
                self.validate_fixed_run(w, run, slot_of, indent)
                run.clear()

        for field in fields:
            if points_at_fixed_struct(field.type) and field.type.nullable:
                flush()
                self.validate_fixed_run(w, [field], slot_of, indent)
            elif points_at_fixed(field.type) or checked_enum(field.type):
                run.append(field)
            elif needs_no_check(field.type):
                continue
            elif array_of_bounded(field.type):
                flush()
                self.validate_array_of_bounded(w, field, slot_of(field), indent)
            else:
                flush()
                self.validate_field(w, field, slot_of(field), indent)
        flush()

    def bounded_fields(self, fields):
        """Whether a struct of these fields (params structs too) is bounded."""
        fixed = all(needs_no_check(f.type) or checked_enum(f.type) or fixed_array(f.type) or
                    (points_at_fixed_struct(f.type) and not f.type.nullable) for f in fields)
        return not fixed and all(walkable(f.type) for f in fields)

    def walker_name(self, name):
        return f"Walk{name}"

    def walkers(self, w):
        """Walks of the bounded structs this module's validators start, and of the bounded
        structs those walks meet, imported ones included, each before the walks that use it."""
        order, seen = [], set()

        def walked(fields):
            for field in fields:
                t = field.type
                if t.kind == "struct" and bounded_struct(t.ref):
                    visit(t.ref)
                elif t.kind == "union":
                    walked(alternatives(t.ref))

        def arrays(fields):
            for field in fields:
                if array_of_bounded(field.type):
                    visit(field.type.element.ref)

        def visit(struct):
            if struct in seen:
                return
            seen.add(struct)
            walked(struct.fields)
            order.append((struct.name, data_type(struct), struct.fields))

        for struct in self.structs:
            if bounded_struct(struct):
                visit(struct)
            else:
                arrays(struct.fields)
        for name, fields, _ in self.params:
            if self.bounded_fields(fields):
                walked(fields)
                order.append((name, f"{name}_Data", fields))
            else:
                arrays(fields)
        names = [name for name, _, _ in order]
        assert len(set(names)) == len(names), "two bounded structs of one name"
        for name, data, fields in order:
            self.walker(w, name, data, fields)

    def walker(self, w, name, data, fields):
        # Modules compiled in one batch may each walk the same imported struct: the first
        # definition serves them all, and a different struct of the same name fails to build.
        qualified_data = data if data.startswith("::") else f"::{self.ns}::internal::{data}"
        guard = "WEFT_WALKER" + qualified_data.replace("::", "_")
        w(f"#ifndef {guard}")
        w(f"#define {guard}")
        w(f"// Whether a {name} and all it points at lie from `next` on as writers lay them out.")
        w(f"[[gnu::always_inline]] inline bool {self.walker_name(name)}(uintptr_t& next, "
          "uintptr_t end) {")
        w(f"  const auto* object = reinterpret_cast<const {data}*>(next);")
        w(f"  if (!weft::internal::TakeStruct<{data}>(next, end))")
        w("    return false;")
        self.walk_fields(w, fields, lambda f: f"object->{f.name}", "  ")
        w("  return true;")
        w("}")
        w("#endif\n")

    def walk_fields(self, w, fields, slot_of, indent):
        """Walks fields in order: a run of fixed objects takes one range test before its bytes
        are read; a bounded struct or union is walked where the run before it ends."""
        enums = [f"{data_type(f.type.ref)}::IsKnownValue({slot_of(f)})"
                 for f in fields if checked_enum(f.type)]
        if enums:
            w(f"{indent}if (!({' && '.join(enums)}))")
            w(f"{indent}  return false;")
        run = []

        def flush():
            if not run:
                return
            w(f"{indent}{{")
            for i, field in enumerate(run):
                member = run_member(field.type, slot_of(field))
                expect = "ExpectOptionalFixed" if field.type.nullable else "ExpectFixed"
                w(f"{indent}  const uintptr_t at{i} = next;")
                w(f"{indent}  {'bool ok =' if i == 0 else 'ok &='} "
                  f"weft::internal::{expect}({member}, next);")
            w(f"{indent}  if (!ok || next > end)")
            w(f"{indent}    return false;")
            checks = []
            for i, field in enumerate(run):
                member = run_member(field.type, slot_of(field))
                has = ("HasOptionalFixedLayoutAt" if field.type.nullable else "HasFixedLayoutAt")
                checks.append(f"weft::internal::{has}({member}, at{i})")
            w(f"{indent}  if (!({(' &&' + chr(10) + indent + '        ').join(checks)}))")
            w(f"{indent}    return false;")
            w(f"{indent}}}")
            run.clear()

        for field in fields:
            t = field.type
            if fixed_piece(t):
                run.append(field)
                continue
            if t.kind not in ("struct", "union"):
                continue
            flush()
            slot = slot_of(field)
            if t.kind == "struct":
                test = (f"!weft::internal::PointsAtNext({slot}, next) || "
                        f"!{self.walker_name(t.ref.name)}(next, end)")
                if t.nullable:
                    w(f"{indent}if (!{slot}.is_null() && ({test}))")
                else:
                    w(f"{indent}if ({test})")
                w(f"{indent}  return false;")
            else:
                self.walk_union(w, field, slot, indent)
        flush()

    def walk_union(self, w, field, slot, indent):
        if field.type.nullable:
            w(f"{indent}if (!{slot}.is_null()) {{")
        else:
            w(f"{indent}{{")
        w(f"{indent}  if ({slot}.size != 16)")
        w(f"{indent}    return false;")
        w(f"{indent}  switch ({slot}.tag) {{")
        for i, alternative in enumerate(field.type.ref.fields):
            if alternative not in alternatives(field.type.ref):
                continue
            w(f"{indent}    case {i}:")
            self.walk_fields(w, [alternative], lambda f: f"{slot}.data.f_{f.name}",
                             indent + "      ")
            w(f"{indent}      break;")
        w(f"{indent}    default:")
        w(f"{indent}      return false;")
        w(f"{indent}  }}")
        w(f"{indent}}}")

    def inline_validators(self, w):
        """Inline copies of the validators of this module's unions and of the structs their
        alternatives point at, so that a parent checks them without a call. Only a parent's
        checks use them; the copies themselves call the out-of-line validators of anything
        else, which keeps the nesting finite."""
        members = {f.type.ref for u in self.unions for f in u.fields if f.type.kind == "struct"}
        structs = [s for s in self.structs if s in members and not fixed_struct(s)]
        self.inline_unions, self.inline_structs = set(), set()
        self.inlined_names = {s.name for s in structs}
        if not self.unions:
            return
        for struct in structs:
            self.struct_validate(w, struct.name, struct.fields, inline=True)
        self.inline_structs = set(structs)
        for union in self.unions:
            self.union_validate(w, union, inline=True)
        self.inline_structs = set()
        self.inline_unions = set(self.unions)

    def struct_validate(self, w, name, fields, inline=False):
        if inline:
            w(f"[[gnu::always_inline]] inline bool Validate{name}Inline(")
            w("    const void* data, weft::internal::ValidationContext* context) {")
        elif name in self.inlined_names:
            w(f"bool {name}_Data::Validate(const void* data, weft::internal::ValidationContext* "
              "context) {")
            w(f"  return Validate{name}Inline(data, context);")
            w("}\n")
            return
        else:
            w(f"bool {name}_Data::Validate(const void* data, weft::internal::ValidationContext* "
              "context) {")
        w("  if (!data)")
        w("    return true;")
        if self.bounded_fields(fields):
            levels = max(walk_levels(f.type, self.module) for f in fields)
            w(f"  if (weft::internal::ClaimInOnePiece<&{self.walker_name(name)}, {levels}>(data, "
              "context))")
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

    def union_validate(self, w, union, inline=False):
        if not inline:
            w(f"bool {union.name}_Data::Validate(const void* data, "
              "weft::internal::ValidationContext* context,")
            w("                       bool inlined) {")
            w(f"  return {inline_name(union)}(data, context, inlined);")
            w("}\n")
            return
        w(f"[[gnu::always_inline]] inline bool {inline_name(union)}(")
        w("    const void* data, weft::internal::ValidationContext* context, bool inlined) {")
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
            params = self.args(method.response, prefix="")
            lead = f"{base}_ProxyToResponder&& proxy"
            args = ", ".join(f"std::move({f.name})" for f in method.response)
            w("  // The proxy lives inside the callback: one allocation per request, not two.")
            w("  return base::BindOnce(")
            w(f"      []({', '.join(p for p in (lead, params) if p)}) {{ proxy.Run({args}); }},")
            w(f"      {base}_ProxyToResponder(message, std::move(responder)));")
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
