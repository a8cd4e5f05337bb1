#ifndef PLATFORM_WEFT_VALIDATION_UTIL_H_
#define PLATFORM_WEFT_VALIDATION_UTIL_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/base/platform_export.h"
#include "platform/weft/validation_context.h"
#include "platform/weft/validation_errors.h"
#include "platform/weft/wire_types.h"

namespace weft {
class Message;
}

namespace weft::internal {

// Reports `error` and returns false; kept out of line so that the checks inline small.
[[gnu::cold]] LOOM_PLATFORM_EXPORT bool RefuseWith(ValidationError error,
                                                   ValidationContext* context);

// Struct headers. Each returns false after reporting. They run once per object, so they are
// inline: the common path is a few compares.
[[gnu::always_inline]] inline bool ValidateAlignedHeader(const void* data,
                                                         ValidationContext* context) {
  if (reinterpret_cast<uintptr_t>(data) % 8 != 0) [[unlikely]]
    return RefuseWith(ValidationError::kMisalignedData, context);
  if (!context->IsValidRange(data, sizeof(StructHeader))) [[unlikely]]
    return RefuseWith(ValidationError::kDataOutOfRange, context);
  return true;
}

[[gnu::always_inline]] inline bool ClaimOrReport(const void* data, uint64_t num_bytes,
                                                 ValidationContext* context) {
  if (context->ClaimMemory(data, num_bytes)) [[likely]]
    return true;
  return RefuseWith(ValidationError::kDataOutOfRange, context);
}

// An unversioned struct: aligned, inside the unclaimed data, header exactly {size, 0}. A sound
// struct takes one range test; anything else goes through the checks in order for its code.
[[gnu::always_inline]] inline bool ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
    const void* data, size_t size, ValidationContext* context) {
  if (reinterpret_cast<uintptr_t>(data) % 8 == 0 && context->IsValidRange(data, size) &&
      size >= sizeof(StructHeader) && static_cast<const StructHeader*>(data)->num_bytes == size &&
      static_cast<const StructHeader*>(data)->version == 0) [[likely]] {
    context->ClaimValidRange(data, size);
    return true;
  }
  if (!ValidateAlignedHeader(data, context)) return false;
  const auto* header = static_cast<const StructHeader*>(data);
  if (header->num_bytes != size || header->version != 0) [[unlikely]]
    return RefuseWith(ValidationError::kBadStructHeader, context);
  return ClaimOrReport(data, size, context);
}

// Any struct size of at least the header (maps compare the header themselves).
[[gnu::always_inline]] inline bool ValidateStructHeaderAndClaimMemory(const void* data,
                                                                      ValidationContext* context) {
  if (!ValidateAlignedHeader(data, context)) return false;
  const auto* header = static_cast<const StructHeader*>(data);
  if (header->num_bytes < sizeof(StructHeader)) [[unlikely]]
    return RefuseWith(ValidationError::kBadStructHeader, context);
  return ClaimOrReport(data, header->num_bytes, context);
}

// A union reached through a pointer: 16 bytes with size 16.
[[gnu::always_inline]] inline bool ValidateNonInlinedUnionHeaderAndClaimMemory(
    const void* data, ValidationContext* context) {
  if (!ValidateAlignedHeader(data, context)) return false;
  if (static_cast<const StructHeader*>(data)->num_bytes != 16) [[unlikely]]
    return RefuseWith(ValidationError::kBadUnionHeader, context);
  return ClaimOrReport(data, 16, context);
}

// The offset of a non-null pointer: below 2^32 and not wrapping. Reports code 7.
template <typename T>
[[gnu::always_inline]] inline bool ValidatePointer(const Pointer<T>& input,
                                                   ValidationContext* context) {
  const uintptr_t field = reinterpret_cast<uintptr_t>(&input.offset);
  if (input.offset >= (uint64_t{1} << 32) || field + input.offset < field) {
    ReportValidationError(context, ValidationError::kBadPointerOffset);
    return false;
  }
  return true;
}

// Required values. Each reports code 8 with the field's position.
template <typename T>
bool ValidatePointerNonNullable(const Pointer<T>& input, int field_index,
                                ValidationContext* context) {
  if (!input.is_null()) return true;
  ReportNonNullableValidationError(context, ValidationError::kMissingValue, field_index);
  return false;
}
template <typename U>
bool ValidateInlinedUnionNonNullable(const U& input, int field_index, ValidationContext* context) {
  if (!input.is_null()) return true;
  ReportNonNullableValidationError(context, ValidationError::kMissingValue, field_index);
  return false;
}

// A nested struct through a non-null pointer: one level deeper (above 200 fails with code 18),
// the offset check, then the struct's own validator. A null pointer passes. Forced inline, like
// the container validators, so that each level of nesting costs a single call frame.
// `kValidate` is the struct's validator, or an inline copy of it in the same source.
template <auto kValidate, typename T>
[[gnu::always_inline]] inline bool ValidateStructWith(const Pointer<T>& input,
                                                      ValidationContext* context) {
  if (input.is_null()) return true;
  ValidationContext::ScopedDepthTracker depth(context);
  if (context->ExceedsMaxDepth()) {
    ReportValidationError(context, ValidationError::kNestingTooDeep);
    return false;
  }
  if (!ValidatePointer(input, context)) return false;
  return kValidate(input.Get(), context);
}
template <typename T>
[[gnu::always_inline]] inline bool ValidateStruct(const Pointer<T>& input,
                                                  ValidationContext* context) {
  return ValidateStructWith<&T::Validate>(input, context);
}

// Fixed structs: structs whose fields are plain values, enums, required arrays of a fixed number
// of plain values, or required pointers to fixed structs, so that each, with everything it points
// at, takes a known number of bytes (`kFixedBytes`, at most `kFixedDepth` levels deep). Writers
// lay such a tree out in one piece, each object followed by what it points at in field order, so
// a run of fields pointing at fixed structs and arrays is checked inside its parent's validator
// with one bounds test and claimed at once.

// A required array of exactly `N` plain values, as a member of a run.
template <typename T, uint32_t N>
struct FixedArrayField {
  static constexpr uint32_t kNumBytes = sizeof(ArrayHeader) + N * sizeof(T);
  static constexpr uint64_t kFixedBytes = (kNumBytes + 7) / 8 * 8;
  static constexpr int kFixedDepth = 1;
  const Pointer<Array_Data<T>>& field;
};
template <uint32_t N, typename T>
[[gnu::always_inline]] inline FixedArrayField<T, N> FixedArray(
    const Pointer<Array_Data<T>>& field) {
  return {field};
}

template <typename T>
struct FixedExtent {
  static constexpr uint64_t kBytes = T::kFixedBytes;
  static constexpr int kDepth = T::kFixedDepth;
};
template <typename T>
struct FixedExtent<Pointer<T>> : FixedExtent<T> {};

template <typename T>
[[gnu::always_inline]] inline const Pointer<T>& RunField(const Pointer<T>& field) {
  return field;
}
template <typename T, uint32_t N>
[[gnu::always_inline]] inline const Pointer<Array_Data<T>>& RunField(
    const FixedArrayField<T, N>& member) {
  return member.field;
}

// Whether `field` holds the offset that reaches `at`, wrapping or not. Written as a difference,
// so that where `at` lies a known distance past the field the offset is compared with a constant.
template <typename T>
[[gnu::always_inline]] inline bool OffsetReaches(const Pointer<T>& field, uintptr_t at) {
  return field.offset == at - reinterpret_cast<uintptr_t>(&field);
}

// Whether `field` points at `at` (an offset below 2^32 from a field inside the message cannot
// wrap); moves `at` past `num_bytes`.
template <typename T>
[[gnu::always_inline]] inline bool PointsAt(const Pointer<T>& field, uintptr_t& at,
                                            uint64_t num_bytes) {
  if (field.offset >= (uint64_t{1} << 32) || !OffsetReaches(field, at)) return false;
  at += num_bytes;
  return true;
}

// Whether the two words of the header at `at` are `first` and `second`, in one compare.
[[gnu::always_inline]] inline bool HeaderWordsAre(uintptr_t at, uint32_t first, uint32_t second) {
  static_assert(std::endian::native == std::endian::little);
  uint64_t words;
  std::memcpy(&words, reinterpret_cast<const void*>(at), sizeof(words));
  return words == (uint64_t{second} << 32 | first);
}

// Whether a fixed struct, or an array of `N` plain values (header exactly {8 + N * size, N}), lies
// at `at` as writers lay it out. Reads only its bytes, which the caller has found inside the
// message.
template <typename T>
[[gnu::always_inline]] inline bool HasFixedLayoutAt(const Pointer<T>&, uintptr_t at) {
  return T::HasFixedLayout(at);
}
template <typename T, uint32_t N>
[[gnu::always_inline]] inline bool HasFixedLayoutAt(const FixedArrayField<T, N>&, uintptr_t at) {
  return HeaderWordsAre(at, FixedArrayField<T, N>::kNumBytes, N);
}

// Whether `member` points at `at` and its fixed object lies there; moves `at` past it.
template <typename Member>
[[gnu::always_inline]] inline bool FixedStructFollows(const Member& member, uintptr_t& at) {
  const uintptr_t begin = at;
  return PointsAt(RunField(member), at, FixedExtent<Member>::kBytes) &&
         HasFixedLayoutAt(member, begin);
}

// The same for a member of a fixed struct checked in place, whose caller has range-tested the
// struct's whole extent: `at` lies past the member by less than that extent, so the one offset
// that reaches it, wrapping or not, is that distance and below 2^32.
template <typename Member>
[[gnu::always_inline]] inline bool NestedFixedStructFollows(const Member& member, uintptr_t& at) {
  const auto& field = RunField(member);
  const uintptr_t begin = at;
  at += FixedExtent<Member>::kBytes;
  const bool reaches = OffsetReaches(field, begin);
  return reaches & HasFixedLayoutAt(member, begin);
}

// The header of a struct of `size` bytes at `at`: exactly {size, 0}.
[[gnu::always_inline]] inline bool HasExactHeader(uintptr_t at, uint32_t size) {
  return HeaderWordsAre(at, size, 0);
}

// Checks and claims the fixed structs and arrays that a run of fields points at. Returns false,
// having reported and claimed nothing, when the run is null, laid out otherwise, too deep or at
// fault; the caller then checks each field on its own, which accepts what is sound and reports
// the first fault, so the outcome never depends on this path.
template <typename First, typename... Rest>
[[gnu::always_inline]] inline bool ClaimFixedStructRun(ValidationContext* context,
                                                       const First& first, const Rest&... rest) {
  constexpr uint64_t kBytes =
      FixedExtent<First>::kBytes + (uint64_t{0} + ... + FixedExtent<Rest>::kBytes);
  constexpr int kDepth = std::max({FixedExtent<First>::kDepth, FixedExtent<Rest>::kDepth...});
  static_assert(kBytes % 8 == 0);
  if (context->nesting_depth() + kDepth > ValidationContext::kMaxNestingDepth) return false;
  const auto& head = RunField(first);
  if (head.offset >= (uint64_t{1} << 32)) return false;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(&head) + head.offset;
  if (begin % 8 != 0 || !context->IsValidRange(reinterpret_cast<const void*>(begin), kBytes))
    return false;
  [[maybe_unused]] uintptr_t at = begin + FixedExtent<First>::kBytes;
  if (!HasFixedLayoutAt(first, begin) || !(FixedStructFollows(rest, at) && ...)) return false;
  context->ClaimValidRange(reinterpret_cast<const void*>(begin), kBytes);
  return true;
}

// A union reached through a pointer (an alternative that is itself a union).
template <typename U>
[[gnu::always_inline]] inline bool ValidateNonInlinedUnion(const Pointer<U>& input,
                                                           ValidationContext* context) {
  if (input.is_null()) return true;
  ValidationContext::ScopedDepthTracker depth(context);
  if (context->ExceedsMaxDepth()) {
    ReportValidationError(context, ValidationError::kNestingTooDeep);
    return false;
  }
  if (!ValidatePointer(input, context)) return false;
  return U::Validate(input.Get(), context, false);
}

template <typename U>
bool ValidateInlinedUnion(const U& input, ValidationContext* context) {
  return U::Validate(&input, context, true);
}

// Handles and interface references. A required one must name an entry of the handle list that
// holds a handle of its kind: the invalid index, an empty entry and an entry of the other kind
// are all missing values (code 8), since none of them gives the reader a handle. A present one
// must name an entry not claimed before that holds its kind (code 5); in an optional field an
// empty entry reads as absent. A plain handle slot says which kind it carries; pending remotes
// always carry pipes. Associated endpoint slots name entries of the message's interface id list
// instead, each at most once and in increasing order (code 19).
LOOM_PLATFORM_EXPORT bool ValidateHandleOrInterfaceNonNullable(const Handle_Data& input,
                                                               int field_index,
                                                               ValidationContext* context,
                                                               HandleKind kind);
LOOM_PLATFORM_EXPORT bool ValidateHandleOrInterfaceNonNullable(const Interface_Data& input,
                                                               int field_index,
                                                               ValidationContext* context);
LOOM_PLATFORM_EXPORT bool ValidateHandleOrInterfaceNonNullable(
    const AssociatedEndpointHandle_Data& input, int field_index, ValidationContext* context);
LOOM_PLATFORM_EXPORT bool ValidateHandleOrInterfaceNonNullable(
    const AssociatedInterface_Data& input, int field_index, ValidationContext* context);
LOOM_PLATFORM_EXPORT bool ValidateHandleOrInterface(const Handle_Data& input,
                                                    ValidationContext* context,
                                                    HandleKind kind = HandleKind::kMessagePipe);
LOOM_PLATFORM_EXPORT bool ValidateHandleOrInterface(const Interface_Data& input,
                                                    ValidationContext* context);
LOOM_PLATFORM_EXPORT bool ValidateHandleOrInterface(const AssociatedEndpointHandle_Data& input,
                                                    ValidationContext* context);
LOOM_PLATFORM_EXPORT bool ValidateHandleOrInterface(const AssociatedInterface_Data& input,
                                                    ValidationContext* context);

// An enum value outside its valid set: code 16.
inline bool ReportUnknownEnumValue(ValidationContext* context) {
  ReportValidationError(context, ValidationError::kUnknownEnumValue);
  return false;
}

// One message of an interface: its name and the validators of its params and reply params
// (null for a message without a reply).
struct GenericValidationInfo {
  uint32_t name;
  bool (*request_validator)(const void* data, ValidationContext* context);
  bool (*response_validator)(const void* data, ValidationContext* context);
};

// Checks the header and flags, then runs the table's validator for the message name over the
// payload. A request name that the table lacks passes here (the stub refuses it); a reply must
// belong to a message with a reply.
LOOM_PLATFORM_EXPORT bool ValidateRequestGeneric(Message* message, const char* interface_name,
                                                 std::span<const GenericValidationInfo> table);
LOOM_PLATFORM_EXPORT bool ValidateResponseGeneric(Message* message, const char* interface_name,
                                                  std::span<const GenericValidationInfo> table);

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_VALIDATION_UTIL_H_
