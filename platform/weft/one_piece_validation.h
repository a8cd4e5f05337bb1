#ifndef PLATFORM_WEFT_ONE_PIECE_VALIDATION_H_
#define PLATFORM_WEFT_ONE_PIECE_VALIDATION_H_

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/weft/validation_context.h"
#include "platform/weft/validation_util.h"
#include "platform/weft/wire_types.h"

namespace weft::internal {

// Bounded structs: structs that are fixed apart from optional pointers, optional fixed arrays and
// inline unions, each leading to fixed or bounded structs. Writers lay such a tree out in one
// piece, each object followed by what it points at in field order, so a validator first walks
// the tree as writers place it, checking each object where the walk expects it, and claims it
// all at once. A walk stops at the first difference, having reported and claimed nothing, and the
// validator checks the object field by field instead, which accepts what is sound and reports
// the first fault: the outcome never depends on the walk.
//
// A walk keeps `next`, where the next object must start, at or before `end`, the end of the
// message's data, and reads no byte before a range test has found it inside. It runs only over
// less than 4 GiB of data, and only tests pointers of objects it has passed, so that a pointer
// that reaches `next` has an offset below 2^32.

// Whether a struct of type T lies at `next` with its header exactly {size, 0}; moves `next` past
// it.
template <typename T>
[[gnu::always_inline]] inline bool TakeStruct(uintptr_t& next, uintptr_t end) {
  static_assert(std::endian::native == std::endian::little);
  if (end - next < sizeof(T)) return false;
  // Both header words in one compare: {size, 0} is the 64-bit value `size`.
  uint64_t header;
  std::memcpy(&header, reinterpret_cast<const void*>(next), sizeof(header));
  next += sizeof(T);
  return header == sizeof(T);
}

// Whether `field` points at `at`. As `at` lies after the field by less than 2^32 (see above),
// the one offset that reaches it, wrapping or not, is that distance: below 2^32.
template <typename T>
[[gnu::always_inline]] inline bool PointsAtNext(const Pointer<T>& field, uintptr_t at) {
  return OffsetReaches(field, at);
}

// Whether a walk may start at `begin`: less than 4 GiB of data follow it.
[[gnu::always_inline]] inline bool WalkFits(uintptr_t begin, uintptr_t end) {
  return end - begin < (uint64_t{1} << 32);
}

// Whether a run member (a fixed struct or fixed array) points at `next`; moves `next` past the
// bytes its object takes, which the caller range-tests before reading them.
template <typename Member>
[[gnu::always_inline]] inline bool ExpectFixed(const Member& member, uintptr_t& next) {
  const bool ok = PointsAtNext(RunField(member), next);
  next += FixedExtent<Member>::kBytes;
  return ok;
}

// The same for an optional member: a null one takes no bytes.
template <typename Member>
[[gnu::always_inline]] inline bool ExpectOptionalFixed(const Member& member, uintptr_t& next) {
  if (RunField(member).is_null()) return true;
  return ExpectFixed(member, next);
}

// Whether an optional member is null or its fixed object lies at `at`.
template <typename Member>
[[gnu::always_inline]] inline bool HasOptionalFixedLayoutAt(const Member& member, uintptr_t at) {
  return RunField(member).is_null() || HasFixedLayoutAt(member, at);
}

// Claims the bounded struct at `data` with everything it points at when `kWalk` finds it laid
// out as writers lay it out; `kLevelsBelow` is how many levels of objects it points at, at most.
template <auto kWalk, int kLevelsBelow>
[[gnu::always_inline]] inline bool ClaimInOnePiece(const void* data, ValidationContext* context) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
  if (begin % 8 != 0 || begin < context->first_unclaimed_byte() || begin > context->data_end() ||
      !WalkFits(begin, context->data_end()) ||
      context->nesting_depth() + kLevelsBelow > ValidationContext::kMaxNestingDepth) {
    return false;
  }
  uintptr_t next = begin;
  if (!kWalk(next, context->data_end())) return false;
  context->ClaimValidRange(data, next - begin);
  return true;
}

// Claims an array of pointers to bounded structs with the structs when each follows the one
// before it, the first right after the array, as writers lay them out; `kLevelsBelow` is how many
// levels of objects a struct points at, at most. A null or wrongly placed element sends the
// caller to the ordered checks.
template <auto kWalk, int kLevelsBelow, typename T>
[[gnu::always_inline]] inline bool ClaimBoundedStructArray(
    const Pointer<Array_Data<Pointer<T>>>& field, ValidationContext* context) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(&field) + field.offset;
  const uintptr_t end = context->data_end();
  // The array, then its structs, one level below it.
  if (field.is_null() || field.offset >= (uint64_t{1} << 32) || begin % 8 != 0 ||
      begin < context->first_unclaimed_byte() || begin > end || end - begin < sizeof(ArrayHeader) ||
      !WalkFits(begin, end) ||
      context->nesting_depth() + 2 + kLevelsBelow > ValidationContext::kMaxNestingDepth) {
    return false;
  }
  const auto* array = reinterpret_cast<const Array_Data<Pointer<T>>*>(begin);
  const uint32_t count = array->header.num_elements;
  const uint64_t num_bytes = sizeof(ArrayHeader) + uint64_t{count} * sizeof(Pointer<T>);
  if (array->header.num_bytes != num_bytes || end - begin < num_bytes) return false;
  uintptr_t next = begin + num_bytes;
  // One pointer steps through the elements: the walk inlined in the loop leaves few registers.
  for (const Pointer<T>* element = array->storage(); element != array->storage() + count;
       ++element) {
    if (!PointsAtNext(*element, next) || !kWalk(next, end)) return false;
  }
  context->ClaimValidRange(array, next - begin);
  return true;
}

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_ONE_PIECE_VALIDATION_H_
