// Generated from platform/weft/test/toy.weft. Do not edit.

#ifndef PLATFORM_WEFT_TEST_TOY_WEFT_H_
#define PLATFORM_WEFT_TEST_TOY_WEFT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/weft/test/toy.weft-shared.h"
#include "platform/base/callback.h"
#include "platform/weft/message_receiver.h"
#include "platform/weft/off_sequence_reader.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/platform_handle.h"
#include "platform/weft/proxy_to_responder.h"
#include "platform/weft/test/even_number_traits.h"
#include "platform/weft/test/maybe_handles_traits.h"

namespace base::trace_event {
class TracedValue;
}  // namespace base::trace_event

namespace toy::wire {

struct LOOM_BINDINGS_EXPORT Point {
  Point() = default;
  Point(int32_t x_in, int32_t y_in)
      : x(std::move(x_in)), y(std::move(y_in)) {}

  bool operator==(const Point& other) const = default;

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  int32_t x{};
  int32_t y{};
};

struct LOOM_BINDINGS_EXPORT Segment {
  Segment() = default;
  Segment(::toy::wire::Point from_in, ::toy::wire::Point to_in)
      : from(std::move(from_in)), to(std::move(to_in)) {}

  bool operator==(const Segment& other) const = default;

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  ::toy::wire::Point from{};
  ::toy::wire::Point to{};
};

class Shape {
 public:
  using Tag = ShapeDataView::Tag;

  Shape() = default;
  static Shape NewPoint(::toy::wire::Point value) {
    Shape result;
    result.value_.emplace<0>(std::move(value));
    return result;
  }
  static Shape NewRadius(float value) {
    Shape result;
    result.value_.emplace<1>(std::move(value));
    return result;
  }
  static Shape NewBytes(std::vector<uint8_t> value) {
    Shape result;
    result.value_.emplace<2>(std::move(value));
    return result;
  }

  Tag which() const { return static_cast<Tag>(value_.index()); }
  bool is_point() const { return value_.index() == 0; }
  const ::toy::wire::Point& get_point() const { return std::get<0>(value_); }
  ::toy::wire::Point& get_point() { return std::get<0>(value_); }
  void set_point(::toy::wire::Point value) { value_.emplace<0>(std::move(value)); }
  bool is_radius() const { return value_.index() == 1; }
  const float& get_radius() const { return std::get<1>(value_); }
  float& get_radius() { return std::get<1>(value_); }
  void set_radius(float value) { value_.emplace<1>(std::move(value)); }
  bool is_bytes() const { return value_.index() == 2; }
  const std::vector<uint8_t>& get_bytes() const { return std::get<2>(value_); }
  std::vector<uint8_t>& get_bytes() { return std::get<2>(value_); }
  void set_bytes(std::vector<uint8_t> value) { value_.emplace<2>(std::move(value)); }

  bool operator==(const Shape& other) const = default;

 private:
  std::variant<::toy::wire::Point, float, std::vector<uint8_t>> value_;
};

struct LOOM_BINDINGS_EXPORT Scene {
  Scene() = default;
  Scene(std::string name_in, std::vector<::toy::wire::Point> points_in, std::map<std::string, ::toy::wire::Point> named_in, std::optional<::toy::wire::Shape> shape_in, ::toy::wire::Shape outline_in, std::vector<std::vector<int32_t>> grid_in, ::toy::wire::Color color_in, bool visible_in, std::vector<::toy::wire::Color> palette_in, bool selected_in, float scale_in, std::vector<uint8_t> tag_in)
      : name(std::move(name_in)), points(std::move(points_in)), named(std::move(named_in)), shape(std::move(shape_in)), outline(std::move(outline_in)), grid(std::move(grid_in)), color(std::move(color_in)), visible(std::move(visible_in)), palette(std::move(palette_in)), selected(std::move(selected_in)), scale(std::move(scale_in)), tag(std::move(tag_in)) {}

  bool operator==(const Scene& other) const = default;

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  std::string name{};
  std::vector<::toy::wire::Point> points{};
  std::map<std::string, ::toy::wire::Point> named{};
  std::optional<::toy::wire::Shape> shape{};
  ::toy::wire::Shape outline{};
  std::vector<std::vector<int32_t>> grid{};
  ::toy::wire::Color color{};
  bool visible{};
  std::vector<::toy::wire::Color> palette{};
  bool selected{};
  float scale{};
  std::vector<uint8_t> tag{};
};

struct LOOM_BINDINGS_EXPORT Layer {
  Layer() = default;
  Layer(uint32_t id_in, float opacity_in, std::vector<float> transform_in, std::vector<::toy::wire::Point> corners_in, std::vector<::toy::wire::Layer> children_in)
      : id(std::move(id_in)), opacity(std::move(opacity_in)), transform(std::move(transform_in)), corners(std::move(corners_in)), children(std::move(children_in)) {}

  bool operator==(const Layer& other) const = default;

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  uint32_t id{};
  float opacity{};
  std::vector<float> transform{};
  std::vector<::toy::wire::Point> corners{};
  std::vector<::toy::wire::Layer> children{};
};

struct LOOM_BINDINGS_EXPORT Link {
  Link() = default;
  Link(uint32_t value_in, std::optional<std::vector<::toy::wire::Link>> next_in)
      : value(std::move(value_in)), next(std::move(next_in)) {}

  bool operator==(const Link& other) const = default;

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  uint32_t value{};
  std::optional<std::vector<::toy::wire::Link>> next{};
};

struct LOOM_BINDINGS_EXPORT ClientSlot {
  ClientSlot() = default;
  ClientSlot(uint32_t id_in, weft::PendingRemote<::toy::wire::ToyClient> client_in)
      : id(std::move(id_in)), client(std::move(client_in)) {}

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  uint32_t id{};
  weft::PendingRemote<::toy::wire::ToyClient> client{};
};

struct LOOM_BINDINGS_EXPORT Even {
  Even() = default;
  explicit Even(int32_t value_in)
      : value(std::move(value_in)) {}

  bool operator==(const Even& other) const = default;

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  int32_t value{};
};

struct LOOM_BINDINGS_EXPORT Weather {
  Weather() = default;
  Weather(::toy::wire::Mood mood_in, std::vector<::toy::wire::Mood> forecast_in, ::toy::wire::Color sky_in)
      : mood(std::move(mood_in)), forecast(std::move(forecast_in)), sky(std::move(sky_in)) {}

  bool operator==(const Weather& other) const = default;

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  ::toy::wire::Mood mood{};
  std::vector<::toy::wire::Mood> forecast{};
  ::toy::wire::Color sky{};
};

struct LOOM_BINDINGS_EXPORT Files {
  Files() = default;
  Files(std::vector<weft::PlatformHandle> files_in, std::vector<weft::PlatformHandle> maybe_files_in)
      : files(std::move(files_in)), maybe_files(std::move(maybe_files_in)) {}

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  std::vector<weft::PlatformHandle> files{};
  std::vector<weft::PlatformHandle> maybe_files{};
};

struct LOOM_BINDINGS_EXPORT MaybeHandles {
  MaybeHandles() = default;
  MaybeHandles(weft::PlatformHandle file_in, weft::PendingRemote<::toy::wire::ToyClient> client_in)
      : file(std::move(file_in)), client(std::move(client_in)) {}

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  weft::PlatformHandle file{};
  weft::PendingRemote<::toy::wire::ToyClient> client{};
};

struct LOOM_BINDINGS_EXPORT Swatch {
  Swatch() = default;
  Swatch(::toy::wire::Color color_in, ::toy::wire::Point at_in, std::vector<uint8_t> rgb_in)
      : color(std::move(color_in)), at(std::move(at_in)), rgb(std::move(rgb_in)) {}

  bool operator==(const Swatch& other) const = default;

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  ::toy::wire::Color color{};
  ::toy::wire::Point at{};
  std::vector<uint8_t> rgb{};
};

struct LOOM_BINDINGS_EXPORT Pin {
  Pin() = default;
  Pin(::toy::wire::Color color_in, std::optional<::toy::wire::Point> at_in)
      : color(std::move(color_in)), at(std::move(at_in)) {}

  bool operator==(const Pin& other) const = default;

  // One entry per field, in order: numbers and bools as themselves, the rest as "<value>".
  void WriteIntoTrace(base::trace_event::TracedValue* dict) const;

  ::toy::wire::Color color{};
  std::optional<::toy::wire::Point> at{};
};

class Mark {
 public:
  using Tag = MarkDataView::Tag;

  Mark() = default;
  static Mark NewSwatch(::toy::wire::Swatch value) {
    Mark result;
    result.value_.emplace<0>(std::move(value));
    return result;
  }
  static Mark NewPin(::toy::wire::Pin value) {
    Mark result;
    result.value_.emplace<1>(std::move(value));
    return result;
  }

  Tag which() const { return static_cast<Tag>(value_.index()); }
  bool is_swatch() const { return value_.index() == 0; }
  const ::toy::wire::Swatch& get_swatch() const { return std::get<0>(value_); }
  ::toy::wire::Swatch& get_swatch() { return std::get<0>(value_); }
  void set_swatch(::toy::wire::Swatch value) { value_.emplace<0>(std::move(value)); }
  bool is_pin() const { return value_.index() == 1; }
  const ::toy::wire::Pin& get_pin() const { return std::get<1>(value_); }
  ::toy::wire::Pin& get_pin() { return std::get<1>(value_); }
  void set_pin(::toy::wire::Pin value) { value_.emplace<1>(std::move(value)); }

  bool operator==(const Mark& other) const = default;

 private:
  std::variant<::toy::wire::Swatch, ::toy::wire::Pin> value_;
};

class ToyClientProxy;
class ToyClientStubDispatch;
class ToyClientRequestValidator;

namespace internal {
inline constexpr uint32_t kToyClient_OnEvent_Name = 0x5A000001;
}  // namespace internal

class LOOM_BINDINGS_EXPORT ToyClient {
 public:
  static constexpr char Name_[] = "toy.wire.ToyClient";
  static constexpr uint32_t Version_ = 0;
  static constexpr bool HasSyncMethods_ = false;
  using Proxy_ = ToyClientProxy;
  using StubDispatch_ = ToyClientStubDispatch;
  using RequestValidator_ = ToyClientRequestValidator;
  using ResponseValidator_ = weft::PassThroughFilter;

  // Trace functions: the method hash of a message name (0 when unknown) and the label.
  static uint32_t MessageToMethodHash(weft::Message& message);
  static const char* MessageToMethodName(weft::Message& message);

  virtual ~ToyClient() = default;

  virtual void OnEvent(std::string in_what) = 0;
};

class LOOM_BINDINGS_EXPORT ToyClientProxy : public ToyClient {
 public:
  explicit ToyClientProxy(weft::MessageReceiverWithResponder* receiver);
  void OnEvent(std::string in_what) final;

 private:
  weft::MessageReceiverWithResponder* receiver_;
};

class LOOM_BINDINGS_EXPORT ToyClientStubDispatch {
 public:
  static bool Accept(ToyClient* impl, weft::Message* message);
  static bool AcceptWithResponder(ToyClient* impl, weft::Message* message,
                                  std::unique_ptr<weft::MessageReceiverWithStatus> responder);
};

class LOOM_BINDINGS_EXPORT ToyClientRequestValidator : public weft::MessageReceiver {
 public:
  bool Accept(weft::Message* message) override;
};

// Testing aid: every operation goes to the implementation GetForwardingInterface returns.
class ToyClientForwarderForTesting : public ToyClient {
 public:
  virtual ToyClient* GetForwardingInterface() = 0;
  void OnEvent(std::string in_what) override {
    GetForwardingInterface()->OnEvent(std::move(in_what));
  }
};

class CourierProxy;
class CourierStubDispatch;
class CourierRequestValidator;
class CourierResponseValidator;

namespace internal {
inline constexpr uint32_t kCourier_Deliver_Name = 0x7C000001;
inline constexpr uint32_t kCourier_Forward_Name = 0x7C000002;
}  // namespace internal

class LOOM_BINDINGS_EXPORT Courier {
 public:
  static constexpr char Name_[] = "toy.wire.Courier";
  static constexpr uint32_t Version_ = 0;
  static constexpr bool HasSyncMethods_ = true;
  using Proxy_ = CourierProxy;
  using StubDispatch_ = CourierStubDispatch;
  using RequestValidator_ = CourierRequestValidator;
  using ResponseValidator_ = CourierResponseValidator;

  // Trace functions: the method hash of a message name (0 when unknown) and the label.
  static uint32_t MessageToMethodHash(weft::Message& message);
  static const char* MessageToMethodName(weft::Message& message);

  virtual ~Courier() = default;

  using DeliverCallback = base::OnceCallback<void(uint32_t)>;
  virtual void Deliver(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, DeliverCallback callback) = 0;
  virtual bool Deliver(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, uint32_t* out_count);
  using ForwardCallback = base::OnceCallback<void(std::string)>;
  virtual void Forward(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, ForwardCallback callback) = 0;
  virtual bool Forward(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, std::string* out_note);
};

class LOOM_BINDINGS_EXPORT CourierProxy : public Courier {
 public:
  explicit CourierProxy(weft::MessageReceiverWithResponder* receiver);
  void Deliver(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, DeliverCallback callback) final;
  bool Deliver(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, uint32_t* out_count) final;
  void Forward(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, ForwardCallback callback) final;
  bool Forward(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, std::string* out_note) final;

 private:
  weft::MessageReceiverWithResponder* receiver_;
};

class LOOM_BINDINGS_EXPORT CourierStubDispatch {
 public:
  static bool Accept(Courier* impl, weft::Message* message);
  static bool AcceptWithResponder(Courier* impl, weft::Message* message,
                                  std::unique_ptr<weft::MessageReceiverWithStatus> responder);
};

class LOOM_BINDINGS_EXPORT CourierRequestValidator : public weft::MessageReceiver {
 public:
  bool Accept(weft::Message* message) override;
};

class LOOM_BINDINGS_EXPORT CourierResponseValidator : public weft::MessageReceiver {
 public:
  bool Accept(weft::Message* message) override;
};

class LOOM_BINDINGS_EXPORT Courier_Deliver_ProxyToResponder : public weft::internal::ProxyToResponder {
 public:
  static Courier::DeliverCallback CreateCallback(
      weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder);
  using ProxyToResponder::ProxyToResponder;
  void Run(uint32_t in_count);
};

class LOOM_BINDINGS_EXPORT Courier_Deliver_ForwardToCallback : public weft::MessageReceiver {
 public:
  explicit Courier_Deliver_ForwardToCallback(Courier::DeliverCallback callback)
      : callback_(std::move(callback)) {}
  bool Accept(weft::Message* message) override;

 private:
  Courier::DeliverCallback callback_;
};

class LOOM_BINDINGS_EXPORT Courier_Deliver_SyncResponseReader : public weft::MessageReceiver {
 public:
  Courier_Deliver_SyncResponseReader(bool* result, uint32_t* out_count)
      : result_(result), out_count_(out_count) {}
  bool Accept(weft::Message* message) override;

 private:
  bool* result_;
  uint32_t* out_count_;
};

class LOOM_BINDINGS_EXPORT Courier_Forward_ProxyToResponder : public weft::internal::ProxyToResponder {
 public:
  static Courier::ForwardCallback CreateCallback(
      weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder);
  using ProxyToResponder::ProxyToResponder;
  void Run(std::string in_note);
};

class LOOM_BINDINGS_EXPORT Courier_Forward_ForwardToCallback : public weft::MessageReceiver {
 public:
  explicit Courier_Forward_ForwardToCallback(Courier::ForwardCallback callback)
      : callback_(std::move(callback)) {}
  bool Accept(weft::Message* message) override;

 private:
  Courier::ForwardCallback callback_;
};

class LOOM_BINDINGS_EXPORT Courier_Forward_SyncResponseReader : public weft::MessageReceiver {
 public:
  Courier_Forward_SyncResponseReader(bool* result, std::string* out_note)
      : result_(result), out_note_(out_note) {}
  bool Accept(weft::Message* message) override;

 private:
  bool* result_;
  std::string* out_note_;
};

// Testing aid: every operation goes to the implementation GetForwardingInterface returns.
class CourierForwarderForTesting : public Courier {
 public:
  virtual Courier* GetForwardingInterface() = 0;
  void Deliver(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, DeliverCallback callback) override {
    GetForwardingInterface()->Deliver(std::move(in_file), std::move(in_channel), std::move(in_client), std::move(in_toy), std::move(callback));
  }
  bool Deliver(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, uint32_t* out_count) override {
    return GetForwardingInterface()->Deliver(std::move(in_file), std::move(in_channel), std::move(in_client), std::move(in_toy), out_count);
  }
  void Forward(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, ForwardCallback callback) override {
    GetForwardingInterface()->Forward(std::move(in_file), std::move(in_channel), std::move(in_client), std::move(in_toy), std::move(callback));
  }
  bool Forward(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, std::string* out_note) override {
    return GetForwardingInterface()->Forward(std::move(in_file), std::move(in_channel), std::move(in_client), std::move(in_toy), out_note);
  }
};

// Testing aid: calls a method with a reply and runs a nested loop until it came.
class LOOM_BINDINGS_EXPORT CourierBlockingWaiter {
 public:
  explicit CourierBlockingWaiter(Courier* proxy) : proxy_(proxy) {}
  void Deliver(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, uint32_t* out_count);
  void Forward(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, std::string* out_note);

 private:
  Courier* proxy_;
};

class ToyProxy;
class ToyStubDispatch;
class ToyRequestValidator;
class ToyResponseValidator;

namespace internal {
inline constexpr uint32_t kToy_Ping_Name = 0x7A000001;
inline constexpr uint32_t kToy_Add_Name = 0x7A000002;
inline constexpr uint32_t kToy_Echo_Name = 0x7A000003;
inline constexpr uint32_t kToy_Describe_Name = 0x7A000004;
inline constexpr uint32_t kToy_BindChild_Name = 0x7A000005;
inline constexpr uint32_t kToy_SetClient_Name = 0x7A000006;
inline constexpr uint32_t kToy_SendShape_Name = 0x7A000007;
inline constexpr uint32_t kToy_SendLayers_Name = 0x7A000008;
inline constexpr uint32_t kToy_SendLink_Name = 0x7A000009;
inline constexpr uint32_t kToy_SendEven_Name = 0x7A00000A;
}  // namespace internal

class LOOM_BINDINGS_EXPORT Toy {
 public:
  static constexpr char Name_[] = "toy.wire.Toy";
  static constexpr uint32_t Version_ = 0;
  static constexpr bool HasSyncMethods_ = true;
  using Proxy_ = ToyProxy;
  using StubDispatch_ = ToyStubDispatch;
  using RequestValidator_ = ToyRequestValidator;
  using ResponseValidator_ = ToyResponseValidator;

  // Trace functions: the method hash of a message name (0 when unknown) and the label.
  static uint32_t MessageToMethodHash(weft::Message& message);
  static const char* MessageToMethodName(weft::Message& message);

  virtual ~Toy() = default;

  virtual void Ping(int32_t in_value) = 0;
  using AddCallback = base::OnceCallback<void(int32_t)>;
  virtual void Add(int32_t in_a, int32_t in_b, AddCallback callback) = 0;
  using EchoCallback = base::OnceCallback<void(std::string)>;
  virtual void Echo(std::string in_text, EchoCallback callback) = 0;
  virtual bool Echo(std::string in_text, std::string* out_text);
  using DescribeCallback = base::OnceCallback<void(::toy::wire::Scene, uint32_t)>;
  virtual void Describe(::toy::wire::Scene in_scene, DescribeCallback callback) = 0;
  virtual bool Describe(::toy::wire::Scene in_scene, ::toy::wire::Scene* out_scene, uint32_t* out_point_count);
  virtual void BindChild(weft::PendingReceiver<::toy::wire::Toy> in_child) = 0;
  virtual void SetClient(weft::PendingRemote<::toy::wire::ToyClient> in_client) = 0;
  virtual void SendShape(::toy::wire::Shape in_shape, ::toy::wire::Color in_color, std::optional<::toy::wire::Shape> in_extra) = 0;
  virtual void SendLayers(std::vector<::toy::wire::Layer> in_layers) = 0;
  virtual void SendLink(::toy::wire::Link in_link) = 0;
  using SendEvenCallback = base::OnceCallback<void(bool)>;
  virtual void SendEven(toy::EvenNumber in_even, SendEvenCallback callback) = 0;
};

class LOOM_BINDINGS_EXPORT ToyProxy : public Toy {
 public:
  explicit ToyProxy(weft::MessageReceiverWithResponder* receiver);
  void Ping(int32_t in_value) final;
  void Add(int32_t in_a, int32_t in_b, AddCallback callback) final;
  void Echo(std::string in_text, EchoCallback callback) final;
  bool Echo(std::string in_text, std::string* out_text) final;
  void Describe(::toy::wire::Scene in_scene, DescribeCallback callback) final;
  bool Describe(::toy::wire::Scene in_scene, ::toy::wire::Scene* out_scene, uint32_t* out_point_count) final;
  void BindChild(weft::PendingReceiver<::toy::wire::Toy> in_child) final;
  void SetClient(weft::PendingRemote<::toy::wire::ToyClient> in_client) final;
  void SendShape(::toy::wire::Shape in_shape, ::toy::wire::Color in_color, std::optional<::toy::wire::Shape> in_extra) final;
  void SendLayers(std::vector<::toy::wire::Layer> in_layers) final;
  void SendLink(::toy::wire::Link in_link) final;
  void SendEven(toy::EvenNumber in_even, SendEvenCallback callback) final;

 private:
  weft::MessageReceiverWithResponder* receiver_;
};

class LOOM_BINDINGS_EXPORT ToyStubDispatch {
 public:
  static bool Accept(Toy* impl, weft::Message* message);
  static bool AcceptWithResponder(Toy* impl, weft::Message* message,
                                  std::unique_ptr<weft::MessageReceiverWithStatus> responder);
};

class LOOM_BINDINGS_EXPORT ToyRequestValidator : public weft::MessageReceiver {
 public:
  bool Accept(weft::Message* message) override;
};

class LOOM_BINDINGS_EXPORT ToyResponseValidator : public weft::MessageReceiver {
 public:
  bool Accept(weft::Message* message) override;
};

class LOOM_BINDINGS_EXPORT Toy_Add_ProxyToResponder : public weft::internal::ProxyToResponder {
 public:
  static Toy::AddCallback CreateCallback(
      weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder);
  using ProxyToResponder::ProxyToResponder;
  void Run(int32_t in_sum);
};

class LOOM_BINDINGS_EXPORT Toy_Add_ForwardToCallback : public weft::MessageReceiver {
 public:
  explicit Toy_Add_ForwardToCallback(Toy::AddCallback callback)
      : callback_(std::move(callback)) {}
  bool Accept(weft::Message* message) override;

 private:
  Toy::AddCallback callback_;
};

class LOOM_BINDINGS_EXPORT Toy_Echo_ProxyToResponder : public weft::internal::ProxyToResponder {
 public:
  static Toy::EchoCallback CreateCallback(
      weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder);
  using ProxyToResponder::ProxyToResponder;
  void Run(std::string in_text);
};

class LOOM_BINDINGS_EXPORT Toy_Echo_ForwardToCallback : public weft::MessageReceiver {
 public:
  explicit Toy_Echo_ForwardToCallback(Toy::EchoCallback callback)
      : callback_(std::move(callback)) {}
  bool Accept(weft::Message* message) override;

 private:
  Toy::EchoCallback callback_;
};

class LOOM_BINDINGS_EXPORT Toy_Echo_SyncResponseReader : public weft::MessageReceiver {
 public:
  Toy_Echo_SyncResponseReader(bool* result, std::string* out_text)
      : result_(result), out_text_(out_text) {}
  bool Accept(weft::Message* message) override;

 private:
  bool* result_;
  std::string* out_text_;
};

class LOOM_BINDINGS_EXPORT Toy_Describe_ProxyToResponder : public weft::internal::ProxyToResponder {
 public:
  static Toy::DescribeCallback CreateCallback(
      weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder);
  using ProxyToResponder::ProxyToResponder;
  void Run(::toy::wire::Scene in_scene, uint32_t in_point_count);
};

class LOOM_BINDINGS_EXPORT Toy_Describe_ForwardToCallback : public weft::MessageReceiver {
 public:
  explicit Toy_Describe_ForwardToCallback(Toy::DescribeCallback callback)
      : callback_(std::move(callback)) {}
  bool Accept(weft::Message* message) override;

 private:
  Toy::DescribeCallback callback_;
};

class LOOM_BINDINGS_EXPORT Toy_Describe_SyncResponseReader : public weft::MessageReceiver {
 public:
  Toy_Describe_SyncResponseReader(bool* result, ::toy::wire::Scene* out_scene, uint32_t* out_point_count)
      : result_(result), out_scene_(out_scene), out_point_count_(out_point_count) {}
  bool Accept(weft::Message* message) override;

 private:
  bool* result_;
  ::toy::wire::Scene* out_scene_;
  uint32_t* out_point_count_;
};

class LOOM_BINDINGS_EXPORT Toy_SendEven_ProxyToResponder : public weft::internal::ProxyToResponder {
 public:
  static Toy::SendEvenCallback CreateCallback(
      weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder);
  using ProxyToResponder::ProxyToResponder;
  void Run(bool in_accepted);
};

class LOOM_BINDINGS_EXPORT Toy_SendEven_ForwardToCallback : public weft::MessageReceiver {
 public:
  explicit Toy_SendEven_ForwardToCallback(Toy::SendEvenCallback callback)
      : callback_(std::move(callback)) {}
  bool Accept(weft::Message* message) override;

 private:
  Toy::SendEvenCallback callback_;
};

// Testing aid: every operation goes to the implementation GetForwardingInterface returns.
class ToyForwarderForTesting : public Toy {
 public:
  virtual Toy* GetForwardingInterface() = 0;
  void Ping(int32_t in_value) override {
    GetForwardingInterface()->Ping(std::move(in_value));
  }
  void Add(int32_t in_a, int32_t in_b, AddCallback callback) override {
    GetForwardingInterface()->Add(std::move(in_a), std::move(in_b), std::move(callback));
  }
  void Echo(std::string in_text, EchoCallback callback) override {
    GetForwardingInterface()->Echo(std::move(in_text), std::move(callback));
  }
  bool Echo(std::string in_text, std::string* out_text) override {
    return GetForwardingInterface()->Echo(std::move(in_text), out_text);
  }
  void Describe(::toy::wire::Scene in_scene, DescribeCallback callback) override {
    GetForwardingInterface()->Describe(std::move(in_scene), std::move(callback));
  }
  bool Describe(::toy::wire::Scene in_scene, ::toy::wire::Scene* out_scene, uint32_t* out_point_count) override {
    return GetForwardingInterface()->Describe(std::move(in_scene), out_scene, out_point_count);
  }
  void BindChild(weft::PendingReceiver<::toy::wire::Toy> in_child) override {
    GetForwardingInterface()->BindChild(std::move(in_child));
  }
  void SetClient(weft::PendingRemote<::toy::wire::ToyClient> in_client) override {
    GetForwardingInterface()->SetClient(std::move(in_client));
  }
  void SendShape(::toy::wire::Shape in_shape, ::toy::wire::Color in_color, std::optional<::toy::wire::Shape> in_extra) override {
    GetForwardingInterface()->SendShape(std::move(in_shape), std::move(in_color), std::move(in_extra));
  }
  void SendLayers(std::vector<::toy::wire::Layer> in_layers) override {
    GetForwardingInterface()->SendLayers(std::move(in_layers));
  }
  void SendLink(::toy::wire::Link in_link) override {
    GetForwardingInterface()->SendLink(std::move(in_link));
  }
  void SendEven(toy::EvenNumber in_even, SendEvenCallback callback) override {
    GetForwardingInterface()->SendEven(std::move(in_even), std::move(callback));
  }
};

// Read off sequence: keeps each call for the bound sequence to make on the real implementation.
class ToyCapture : public Toy, public weft::CallKeeper<Toy> {
 public:
  using CallKeeper::CallKeeper;
  void Ping(int32_t in_value) override {
    Keep(&Toy::Ping, std::move(in_value));
  }
  void Add(int32_t in_a, int32_t in_b, AddCallback callback) override {
    Keep(&Toy::Add, std::move(in_a), std::move(in_b), std::move(callback));
  }
  using Toy::Echo;
  void Echo(std::string in_text, EchoCallback callback) override {
    Keep(static_cast<void (Toy::*)(std::string, EchoCallback)>(&Toy::Echo), std::move(in_text), std::move(callback));
  }
  using Toy::Describe;
  void Describe(::toy::wire::Scene in_scene, DescribeCallback callback) override {
    Keep(static_cast<void (Toy::*)(::toy::wire::Scene, DescribeCallback)>(&Toy::Describe), std::move(in_scene), std::move(callback));
  }
  void BindChild(weft::PendingReceiver<::toy::wire::Toy> in_child) override {
    Keep(&Toy::BindChild, std::move(in_child));
  }
  void SetClient(weft::PendingRemote<::toy::wire::ToyClient> in_client) override {
    Keep(&Toy::SetClient, std::move(in_client));
  }
  void SendShape(::toy::wire::Shape in_shape, ::toy::wire::Color in_color, std::optional<::toy::wire::Shape> in_extra) override {
    Keep(&Toy::SendShape, std::move(in_shape), std::move(in_color), std::move(in_extra));
  }
  void SendLayers(std::vector<::toy::wire::Layer> in_layers) override {
    Keep(&Toy::SendLayers, std::move(in_layers));
  }
  void SendLink(::toy::wire::Link in_link) override {
    Keep(&Toy::SendLink, std::move(in_link));
  }
  void SendEven(toy::EvenNumber in_even, SendEvenCallback callback) override {
    Keep(&Toy::SendEven, std::move(in_even), std::move(callback));
  }
};

// Testing aid: calls a method with a reply and runs a nested loop until it came.
class LOOM_BINDINGS_EXPORT ToyBlockingWaiter {
 public:
  explicit ToyBlockingWaiter(Toy* proxy) : proxy_(proxy) {}
  void Add(int32_t in_a, int32_t in_b, int32_t* out_sum);
  void Echo(std::string in_text, std::string* out_text);
  void Describe(::toy::wire::Scene in_scene, ::toy::wire::Scene* out_scene, uint32_t* out_point_count);
  void SendEven(toy::EvenNumber in_even, bool* out_accepted);

 private:
  Toy* proxy_;
};

class HostProxy;
class HostStubDispatch;
class HostRequestValidator;

namespace internal {
inline constexpr uint32_t kHost_AddGuest_Name = 0x7D000001;
inline constexpr uint32_t kHost_AddGuests_Name = 0x7D000002;
inline constexpr uint32_t kHost_Mark_Name = 0x7D000003;
}  // namespace internal

class LOOM_BINDINGS_EXPORT Host {
 public:
  static constexpr char Name_[] = "toy.wire.Host";
  static constexpr uint32_t Version_ = 0;
  static constexpr bool HasSyncMethods_ = false;
  using Proxy_ = HostProxy;
  using StubDispatch_ = HostStubDispatch;
  using RequestValidator_ = HostRequestValidator;
  using ResponseValidator_ = weft::PassThroughFilter;

  // Trace functions: the method hash of a message name (0 when unknown) and the label.
  static uint32_t MessageToMethodHash(weft::Message& message);
  static const char* MessageToMethodName(weft::Message& message);

  virtual ~Host() = default;

  virtual void AddGuest(weft::PendingAssociatedReceiver<::toy::wire::Toy> in_guest) = 0;
  virtual void AddGuests(weft::PendingAssociatedReceiver<::toy::wire::Toy> in_first, weft::PendingAssociatedReceiver<::toy::wire::Toy> in_second) = 0;
  virtual void Mark(int32_t in_value) = 0;
};

class LOOM_BINDINGS_EXPORT HostProxy : public Host {
 public:
  explicit HostProxy(weft::MessageReceiverWithResponder* receiver);
  void AddGuest(weft::PendingAssociatedReceiver<::toy::wire::Toy> in_guest) final;
  void AddGuests(weft::PendingAssociatedReceiver<::toy::wire::Toy> in_first, weft::PendingAssociatedReceiver<::toy::wire::Toy> in_second) final;
  void Mark(int32_t in_value) final;

 private:
  weft::MessageReceiverWithResponder* receiver_;
};

class LOOM_BINDINGS_EXPORT HostStubDispatch {
 public:
  static bool Accept(Host* impl, weft::Message* message);
  static bool AcceptWithResponder(Host* impl, weft::Message* message,
                                  std::unique_ptr<weft::MessageReceiverWithStatus> responder);
};

class LOOM_BINDINGS_EXPORT HostRequestValidator : public weft::MessageReceiver {
 public:
  bool Accept(weft::Message* message) override;
};

// Testing aid: every operation goes to the implementation GetForwardingInterface returns.
class HostForwarderForTesting : public Host {
 public:
  virtual Host* GetForwardingInterface() = 0;
  void AddGuest(weft::PendingAssociatedReceiver<::toy::wire::Toy> in_guest) override {
    GetForwardingInterface()->AddGuest(std::move(in_guest));
  }
  void AddGuests(weft::PendingAssociatedReceiver<::toy::wire::Toy> in_first, weft::PendingAssociatedReceiver<::toy::wire::Toy> in_second) override {
    GetForwardingInterface()->AddGuests(std::move(in_first), std::move(in_second));
  }
  void Mark(int32_t in_value) override {
    GetForwardingInterface()->Mark(std::move(in_value));
  }
};

class PaletteProxy;
class PaletteStubDispatch;
class PaletteRequestValidator;

namespace internal {
inline constexpr uint32_t kPalette_Paint_Name = 0x7F000001;
}  // namespace internal

class LOOM_BINDINGS_EXPORT Palette {
 public:
  static constexpr char Name_[] = "toy.wire.Palette";
  static constexpr uint32_t Version_ = 0;
  static constexpr bool HasSyncMethods_ = false;
  using Proxy_ = PaletteProxy;
  using StubDispatch_ = PaletteStubDispatch;
  using RequestValidator_ = PaletteRequestValidator;
  using ResponseValidator_ = weft::PassThroughFilter;

  // Trace functions: the method hash of a message name (0 when unknown) and the label.
  static uint32_t MessageToMethodHash(weft::Message& message);
  static const char* MessageToMethodName(weft::Message& message);

  virtual ~Palette() = default;

  virtual void Paint(::toy::wire::Mark in_mark, std::vector<::toy::wire::Swatch> in_swatches) = 0;
};

class LOOM_BINDINGS_EXPORT PaletteProxy : public Palette {
 public:
  explicit PaletteProxy(weft::MessageReceiverWithResponder* receiver);
  void Paint(::toy::wire::Mark in_mark, std::vector<::toy::wire::Swatch> in_swatches) final;

 private:
  weft::MessageReceiverWithResponder* receiver_;
};

class LOOM_BINDINGS_EXPORT PaletteStubDispatch {
 public:
  static bool Accept(Palette* impl, weft::Message* message);
  static bool AcceptWithResponder(Palette* impl, weft::Message* message,
                                  std::unique_ptr<weft::MessageReceiverWithStatus> responder);
};

class LOOM_BINDINGS_EXPORT PaletteRequestValidator : public weft::MessageReceiver {
 public:
  bool Accept(weft::Message* message) override;
};

// Testing aid: every operation goes to the implementation GetForwardingInterface returns.
class PaletteForwarderForTesting : public Palette {
 public:
  virtual Palette* GetForwardingInterface() = 0;
  void Paint(::toy::wire::Mark in_mark, std::vector<::toy::wire::Swatch> in_swatches) override {
    GetForwardingInterface()->Paint(std::move(in_mark), std::move(in_swatches));
  }
};

class RulerProxy;
class RulerStubDispatch;
class RulerRequestValidator;

namespace internal {
inline constexpr uint32_t kRuler_Measure_Name = 0x7E000001;
inline constexpr uint32_t kRuler_Place_Name = 0x7E000002;
}  // namespace internal

class LOOM_BINDINGS_EXPORT Ruler {
 public:
  static constexpr char Name_[] = "toy.wire.Ruler";
  static constexpr uint32_t Version_ = 0;
  static constexpr bool HasSyncMethods_ = false;
  using Proxy_ = RulerProxy;
  using StubDispatch_ = RulerStubDispatch;
  using RequestValidator_ = RulerRequestValidator;
  using ResponseValidator_ = weft::PassThroughFilter;

  // Trace functions: the method hash of a message name (0 when unknown) and the label.
  static uint32_t MessageToMethodHash(weft::Message& message);
  static const char* MessageToMethodName(weft::Message& message);

  virtual ~Ruler() = default;

  virtual void Measure(::toy::wire::Point in_origin, ::toy::wire::Segment in_segment, std::optional<::toy::wire::Point> in_mark) = 0;
  virtual void Place(std::vector<::toy::wire::Pin> in_pins) = 0;
};

class LOOM_BINDINGS_EXPORT RulerProxy : public Ruler {
 public:
  explicit RulerProxy(weft::MessageReceiverWithResponder* receiver);
  void Measure(::toy::wire::Point in_origin, ::toy::wire::Segment in_segment, std::optional<::toy::wire::Point> in_mark) final;
  void Place(std::vector<::toy::wire::Pin> in_pins) final;

 private:
  weft::MessageReceiverWithResponder* receiver_;
};

class LOOM_BINDINGS_EXPORT RulerStubDispatch {
 public:
  static bool Accept(Ruler* impl, weft::Message* message);
  static bool AcceptWithResponder(Ruler* impl, weft::Message* message,
                                  std::unique_ptr<weft::MessageReceiverWithStatus> responder);
};

class LOOM_BINDINGS_EXPORT RulerRequestValidator : public weft::MessageReceiver {
 public:
  bool Accept(weft::Message* message) override;
};

// Testing aid: every operation goes to the implementation GetForwardingInterface returns.
class RulerForwarderForTesting : public Ruler {
 public:
  virtual Ruler* GetForwardingInterface() = 0;
  void Measure(::toy::wire::Point in_origin, ::toy::wire::Segment in_segment, std::optional<::toy::wire::Point> in_mark) override {
    GetForwardingInterface()->Measure(std::move(in_origin), std::move(in_segment), std::move(in_mark));
  }
  void Place(std::vector<::toy::wire::Pin> in_pins) override {
    GetForwardingInterface()->Place(std::move(in_pins));
  }
};

}  // namespace toy::wire

namespace weft {

template <>
struct StructTraits<::toy::wire::PointDataView, ::toy::wire::Point> {
  template <typename In>
  static auto& x(In& input) { return input.x; }
  template <typename In>
  static auto& y(In& input) { return input.y; }
  static bool Read(::toy::wire::PointDataView data, ::toy::wire::Point* output) {
    output->x = data.x();
    output->y = data.y();
    return true;
  }
};

template <>
struct StructTraits<::toy::wire::SegmentDataView, ::toy::wire::Segment> {
  template <typename In>
  static auto& from(In& input) { return input.from; }
  template <typename In>
  static auto& to(In& input) { return input.to; }
  static bool Read(::toy::wire::SegmentDataView data, ::toy::wire::Segment* output) {
    if (!data.ReadFrom(&output->from))
      return false;
    if (!data.ReadTo(&output->to))
      return false;
    return true;
  }
};

template <>
struct StructTraits<::toy::wire::SceneDataView, ::toy::wire::Scene> {
  template <typename In>
  static auto& name(In& input) { return input.name; }
  template <typename In>
  static auto& points(In& input) { return input.points; }
  template <typename In>
  static auto& named(In& input) { return input.named; }
  template <typename In>
  static auto& shape(In& input) { return input.shape; }
  template <typename In>
  static auto& outline(In& input) { return input.outline; }
  template <typename In>
  static auto& grid(In& input) { return input.grid; }
  template <typename In>
  static auto& color(In& input) { return input.color; }
  template <typename In>
  static auto& visible(In& input) { return input.visible; }
  template <typename In>
  static auto& palette(In& input) { return input.palette; }
  template <typename In>
  static auto& selected(In& input) { return input.selected; }
  template <typename In>
  static auto& scale(In& input) { return input.scale; }
  template <typename In>
  static auto& tag(In& input) { return input.tag; }
  static bool Read(::toy::wire::SceneDataView data, ::toy::wire::Scene* output) {
    if (!data.ReadName(&output->name))
      return false;
    if (!data.ReadPoints(&output->points))
      return false;
    if (!data.ReadNamed(&output->named))
      return false;
    if (!data.ReadShape(&output->shape))
      return false;
    if (!data.ReadOutline(&output->outline))
      return false;
    if (!data.ReadGrid(&output->grid))
      return false;
    if (!data.ReadColor(&output->color))
      return false;
    output->visible = data.visible();
    if (!data.ReadPalette(&output->palette))
      return false;
    output->selected = data.selected();
    output->scale = data.scale();
    if (!data.ReadTag(&output->tag))
      return false;
    return true;
  }
};

template <>
struct StructTraits<::toy::wire::LayerDataView, ::toy::wire::Layer> {
  template <typename In>
  static auto& id(In& input) { return input.id; }
  template <typename In>
  static auto& opacity(In& input) { return input.opacity; }
  template <typename In>
  static auto& transform(In& input) { return input.transform; }
  template <typename In>
  static auto& corners(In& input) { return input.corners; }
  template <typename In>
  static auto& children(In& input) { return input.children; }
  static bool Read(::toy::wire::LayerDataView data, ::toy::wire::Layer* output) {
    output->id = data.id();
    output->opacity = data.opacity();
    if (!data.ReadTransform(&output->transform))
      return false;
    if (!data.ReadCorners(&output->corners))
      return false;
    if (!data.ReadChildren(&output->children))
      return false;
    return true;
  }
};

template <>
struct StructTraits<::toy::wire::LinkDataView, ::toy::wire::Link> {
  template <typename In>
  static auto& value(In& input) { return input.value; }
  template <typename In>
  static auto& next(In& input) { return input.next; }
  static bool Read(::toy::wire::LinkDataView data, ::toy::wire::Link* output) {
    output->value = data.value();
    if (!data.ReadNext(&output->next))
      return false;
    return true;
  }
};

template <>
struct StructTraits<::toy::wire::ClientSlotDataView, ::toy::wire::ClientSlot> {
  template <typename In>
  static auto& id(In& input) { return input.id; }
  template <typename In>
  static auto& client(In& input) { return input.client; }
  static bool Read(::toy::wire::ClientSlotDataView data, ::toy::wire::ClientSlot* output) {
    output->id = data.id();
    output->client = data.TakeClient();
    return true;
  }
};

template <>
struct StructTraits<::toy::wire::EvenDataView, ::toy::wire::Even> {
  template <typename In>
  static auto& value(In& input) { return input.value; }
  static bool Read(::toy::wire::EvenDataView data, ::toy::wire::Even* output) {
    output->value = data.value();
    return true;
  }
};

template <>
struct StructTraits<::toy::wire::WeatherDataView, ::toy::wire::Weather> {
  template <typename In>
  static auto& mood(In& input) { return input.mood; }
  template <typename In>
  static auto& forecast(In& input) { return input.forecast; }
  template <typename In>
  static auto& sky(In& input) { return input.sky; }
  static bool Read(::toy::wire::WeatherDataView data, ::toy::wire::Weather* output) {
    if (!data.ReadMood(&output->mood))
      return false;
    if (!data.ReadForecast(&output->forecast))
      return false;
    if (!data.ReadSky(&output->sky))
      return false;
    return true;
  }
};

template <>
struct StructTraits<::toy::wire::FilesDataView, ::toy::wire::Files> {
  template <typename In>
  static auto& files(In& input) { return input.files; }
  template <typename In>
  static auto& maybe_files(In& input) { return input.maybe_files; }
  static bool Read(::toy::wire::FilesDataView data, ::toy::wire::Files* output) {
    if (!data.ReadFiles(&output->files))
      return false;
    if (!data.ReadMaybeFiles(&output->maybe_files))
      return false;
    return true;
  }
};

template <>
struct StructTraits<::toy::wire::MaybeHandlesDataView, ::toy::wire::MaybeHandles> {
  template <typename In>
  static auto& file(In& input) { return input.file; }
  template <typename In>
  static auto& client(In& input) { return input.client; }
  static bool Read(::toy::wire::MaybeHandlesDataView data, ::toy::wire::MaybeHandles* output) {
    output->file = data.TakeFile();
    output->client = data.TakeClient();
    return true;
  }
};

template <>
struct StructTraits<::toy::wire::SwatchDataView, ::toy::wire::Swatch> {
  template <typename In>
  static auto& color(In& input) { return input.color; }
  template <typename In>
  static auto& at(In& input) { return input.at; }
  template <typename In>
  static auto& rgb(In& input) { return input.rgb; }
  static bool Read(::toy::wire::SwatchDataView data, ::toy::wire::Swatch* output) {
    if (!data.ReadColor(&output->color))
      return false;
    if (!data.ReadAt(&output->at))
      return false;
    if (!data.ReadRgb(&output->rgb))
      return false;
    return true;
  }
};

template <>
struct StructTraits<::toy::wire::PinDataView, ::toy::wire::Pin> {
  template <typename In>
  static auto& color(In& input) { return input.color; }
  template <typename In>
  static auto& at(In& input) { return input.at; }
  static bool Read(::toy::wire::PinDataView data, ::toy::wire::Pin* output) {
    if (!data.ReadColor(&output->color))
      return false;
    if (!data.ReadAt(&output->at))
      return false;
    return true;
  }
};

template <>
struct UnionTraits<::toy::wire::ShapeDataView, ::toy::wire::Shape> {
  static ::toy::wire::ShapeDataView::Tag GetTag(const ::toy::wire::Shape& input) { return input.which(); }
  template <typename In>
  static auto& point(In& input) { return input.get_point(); }
  template <typename In>
  static auto& radius(In& input) { return input.get_radius(); }
  template <typename In>
  static auto& bytes(In& input) { return input.get_bytes(); }
  static bool Read(::toy::wire::ShapeDataView data, ::toy::wire::Shape* output) {
    switch (data.tag()) {
      case ::toy::wire::ShapeDataView::Tag::kPoint: {
        ::toy::wire::Point value{};
        if (!data.ReadPoint(&value))
          return false;
        output->set_point(std::move(value));
        return true;
      }
      case ::toy::wire::ShapeDataView::Tag::kRadius: {
        float value{};
        value = data.radius();
        output->set_radius(std::move(value));
        return true;
      }
      case ::toy::wire::ShapeDataView::Tag::kBytes: {
        std::vector<uint8_t> value{};
        if (!data.ReadBytes(&value))
          return false;
        output->set_bytes(std::move(value));
        return true;
      }
    }
    return false;
  }
};

template <>
struct UnionTraits<::toy::wire::MarkDataView, ::toy::wire::Mark> {
  static ::toy::wire::MarkDataView::Tag GetTag(const ::toy::wire::Mark& input) { return input.which(); }
  template <typename In>
  static auto& swatch(In& input) { return input.get_swatch(); }
  template <typename In>
  static auto& pin(In& input) { return input.get_pin(); }
  static bool Read(::toy::wire::MarkDataView data, ::toy::wire::Mark* output) {
    switch (data.tag()) {
      case ::toy::wire::MarkDataView::Tag::kSwatch: {
        ::toy::wire::Swatch value{};
        if (!data.ReadSwatch(&value))
          return false;
        output->set_swatch(std::move(value));
        return true;
      }
      case ::toy::wire::MarkDataView::Tag::kPin: {
        ::toy::wire::Pin value{};
        if (!data.ReadPin(&value))
          return false;
        output->set_pin(std::move(value));
        return true;
      }
    }
    return false;
  }
};

}  // namespace weft

#endif  // PLATFORM_WEFT_TEST_TOY_WEFT_H_
