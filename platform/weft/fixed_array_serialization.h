#ifndef PLATFORM_WEFT_FIXED_ARRAY_SERIALIZATION_H_
#define PLATFORM_WEFT_FIXED_ARRAY_SERIALIZATION_H_

#include <array>
#include <cstddef>
#include <cstring>

#include "platform/weft/serialization.h"

namespace weft::internal {

// A std::array of scalars as a wire array: written as N elements, read only from an array of
// exactly N elements (other counts refuse the read), so that fixed-size values such as matrices
// and names travel without a vector in between.
template <typename E, typename T, size_t N>
  requires(WireTraits<E>::kKind == WireKind::kScalar && sizeof(E) == sizeof(T))
struct Serializer<ArrayDataView<E>, std::array<T, N>> {
  using Data = typename WireTraits<ArrayDataView<E>>::Data;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<Data>& fragment) {
    fragment.AllocateArrayData(N);
    CopyIntoMessage(fragment->storage(), input.data(), N * sizeof(T));
  }

  static bool Deserialize(Data* input, std::array<T, N>* output, Message* message) {
    if (!input) return true;
    if (input->size() != N) return false;
    std::memcpy(output->data(), input->storage(), N * sizeof(T));
    return true;
  }
};

// The same for elements that are not scalars (structs, enums): each element is written and read
// as a vector's would be.
template <typename E, typename T, size_t N>
  requires(WireTraits<E>::kKind != WireKind::kScalar)
struct Serializer<ArrayDataView<E>, std::array<T, N>> {
  using Data = typename WireTraits<ArrayDataView<E>>::Data;

  template <typename Input>
  static void Serialize(Input& input, MessageFragment<Data>& fragment) {
    fragment.AllocateArrayData(N);
    for (size_t i = 0; i < N; ++i) SerializeElement<E>(input[i], fragment, i);
  }

  static bool Deserialize(Data* input, std::array<T, N>* output, Message* message) {
    if (!input) return true;
    if (input->size() != N) return false;
    for (size_t i = 0; i < N; ++i) {
      if (!DeserializeElement<E>(input->at(i), &(*output)[i], message)) return false;
    }
    return true;
  }
};

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_FIXED_ARRAY_SERIALIZATION_H_
