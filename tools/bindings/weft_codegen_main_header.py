"""The main header of a module: plain types, interfaces, proxies and stubs."""

from weft_codegen_common import EXPORT, GeneratorBase, Writer, bool_literal, guard
from weft_types import camel, has_handles, program_type, qualified


class MainHeaderGenerator(GeneratorBase):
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
        includes = ["platform/base/callback.h", "platform/weft/message_receiver.h",
                    "platform/weft/pending_receiver.h", "platform/weft/pending_remote.h",
                    "platform/weft/platform_handle.h", "platform/weft/proxy_to_responder.h"]
        if any(i.capturable for i in self.interfaces):
            includes.append("platform/weft/off_sequence_reader.h")
        for include in sorted(includes):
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

        if interface.capturable:
            self.capture(w, interface)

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

    def capture(self, w, interface):
        name = interface.name
        w("// Read off sequence: keeps each call for the bound sequence to make on the real "
          "implementation.")
        w(f"class {name}Capture : public {name}, public weft::CallKeeper<{name}> {{")
        w(" public:")
        w("  using CallKeeper::CallKeeper;")
        for method in interface.methods:
            if method.sync:
                w(f"  using {name}::{method.name};")
            ret, params, _ = self.operations(method)[0]
            names = [f"std::move(in_{f.name})" for f in method.params]
            if method.response is not None:
                names.append("std::move(callback)")
            target = f"&{name}::{method.name}"
            if method.sync:
                types = [program_type(f.type, self.module) for f in method.params]
                types.append(f"{method.name}Callback")
                target = f"static_cast<void ({name}::*)({', '.join(types)})>({target})"
            w(f"  {ret} {method.name}({params}) override {{")
            w(f"    Keep({', '.join([target] + names)});")
            w("  }")
        w("};\n")
