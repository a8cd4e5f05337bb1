#ifndef PLATFORM_WEFT_CONTAINER_VALIDATION_H_
#define PLATFORM_WEFT_CONTAINER_VALIDATION_H_

#include <cstdint>
#include <type_traits>

#include "platform/weft/validation_util.h"

namespace weft::internal {

// The highest address at which an array may start. The compositing protocol and the privileged
// interfaces draw this bound one byte apart, and a module must refuse exactly what the other
// end of its pipes refuses, so each module's generated code passes its own family's bound.
inline constexpr uint64_t kMaxArrayStartInclusive = ~uint64_t{0} - 7;  // 2^64 - 8
inline constexpr uint64_t kMaxArrayStartExclusive = ~uint64_t{0} - 8;  // 2^64 - 9

// When a map's header is compared with {24, 0}: after the size it claims was checked against the
// data (the compositing protocol), or before anything is claimed (the privileged interfaces).
// Like the array start bound, a module follows its own family.
enum class MapHeaderCheck : uint8_t { kAfterClaim, kBeforeClaim };

// How to validate an array or map beyond its element type.
struct ContainerValidateParams {
  // Non-zero: the array must hold exactly this many elements.
  uint32_t expected_num_elements = 0;
  bool element_is_nullable = false;
  // Elements that are plain handle slots: the kind they carry.
  HandleKind element_handle_kind = HandleKind::kMessagePipe;
  // Elements that are arrays or maps.
  const ContainerValidateParams* element_params = nullptr;
  // Maps: the keys and the values arrays.
  const ContainerValidateParams* key_params = nullptr;
  const ContainerValidateParams* value_params = nullptr;
  // Elements that are enums: false when the value is outside the enum's valid set.
  bool (*validate_enum)(int32_t value) = nullptr;
  uint64_t max_array_start = kMaxArrayStartInclusive;
  MapHeaderCheck map_header_check = MapHeaderCheck::kAfterClaim;
};

template <typename T>
struct IsArrayData : std::false_type {};
template <typename T>
struct IsArrayData<Array_Data<T>> : std::true_type {};
template <typename T>
struct IsMapData : std::false_type {};
template <typename K, typename V>
struct IsMapData<Map_Data<K, V>> : std::true_type {};
// Generated unions declare `static constexpr bool kIsUnion = true`.
template <typename T>
concept UnionData = T::kIsUnion;

// The container validators run once per pointer followed. They are forced inline so that a
// deeply nested message costs one call frame per struct rather than four: long call chains
// defeat the processor's return prediction.
template <typename T>
[[gnu::always_inline]] inline bool ValidateArray(const Array_Data<T>* array,
                                                 ValidationContext* context,
                                                 const ContainerValidateParams* params);
template <typename K, typename V>
bool ValidateMap(const Map_Data<K, V>* map, ValidationContext* context,
                 const ContainerValidateParams* params);

template <typename T>
[[gnu::always_inline]] inline bool ValidateContainerData(const T* data, ValidationContext* context,
                                                         const ContainerValidateParams* params) {
  if constexpr (IsArrayData<T>::value)
    return ValidateArray(data, context, params);
  else
    return ValidateMap(data, context, params);
}

// An array or map through a non-null pointer, one level deeper. A null pointer passes.
template <typename T>
[[gnu::always_inline]] inline bool ValidateContainer(const Pointer<T>& input,
                                                     ValidationContext* context,
                                                     const ContainerValidateParams* params) {
  if (input.is_null()) return true;
  ValidationContext::ScopedDepthTracker depth(context);
  if (context->ExceedsMaxDepth()) {
    ReportValidationError(context, ValidationError::kNestingTooDeep);
    return false;
  }
  if (!ValidatePointer(input, context)) return false;
  return ValidateContainerData(input.Get(), context, params);
}

// A null element of an array of pointers: passes when the elements are nullable, else reported.
[[gnu::always_inline]] inline bool NullPointerElementAllowed(uint32_t count, uint32_t index,
                                                             ValidationContext* context,
                                                             const ContainerValidateParams* params) {
  if (params->element_is_nullable) return true;
  ReportValidationError(
      context, ValidationError::kMissingValue,
      MakeMessageWithArrayIndex("null in array expecting valid pointers", count, index));
  return false;
}

// Structs of an array, each one level below the array: the depth is raised and tested once.
template <typename T>
[[gnu::always_inline]] inline bool ValidateStructElements(const Pointer<T>* elements,
                                                          uint32_t count,
                                                          ValidationContext* context,
                                                          const ContainerValidateParams* params) {
  ValidationContext::ScopedDepthTracker depth(context);
  const bool too_deep = context->ExceedsMaxDepth();
  for (uint32_t i = 0; i < count; ++i) {
    if (elements[i].is_null()) {
      if (NullPointerElementAllowed(count, i, context, params)) continue;
      return false;
    }
    if (too_deep) {
      ReportValidationError(context, ValidationError::kNestingTooDeep);
      return false;
    }
    if (!ValidatePointer(elements[i], context) || !T::Validate(elements[i].Get(), context))
      return false;
  }
  return true;
}

// Fixed structs of an array as writers lay them out, one after the other past the array: checked
// with one bounds test and claimed at once. Returns false, having reported and claimed nothing,
// otherwise; the caller then checks each element on its own.
template <typename T>
[[gnu::always_inline]] inline bool ClaimFixedStructArray(const Pointer<T>* elements,
                                                         uint32_t count,
                                                         ValidationContext* context) {
  if (count == 0 || context->nesting_depth() + T::kFixedDepth > ValidationContext::kMaxNestingDepth)
    return false;
  if (elements[0].offset >= (uint64_t{1} << 32)) return false;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(&elements[0]) + elements[0].offset;
  // At most 2^29 elements of a few hundred bytes each: the product cannot wrap.
  const uint64_t num_bytes = uint64_t{count} * T::kFixedBytes;
  if (begin % 8 != 0 || !context->IsValidRange(reinterpret_cast<const void*>(begin), num_bytes))
    return false;
  uintptr_t at = begin;
  for (uint32_t i = 0; i < count; ++i) {
    if (!FixedStructFollows(elements[i], at)) return false;
  }
  context->ClaimValidRange(reinterpret_cast<const void*>(begin), num_bytes);
  return true;
}

template <typename T>
[[gnu::always_inline]] inline bool ValidateArrayElements(const Array_Data<T>* array,
                                                         ValidationContext* context,
                                                         const ContainerValidateParams* params) {
  const uint32_t count = array->header.num_elements;
  const T* elements = array->storage();
  if constexpr (std::is_arithmetic_v<T>) {
    if (params->validate_enum) {
      for (uint32_t i = 0; i < count; ++i) {
        if (!params->validate_enum(static_cast<int32_t>(elements[i])))
          return ReportUnknownEnumValue(context);
      }
    }
    return true;
  } else if constexpr (UnionData<T>) {
    for (uint32_t i = 0; i < count; ++i) {
      if (elements[i].is_null() && !params->element_is_nullable) {
        ReportValidationError(
            context, ValidationError::kMissingValue,
            MakeMessageWithArrayIndex("null in array expecting valid unions", count, i));
        return false;
      }
      if (!T::Validate(&elements[i], context, true)) return false;
    }
    return true;
  } else if constexpr (std::is_same_v<T, Handle_Data>) {
    for (uint32_t i = 0; i < count; ++i) {
      if (!params->element_is_nullable &&
          !ValidateHandleOrInterfaceNonNullable(elements[i], static_cast<int>(i), context,
                                                params->element_handle_kind)) {
        return false;
      }
      if (!ValidateHandleOrInterface(elements[i], context, params->element_handle_kind))
        return false;
    }
    return true;
  } else if constexpr (std::is_same_v<T, Interface_Data> ||
                       std::is_same_v<T, AssociatedEndpointHandle_Data> ||
                       std::is_same_v<T, AssociatedInterface_Data>) {
    for (uint32_t i = 0; i < count; ++i) {
      if (!params->element_is_nullable &&
          !ValidateHandleOrInterfaceNonNullable(elements[i], static_cast<int>(i), context)) {
        return false;
      }
      if (!ValidateHandleOrInterface(elements[i], context)) return false;
    }
    return true;
  } else if constexpr (requires { T::Type::kFixedBytes; }) {
    if (ClaimFixedStructArray(elements, count, context)) return true;
    return ValidateStructElements(elements, count, context, params);
  } else if constexpr (!IsArrayData<typename T::Type>::value &&
                       !IsMapData<typename T::Type>::value && !UnionData<typename T::Type>) {
    return ValidateStructElements(elements, count, context, params);
  } else {
    using Target = typename T::Type;
    for (uint32_t i = 0; i < count; ++i) {
      if (elements[i].is_null()) {
        if (NullPointerElementAllowed(count, i, context, params)) continue;
        return false;
      }
      bool valid;
      if constexpr (UnionData<Target>)
        valid = ValidateNonInlinedUnion(elements[i], context);
      else
        valid = ValidateContainer(elements[i], context, params->element_params);
      if (!valid) return false;
    }
    return true;
  }
}

template <typename T>
[[gnu::always_inline]] inline bool ValidateArray(const Array_Data<T>* array,
                                                 ValidationContext* context,
                                                 const ContainerValidateParams* params) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(array);
  if (start % 8 != 0) {
    ReportValidationError(context, ValidationError::kMisalignedData);
    return false;
  }
  if (start > params->max_array_start || !context->IsValidRange(array, sizeof(ArrayHeader))) {
    ReportValidationError(context, ValidationError::kDataOutOfRange);
    return false;
  }
  const ArrayHeader header = array->header;
  if (header.num_elements > Array_Data<T>::Traits::kMaxNumElements ||
      header.num_bytes < sizeof(ArrayHeader) + uint64_t{header.num_elements} * sizeof(T)) {
    ReportValidationError(context, ValidationError::kBadArrayHeader);
    return false;
  }
  if (params->expected_num_elements != 0 && header.num_elements != params->expected_num_elements) {
    ReportValidationError(
        context, ValidationError::kBadArrayHeader,
        MakeMessageWithExpectedArraySize("fixed-size array has wrong number of elements",
                                         header.num_elements, params->expected_num_elements));
    return false;
  }
  if (!context->ClaimMemory(array, header.num_bytes)) {
    ReportValidationError(context, ValidationError::kDataOutOfRange);
    return false;
  }
  return ValidateArrayElements(array, context, params);
}

template <typename K, typename V>
bool ValidateMap(const Map_Data<K, V>* map, ValidationContext* context,
                 const ContainerValidateParams* params) {
  if (params->map_header_check == MapHeaderCheck::kBeforeClaim) {
    if (!ValidateUnversionedStructHeaderAndSizeAndClaimMemory(map, sizeof(Map_Data<K, V>),
                                                              context)) {
      return false;
    }
  } else {
    if (!ValidateStructHeaderAndClaimMemory(map, context)) return false;
    if (map->header.num_bytes != sizeof(Map_Data<K, V>) || map->header.version != 0) {
      ReportValidationError(context, ValidationError::kBadStructHeader);
      return false;
    }
  }
  if (!ValidatePointerNonNullable(map->keys, 0, context) ||
      !ValidateContainer(map->keys, context, params->key_params) ||
      !ValidatePointerNonNullable(map->values, 1, context) ||
      !ValidateContainer(map->values, context, params->value_params)) {
    return false;
  }
  if (map->keys.Get()->header.num_elements != map->values.Get()->header.num_elements) {
    ReportValidationError(context, ValidationError::kMapKeyValueCountMismatch);
    return false;
  }
  return true;
}

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_CONTAINER_VALIDATION_H_
