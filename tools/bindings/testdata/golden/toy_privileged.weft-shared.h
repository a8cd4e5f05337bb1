// Generated from platform/weft/test/toy_privileged.weft. Do not edit.

#ifndef PLATFORM_WEFT_TEST_TOY_PRIVILEGED_WEFT_SHARED_H_
#define PLATFORM_WEFT_TEST_TOY_PRIVILEGED_WEFT_SHARED_H_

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
#include "platform/weft/test/toy.weft-shared.h"

namespace toy::privileged {

enum class Level : int32_t {
  kNone = -1,
  kLow = 0,
  kHigh = 1,
};

class BindingDataView;
struct Binding;
class Registry;

namespace internal {

struct Level_Data;
struct Binding_Data;

}  // namespace internal

}  // namespace toy::privileged

namespace weft::internal {

template <>
struct WireTraits<::toy::privileged::Level> {
  using Slot = int32_t;
  static constexpr WireKind kKind = WireKind::kEnum;
};

template <>
struct WireTraits<::toy::privileged::BindingDataView> {
  using Data = ::toy::privileged::internal::Binding_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kStruct;
};

}  // namespace weft::internal

namespace toy::privileged {

namespace internal {

struct LOOM_BINDINGS_EXPORT Level_Data {
  static constexpr bool IsKnownValue(int32_t value) {
    return value >= -1 && value <= 1;
  }
};

struct LOOM_BINDINGS_EXPORT alignas(8) Binding_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  uint32_t id;
  weft::internal::Interface_Data client;
  uint8_t pad20_[4];
  weft::internal::Pointer<::toy::wire::internal::Point_Data> where;
};
static_assert(sizeof(Binding_Data) == 32);
static_assert(offsetof(Binding_Data, id) == 8);
static_assert(offsetof(Binding_Data, client) == 12);
static_assert(offsetof(Binding_Data, where) == 24);

struct LOOM_BINDINGS_EXPORT alignas(8) Registry_Register_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<::toy::privileged::internal::Binding_Data> binding;
  int32_t level;
  uint8_t pad20_[4];
};
static_assert(sizeof(Registry_Register_Params_Data) == 24);
static_assert(offsetof(Registry_Register_Params_Data, binding) == 8);
static_assert(offsetof(Registry_Register_Params_Data, level) == 16);

struct LOOM_BINDINGS_EXPORT alignas(8) Registry_Register_ResponseParams_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  uint8_t bits_8_;  // ok
  uint8_t pad9_[7];
};
static_assert(sizeof(Registry_Register_ResponseParams_Data) == 16);
static_assert(offsetof(Registry_Register_ResponseParams_Data, bits_8_) == 8);

struct LOOM_BINDINGS_EXPORT alignas(8) Registry_Label_Params_Data {
  static bool Validate(const void* data, weft::internal::ValidationContext* context);

  weft::internal::StructHeader header_;
  weft::internal::Pointer<weft::internal::Map_Data<weft::internal::Pointer<weft::internal::String_Data>, int32_t>> labels;
};
static_assert(sizeof(Registry_Label_Params_Data) == 16);
static_assert(offsetof(Registry_Label_Params_Data, labels) == 8);

}  // namespace internal

class BindingDataView {
 public:
  BindingDataView() = default;
  BindingDataView(internal::Binding_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  uint32_t id() const { return data_->id; }
  weft::PendingRemote<::toy::wire::ToyClient> TakeClient() {
    weft::PendingRemote<::toy::wire::ToyClient> output;
    weft::internal::DeserializeHandleLike(data_->client, &output, message_);
    return output;
  }
  void GetWhereDataView(::toy::wire::PointDataView* output) const;
  template <typename U>
  bool ReadWhere(U* output) const {
    return weft::internal::Deserialize<::toy::wire::PointDataView>(data_->where.Get(), output, message_);
  }

 private:
  internal::Binding_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Registry_Register_ParamsDataView {
 public:
  Registry_Register_ParamsDataView() = default;
  Registry_Register_ParamsDataView(internal::Registry_Register_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetBindingDataView(::toy::privileged::BindingDataView* output) const;
  template <typename U>
  bool ReadBinding(U* output) const {
    return weft::internal::Deserialize<::toy::privileged::BindingDataView>(data_->binding.Get(), output, message_);
  }
  ::toy::privileged::Level level() const {
    return static_cast<::toy::privileged::Level>(data_->level);
  }
  template <typename U>
  bool ReadLevel(U* output) const {
    return weft::internal::DeserializeEnum<::toy::privileged::Level>(data_->level, output);
  }

 private:
  internal::Registry_Register_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Registry_Register_ResponseParamsDataView {
 public:
  Registry_Register_ResponseParamsDataView() = default;
  Registry_Register_ResponseParamsDataView(internal::Registry_Register_ResponseParams_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  bool ok() const { return (data_->bits_8_ >> 0) & 1; }

 private:
  internal::Registry_Register_ResponseParams_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

class Registry_Label_ParamsDataView {
 public:
  Registry_Label_ParamsDataView() = default;
  Registry_Label_ParamsDataView(internal::Registry_Label_Params_Data* data, weft::Message* message)
      : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  void GetLabelsDataView(weft::MapDataView<weft::StringDataView, int32_t>* output) const;
  template <typename U>
  bool ReadLabels(U* output) const {
    return weft::internal::Deserialize<weft::MapDataView<weft::StringDataView, int32_t>>(data_->labels.Get(), output, message_);
  }

 private:
  internal::Registry_Label_Params_Data* data_ = nullptr;
  [[maybe_unused]] weft::Message* message_ = nullptr;
};

inline void BindingDataView::GetWhereDataView(::toy::wire::PointDataView* output) const {
  *output = ::toy::wire::PointDataView(data_->where.Get(), message_);
}

inline void Registry_Register_ParamsDataView::GetBindingDataView(::toy::privileged::BindingDataView* output) const {
  *output = ::toy::privileged::BindingDataView(data_->binding.Get(), message_);
}

inline void Registry_Label_ParamsDataView::GetLabelsDataView(weft::MapDataView<weft::StringDataView, int32_t>* output) const {
  *output = weft::MapDataView<weft::StringDataView, int32_t>(data_->labels.Get(), message_);
}

}  // namespace toy::privileged

namespace weft::internal {

template <typename UserType>
  requires(!IsOptional<UserType>::value)
struct Serializer<::toy::privileged::BindingDataView, UserType> {
  using Traits = weft::StructTraits<::toy::privileged::BindingDataView, UserType>;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<::toy::privileged::internal::Binding_Data>& fragment) {
    fragment.Allocate();
    fragment->id = Traits::id(input);
    {
      auto&& client_value = Traits::client(input);
      weft::internal::SerializeHandleLike(client_value, fragment.message(), &fragment->client);
    }
    {
      auto&& where_value = Traits::where(input);
      weft::internal::MessageFragment<::toy::wire::internal::Point_Data> where_fragment(fragment.message());
      weft::internal::Serialize<::toy::wire::PointDataView>(where_value, where_fragment);
      fragment->where.Set(where_fragment.data());
    }
  }

  static bool Deserialize(::toy::privileged::internal::Binding_Data* input, UserType* output, Message* message) {
    if (!input)
      return true;
    return Traits::Read(::toy::privileged::BindingDataView(input, message), output);
  }
};

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_TEST_TOY_PRIVILEGED_WEFT_SHARED_H_
