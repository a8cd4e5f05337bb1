// Generated from platform/weft/test/toy_privileged.weft. Do not edit.

#ifndef PLATFORM_WEFT_TEST_TOY_PRIVILEGED_WEFT_H_
#define PLATFORM_WEFT_TEST_TOY_PRIVILEGED_WEFT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/weft/test/toy_privileged.weft-shared.h"
#include "platform/base/callback.h"
#include "platform/weft/message_receiver.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/platform_handle.h"
#include "platform/weft/proxy_to_responder.h"
#include "platform/weft/test/toy.weft.h"
#include "platform/weft/test/even_number_traits.h"
#include "platform/weft/test/maybe_handles_traits.h"

namespace base::trace_event {
class TracedValue;
}  // namespace base::trace_event

namespace toy::privileged {

struct LOOM_BINDINGS_EXPORT Binding {
  Binding() = default;
  Binding(uint32_t id_in, weft::PendingRemote<::toy::wire::ToyClient> client_in, ::toy::wire::Point where_in)
      : id(std::move(id_in)), client(std::move(client_in)), where(std::move(where_in)) {}

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  uint32_t id{};
  weft::PendingRemote<::toy::wire::ToyClient> client{};
  ::toy::wire::Point where{};
};

class RegistryProxy;
class RegistryStubDispatch;
class RegistryRequestValidator;
class RegistryResponseValidator;

namespace internal {
inline constexpr uint32_t kRegistry_Register_Name = 0x6B000001;
inline constexpr uint32_t kRegistry_Label_Name = 0x6B000002;
}  // namespace internal

class LOOM_BINDINGS_EXPORT Registry {
 public:
  static constexpr char Name_[] = "toy.privileged.Registry";
  static constexpr uint32_t Version_ = 0;
  static constexpr bool HasSyncMethods_ = true;
  using Proxy_ = RegistryProxy;
  using StubDispatch_ = RegistryStubDispatch;
  using RequestValidator_ = RegistryRequestValidator;
  using ResponseValidator_ = RegistryResponseValidator;

  // Trace functions: the method hash of a message name (0 when unknown) and the label.
  static uint32_t MessageToMethodHash(weft::Message& message);
  static const char* MessageToMethodName(weft::Message& message);

  virtual ~Registry() = default;

  using RegisterCallback = base::OnceCallback<void(bool)>;
  virtual void Register(::toy::privileged::Binding in_binding, ::toy::privileged::Level in_level, RegisterCallback callback) = 0;
  virtual bool Register(::toy::privileged::Binding in_binding, ::toy::privileged::Level in_level, bool* out_ok);
  virtual void Label(std::map<std::string, int32_t> in_labels) = 0;
};

class LOOM_BINDINGS_EXPORT RegistryProxy : public Registry {
 public:
  explicit RegistryProxy(weft::MessageReceiverWithResponder* receiver);
  void Register(::toy::privileged::Binding in_binding, ::toy::privileged::Level in_level, RegisterCallback callback) final;
  bool Register(::toy::privileged::Binding in_binding, ::toy::privileged::Level in_level, bool* out_ok) final;
  void Label(std::map<std::string, int32_t> in_labels) final;

 private:
  weft::MessageReceiverWithResponder* receiver_;
};

class LOOM_BINDINGS_EXPORT RegistryStubDispatch {
 public:
  static bool Accept(Registry* impl, weft::Message* message);
  static bool AcceptWithResponder(Registry* impl, weft::Message* message,
                                  std::unique_ptr<weft::MessageReceiverWithStatus> responder);
};

class LOOM_BINDINGS_EXPORT RegistryRequestValidator : public weft::MessageReceiver {
 public:
  bool Accept(weft::Message* message) override;
};

class LOOM_BINDINGS_EXPORT RegistryResponseValidator : public weft::MessageReceiver {
 public:
  bool Accept(weft::Message* message) override;
};

class LOOM_BINDINGS_EXPORT Registry_Register_ProxyToResponder : public weft::internal::ProxyToResponder {
 public:
  static Registry::RegisterCallback CreateCallback(
      weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder);
  using ProxyToResponder::ProxyToResponder;
  void Run(bool in_ok);
};

class LOOM_BINDINGS_EXPORT Registry_Register_ForwardToCallback : public weft::MessageReceiver {
 public:
  explicit Registry_Register_ForwardToCallback(Registry::RegisterCallback callback)
      : callback_(std::move(callback)) {}
  bool Accept(weft::Message* message) override;

 private:
  Registry::RegisterCallback callback_;
};

class LOOM_BINDINGS_EXPORT Registry_Register_HandleSyncResponse : public weft::MessageReceiver {
 public:
  Registry_Register_HandleSyncResponse(bool* result, bool* out_ok)
      : result_(result), out_ok_(out_ok) {}
  bool Accept(weft::Message* message) override;

 private:
  bool* result_;
  bool* out_ok_;
};

// Testing aid: every operation goes to the implementation GetForwardingInterface returns.
class RegistryTestInterceptor : public Registry {
 public:
  virtual Registry* GetForwardingInterface() = 0;
  void Register(::toy::privileged::Binding in_binding, ::toy::privileged::Level in_level, RegisterCallback callback) override {
    GetForwardingInterface()->Register(std::move(in_binding), std::move(in_level), std::move(callback));
  }
  bool Register(::toy::privileged::Binding in_binding, ::toy::privileged::Level in_level, bool* out_ok) override {
    return GetForwardingInterface()->Register(std::move(in_binding), std::move(in_level), out_ok);
  }
  void Label(std::map<std::string, int32_t> in_labels) override {
    GetForwardingInterface()->Label(std::move(in_labels));
  }
};

// Testing aid: calls a method with a reply and runs a nested loop until it came.
class LOOM_BINDINGS_EXPORT RegistryBlockingWaiter {
 public:
  explicit RegistryBlockingWaiter(Registry* proxy) : proxy_(proxy) {}
  void Register(::toy::privileged::Binding in_binding, ::toy::privileged::Level in_level, bool* out_ok);

 private:
  Registry* proxy_;
};

}  // namespace toy::privileged

namespace weft {

template <>
struct StructTraits<::toy::privileged::BindingDataView, ::toy::privileged::Binding> {
  template <typename In>
  static auto& id(In& input) { return input.id; }
  template <typename In>
  static auto& client(In& input) { return input.client; }
  template <typename In>
  static auto& where(In& input) { return input.where; }
  static bool Read(::toy::privileged::BindingDataView data, ::toy::privileged::Binding* output) {
    output->id = data.id();
    output->client = data.TakeClient();
    if (!data.ReadWhere(&output->where))
      return false;
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_WEFT_TEST_TOY_PRIVILEGED_WEFT_H_
