#ifndef PLATFORM_WEFT_SERIALIZATION_H_
#define PLATFORM_WEFT_SERIALIZATION_H_

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/weft/handle_serialization.h"
#include "platform/weft/message.h"
#include "platform/weft/message_fragment.h"
#include "platform/weft/wire_types.h"

// The framework that generated bindings and hand-written struct readers and writers share.
// A data view type names a wire shape (a struct, union, enum, array, map, string or handle);
// Serializer<DataView, T> writes a program value of type T in that shape and reads it back.
namespace weft {

// Hand-written or generated per (data view, program type):
//   StructTraits: static getters named after the fields, and
//       static bool Read(DataView data, T* out).
//   UnionTraits: static DataView::Tag GetTag(const T&), getters per alternative, Read.
//   EnumTraits: static WireEnum ToWire(T), static bool FromWire(WireEnum, T* out).
template <typename DataView, typename T>
struct StructTraits;
template <typename DataView, typename T>
struct UnionTraits;
template <typename WireEnum, typename T>
struct EnumTraits;

// An enum used as it is on the wire.
template <typename E>
struct EnumTraits<E, E> {
  static E ToWire(E value) { return value; }
  static bool FromWire(E input, E* output) {
    *output = input;
    return true;
  }
};

template <typename E>
class ArrayDataView;
template <typename K, typename V>
class MapDataView;
class StringDataView;

}  // namespace weft

namespace weft::internal {

enum class WireKind { kScalar, kEnum, kStruct, kUnion, kArray, kMap, kString, kHandle };

// Per data view: Slot (what a field or element of that shape holds), Data (the object a
// pointer slot points to) and the kind. Generated code adds structs, unions and enums.
template <typename DataView>
struct WireTraits;

template <typename T>
requires std::is_arithmetic_v<T>
struct WireTraits<T> {
  using Slot = T;
  static constexpr WireKind kKind = WireKind::kScalar;
};

template <typename E>
struct WireTraits<ArrayDataView<E>> {
  using Data = Array_Data<typename WireTraits<E>::Slot>;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kArray;
};

template <typename K, typename V>
struct WireTraits<MapDataView<K, V>> {
  using Data = Map_Data<typename WireTraits<K>::Slot, typename WireTraits<V>::Slot>;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kMap;
};

template <>
struct WireTraits<StringDataView> {
  using Data = String_Data;
  using Slot = Pointer<Data>;
  static constexpr WireKind kKind = WireKind::kString;
};

template <typename I>
struct WireTraits<PendingReceiver<I>> {
  using Slot = Handle_Data;
  static constexpr WireKind kKind = WireKind::kHandle;
};
template <typename I>
struct WireTraits<PendingRemote<I>> {
  using Slot = Interface_Data;
  static constexpr WireKind kKind = WireKind::kHandle;
};
template <typename I>
struct WireTraits<PendingAssociatedReceiver<I>> {
  using Slot = AssociatedEndpointHandle_Data;
  static constexpr WireKind kKind = WireKind::kHandle;
};
template <typename I>
struct WireTraits<PendingAssociatedRemote<I>> {
  using Slot = AssociatedInterface_Data;
  static constexpr WireKind kKind = WireKind::kHandle;
};
template <>
struct WireTraits<ScopedMessagePipeHandle> {
  using Slot = Handle_Data;
  static constexpr WireKind kKind = WireKind::kHandle;
};
template <>
struct WireTraits<PlatformHandle> {
  using Slot = Handle_Data;
  static constexpr WireKind kKind = WireKind::kHandle;
};

template <typename DataView, typename T>
struct Serializer;

// memcpy into the message buffer. Out of line: the compiler cannot see the buffer's size, and
// inlined copies into it draw false out-of-bounds warnings.
LOOM_PLATFORM_EXPORT void CopyIntoMessage(void* destination, const void* source, size_t num_bytes);

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Writes `input` into `fragment` (allocating it, or filling a claimed inline union).
template <typename DataView, typename Input, typename Data>
void Serialize(Input& input, MessageFragment<Data>& fragment) {
  Serializer<DataView, std::remove_const_t<Input>>::Serialize(input, fragment);
}

// Reads validated data. A null `input` leaves `output` as it was (an empty optional when
// `output` is one) and succeeds.
template <typename DataView, typename Data, typename Output>
bool Deserialize(Data* input, Output* output, Message* message) {
  return Serializer<DataView, Output>::Deserialize(input, output, message);
}

template <typename E, typename T>
int32_t SerializeEnum(const T& input) {
  return static_cast<int32_t>(EnumTraits<E, T>::ToWire(input));
}
template <typename E, typename T>
bool DeserializeEnum(int32_t input, T* output) {
  if constexpr (requires { WireTraits<E>::kDefault; }) {
    // Extensible enums validate with any value; the reader sees only values it knows.
    if (!WireTraits<E>::Data::IsKnownValue(input))
      return EnumTraits<E, T>::FromWire(WireTraits<E>::kDefault, output);
  }
  return EnumTraits<E, T>::FromWire(static_cast<E>(input), output);
}

template <typename Data>
bool IsNullData(const Data* data) {
  if constexpr (requires { data->is_null(); })
    return !data || data->is_null();
  else
    return !data;
}

template <typename DataView, typename T>
struct Serializer<DataView, std::optional<T>> {
  template <typename Input, typename Data>
  static void Serialize(Input& input, MessageFragment<Data>& fragment) {
    if (input) internal::Serialize<DataView>(*input, fragment);
  }
  template <typename Data>
  static bool Deserialize(Data* input, std::optional<T>* output, Message* message) {
    if (IsNullData(input)) {
      output->reset();
      return true;
    }
    output->emplace();
    return internal::Deserialize<DataView>(input, &**output, message);
  }
};

// Handle-like values: the argument is moved into the message.
inline void SerializeHandleLike(ScopedMessagePipeHandle& in, Message& m, Handle_Data* out) {
  SerializeHandle(std::move(in), m, out);
}
inline void SerializeHandleLike(PlatformHandle& in, Message& m, Handle_Data* out) {
  SerializeHandle(std::move(in), m, out);
}
template <typename I>
void SerializeHandleLike(PendingReceiver<I>& in, Message& m, Handle_Data* out) {
  SerializeHandle(std::move(in), m, out);
}
template <typename I>
void SerializeHandleLike(PendingRemote<I>& in, Message& m, Interface_Data* out) {
  SerializeInterfaceInfo(std::move(in), m, out);
}
template <typename I>
void SerializeHandleLike(PendingAssociatedReceiver<I>& in, Message& m,
                         AssociatedEndpointHandle_Data* out) {
  SerializeAssociatedEndpoint(std::move(in), m, out);
}
template <typename I>
void SerializeHandleLike(PendingAssociatedRemote<I>& in, Message& m,
                         AssociatedInterface_Data* out) {
  SerializeAssociatedInterfaceInfo(std::move(in), m, out);
}
// An absent handle is written as the invalid index: the zero-filled slot would read as index 0.
template <typename T, typename Slot>
void SerializeHandleLike(std::optional<T>& in, Message& m, Slot* out) {
  if (in)
    SerializeHandleLike(*in, m, out);
  else
    *out = Slot();
}

inline bool DeserializeHandleLike(const Handle_Data& in, ScopedMessagePipeHandle* out, Message* m) {
  *out = DeserializeHandle(in, m).TakePipe();
  return true;
}
inline bool DeserializeHandleLike(const Handle_Data& in, PlatformHandle* out, Message* m) {
  *out = DeserializeHandle(in, m).TakePlatformHandle();
  return true;
}
template <typename I>
bool DeserializeHandleLike(const Handle_Data& in, PendingReceiver<I>* out, Message* m) {
  *out = DeserializeHandleAsReceiver<I>(in, m);
  return true;
}
template <typename I>
bool DeserializeHandleLike(const Interface_Data& in, PendingRemote<I>* out, Message* m) {
  *out = DeserializeInterfaceInfo<I>(in, m);
  return true;
}
template <typename I>
bool DeserializeHandleLike(const AssociatedEndpointHandle_Data& in,
                           PendingAssociatedReceiver<I>* out, Message* m) {
  *out = DeserializeAssociatedEndpointHandle<I>(in, m);
  return true;
}
template <typename I>
bool DeserializeHandleLike(const AssociatedInterface_Data& in, PendingAssociatedRemote<I>* out,
                           Message* m) {
  *out = DeserializeAssociatedInterfaceInfo<I>(in, m);
  return true;
}
template <typename Slot, typename T>
bool DeserializeHandleLike(const Slot& in, std::optional<T>* out, Message* m) {
  T value;
  DeserializeHandleLike(in, &value, m);
  if (value.is_valid())
    *out = std::move(value);
  else
    out->reset();
  return true;
}

// One element (or map key/value) of shape E at `index` of the array being written.
template <typename E, typename Input, typename ArrayData>
void SerializeElement(Input& input, MessageFragment<ArrayData>& array, size_t index) {
  constexpr WireKind kKind = WireTraits<E>::kKind;
  if constexpr (kKind == WireKind::kScalar) {
    array->at(index) = input;
  } else if constexpr (kKind == WireKind::kEnum) {
    array->at(index) = SerializeEnum<E>(input);
  } else if constexpr (kKind == WireKind::kHandle) {
    SerializeHandleLike(input, array.message(), &array->at(index));
  } else if constexpr (kKind == WireKind::kUnion) {
    MessageFragment<typename WireTraits<E>::Data> element(array.message());
    element.Claim(&array->at(index));
    internal::Serialize<E>(input, element);
  } else {
    MessageFragment<typename WireTraits<E>::Data> element(array.message());
    internal::Serialize<E>(input, element);
    array->at(index).Set(element.data());
  }
}

template <typename E, typename Slot, typename Output>
bool DeserializeElement(Slot& slot, Output* output, Message* message) {
  constexpr WireKind kKind = WireTraits<E>::kKind;
  if constexpr (kKind == WireKind::kScalar) {
    *output = slot;
    return true;
  } else if constexpr (kKind == WireKind::kEnum) {
    return DeserializeEnum<E>(slot, output);
  } else if constexpr (kKind == WireKind::kHandle) {
    return DeserializeHandleLike(slot, output, message);
  } else if constexpr (kKind == WireKind::kUnion) {
    return internal::Deserialize<E>(&slot, output, message);
  } else {
    return internal::Deserialize<E>(slot.Get(), output, message);
  }
}

template <typename E, typename T>
struct Serializer<ArrayDataView<E>, std::vector<T>> {
  using Data = typename WireTraits<ArrayDataView<E>>::Data;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<Data>& fragment) {
    fragment.AllocateArrayData(input.size());
    if constexpr (WireTraits<E>::kKind == WireKind::kScalar) {
      if (!input.empty())
        CopyIntoMessage(fragment->storage(), input.data(), input.size() * sizeof(T));
    } else {
      for (size_t i = 0; i < input.size(); ++i) SerializeElement<E>(input[i], fragment, i);
    }
  }

  // A null array reads as empty.
  static bool Deserialize(Data* input, std::vector<T>* output, Message* message) {
    if (!input) {
      output->clear();
      return true;
    }
    const size_t count = input->size();
    if constexpr (WireTraits<E>::kKind == WireKind::kScalar) {
      output->resize(count);
      if (count) std::memcpy(output->data(), input->storage(), count * sizeof(T));
      return true;
    } else {
      output->clear();
      output->resize(count);
      for (size_t i = 0; i < count; ++i) {
        if (!DeserializeElement<E>(input->at(i), &(*output)[i], message)) return false;
      }
      return true;
    }
  }
};

// Any map-like container with key_type and mapped_type (std::map, base::flat_map...).
template <typename K, typename V, typename M>
requires requires {
  typename M::key_type;
  typename M::mapped_type;
}
struct Serializer<MapDataView<K, V>, M> {
  using Data = typename WireTraits<MapDataView<K, V>>::Data;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<Data>& fragment) {
    fragment.Allocate();
    MessageFragment<typename decltype(Data::keys)::Type> keys(fragment.message());
    keys.AllocateArrayData(input.size());
    size_t i = 0;
    for (auto& entry : input) {
      auto key = entry.first;
      SerializeElement<K>(key, keys, i++);
    }
    fragment->keys.Set(keys.data());
    MessageFragment<typename decltype(Data::values)::Type> values(fragment.message());
    values.AllocateArrayData(input.size());
    i = 0;
    for (auto& entry : input) SerializeElement<V>(entry.second, values, i++);
    fragment->values.Set(values.data());
  }

  static bool Deserialize(Data* input, M* output, Message* message) {
    output->clear();
    if (!input) return true;
    auto* keys = input->keys.Get();
    auto* values = input->values.Get();
    for (size_t i = 0; i < keys->size(); ++i) {
      typename M::key_type key{};
      typename M::mapped_type value{};
      if (!DeserializeElement<K>(keys->at(i), &key, message) ||
          !DeserializeElement<V>(values->at(i), &value, message)) {
        return false;
      }
      // A repeated key keeps the value of its first occurrence.
      output->try_emplace(std::move(key), std::move(value));
    }
    return true;
  }
};

template <>
struct LOOM_PLATFORM_EXPORT Serializer<StringDataView, std::string> {
  template <typename Input>
  static void Serialize(Input& input, MessageFragment<String_Data>& fragment) {
    fragment.AllocateArrayData(input.size());
    if (!input.empty()) CopyIntoMessage(fragment->storage(), input.data(), input.size());
  }
  // Text that is not UTF-8 is counted and still delivered.
  static bool Deserialize(String_Data* input, std::string* output, Message* message);
};

}  // namespace weft::internal

namespace weft {

// Read access to a validated array of shape E.
template <typename E>
class ArrayDataView {
 public:
  using Data = typename internal::WireTraits<ArrayDataView<E>>::Data;

  ArrayDataView() = default;
  ArrayDataView(Data* data, Message* message) : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  size_t size() const { return data_ ? data_->size() : 0; }
  // Scalars: the element itself.
  auto operator[](size_t index) const { return data_->at(index); }
  // Shapes with readers: reads element `index` into `output`.
  template <typename U>
  bool Read(size_t index, U* output) {
    return internal::DeserializeElement<E>(data_->at(index), output, message_);
  }
  Data* data() const { return data_; }
  Message* message() const { return message_; }

 private:
  Data* data_ = nullptr;
  Message* message_ = nullptr;
};

class StringDataView {
 public:
  StringDataView() = default;
  StringDataView(internal::String_Data* data, Message* message) : data_(data) {}

  bool is_null() const { return !data_; }
  size_t size() const { return data_ ? data_->size() : 0; }
  const char* storage() const { return reinterpret_cast<const char*>(data_->storage()); }

 private:
  internal::String_Data* data_ = nullptr;
};

template <typename K, typename V>
class MapDataView {
 public:
  using Data = typename internal::WireTraits<MapDataView<K, V>>::Data;

  MapDataView() = default;
  MapDataView(Data* data, Message* message) : data_(data), message_(message) {}

  bool is_null() const { return !data_; }
  size_t size() const { return data_ ? data_->keys.Get()->size() : 0; }
  ArrayDataView<K> keys() const { return {data_->keys.Get(), message_}; }
  ArrayDataView<V> values() const { return {data_->values.Get(), message_}; }

 private:
  Data* data_ = nullptr;
  Message* message_ = nullptr;
};

}  // namespace weft

#endif  // PLATFORM_WEFT_SERIALIZATION_H_
