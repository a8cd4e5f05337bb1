// Generated from platform/weft/test/toy.weft. Do not edit.

#ifndef PLATFORM_WEFT_TEST_TOY_WEFT_SHARED_H_
#define PLATFORM_WEFT_TEST_TOY_WEFT_SHARED_H_

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>
#include <map>

#include "platform/weft/bindings_export.h"
#include "platform/weft/container_validation.h"
#include "platform/weft/message.h"
#include "platform/weft/message_fragment.h"
#include "platform/weft/serialization.h"
#include "platform/weft/validation_context.h"
#include "platform/weft/validation_util.h"
#include "platform/weft/wire_types.h"

namespace toy::wire {

enum class Color : int32_t {
  kRed = 0,
  kGreen = 1,
  kBlue = 2,
};

enum class Step : int32_t {
  kFirst = 0,
  kSecond = 1,
  kLast = 1,
};

LOOM_BINDINGS_EXPORT std::string ToString(Step value);
LOOM_BINDINGS_EXPORT std::ostream& operator<<(std::ostream& stream, Step value);

enum class Mood : int32_t {
  kCalm = 0,
  kCheerful = 1,
  kUnknown = 2,
};

class PointDataView;
class SegmentDataView;
class SceneDataView;
class LayerDataView;
class LinkDataView;
class ClientSlotDataView;
class EvenDataView;
class WeatherDataView;
class FilesDataView;
class MaybeHandlesDataView;
class SwatchDataView;
class PinDataView;
class ShapeDataView;
class MarkDataView;
struct Point;
struct Segment;
struct Scene;
struct Layer;
struct Link;
struct ClientSlot;
struct Even;
struct Weather;
struct Files;
struct MaybeHandles;
struct Swatch;
struct Pin;
class Shape;
class Mark;
class ToyClient;
class Courier;
class Toy;
class Host;
class Palette;
class Ruler;

namespace internal {

struct Color_Data;
struct Step_Data;
struct Mood_Data;
struct Point_Data;
struct Segment_Data;
struct Scene_Data;
struct Layer_Data;
struct Link_Data;
struct ClientSlot_Data;
struct Even_Data;
struct Weather_Data;
struct Files_Data;
struct MaybeHandles_Data;
struct Swatch_Data;
struct Pin_Data;
struct Shape_Data;
struct Mark_Data;

}  // namespace internal

}  // namespace toy::wire

namespace weft::internal {

template <>
struct WireTraits<::toy::wire::Color> {
  using Slot = int32_t;
  static constexpr WireKind kKind = WireKind::kEnum;
};

template <>
struct WireTraits<::toy::wire::Step> {
  using Slot = int32_t;
  static constexpr WireKind kKind = WireKind::kEnum;
};

template <>
struct WireTraits<::toy::wire::Mood> {
  using Slot = int32_t;
  static constexpr WireKind kKind = WireKind::kEnum;
  using Data = ::toy::wire::internal::Mood_Data;
  // What a value this end does not know reads as.
  static constexpr ::toy::wire::Mood kDefault = ::toy::wire::Mood::kUnknown;
};

template <>
struct WireTraits<::toy::wire::PointDataView> {
  using Data = ::toy::wire::internal::Point_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

template <>
struct WireTraits<::toy::wire::SegmentDataView> {
  using Data = ::toy::wire::internal::Segment_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

template <>
struct WireTraits<::toy::wire::SceneDataView> {
  using Data = ::toy::wire::internal::Scene_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

template <>
struct WireTraits<::toy::wire::LayerDataView> {
  using Data = ::toy::wire::internal::Layer_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

template <>
struct WireTraits<::toy::wire::LinkDataView> {
  using Data = ::toy::wire::internal::Link_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

template <>
struct WireTraits<::toy::wire::ClientSlotDataView> {
  using Data = ::toy::wire::internal::ClientSlot_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

template <>
struct WireTraits<::toy::wire::EvenDataView> {
  using Data = ::toy::wire::internal::Even_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

template <>
struct WireTraits<::toy::wire::WeatherDataView> {
  using Data = ::toy::wire::internal::Weather_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

template <>
struct WireTraits<::toy::wire::FilesDataView> {
  using Data = ::toy::wire::internal::Files_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

template <>
struct WireTraits<::toy::wire::MaybeHandlesDataView> {
  using Data = ::toy::wire::internal::MaybeHandles_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

template <>
struct WireTraits<::toy::wire::SwatchDataView> {
  using Data = ::toy::wire::internal::Swatch_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

template <>
struct WireTraits<::toy::wire::PinDataView> {
  using Data = ::toy::wire::internal::Pin_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

template <>
struct WireTraits<::toy::wire::ShapeDataView> {
  using Data = ::toy::wire::internal::Shape_Data;
  using Slot = Data;
  static constexpr WireKind kKind = WireKind::kUnion;
};

template <>
struct WireTraits<::toy::wire::MarkDataView> {
  using Data = ::toy::wire::internal::Mark_Data;
  using Slot = Data;
  static constexpr WireKind kKind = WireKind::kUnion;
};

}  // namespace weft::internal

namespace toy::wire {

namespace internal {

struct LOOM_BINDINGS_EXPORT Color_Data {
  static constexpr bool IsKnownValue(int32_t value) {
    return value >= 0 && value <= 2;
  }
};

struct LOOM_BINDINGS_EXPORT Step_Data {
  static constexpr bool IsKnownValue(int32_t value) {
    return value >= 0 && value <= 1;
  }
};

struct LOOM_BINDINGS_EXPORT Mood_Data {
  static constexpr bool IsKnownValue(int32_t value) {
    return value >= 0 && value <= 2;
  }
};

struct LOOM_BINDINGS_EXPORT alignas(8) Shape_Data {
  static constexpr bool kIsUnion = true;
  static bool Validate(const void* data, weft::internal::ValidationContext* context,
                       bool inlined);
  bool is_null() const { return size == 0; }

  uint32_t size;
  uint32_t tag;
  union Value {
    uint64_t unknown;
    weft::internal::Pointer<::toy::wire::internal::Point_Data> f_point;
    float f_radius;
    weft::internal::Pointer<weft::internal::Array_Data<uint8_t>> f_bytes;
  } data;
};
static_assert(sizeof(Shape_Data) == 16);

struct LOOM_BINDINGS_EXPORT alignas(8) Mark_Data {
  static constexpr bool kIsUnion = true;
  static bool Validate(const void* data, weft::internal::ValidationContext* context,
                       bool inlined);
  bool is_null() const { return size == 0; }

  uint32_t size;
  uint32_t tag;
  union Value {
    uint64_t unknown;
    weft::internal::Pointer<::toy::wire::internal::Swatch_Data> f_swatch;
    weft::internal::Pointer<::toy::wire::internal::Pin_Data> f_pin;
  } data;
};
static_assert(sizeof(Mark_Data) == 16);

struct LOOM_BINDINGS_EXPORT alignas(8) Point_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  static constexpr uint64_t kFixedBytes = 16;
  static constexpr int kFixedDepth = 1;
  [[gnu::always_inline]] static bool HasFixedLayout(uintptr_t at) {
    return weft::internal::HasExactHeader(at, 16);
  }

  weft::internal::StructHeader header_;
  int32_t x;
  int32_t y;
};
static_assert(sizeof(Point_Data) == 16);
static_assert(offsetof(Point_Data, x) == 8);
static_assert(offsetof(Point_Data, y) == 12);

struct LOOM_BINDINGS_EXPORT alignas(8) Segment_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  static constexpr uint64_t kFixedBytes = 56;
  static constexpr int kFixedDepth = 2;
  [[gnu::always_inline]] static bool HasFixedLayout(uintptr_t at) {
    const auto* object = reinterpret_cast<const Segment_Data*>(at);
    uintptr_t next = at + 24;
    return weft::internal::HasExactHeader(at, 24) &&
           weft::internal::NestedFixedStructFollows(object->from, next) &&
           weft::internal::NestedFixedStructFollows(object->to, next);
  }

  weft::internal::StructHeader header_;
  weft::internal::Pointer<::toy::wire::internal::Point_Data> from;
  weft::internal::Pointer<::toy::wire::internal::Point_Data> to;
};
static_assert(sizeof(Segment_Data) == 24);
static_assert(offsetof(Segment_Data, from) == 8);
static_assert(offsetof(Segment_Data, to) == 16);

struct LOOM_BINDINGS_EXPORT alignas(8) Scene_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<weft::internal::String_Data> name;
  weft::internal::Pointer<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Point_Data>>> points;
  weft::internal::Pointer<weft::internal::Map_Data<weft::internal::Pointer<weft::internal::String_Data>, weft::internal::Pointer<::toy::wire::internal::Point_Data>>> named;
  ::toy::wire::internal::Shape_Data shape;
  ::toy::wire::internal::Shape_Data outline;
  weft::internal::Pointer<weft::internal::Array_Data<weft::internal::Pointer<weft::internal::Array_Data<int32_t>>>> grid;
  int32_t color;
  uint8_t bits_76_;  // visible, selected
  uint8_t pad77_[3];
  weft::internal::Pointer<weft::internal::Array_Data<int32_t>> palette;
  float scale;
  uint8_t pad92_[4];
  weft::internal::Pointer<weft::internal::Array_Data<uint8_t>> tag;
};
static_assert(sizeof(Scene_Data) == 104);
static_assert(offsetof(Scene_Data, name) == 8);
static_assert(offsetof(Scene_Data, points) == 16);
static_assert(offsetof(Scene_Data, named) == 24);
static_assert(offsetof(Scene_Data, shape) == 32);
static_assert(offsetof(Scene_Data, outline) == 48);
static_assert(offsetof(Scene_Data, grid) == 64);
static_assert(offsetof(Scene_Data, color) == 72);
static_assert(offsetof(Scene_Data, bits_76_) == 76);
static_assert(offsetof(Scene_Data, palette) == 80);
static_assert(offsetof(Scene_Data, scale) == 88);
static_assert(offsetof(Scene_Data, tag) == 96);

struct LOOM_BINDINGS_EXPORT alignas(8) Layer_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  uint32_t id;
  float opacity;
  weft::internal::Pointer<weft::internal::Array_Data<float>> transform;
  weft::internal::Pointer<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Point_Data>>> corners;
  weft::internal::Pointer<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Layer_Data>>> children;
};
static_assert(sizeof(Layer_Data) == 40);
static_assert(offsetof(Layer_Data, id) == 8);
static_assert(offsetof(Layer_Data, opacity) == 12);
static_assert(offsetof(Layer_Data, transform) == 16);
static_assert(offsetof(Layer_Data, corners) == 24);
static_assert(offsetof(Layer_Data, children) == 32);

struct LOOM_BINDINGS_EXPORT alignas(8) Link_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  uint32_t value;
  uint8_t pad12_[4];
  weft::internal::Pointer<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Link_Data>>> next;
};
static_assert(sizeof(Link_Data) == 24);
static_assert(offsetof(Link_Data, value) == 8);
static_assert(offsetof(Link_Data, next) == 16);

struct LOOM_BINDINGS_EXPORT alignas(8) ClientSlot_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  uint32_t id;
  uint8_t pad12_[4];
  weft::internal::Interface_Data client;
};
static_assert(sizeof(ClientSlot_Data) == 24);
static_assert(offsetof(ClientSlot_Data, id) == 8);
static_assert(offsetof(ClientSlot_Data, client) == 16);

struct LOOM_BINDINGS_EXPORT alignas(8) Even_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  static constexpr uint64_t kFixedBytes = 16;
  static constexpr int kFixedDepth = 1;
  [[gnu::always_inline]] static bool HasFixedLayout(uintptr_t at) {
    return weft::internal::HasExactHeader(at, 16);
  }

  weft::internal::StructHeader header_;
  int32_t value;
  uint8_t pad12_[4];
};
static_assert(sizeof(Even_Data) == 16);
static_assert(offsetof(Even_Data, value) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Weather_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  int32_t mood;
  int32_t sky;
  weft::internal::Pointer<weft::internal::Array_Data<int32_t>> forecast;
};
static_assert(sizeof(Weather_Data) == 24);
static_assert(offsetof(Weather_Data, mood) == 8);
static_assert(offsetof(Weather_Data, forecast) == 16);
static_assert(offsetof(Weather_Data, sky) == 12);

struct LOOM_BINDINGS_EXPORT alignas(8) Files_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<weft::internal::Array_Data<weft::internal::Handle_Data>> files;
  weft::internal::Pointer<weft::internal::Array_Data<weft::internal::Handle_Data>> maybe_files;
};
static_assert(sizeof(Files_Data) == 24);
static_assert(offsetof(Files_Data, files) == 8);
static_assert(offsetof(Files_Data, maybe_files) == 16);

struct LOOM_BINDINGS_EXPORT alignas(8) MaybeHandles_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Handle_Data file;
  uint8_t pad12_[4];
  weft::internal::Interface_Data client;
};
static_assert(sizeof(MaybeHandles_Data) == 24);
static_assert(offsetof(MaybeHandles_Data, file) == 8);
static_assert(offsetof(MaybeHandles_Data, client) == 16);

struct LOOM_BINDINGS_EXPORT alignas(8) Swatch_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  static constexpr uint64_t kFixedBytes = 64;
  static constexpr int kFixedDepth = 2;
  [[gnu::always_inline]] static bool HasFixedLayout(uintptr_t at) {
    const auto* object = reinterpret_cast<const Swatch_Data*>(at);
    uintptr_t next = at + 32;
    return weft::internal::HasExactHeader(at, 32) &&
           ::toy::wire::internal::Color_Data::IsKnownValue(object->color) &&
           weft::internal::NestedFixedStructFollows(object->at, next) &&
           weft::internal::NestedFixedStructFollows(weft::internal::FixedArray<3>(object->rgb), next);
  }

  weft::internal::StructHeader header_;
  int32_t color;
  uint8_t pad12_[4];
  weft::internal::Pointer<::toy::wire::internal::Point_Data> at;
  weft::internal::Pointer<weft::internal::Array_Data<uint8_t>> rgb;
};
static_assert(sizeof(Swatch_Data) == 32);
static_assert(offsetof(Swatch_Data, color) == 8);
static_assert(offsetof(Swatch_Data, at) == 16);
static_assert(offsetof(Swatch_Data, rgb) == 24);

struct LOOM_BINDINGS_EXPORT alignas(8) Pin_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  int32_t color;
  uint8_t pad12_[4];
  weft::internal::Pointer<::toy::wire::internal::Point_Data> at;
};
static_assert(sizeof(Pin_Data) == 24);
static_assert(offsetof(Pin_Data, color) == 8);
static_assert(offsetof(Pin_Data, at) == 16);

struct LOOM_BINDINGS_EXPORT alignas(8) ToyClient_OnEvent_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<weft::internal::String_Data> what;
};
static_assert(sizeof(ToyClient_OnEvent_Params_Data) == 16);
static_assert(offsetof(ToyClient_OnEvent_Params_Data, what) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Courier_Deliver_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Handle_Data file;
  weft::internal::Handle_Data channel;
  weft::internal::Interface_Data client;
  weft::internal::Handle_Data toy;
  uint8_t pad28_[4];
};
static_assert(sizeof(Courier_Deliver_Params_Data) == 32);
static_assert(offsetof(Courier_Deliver_Params_Data, file) == 8);
static_assert(offsetof(Courier_Deliver_Params_Data, channel) == 12);
static_assert(offsetof(Courier_Deliver_Params_Data, client) == 16);
static_assert(offsetof(Courier_Deliver_Params_Data, toy) == 24);

struct LOOM_BINDINGS_EXPORT alignas(8) Courier_Deliver_ResponseParams_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  uint32_t count;
  uint8_t pad12_[4];
};
static_assert(sizeof(Courier_Deliver_ResponseParams_Data) == 16);
static_assert(offsetof(Courier_Deliver_ResponseParams_Data, count) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Courier_Forward_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Handle_Data file;
  weft::internal::Handle_Data channel;
  weft::internal::Interface_Data client;
  weft::internal::Handle_Data toy;
  uint8_t pad28_[4];
};
static_assert(sizeof(Courier_Forward_Params_Data) == 32);
static_assert(offsetof(Courier_Forward_Params_Data, file) == 8);
static_assert(offsetof(Courier_Forward_Params_Data, channel) == 12);
static_assert(offsetof(Courier_Forward_Params_Data, client) == 16);
static_assert(offsetof(Courier_Forward_Params_Data, toy) == 24);

struct LOOM_BINDINGS_EXPORT alignas(8) Courier_Forward_ResponseParams_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<weft::internal::String_Data> note;
};
static_assert(sizeof(Courier_Forward_ResponseParams_Data) == 16);
static_assert(offsetof(Courier_Forward_ResponseParams_Data, note) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_Ping_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  int32_t value;
  uint8_t pad12_[4];
};
static_assert(sizeof(Toy_Ping_Params_Data) == 16);
static_assert(offsetof(Toy_Ping_Params_Data, value) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_Add_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  int32_t a;
  int32_t b;
};
static_assert(sizeof(Toy_Add_Params_Data) == 16);
static_assert(offsetof(Toy_Add_Params_Data, a) == 8);
static_assert(offsetof(Toy_Add_Params_Data, b) == 12);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_Add_ResponseParams_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  int32_t sum;
  uint8_t pad12_[4];
};
static_assert(sizeof(Toy_Add_ResponseParams_Data) == 16);
static_assert(offsetof(Toy_Add_ResponseParams_Data, sum) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_Echo_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<weft::internal::String_Data> text;
};
static_assert(sizeof(Toy_Echo_Params_Data) == 16);
static_assert(offsetof(Toy_Echo_Params_Data, text) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_Echo_ResponseParams_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<weft::internal::String_Data> text;
};
static_assert(sizeof(Toy_Echo_ResponseParams_Data) == 16);
static_assert(offsetof(Toy_Echo_ResponseParams_Data, text) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_Describe_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<::toy::wire::internal::Scene_Data> scene;
};
static_assert(sizeof(Toy_Describe_Params_Data) == 16);
static_assert(offsetof(Toy_Describe_Params_Data, scene) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_Describe_ResponseParams_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<::toy::wire::internal::Scene_Data> scene;
  uint32_t point_count;
  uint8_t pad20_[4];
};
static_assert(sizeof(Toy_Describe_ResponseParams_Data) == 24);
static_assert(offsetof(Toy_Describe_ResponseParams_Data, scene) == 8);
static_assert(offsetof(Toy_Describe_ResponseParams_Data, point_count) == 16);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_BindChild_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Handle_Data child;
  uint8_t pad12_[4];
};
static_assert(sizeof(Toy_BindChild_Params_Data) == 16);
static_assert(offsetof(Toy_BindChild_Params_Data, child) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_SetClient_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Interface_Data client;
};
static_assert(sizeof(Toy_SetClient_Params_Data) == 16);
static_assert(offsetof(Toy_SetClient_Params_Data, client) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_SendShape_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  ::toy::wire::internal::Shape_Data shape;
  int32_t color;
  uint8_t pad28_[4];
  ::toy::wire::internal::Shape_Data extra;
};
static_assert(sizeof(Toy_SendShape_Params_Data) == 48);
static_assert(offsetof(Toy_SendShape_Params_Data, shape) == 8);
static_assert(offsetof(Toy_SendShape_Params_Data, color) == 24);
static_assert(offsetof(Toy_SendShape_Params_Data, extra) == 32);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_SendLayers_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Layer_Data>>> layers;
};
static_assert(sizeof(Toy_SendLayers_Params_Data) == 16);
static_assert(offsetof(Toy_SendLayers_Params_Data, layers) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_SendLink_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<::toy::wire::internal::Link_Data> link;
};
static_assert(sizeof(Toy_SendLink_Params_Data) == 16);
static_assert(offsetof(Toy_SendLink_Params_Data, link) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_SendEven_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<::toy::wire::internal::Even_Data> even;
};
static_assert(sizeof(Toy_SendEven_Params_Data) == 16);
static_assert(offsetof(Toy_SendEven_Params_Data, even) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Toy_SendEven_ResponseParams_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  uint8_t bits_8_;  // accepted
  uint8_t pad9_[7];
};
static_assert(sizeof(Toy_SendEven_ResponseParams_Data) == 16);
static_assert(offsetof(Toy_SendEven_ResponseParams_Data, bits_8_) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Host_AddGuest_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::AssociatedEndpointHandle_Data guest;
  uint8_t pad12_[4];
};
static_assert(sizeof(Host_AddGuest_Params_Data) == 16);
static_assert(offsetof(Host_AddGuest_Params_Data, guest) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Host_AddGuests_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::AssociatedEndpointHandle_Data first;
  weft::internal::AssociatedEndpointHandle_Data second;
};
static_assert(sizeof(Host_AddGuests_Params_Data) == 16);
static_assert(offsetof(Host_AddGuests_Params_Data, first) == 8);
static_assert(offsetof(Host_AddGuests_Params_Data, second) == 12);

struct LOOM_BINDINGS_EXPORT alignas(8) Host_Mark_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  int32_t value;
  uint8_t pad12_[4];
};
static_assert(sizeof(Host_Mark_Params_Data) == 16);
static_assert(offsetof(Host_Mark_Params_Data, value) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Palette_Paint_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  ::toy::wire::internal::Mark_Data mark;
  weft::internal::Pointer<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Swatch_Data>>> swatches;
};
static_assert(sizeof(Palette_Paint_Params_Data) == 32);
static_assert(offsetof(Palette_Paint_Params_Data, mark) == 8);
static_assert(offsetof(Palette_Paint_Params_Data, swatches) == 24);

struct LOOM_BINDINGS_EXPORT alignas(8) Ruler_Measure_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<::toy::wire::internal::Point_Data> origin;
  weft::internal::Pointer<::toy::wire::internal::Segment_Data> segment;
  weft::internal::Pointer<::toy::wire::internal::Point_Data> mark;
};
static_assert(sizeof(Ruler_Measure_Params_Data) == 32);
static_assert(offsetof(Ruler_Measure_Params_Data, origin) == 8);
static_assert(offsetof(Ruler_Measure_Params_Data, segment) == 16);
static_assert(offsetof(Ruler_Measure_Params_Data, mark) == 24);

struct LOOM_BINDINGS_EXPORT alignas(8) Ruler_Place_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Pin_Data>>> pins;
};
static_assert(sizeof(Ruler_Place_Params_Data) == 16);
static_assert(offsetof(Ruler_Place_Params_Data, pins) == 8);

}  // namespace internal

class ShapeDataView {
 public:
  enum class Tag : uint32_t {
    kPoint = 0,
    kRadius = 1,
    kBytes = 2,
  };

  ShapeDataView() = default;
  ShapeDataView(internal::Shape_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_ || data_->is_null(); }
  Tag tag() const { return static_cast<Tag>(data_->tag); }
  bool is_point() const { return tag() == Tag::kPoint; }
  bool is_radius() const { return tag() == Tag::kRadius; }
  bool is_bytes() const { return tag() == Tag::kBytes; }
  void GetPointDataView(::toy::wire::PointDataView* output) const;
  template <typename U>
  bool ReadPoint(U* output) const {
    return weft::internal::Deserialize<::toy::wire::PointDataView>(data_->data.f_point.Get(), output, message_);
  }
  float radius() const { return data_->data.f_radius; }
  void GetBytesDataView(weft::ArrayDataView<uint8_t>* output) const;
  template <typename U>
  bool ReadBytes(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<uint8_t>>(data_->data.f_bytes.Get(), output, message_);
  }

 private:
  internal::Shape_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class MarkDataView {
 public:
  enum class Tag : uint32_t {
    kSwatch = 0,
    kPin = 1,
  };

  MarkDataView() = default;
  MarkDataView(internal::Mark_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_ || data_->is_null(); }
  Tag tag() const { return static_cast<Tag>(data_->tag); }
  bool is_swatch() const { return tag() == Tag::kSwatch; }
  bool is_pin() const { return tag() == Tag::kPin; }
  void GetSwatchDataView(::toy::wire::SwatchDataView* output) const;
  template <typename U>
  bool ReadSwatch(U* output) const {
    return weft::internal::Deserialize<::toy::wire::SwatchDataView>(data_->data.f_swatch.Get(), output, message_);
  }
  void GetPinDataView(::toy::wire::PinDataView* output) const;
  template <typename U>
  bool ReadPin(U* output) const {
    return weft::internal::Deserialize<::toy::wire::PinDataView>(data_->data.f_pin.Get(), output, message_);
  }

 private:
  internal::Mark_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class PointDataView {
 public:
  PointDataView() = default;
  PointDataView(internal::Point_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  int32_t x() const { return data_->x; }
  int32_t y() const { return data_->y; }

 private:
  internal::Point_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class SegmentDataView {
 public:
  SegmentDataView() = default;
  SegmentDataView(internal::Segment_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetFromDataView(::toy::wire::PointDataView* output) const;
  template <typename U>
  bool ReadFrom(U* output) const {
    return weft::internal::Deserialize<::toy::wire::PointDataView>(data_->from.Get(), output, message_);
  }
  void GetToDataView(::toy::wire::PointDataView* output) const;
  template <typename U>
  bool ReadTo(U* output) const {
    return weft::internal::Deserialize<::toy::wire::PointDataView>(data_->to.Get(), output, message_);
  }

 private:
  internal::Segment_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class SceneDataView {
 public:
  SceneDataView() = default;
  SceneDataView(internal::Scene_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetNameDataView(weft::StringDataView* output) const;
  template <typename U>
  bool ReadName(U* output) const {
    return weft::internal::Deserialize<weft::StringDataView>(data_->name.Get(), output, message_);
  }
  void GetPointsDataView(weft::ArrayDataView<::toy::wire::PointDataView>* output) const;
  template <typename U>
  bool ReadPoints(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<::toy::wire::PointDataView>>(data_->points.Get(), output, message_);
  }
  void GetNamedDataView(weft::MapDataView<weft::StringDataView, ::toy::wire::PointDataView>* output) const;
  template <typename U>
  bool ReadNamed(U* output) const {
    return weft::internal::Deserialize<weft::MapDataView<weft::StringDataView, ::toy::wire::PointDataView>>(data_->named.Get(), output, message_);
  }
  template <typename U>
  bool ReadShape(U* output) const {
    return weft::internal::Deserialize<::toy::wire::ShapeDataView>(&data_->shape, output, message_);
  }
  template <typename U>
  bool ReadOutline(U* output) const {
    return weft::internal::Deserialize<::toy::wire::ShapeDataView>(&data_->outline, output, message_);
  }
  void GetGridDataView(weft::ArrayDataView<weft::ArrayDataView<int32_t>>* output) const;
  template <typename U>
  bool ReadGrid(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<weft::ArrayDataView<int32_t>>>(data_->grid.Get(), output, message_);
  }
  ::toy::wire::Color color() const {
    return static_cast<::toy::wire::Color>(data_->color);
  }
  template <typename U>
  bool ReadColor(U* output) const {
    return weft::internal::DeserializeEnum<::toy::wire::Color>(data_->color, output);
  }
  bool visible() const { return (data_->bits_76_ >> 0) & 1; }
  void GetPaletteDataView(weft::ArrayDataView<::toy::wire::Color>* output) const;
  template <typename U>
  bool ReadPalette(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<::toy::wire::Color>>(data_->palette.Get(), output, message_);
  }
  bool selected() const { return (data_->bits_76_ >> 1) & 1; }
  float scale() const { return data_->scale; }
  void GetTagDataView(weft::ArrayDataView<uint8_t>* output) const;
  template <typename U>
  bool ReadTag(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<uint8_t>>(data_->tag.Get(), output, message_);
  }

 private:
  internal::Scene_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class LayerDataView {
 public:
  LayerDataView() = default;
  LayerDataView(internal::Layer_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  uint32_t id() const { return data_->id; }
  float opacity() const { return data_->opacity; }
  void GetTransformDataView(weft::ArrayDataView<float>* output) const;
  template <typename U>
  bool ReadTransform(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<float>>(data_->transform.Get(), output, message_);
  }
  void GetCornersDataView(weft::ArrayDataView<::toy::wire::PointDataView>* output) const;
  template <typename U>
  bool ReadCorners(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<::toy::wire::PointDataView>>(data_->corners.Get(), output, message_);
  }
  void GetChildrenDataView(weft::ArrayDataView<::toy::wire::LayerDataView>* output) const;
  template <typename U>
  bool ReadChildren(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<::toy::wire::LayerDataView>>(data_->children.Get(), output, message_);
  }

 private:
  internal::Layer_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class LinkDataView {
 public:
  LinkDataView() = default;
  LinkDataView(internal::Link_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  uint32_t value() const { return data_->value; }
  void GetNextDataView(weft::ArrayDataView<::toy::wire::LinkDataView>* output) const;
  template <typename U>
  bool ReadNext(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<::toy::wire::LinkDataView>>(data_->next.Get(), output, message_);
  }

 private:
  internal::Link_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class ClientSlotDataView {
 public:
  ClientSlotDataView() = default;
  ClientSlotDataView(internal::ClientSlot_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  uint32_t id() const { return data_->id; }
  weft::PendingRemote<::toy::wire::ToyClient> TakeClient() {
    weft::PendingRemote<::toy::wire::ToyClient> output;
    weft::internal::DeserializeHandleLike(data_->client, &output, message_);
    return output;
  }

 private:
  internal::ClientSlot_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class EvenDataView {
 public:
  EvenDataView() = default;
  EvenDataView(internal::Even_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  int32_t value() const { return data_->value; }

 private:
  internal::Even_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class WeatherDataView {
 public:
  WeatherDataView() = default;
  WeatherDataView(internal::Weather_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  ::toy::wire::Mood mood() const {
    return static_cast<::toy::wire::Mood>(data_->mood);
  }
  template <typename U>
  bool ReadMood(U* output) const {
    return weft::internal::DeserializeEnum<::toy::wire::Mood>(data_->mood, output);
  }
  void GetForecastDataView(weft::ArrayDataView<::toy::wire::Mood>* output) const;
  template <typename U>
  bool ReadForecast(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<::toy::wire::Mood>>(data_->forecast.Get(), output, message_);
  }
  ::toy::wire::Color sky() const {
    return static_cast<::toy::wire::Color>(data_->sky);
  }
  template <typename U>
  bool ReadSky(U* output) const {
    return weft::internal::DeserializeEnum<::toy::wire::Color>(data_->sky, output);
  }

 private:
  internal::Weather_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class FilesDataView {
 public:
  FilesDataView() = default;
  FilesDataView(internal::Files_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetFilesDataView(weft::ArrayDataView<weft::PlatformHandle>* output) const;
  template <typename U>
  bool ReadFiles(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<weft::PlatformHandle>>(data_->files.Get(), output, message_);
  }
  void GetMaybeFilesDataView(weft::ArrayDataView<weft::PlatformHandle>* output) const;
  template <typename U>
  bool ReadMaybeFiles(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<weft::PlatformHandle>>(data_->maybe_files.Get(), output, message_);
  }

 private:
  internal::Files_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class MaybeHandlesDataView {
 public:
  MaybeHandlesDataView() = default;
  MaybeHandlesDataView(internal::MaybeHandles_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  weft::PlatformHandle TakeFile() {
    weft::PlatformHandle output;
    weft::internal::DeserializeHandleLike(data_->file, &output, message_);
    return output;
  }
  weft::PendingRemote<::toy::wire::ToyClient> TakeClient() {
    weft::PendingRemote<::toy::wire::ToyClient> output;
    weft::internal::DeserializeHandleLike(data_->client, &output, message_);
    return output;
  }

 private:
  internal::MaybeHandles_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class SwatchDataView {
 public:
  SwatchDataView() = default;
  SwatchDataView(internal::Swatch_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  ::toy::wire::Color color() const {
    return static_cast<::toy::wire::Color>(data_->color);
  }
  template <typename U>
  bool ReadColor(U* output) const {
    return weft::internal::DeserializeEnum<::toy::wire::Color>(data_->color, output);
  }
  void GetAtDataView(::toy::wire::PointDataView* output) const;
  template <typename U>
  bool ReadAt(U* output) const {
    return weft::internal::Deserialize<::toy::wire::PointDataView>(data_->at.Get(), output, message_);
  }
  void GetRgbDataView(weft::ArrayDataView<uint8_t>* output) const;
  template <typename U>
  bool ReadRgb(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<uint8_t>>(data_->rgb.Get(), output, message_);
  }

 private:
  internal::Swatch_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class PinDataView {
 public:
  PinDataView() = default;
  PinDataView(internal::Pin_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  ::toy::wire::Color color() const {
    return static_cast<::toy::wire::Color>(data_->color);
  }
  template <typename U>
  bool ReadColor(U* output) const {
    return weft::internal::DeserializeEnum<::toy::wire::Color>(data_->color, output);
  }
  void GetAtDataView(::toy::wire::PointDataView* output) const;
  template <typename U>
  bool ReadAt(U* output) const {
    return weft::internal::Deserialize<::toy::wire::PointDataView>(data_->at.Get(), output, message_);
  }

 private:
  internal::Pin_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class ToyClient_OnEvent_ParamsDataView {
 public:
  ToyClient_OnEvent_ParamsDataView() = default;
  ToyClient_OnEvent_ParamsDataView(internal::ToyClient_OnEvent_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetWhatDataView(weft::StringDataView* output) const;
  template <typename U>
  bool ReadWhat(U* output) const {
    return weft::internal::Deserialize<weft::StringDataView>(data_->what.Get(), output, message_);
  }

 private:
  internal::ToyClient_OnEvent_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Courier_Deliver_ParamsDataView {
 public:
  Courier_Deliver_ParamsDataView() = default;
  Courier_Deliver_ParamsDataView(internal::Courier_Deliver_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  weft::PlatformHandle TakeFile() {
    weft::PlatformHandle output;
    weft::internal::DeserializeHandleLike(data_->file, &output, message_);
    return output;
  }
  weft::ScopedMessagePipeHandle TakeChannel() {
    weft::ScopedMessagePipeHandle output;
    weft::internal::DeserializeHandleLike(data_->channel, &output, message_);
    return output;
  }
  weft::PendingRemote<::toy::wire::ToyClient> TakeClient() {
    weft::PendingRemote<::toy::wire::ToyClient> output;
    weft::internal::DeserializeHandleLike(data_->client, &output, message_);
    return output;
  }
  weft::PendingReceiver<::toy::wire::Toy> TakeToy() {
    weft::PendingReceiver<::toy::wire::Toy> output;
    weft::internal::DeserializeHandleLike(data_->toy, &output, message_);
    return output;
  }

 private:
  internal::Courier_Deliver_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Courier_Deliver_ResponseParamsDataView {
 public:
  Courier_Deliver_ResponseParamsDataView() = default;
  Courier_Deliver_ResponseParamsDataView(internal::Courier_Deliver_ResponseParams_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  uint32_t count() const { return data_->count; }

 private:
  internal::Courier_Deliver_ResponseParams_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Courier_Forward_ParamsDataView {
 public:
  Courier_Forward_ParamsDataView() = default;
  Courier_Forward_ParamsDataView(internal::Courier_Forward_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  weft::PlatformHandle TakeFile() {
    weft::PlatformHandle output;
    weft::internal::DeserializeHandleLike(data_->file, &output, message_);
    return output;
  }
  weft::ScopedMessagePipeHandle TakeChannel() {
    weft::ScopedMessagePipeHandle output;
    weft::internal::DeserializeHandleLike(data_->channel, &output, message_);
    return output;
  }
  weft::PendingRemote<::toy::wire::ToyClient> TakeClient() {
    weft::PendingRemote<::toy::wire::ToyClient> output;
    weft::internal::DeserializeHandleLike(data_->client, &output, message_);
    return output;
  }
  weft::PendingReceiver<::toy::wire::Toy> TakeToy() {
    weft::PendingReceiver<::toy::wire::Toy> output;
    weft::internal::DeserializeHandleLike(data_->toy, &output, message_);
    return output;
  }

 private:
  internal::Courier_Forward_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Courier_Forward_ResponseParamsDataView {
 public:
  Courier_Forward_ResponseParamsDataView() = default;
  Courier_Forward_ResponseParamsDataView(internal::Courier_Forward_ResponseParams_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetNoteDataView(weft::StringDataView* output) const;
  template <typename U>
  bool ReadNote(U* output) const {
    return weft::internal::Deserialize<weft::StringDataView>(data_->note.Get(), output, message_);
  }

 private:
  internal::Courier_Forward_ResponseParams_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_Ping_ParamsDataView {
 public:
  Toy_Ping_ParamsDataView() = default;
  Toy_Ping_ParamsDataView(internal::Toy_Ping_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  int32_t value() const { return data_->value; }

 private:
  internal::Toy_Ping_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_Add_ParamsDataView {
 public:
  Toy_Add_ParamsDataView() = default;
  Toy_Add_ParamsDataView(internal::Toy_Add_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  int32_t a() const { return data_->a; }
  int32_t b() const { return data_->b; }

 private:
  internal::Toy_Add_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_Add_ResponseParamsDataView {
 public:
  Toy_Add_ResponseParamsDataView() = default;
  Toy_Add_ResponseParamsDataView(internal::Toy_Add_ResponseParams_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  int32_t sum() const { return data_->sum; }

 private:
  internal::Toy_Add_ResponseParams_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_Echo_ParamsDataView {
 public:
  Toy_Echo_ParamsDataView() = default;
  Toy_Echo_ParamsDataView(internal::Toy_Echo_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetTextDataView(weft::StringDataView* output) const;
  template <typename U>
  bool ReadText(U* output) const {
    return weft::internal::Deserialize<weft::StringDataView>(data_->text.Get(), output, message_);
  }

 private:
  internal::Toy_Echo_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_Echo_ResponseParamsDataView {
 public:
  Toy_Echo_ResponseParamsDataView() = default;
  Toy_Echo_ResponseParamsDataView(internal::Toy_Echo_ResponseParams_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetTextDataView(weft::StringDataView* output) const;
  template <typename U>
  bool ReadText(U* output) const {
    return weft::internal::Deserialize<weft::StringDataView>(data_->text.Get(), output, message_);
  }

 private:
  internal::Toy_Echo_ResponseParams_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_Describe_ParamsDataView {
 public:
  Toy_Describe_ParamsDataView() = default;
  Toy_Describe_ParamsDataView(internal::Toy_Describe_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetSceneDataView(::toy::wire::SceneDataView* output) const;
  template <typename U>
  bool ReadScene(U* output) const {
    return weft::internal::Deserialize<::toy::wire::SceneDataView>(data_->scene.Get(), output, message_);
  }

 private:
  internal::Toy_Describe_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_Describe_ResponseParamsDataView {
 public:
  Toy_Describe_ResponseParamsDataView() = default;
  Toy_Describe_ResponseParamsDataView(internal::Toy_Describe_ResponseParams_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetSceneDataView(::toy::wire::SceneDataView* output) const;
  template <typename U>
  bool ReadScene(U* output) const {
    return weft::internal::Deserialize<::toy::wire::SceneDataView>(data_->scene.Get(), output, message_);
  }
  uint32_t point_count() const { return data_->point_count; }

 private:
  internal::Toy_Describe_ResponseParams_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_BindChild_ParamsDataView {
 public:
  Toy_BindChild_ParamsDataView() = default;
  Toy_BindChild_ParamsDataView(internal::Toy_BindChild_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  weft::PendingReceiver<::toy::wire::Toy> TakeChild() {
    weft::PendingReceiver<::toy::wire::Toy> output;
    weft::internal::DeserializeHandleLike(data_->child, &output, message_);
    return output;
  }

 private:
  internal::Toy_BindChild_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_SetClient_ParamsDataView {
 public:
  Toy_SetClient_ParamsDataView() = default;
  Toy_SetClient_ParamsDataView(internal::Toy_SetClient_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  weft::PendingRemote<::toy::wire::ToyClient> TakeClient() {
    weft::PendingRemote<::toy::wire::ToyClient> output;
    weft::internal::DeserializeHandleLike(data_->client, &output, message_);
    return output;
  }

 private:
  internal::Toy_SetClient_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_SendShape_ParamsDataView {
 public:
  Toy_SendShape_ParamsDataView() = default;
  Toy_SendShape_ParamsDataView(internal::Toy_SendShape_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  template <typename U>
  bool ReadShape(U* output) const {
    return weft::internal::Deserialize<::toy::wire::ShapeDataView>(&data_->shape, output, message_);
  }
  ::toy::wire::Color color() const {
    return static_cast<::toy::wire::Color>(data_->color);
  }
  template <typename U>
  bool ReadColor(U* output) const {
    return weft::internal::DeserializeEnum<::toy::wire::Color>(data_->color, output);
  }
  template <typename U>
  bool ReadExtra(U* output) const {
    return weft::internal::Deserialize<::toy::wire::ShapeDataView>(&data_->extra, output, message_);
  }

 private:
  internal::Toy_SendShape_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_SendLayers_ParamsDataView {
 public:
  Toy_SendLayers_ParamsDataView() = default;
  Toy_SendLayers_ParamsDataView(internal::Toy_SendLayers_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetLayersDataView(weft::ArrayDataView<::toy::wire::LayerDataView>* output) const;
  template <typename U>
  bool ReadLayers(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<::toy::wire::LayerDataView>>(data_->layers.Get(), output, message_);
  }

 private:
  internal::Toy_SendLayers_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_SendLink_ParamsDataView {
 public:
  Toy_SendLink_ParamsDataView() = default;
  Toy_SendLink_ParamsDataView(internal::Toy_SendLink_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetLinkDataView(::toy::wire::LinkDataView* output) const;
  template <typename U>
  bool ReadLink(U* output) const {
    return weft::internal::Deserialize<::toy::wire::LinkDataView>(data_->link.Get(), output, message_);
  }

 private:
  internal::Toy_SendLink_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_SendEven_ParamsDataView {
 public:
  Toy_SendEven_ParamsDataView() = default;
  Toy_SendEven_ParamsDataView(internal::Toy_SendEven_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetEvenDataView(::toy::wire::EvenDataView* output) const;
  template <typename U>
  bool ReadEven(U* output) const {
    return weft::internal::Deserialize<::toy::wire::EvenDataView>(data_->even.Get(), output, message_);
  }

 private:
  internal::Toy_SendEven_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Toy_SendEven_ResponseParamsDataView {
 public:
  Toy_SendEven_ResponseParamsDataView() = default;
  Toy_SendEven_ResponseParamsDataView(internal::Toy_SendEven_ResponseParams_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  bool accepted() const { return (data_->bits_8_ >> 0) & 1; }

 private:
  internal::Toy_SendEven_ResponseParams_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Host_AddGuest_ParamsDataView {
 public:
  Host_AddGuest_ParamsDataView() = default;
  Host_AddGuest_ParamsDataView(internal::Host_AddGuest_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  weft::PendingAssociatedReceiver<::toy::wire::Toy> TakeGuest() {
    weft::PendingAssociatedReceiver<::toy::wire::Toy> output;
    weft::internal::DeserializeHandleLike(data_->guest, &output, message_);
    return output;
  }

 private:
  internal::Host_AddGuest_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Host_AddGuests_ParamsDataView {
 public:
  Host_AddGuests_ParamsDataView() = default;
  Host_AddGuests_ParamsDataView(internal::Host_AddGuests_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  weft::PendingAssociatedReceiver<::toy::wire::Toy> TakeFirst() {
    weft::PendingAssociatedReceiver<::toy::wire::Toy> output;
    weft::internal::DeserializeHandleLike(data_->first, &output, message_);
    return output;
  }
  weft::PendingAssociatedReceiver<::toy::wire::Toy> TakeSecond() {
    weft::PendingAssociatedReceiver<::toy::wire::Toy> output;
    weft::internal::DeserializeHandleLike(data_->second, &output, message_);
    return output;
  }

 private:
  internal::Host_AddGuests_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Host_Mark_ParamsDataView {
 public:
  Host_Mark_ParamsDataView() = default;
  Host_Mark_ParamsDataView(internal::Host_Mark_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  int32_t value() const { return data_->value; }

 private:
  internal::Host_Mark_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Palette_Paint_ParamsDataView {
 public:
  Palette_Paint_ParamsDataView() = default;
  Palette_Paint_ParamsDataView(internal::Palette_Paint_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  template <typename U>
  bool ReadMark(U* output) const {
    return weft::internal::Deserialize<::toy::wire::MarkDataView>(&data_->mark, output, message_);
  }
  void GetSwatchesDataView(weft::ArrayDataView<::toy::wire::SwatchDataView>* output) const;
  template <typename U>
  bool ReadSwatches(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<::toy::wire::SwatchDataView>>(data_->swatches.Get(), output, message_);
  }

 private:
  internal::Palette_Paint_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Ruler_Measure_ParamsDataView {
 public:
  Ruler_Measure_ParamsDataView() = default;
  Ruler_Measure_ParamsDataView(internal::Ruler_Measure_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetOriginDataView(::toy::wire::PointDataView* output) const;
  template <typename U>
  bool ReadOrigin(U* output) const {
    return weft::internal::Deserialize<::toy::wire::PointDataView>(data_->origin.Get(), output, message_);
  }
  void GetSegmentDataView(::toy::wire::SegmentDataView* output) const;
  template <typename U>
  bool ReadSegment(U* output) const {
    return weft::internal::Deserialize<::toy::wire::SegmentDataView>(data_->segment.Get(), output, message_);
  }
  void GetMarkDataView(::toy::wire::PointDataView* output) const;
  template <typename U>
  bool ReadMark(U* output) const {
    return weft::internal::Deserialize<::toy::wire::PointDataView>(data_->mark.Get(), output, message_);
  }

 private:
  internal::Ruler_Measure_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Ruler_Place_ParamsDataView {
 public:
  Ruler_Place_ParamsDataView() = default;
  Ruler_Place_ParamsDataView(internal::Ruler_Place_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetPinsDataView(weft::ArrayDataView<::toy::wire::PinDataView>* output) const;
  template <typename U>
  bool ReadPins(U* output) const {
    return weft::internal::Deserialize<weft::ArrayDataView<::toy::wire::PinDataView>>(data_->pins.Get(), output, message_);
  }

 private:
  internal::Ruler_Place_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

inline void ShapeDataView::GetPointDataView(::toy::wire::PointDataView* output) const {
  *output = ::toy::wire::PointDataView(data_->data.f_point.Get(), message_);
}

inline void ShapeDataView::GetBytesDataView(weft::ArrayDataView<uint8_t>* output) const {
  *output = weft::ArrayDataView<uint8_t>(data_->data.f_bytes.Get(), message_);
}

inline void MarkDataView::GetSwatchDataView(::toy::wire::SwatchDataView* output) const {
  *output = ::toy::wire::SwatchDataView(data_->data.f_swatch.Get(), message_);
}

inline void MarkDataView::GetPinDataView(::toy::wire::PinDataView* output) const {
  *output = ::toy::wire::PinDataView(data_->data.f_pin.Get(), message_);
}

inline void SegmentDataView::GetFromDataView(::toy::wire::PointDataView* output) const {
  *output = ::toy::wire::PointDataView(data_->from.Get(), message_);
}

inline void SegmentDataView::GetToDataView(::toy::wire::PointDataView* output) const {
  *output = ::toy::wire::PointDataView(data_->to.Get(), message_);
}

inline void SceneDataView::GetNameDataView(weft::StringDataView* output) const {
  *output = weft::StringDataView(data_->name.Get(), message_);
}

inline void SceneDataView::GetPointsDataView(weft::ArrayDataView<::toy::wire::PointDataView>* output) const {
  *output = weft::ArrayDataView<::toy::wire::PointDataView>(data_->points.Get(), message_);
}

inline void SceneDataView::GetNamedDataView(weft::MapDataView<weft::StringDataView, ::toy::wire::PointDataView>* output) const {
  *output = weft::MapDataView<weft::StringDataView, ::toy::wire::PointDataView>(data_->named.Get(), message_);
}

inline void SceneDataView::GetGridDataView(weft::ArrayDataView<weft::ArrayDataView<int32_t>>* output) const {
  *output = weft::ArrayDataView<weft::ArrayDataView<int32_t>>(data_->grid.Get(), message_);
}

inline void SceneDataView::GetPaletteDataView(weft::ArrayDataView<::toy::wire::Color>* output) const {
  *output = weft::ArrayDataView<::toy::wire::Color>(data_->palette.Get(), message_);
}

inline void SceneDataView::GetTagDataView(weft::ArrayDataView<uint8_t>* output) const {
  *output = weft::ArrayDataView<uint8_t>(data_->tag.Get(), message_);
}

inline void LayerDataView::GetTransformDataView(weft::ArrayDataView<float>* output) const {
  *output = weft::ArrayDataView<float>(data_->transform.Get(), message_);
}

inline void LayerDataView::GetCornersDataView(weft::ArrayDataView<::toy::wire::PointDataView>* output) const {
  *output = weft::ArrayDataView<::toy::wire::PointDataView>(data_->corners.Get(), message_);
}

inline void LayerDataView::GetChildrenDataView(weft::ArrayDataView<::toy::wire::LayerDataView>* output) const {
  *output = weft::ArrayDataView<::toy::wire::LayerDataView>(data_->children.Get(), message_);
}

inline void LinkDataView::GetNextDataView(weft::ArrayDataView<::toy::wire::LinkDataView>* output) const {
  *output = weft::ArrayDataView<::toy::wire::LinkDataView>(data_->next.Get(), message_);
}

inline void WeatherDataView::GetForecastDataView(weft::ArrayDataView<::toy::wire::Mood>* output) const {
  *output = weft::ArrayDataView<::toy::wire::Mood>(data_->forecast.Get(), message_);
}

inline void FilesDataView::GetFilesDataView(weft::ArrayDataView<weft::PlatformHandle>* output) const {
  *output = weft::ArrayDataView<weft::PlatformHandle>(data_->files.Get(), message_);
}

inline void FilesDataView::GetMaybeFilesDataView(weft::ArrayDataView<weft::PlatformHandle>* output) const {
  *output = weft::ArrayDataView<weft::PlatformHandle>(data_->maybe_files.Get(), message_);
}

inline void SwatchDataView::GetAtDataView(::toy::wire::PointDataView* output) const {
  *output = ::toy::wire::PointDataView(data_->at.Get(), message_);
}

inline void SwatchDataView::GetRgbDataView(weft::ArrayDataView<uint8_t>* output) const {
  *output = weft::ArrayDataView<uint8_t>(data_->rgb.Get(), message_);
}

inline void PinDataView::GetAtDataView(::toy::wire::PointDataView* output) const {
  *output = ::toy::wire::PointDataView(data_->at.Get(), message_);
}

inline void ToyClient_OnEvent_ParamsDataView::GetWhatDataView(weft::StringDataView* output) const {
  *output = weft::StringDataView(data_->what.Get(), message_);
}

inline void Courier_Forward_ResponseParamsDataView::GetNoteDataView(weft::StringDataView* output) const {
  *output = weft::StringDataView(data_->note.Get(), message_);
}

inline void Toy_Echo_ParamsDataView::GetTextDataView(weft::StringDataView* output) const {
  *output = weft::StringDataView(data_->text.Get(), message_);
}

inline void Toy_Echo_ResponseParamsDataView::GetTextDataView(weft::StringDataView* output) const {
  *output = weft::StringDataView(data_->text.Get(), message_);
}

inline void Toy_Describe_ParamsDataView::GetSceneDataView(::toy::wire::SceneDataView* output) const {
  *output = ::toy::wire::SceneDataView(data_->scene.Get(), message_);
}

inline void Toy_Describe_ResponseParamsDataView::GetSceneDataView(::toy::wire::SceneDataView* output) const {
  *output = ::toy::wire::SceneDataView(data_->scene.Get(), message_);
}

inline void Toy_SendLayers_ParamsDataView::GetLayersDataView(weft::ArrayDataView<::toy::wire::LayerDataView>* output) const {
  *output = weft::ArrayDataView<::toy::wire::LayerDataView>(data_->layers.Get(), message_);
}

inline void Toy_SendLink_ParamsDataView::GetLinkDataView(::toy::wire::LinkDataView* output) const {
  *output = ::toy::wire::LinkDataView(data_->link.Get(), message_);
}

inline void Toy_SendEven_ParamsDataView::GetEvenDataView(::toy::wire::EvenDataView* output) const {
  *output = ::toy::wire::EvenDataView(data_->even.Get(), message_);
}

inline void Palette_Paint_ParamsDataView::GetSwatchesDataView(weft::ArrayDataView<::toy::wire::SwatchDataView>* output) const {
  *output = weft::ArrayDataView<::toy::wire::SwatchDataView>(data_->swatches.Get(), message_);
}

inline void Ruler_Measure_ParamsDataView::GetOriginDataView(::toy::wire::PointDataView* output) const {
  *output = ::toy::wire::PointDataView(data_->origin.Get(), message_);
}

inline void Ruler_Measure_ParamsDataView::GetSegmentDataView(::toy::wire::SegmentDataView* output) const {
  *output = ::toy::wire::SegmentDataView(data_->segment.Get(), message_);
}

inline void Ruler_Measure_ParamsDataView::GetMarkDataView(::toy::wire::PointDataView* output) const {
  *output = ::toy::wire::PointDataView(data_->mark.Get(), message_);
}

inline void Ruler_Place_ParamsDataView::GetPinsDataView(weft::ArrayDataView<::toy::wire::PinDataView>* output) const {
  *output = weft::ArrayDataView<::toy::wire::PinDataView>(data_->pins.Get(), message_);
}

}  // namespace toy::wire

namespace weft::internal {

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::PointDataView, UserType> {
  using Traits = weft::StructTraits<::toy::wire::PointDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::Point_Data>& fragment) {
    fragment.Allocate();
    fragment->x = Traits::x(input);
    fragment->y = Traits::y(input);
  }

  static bool Deserialize(::toy::wire::internal::Point_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::wire::PointDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::SegmentDataView, UserType> {
  using Traits = weft::StructTraits<::toy::wire::SegmentDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::Segment_Data>& fragment) {
    fragment.Allocate();
    {
      auto&& from_value = Traits::from(input);
      weft::internal::MessageFragment<::toy::wire::internal::Point_Data> from_fragment(fragment.message());
      weft::internal::Serialize<::toy::wire::PointDataView>(from_value, from_fragment);
      fragment->from.Set(from_fragment.data());
    }
    {
      auto&& to_value = Traits::to(input);
      weft::internal::MessageFragment<::toy::wire::internal::Point_Data> to_fragment(fragment.message());
      weft::internal::Serialize<::toy::wire::PointDataView>(to_value, to_fragment);
      fragment->to.Set(to_fragment.data());
    }
  }

  static bool Deserialize(::toy::wire::internal::Segment_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::wire::SegmentDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::SceneDataView, UserType> {
  using Traits = weft::StructTraits<::toy::wire::SceneDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::Scene_Data>& fragment) {
    fragment.Allocate();
    {
      auto&& name_value = Traits::name(input);
      weft::internal::MessageFragment<weft::internal::String_Data> name_fragment(fragment.message());
      weft::internal::Serialize<weft::StringDataView>(name_value, name_fragment);
      fragment->name.Set(name_fragment.data());
    }
    {
      auto&& points_value = Traits::points(input);
      weft::internal::MessageFragment<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Point_Data>>> points_fragment(fragment.message());
      weft::internal::Serialize<weft::ArrayDataView<::toy::wire::PointDataView>>(points_value, points_fragment);
      fragment->points.Set(points_fragment.data());
    }
    {
      auto&& named_value = Traits::named(input);
      weft::internal::MessageFragment<weft::internal::Map_Data<weft::internal::Pointer<weft::internal::String_Data>, weft::internal::Pointer<::toy::wire::internal::Point_Data>>> named_fragment(fragment.message());
      weft::internal::Serialize<weft::MapDataView<weft::StringDataView, ::toy::wire::PointDataView>>(named_value, named_fragment);
      fragment->named.Set(named_fragment.data());
    }
    {
      auto&& shape_value = Traits::shape(input);
      weft::internal::MessageFragment<::toy::wire::internal::Shape_Data> shape_fragment(fragment.message());
      shape_fragment.Claim(&fragment->shape);
      weft::internal::Serialize<::toy::wire::ShapeDataView>(shape_value, shape_fragment);
    }
    {
      auto&& outline_value = Traits::outline(input);
      weft::internal::MessageFragment<::toy::wire::internal::Shape_Data> outline_fragment(fragment.message());
      outline_fragment.Claim(&fragment->outline);
      weft::internal::Serialize<::toy::wire::ShapeDataView>(outline_value, outline_fragment);
    }
    {
      auto&& grid_value = Traits::grid(input);
      weft::internal::MessageFragment<weft::internal::Array_Data<weft::internal::Pointer<weft::internal::Array_Data<int32_t>>>> grid_fragment(fragment.message());
      weft::internal::Serialize<weft::ArrayDataView<weft::ArrayDataView<int32_t>>>(grid_value, grid_fragment);
      fragment->grid.Set(grid_fragment.data());
    }
    fragment->color = weft::internal::SerializeEnum<::toy::wire::Color>(Traits::color(input));
    fragment->bits_76_ |= static_cast<uint8_t>((Traits::visible(input) ? 1u : 0u) << 0);
    {
      auto&& palette_value = Traits::palette(input);
      weft::internal::MessageFragment<weft::internal::Array_Data<int32_t>> palette_fragment(fragment.message());
      weft::internal::Serialize<weft::ArrayDataView<::toy::wire::Color>>(palette_value, palette_fragment);
      fragment->palette.Set(palette_fragment.data());
    }
    fragment->bits_76_ |= static_cast<uint8_t>((Traits::selected(input) ? 1u : 0u) << 1);
    fragment->scale = Traits::scale(input);
    {
      auto&& tag_value = Traits::tag(input);
      weft::internal::MessageFragment<weft::internal::Array_Data<uint8_t>> tag_fragment(fragment.message());
      weft::internal::Serialize<weft::ArrayDataView<uint8_t>>(tag_value, tag_fragment);
      fragment->tag.Set(tag_fragment.data());
    }
  }

  static bool Deserialize(::toy::wire::internal::Scene_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::wire::SceneDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::LayerDataView, UserType> {
  using Traits = weft::StructTraits<::toy::wire::LayerDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::Layer_Data>& fragment) {
    fragment.Allocate();
    fragment->id = Traits::id(input);
    fragment->opacity = Traits::opacity(input);
    {
      auto&& transform_value = Traits::transform(input);
      weft::internal::MessageFragment<weft::internal::Array_Data<float>> transform_fragment(fragment.message());
      weft::internal::Serialize<weft::ArrayDataView<float>>(transform_value, transform_fragment);
      fragment->transform.Set(transform_fragment.data());
    }
    {
      auto&& corners_value = Traits::corners(input);
      weft::internal::MessageFragment<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Point_Data>>> corners_fragment(fragment.message());
      weft::internal::Serialize<weft::ArrayDataView<::toy::wire::PointDataView>>(corners_value, corners_fragment);
      fragment->corners.Set(corners_fragment.data());
    }
    {
      auto&& children_value = Traits::children(input);
      weft::internal::MessageFragment<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Layer_Data>>> children_fragment(fragment.message());
      weft::internal::Serialize<weft::ArrayDataView<::toy::wire::LayerDataView>>(children_value, children_fragment);
      fragment->children.Set(children_fragment.data());
    }
  }

  static bool Deserialize(::toy::wire::internal::Layer_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::wire::LayerDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::LinkDataView, UserType> {
  using Traits = weft::StructTraits<::toy::wire::LinkDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::Link_Data>& fragment) {
    fragment.Allocate();
    fragment->value = Traits::value(input);
    {
      auto&& next_value = Traits::next(input);
      weft::internal::MessageFragment<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Link_Data>>> next_fragment(fragment.message());
      weft::internal::Serialize<weft::ArrayDataView<::toy::wire::LinkDataView>>(next_value, next_fragment);
      fragment->next.Set(next_fragment.data());
    }
  }

  static bool Deserialize(::toy::wire::internal::Link_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::wire::LinkDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::ClientSlotDataView, UserType> {
  using Traits = weft::StructTraits<::toy::wire::ClientSlotDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::ClientSlot_Data>& fragment) {
    fragment.Allocate();
    fragment->id = Traits::id(input);
    {
      auto&& client_value = Traits::client(input);
      weft::internal::SerializeHandleLike(client_value, fragment.message(), &fragment->client);
    }
  }

  static bool Deserialize(::toy::wire::internal::ClientSlot_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::wire::ClientSlotDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::EvenDataView, UserType> {
  using Traits = weft::StructTraits<::toy::wire::EvenDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::Even_Data>& fragment) {
    fragment.Allocate();
    fragment->value = Traits::value(input);
  }

  static bool Deserialize(::toy::wire::internal::Even_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::wire::EvenDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::WeatherDataView, UserType> {
  using Traits = weft::StructTraits<::toy::wire::WeatherDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::Weather_Data>& fragment) {
    fragment.Allocate();
    fragment->mood = weft::internal::SerializeEnum<::toy::wire::Mood>(Traits::mood(input));
    {
      auto&& forecast_value = Traits::forecast(input);
      weft::internal::MessageFragment<weft::internal::Array_Data<int32_t>> forecast_fragment(fragment.message());
      weft::internal::Serialize<weft::ArrayDataView<::toy::wire::Mood>>(forecast_value, forecast_fragment);
      fragment->forecast.Set(forecast_fragment.data());
    }
    fragment->sky = weft::internal::SerializeEnum<::toy::wire::Color>(Traits::sky(input));
  }

  static bool Deserialize(::toy::wire::internal::Weather_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::wire::WeatherDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::FilesDataView, UserType> {
  using Traits = weft::StructTraits<::toy::wire::FilesDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::Files_Data>& fragment) {
    fragment.Allocate();
    {
      auto&& files_value = Traits::files(input);
      weft::internal::MessageFragment<weft::internal::Array_Data<weft::internal::Handle_Data>> files_fragment(fragment.message());
      weft::internal::Serialize<weft::ArrayDataView<weft::PlatformHandle>>(files_value, files_fragment);
      fragment->files.Set(files_fragment.data());
    }
    {
      auto&& maybe_files_value = Traits::maybe_files(input);
      weft::internal::MessageFragment<weft::internal::Array_Data<weft::internal::Handle_Data>> maybe_files_fragment(fragment.message());
      weft::internal::Serialize<weft::ArrayDataView<weft::PlatformHandle>>(maybe_files_value, maybe_files_fragment);
      fragment->maybe_files.Set(maybe_files_fragment.data());
    }
  }

  static bool Deserialize(::toy::wire::internal::Files_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::wire::FilesDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::MaybeHandlesDataView, UserType> {
  using Traits = weft::StructTraits<::toy::wire::MaybeHandlesDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::MaybeHandles_Data>& fragment) {
    fragment.Allocate();
    {
      auto&& file_value = Traits::file(input);
      weft::internal::SerializeHandleLike(file_value, fragment.message(), &fragment->file);
    }
    {
      auto&& client_value = Traits::client(input);
      weft::internal::SerializeHandleLike(client_value, fragment.message(), &fragment->client);
    }
  }

  static bool Deserialize(::toy::wire::internal::MaybeHandles_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::wire::MaybeHandlesDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::SwatchDataView, UserType> {
  using Traits = weft::StructTraits<::toy::wire::SwatchDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::Swatch_Data>& fragment) {
    fragment.Allocate();
    fragment->color = weft::internal::SerializeEnum<::toy::wire::Color>(Traits::color(input));
    {
      auto&& at_value = Traits::at(input);
      weft::internal::MessageFragment<::toy::wire::internal::Point_Data> at_fragment(fragment.message());
      weft::internal::Serialize<::toy::wire::PointDataView>(at_value, at_fragment);
      fragment->at.Set(at_fragment.data());
    }
    {
      auto&& rgb_value = Traits::rgb(input);
      weft::internal::MessageFragment<weft::internal::Array_Data<uint8_t>> rgb_fragment(fragment.message());
      weft::internal::Serialize<weft::ArrayDataView<uint8_t>>(rgb_value, rgb_fragment);
      fragment->rgb.Set(rgb_fragment.data());
    }
  }

  static bool Deserialize(::toy::wire::internal::Swatch_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::wire::SwatchDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::PinDataView, UserType> {
  using Traits = weft::StructTraits<::toy::wire::PinDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::Pin_Data>& fragment) {
    fragment.Allocate();
    fragment->color = weft::internal::SerializeEnum<::toy::wire::Color>(Traits::color(input));
    {
      auto&& at_value = Traits::at(input);
      weft::internal::MessageFragment<::toy::wire::internal::Point_Data> at_fragment(fragment.message());
      weft::internal::Serialize<::toy::wire::PointDataView>(at_value, at_fragment);
      fragment->at.Set(at_fragment.data());
    }
  }

  static bool Deserialize(::toy::wire::internal::Pin_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::wire::PinDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::ShapeDataView, UserType> {
  using Traits = weft::UnionTraits<::toy::wire::ShapeDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::Shape_Data>& fragment) {
    if (fragment.is_null())
      fragment.Allocate();
    fragment->size = 16;
    const auto tag = Traits::GetTag(input);
    fragment->tag = static_cast<uint32_t>(tag);
    switch (tag) {
      case ::toy::wire::ShapeDataView::Tag::kPoint:
        {
          auto&& point_value = Traits::point(input);
          weft::internal::MessageFragment<::toy::wire::internal::Point_Data> point_fragment(fragment.message());
          weft::internal::Serialize<::toy::wire::PointDataView>(point_value, point_fragment);
          fragment->data.f_point.Set(point_fragment.data());
        }
        break;
      case ::toy::wire::ShapeDataView::Tag::kRadius:
        fragment->data.f_radius = Traits::radius(input);
        break;
      case ::toy::wire::ShapeDataView::Tag::kBytes:
        {
          auto&& bytes_value = Traits::bytes(input);
          weft::internal::MessageFragment<weft::internal::Array_Data<uint8_t>> bytes_fragment(fragment.message());
          weft::internal::Serialize<weft::ArrayDataView<uint8_t>>(bytes_value, bytes_fragment);
          fragment->data.f_bytes.Set(bytes_fragment.data());
        }
        break;
    }
  }

  static bool Deserialize(::toy::wire::internal::Shape_Data* input, UserType* output, Message* message) {
    if (!input || input->is_null())
      return true;
    return Traits::Read(::toy::wire::ShapeDataView(input, message), output);
  }
};

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::wire::MarkDataView, UserType> {
  using Traits = weft::UnionTraits<::toy::wire::MarkDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::wire::internal::Mark_Data>& fragment) {
    if (fragment.is_null())
      fragment.Allocate();
    fragment->size = 16;
    const auto tag = Traits::GetTag(input);
    fragment->tag = static_cast<uint32_t>(tag);
    switch (tag) {
      case ::toy::wire::MarkDataView::Tag::kSwatch:
        {
          auto&& swatch_value = Traits::swatch(input);
          weft::internal::MessageFragment<::toy::wire::internal::Swatch_Data> swatch_fragment(fragment.message());
          weft::internal::Serialize<::toy::wire::SwatchDataView>(swatch_value, swatch_fragment);
          fragment->data.f_swatch.Set(swatch_fragment.data());
        }
        break;
      case ::toy::wire::MarkDataView::Tag::kPin:
        {
          auto&& pin_value = Traits::pin(input);
          weft::internal::MessageFragment<::toy::wire::internal::Pin_Data> pin_fragment(fragment.message());
          weft::internal::Serialize<::toy::wire::PinDataView>(pin_value, pin_fragment);
          fragment->data.f_pin.Set(pin_fragment.data());
        }
        break;
    }
  }

  static bool Deserialize(::toy::wire::internal::Mark_Data* input, UserType* output, Message* message) {
    if (!input || input->is_null())
      return true;
    return Traits::Read(::toy::wire::MarkDataView(input, message), output);
  }
};

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_TEST_TOY_WEFT_SHARED_H_
