#ifndef PLATFORM_BASE_TYPES_ID_TYPE_H_
#define PLATFORM_BASE_TYPES_ID_TYPE_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <type_traits>

namespace base {

// A strongly typed id: ids of different `TypeMarker`s do not mix, and the raw value is reached
// only through the "unsafe" accessors at the edges (wire, hashing, logging). A default id is
// the invalid (null) one; a Generator hands out ids from `kFirstGeneratedId` upward.
template <class TypeMarker, class WrappedType, WrappedType kInvalidValue,
          WrappedType kFirstGeneratedId = kInvalidValue + 1>
class IdType {
  static_assert(std::is_integral_v<WrappedType>);

 public:
  using underlying_type = WrappedType;

  class Generator {
   public:
    Generator() = default;
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    IdType GenerateNextId() { return FromUnsafeValue(next_id_++); }

   private:
    WrappedType next_id_ = kFirstGeneratedId;
  };

  constexpr IdType() = default;

  static constexpr IdType FromUnsafeValue(WrappedType value) { return IdType(value); }
  constexpr WrappedType GetUnsafeValue() const { return value_; }

  constexpr bool is_null() const { return value_ == kInvalidValue; }
  constexpr explicit operator bool() const { return !is_null(); }

  friend constexpr bool operator==(IdType a, IdType b) = default;
  friend constexpr auto operator<=>(IdType a, IdType b) = default;

  friend std::ostream& operator<<(std::ostream& out, IdType id) { return out << +id.value_; }

 private:
  constexpr explicit IdType(WrappedType value) : value_(value) {}

  WrappedType value_ = kInvalidValue;
};

template <class TypeMarker>
using IdType32 = IdType<TypeMarker, int32_t, 0>;
template <class TypeMarker>
using IdTypeU32 = IdType<TypeMarker, uint32_t, 0>;
template <class TypeMarker>
using IdType64 = IdType<TypeMarker, int64_t, 0>;
template <class TypeMarker>
using IdTypeU64 = IdType<TypeMarker, uint64_t, 0>;

}  // namespace base

template <class TypeMarker, class WrappedType, WrappedType kInvalid, WrappedType kFirst>
struct std::hash<base::IdType<TypeMarker, WrappedType, kInvalid, kFirst>> {
  size_t operator()(base::IdType<TypeMarker, WrappedType, kInvalid, kFirst> id) const {
    return std::hash<WrappedType>()(id.GetUnsafeValue());
  }
};

#endif  // PLATFORM_BASE_TYPES_ID_TYPE_H_
