#ifndef PLATFORM_WEFT_WIRE_TYPES_H_
#define PLATFORM_WEFT_WIRE_TYPES_H_

#include <cstddef>
#include <cstdint>

// The building blocks of wire data as they lie in a message buffer.
namespace weft::internal {

struct StructHeader {
  uint32_t num_bytes;
  uint32_t version;
};
static_assert(sizeof(StructHeader) == 8);

struct ArrayHeader {
  uint32_t num_bytes;
  uint32_t num_elements;
};
static_assert(sizeof(ArrayHeader) == 8);

// A forward offset from the field's own address to the object it refers to; 0 is null.
template <typename T>
struct Pointer {
  using Type = T;

  bool is_null() const { return offset == 0; }
  // Only for validated data (or data this process wrote).
  T* Get() const {
    if (!offset) return nullptr;
    T* target = reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) + offset);
    // A set offset lands inside the message, never at address 0. Saying so spares every
    // reader of a nested struct its second null test.
    if (!target) __builtin_unreachable();
    return target;
  }
  void Set(const void* target) {
    offset = target ? reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(this) : 0;
  }

  uint64_t offset;
};
static_assert(sizeof(Pointer<int>) == 8);

// The value written for an absent handle.
inline constexpr uint32_t kInvalidHandleIndex = 0xFFFFFFFF;

// What a handle field carries: a message pipe end (pipes, pending receivers and remotes) or a
// kernel handle.
enum class HandleKind : uint8_t { kMessagePipe, kPlatformHandle };

// A handle field: an index into the message's handle list.
struct Handle_Data {
  bool is_valid() const { return value != kInvalidHandleIndex; }
  uint32_t value = kInvalidHandleIndex;
};
static_assert(sizeof(Handle_Data) == 4);

// A pending remote: the pipe's handle index and the remote interface's version.
struct Interface_Data {
  Handle_Data handle;
  uint32_t version = 0;
};
static_assert(sizeof(Interface_Data) == 8);

// A pending associated receiver or remote: an index into the message's interface id list.
struct AssociatedEndpointHandle_Data {
  bool is_valid() const { return value != kInvalidHandleIndex; }
  uint32_t value = kInvalidHandleIndex;
};
static_assert(sizeof(AssociatedEndpointHandle_Data) == 4);

struct AssociatedInterface_Data {
  AssociatedEndpointHandle_Data handle;
  uint32_t version = 0;
};
static_assert(sizeof(AssociatedInterface_Data) == 8);

// An array: the header, then `num_elements` elements of type T without gaps.
template <typename T>
struct Array_Data {
  using Element = T;
  struct Traits {
    static constexpr uint32_t kMaxNumElements = (0xFFFFFFFFu - sizeof(ArrayHeader)) / sizeof(T);
  };

  size_t size() const { return header.num_elements; }
  // The elements lie past the header object; the address is formed as an integer so that the
  // compiler does not take them for accesses beyond `header`.
  T* storage() { return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) + sizeof(header)); }
  const T* storage() const {
    return reinterpret_cast<const T*>(reinterpret_cast<uintptr_t>(this) + sizeof(header));
  }
  T& at(size_t i) { return storage()[i]; }
  const T& at(size_t i) const { return storage()[i]; }

  ArrayHeader header;
};

using String_Data = Array_Data<uint8_t>;

// A map: a 24-byte struct pointing at the keys array and the values array.
template <typename K, typename V>
struct Map_Data {
  using Key = K;
  using Value = V;

  StructHeader header;
  Pointer<Array_Data<K>> keys;
  Pointer<Array_Data<V>> values;
};
static_assert(sizeof(Map_Data<int32_t, int32_t>) == 24);

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_WIRE_TYPES_H_
