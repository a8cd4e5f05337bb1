// Generated from platform/weft/test/toy.weft. Do not edit.

#include "platform/weft/test/toy.weft.h"

#include <ostream>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/base/trace_event/traced_value.h"
#include "platform/weft/one_piece_validation.h"
#include "platform/weft/validation_errors.h"

namespace toy::wire {

std::string ToString(Step value) {
  switch (static_cast<int32_t>(value)) {
    case 0:
      return "kFirst";
    case 1:
      return "{kSecond, kLast}";
  }
  return "Unknown Step value: " + std::to_string(static_cast<int32_t>(value));
}

std::ostream& operator<<(std::ostream& stream, Step value) {
  return stream << ToString(value);
}

namespace internal {

namespace {

#ifndef WEFT_WALKER_toy_wire_internal_Pin_Data
#define WEFT_WALKER_toy_wire_internal_Pin_Data
// Whether a Pin and all it points at lie from `next` on as writers lay them out.
[[gnu::always_inline]] inline bool WalkPin(uintptr_t& next, uintptr_t end) {
  const auto* object = reinterpret_cast<const ::toy::wire::internal::Pin_Data*>(next);
  if (!weft::internal::TakeStruct<::toy::wire::internal::Pin_Data>(next, end))
    return false;
  if (!(::toy::wire::internal::Color_Data::IsKnownValue(object->color)))
    return false;
  {
    const uintptr_t at0 = next;
    bool ok = weft::internal::ExpectOptionalFixed(object->at, next);
    if (!ok || next > end)
      return false;
    if (!(weft::internal::HasOptionalFixedLayoutAt(object->at, at0)))
      return false;
  }
  return true;
}
#endif

#ifndef WEFT_WALKER_toy_wire_internal_Toy_SendShape_Params_Data
#define WEFT_WALKER_toy_wire_internal_Toy_SendShape_Params_Data
// Whether a Toy_SendShape_Params and all it points at lie from `next` on as writers lay them out.
[[gnu::always_inline]] inline bool WalkToy_SendShape_Params(uintptr_t& next, uintptr_t end) {
  const auto* object = reinterpret_cast<const Toy_SendShape_Params_Data*>(next);
  if (!weft::internal::TakeStruct<Toy_SendShape_Params_Data>(next, end))
    return false;
  if (!(::toy::wire::internal::Color_Data::IsKnownValue(object->color)))
    return false;
  {
    if (object->shape.size != 16)
      return false;
    switch (object->shape.tag) {
      case 0:
        {
          const uintptr_t at0 = next;
          bool ok = weft::internal::ExpectFixed(object->shape.data.f_point, next);
          if (!ok || next > end)
            return false;
          if (!(weft::internal::HasFixedLayoutAt(object->shape.data.f_point, at0)))
            return false;
        }
        break;
      case 1:
        break;
      default:
        return false;
    }
  }
  if (!object->extra.is_null()) {
    if (object->extra.size != 16)
      return false;
    switch (object->extra.tag) {
      case 0:
        {
          const uintptr_t at0 = next;
          bool ok = weft::internal::ExpectFixed(object->extra.data.f_point, next);
          if (!ok || next > end)
            return false;
          if (!(weft::internal::HasFixedLayoutAt(object->extra.data.f_point, at0)))
            return false;
        }
        break;
      case 1:
        break;
      default:
        return false;
    }
  }
  return true;
}
#endif

#ifndef WEFT_WALKER_toy_wire_internal_Ruler_Measure_Params_Data
#define WEFT_WALKER_toy_wire_internal_Ruler_Measure_Params_Data
// Whether a Ruler_Measure_Params and all it points at lie from `next` on as writers lay them out.
[[gnu::always_inline]] inline bool WalkRuler_Measure_Params(uintptr_t& next, uintptr_t end) {
  const auto* object = reinterpret_cast<const Ruler_Measure_Params_Data*>(next);
  if (!weft::internal::TakeStruct<Ruler_Measure_Params_Data>(next, end))
    return false;
  {
    const uintptr_t at0 = next;
    bool ok = weft::internal::ExpectFixed(object->origin, next);
    const uintptr_t at1 = next;
    ok &= weft::internal::ExpectFixed(object->segment, next);
    const uintptr_t at2 = next;
    ok &= weft::internal::ExpectOptionalFixed(object->mark, next);
    if (!ok || next > end)
      return false;
    if (!(weft::internal::HasFixedLayoutAt(object->origin, at0) &&
          weft::internal::HasFixedLayoutAt(object->segment, at1) &&
          weft::internal::HasOptionalFixedLayoutAt(object->mark, at2)))
      return false;
  }
  return true;
}
#endif

[[gnu::always_inline]] inline bool ValidatePinInline(
    const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (weft::internal::ClaimInOnePiece<&WalkPin, 1>(data, context))
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Pin_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Pin_Data*>(data);
  if (!::toy::wire::internal::Color_Data::IsKnownValue(object->color))
    return weft::internal::ReportUnknownEnumValue(context);
  if (!object->at.is_null() && !weft::internal::ClaimFixedStructRun(context, object->at)) {
    if (!weft::internal::ValidateStruct(object->at, context))
      return false;
  }
  return true;
}

[[gnu::always_inline]] inline bool ValidateShapeInline(
    const void* data, weft::internal::ValidationContext* context, bool inlined) {
  if (!data)
    return true;
  if (!inlined && !weft::internal::ValidateNonInlinedUnionHeaderAndClaimMemory(data, context))
    return false;
  const auto* object = static_cast<const Shape_Data*>(data);
  if (object->is_null())
    return true;
  if (object->size != 16) {
    weft::internal::ReportValidationError(context, weft::internal::ValidationError::kBadUnionHeader);
    return false;
  }
  if (context->ExceedsMaxDepth()) {
    weft::internal::ReportValidationError(context, weft::internal::ValidationError::kNestingTooDeep);
    return false;
  }
  switch (object->tag) {
    case 0: {
      if (!weft::internal::ClaimFixedStructRun(context, object->data.f_point)) {
        if (!weft::internal::ValidatePointerNonNullable(object->data.f_point, 1, context))
          return false;
        if (!weft::internal::ValidateStruct(object->data.f_point, context))
          return false;
      }
      return true;
    }
    case 1: {
      return true;
    }
    case 2: {
      if (!weft::internal::ValidatePointerNonNullable(object->data.f_bytes, 3, context))
        return false;
      static constexpr weft::internal::ContainerValidateParams kBytesParams{
          .expected_num_elements = 0,
          .element_is_nullable = false,
          .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
          .element_params = nullptr,
          .key_params = nullptr,
          .value_params = nullptr,
          .validate_enum = nullptr,
          .max_array_start = weft::internal::kMaxArrayStartInclusive,
          .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
      if (!weft::internal::ValidateContainer(object->data.f_bytes, context, &kBytesParams))
        return false;
      return true;
    }
  }
  weft::internal::ReportValidationError(context, weft::internal::ValidationError::kUnknownUnionTag,
                                        "unknown tag in Shape");
  return false;
}

[[gnu::always_inline]] inline bool ValidateMarkInline(
    const void* data, weft::internal::ValidationContext* context, bool inlined) {
  if (!data)
    return true;
  if (!inlined && !weft::internal::ValidateNonInlinedUnionHeaderAndClaimMemory(data, context))
    return false;
  const auto* object = static_cast<const Mark_Data*>(data);
  if (object->is_null())
    return true;
  if (object->size != 16) {
    weft::internal::ReportValidationError(context, weft::internal::ValidationError::kBadUnionHeader);
    return false;
  }
  if (context->ExceedsMaxDepth()) {
    weft::internal::ReportValidationError(context, weft::internal::ValidationError::kNestingTooDeep);
    return false;
  }
  switch (object->tag) {
    case 0: {
      if (!weft::internal::ClaimFixedStructRun(context, object->data.f_swatch)) {
        if (!weft::internal::ValidatePointerNonNullable(object->data.f_swatch, 1, context))
          return false;
        if (!weft::internal::ValidateStruct(object->data.f_swatch, context))
          return false;
      }
      return true;
    }
    case 1: {
      if (!weft::internal::ValidatePointerNonNullable(object->data.f_pin, 2, context))
        return false;
      if (!weft::internal::ValidateStructWith<&ValidatePinInline>(object->data.f_pin, context))
        return false;
      return true;
    }
  }
  weft::internal::ReportValidationError(context, weft::internal::ValidationError::kUnknownUnionTag,
                                        "unknown tag in Mark");
  return false;
}

}  // namespace

bool Shape_Data::Validate(const void* data, weft::internal::ValidationContext* context,
                       bool inlined) {
  return ValidateShapeInline(data, context, inlined);
}

bool Mark_Data::Validate(const void* data, weft::internal::ValidationContext* context,
                       bool inlined) {
  return ValidateMarkInline(data, context, inlined);
}

bool Point_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Point_Data), context)) {
    return false;
  }
  return true;
}

bool Segment_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Segment_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Segment_Data*>(data);
  if (!weft::internal::ClaimFixedStructRun(context, object->from, object->to)) {
    if (!weft::internal::ValidatePointerNonNullable(object->from, 1, context))
      return false;
    if (!weft::internal::ValidateStruct(object->from, context))
      return false;
    if (!weft::internal::ValidatePointerNonNullable(object->to, 2, context))
      return false;
    if (!weft::internal::ValidateStruct(object->to, context))
      return false;
  }
  return true;
}

bool Scene_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Scene_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Scene_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->name, 1, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kNameParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->name, context, &kNameParams))
    return false;
  if (!weft::internal::ValidatePointerNonNullable(object->points, 2, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kPointsParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->points, context, &kPointsParams))
    return false;
  if (!weft::internal::ValidatePointerNonNullable(object->named, 3, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kNamedParams_keys_element{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  static constexpr weft::internal::ContainerValidateParams kNamedParams_keys{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = &kNamedParams_keys_element,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  static constexpr weft::internal::ContainerValidateParams kNamedParams_values{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  static constexpr weft::internal::ContainerValidateParams kNamedParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = &kNamedParams_keys,
      .value_params = &kNamedParams_values,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->named, context, &kNamedParams))
    return false;
  if (!ValidateShapeInline(&object->shape, context, true))
    return false;
  if (!weft::internal::ValidateInlinedUnionNonNullable(object->outline, 5, context))
    return false;
  if (!ValidateShapeInline(&object->outline, context, true))
    return false;
  if (!weft::internal::ValidatePointerNonNullable(object->grid, 6, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kGridParams_element{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  static constexpr weft::internal::ContainerValidateParams kGridParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = &kGridParams_element,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->grid, context, &kGridParams))
    return false;
  if (!::toy::wire::internal::Color_Data::IsKnownValue(object->color))
    return weft::internal::ReportUnknownEnumValue(context);
  if (!weft::internal::ValidatePointerNonNullable(object->palette, 9, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kPaletteParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = &::toy::wire::internal::Color_Data::IsKnownValue,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->palette, context, &kPaletteParams))
    return false;
  if (!weft::internal::ClaimFixedStructRun(context, weft::internal::FixedArray<4>(object->tag))) {
    if (!weft::internal::ValidatePointerNonNullable(object->tag, 12, context))
      return false;
    static constexpr weft::internal::ContainerValidateParams kTagParams{
        .expected_num_elements = 4,
        .element_is_nullable = false,
        .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
        .element_params = nullptr,
        .key_params = nullptr,
        .value_params = nullptr,
        .validate_enum = nullptr,
        .max_array_start = weft::internal::kMaxArrayStartInclusive,
        .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
    if (!weft::internal::ValidateContainer(object->tag, context, &kTagParams))
      return false;
  }
  return true;
}

bool Layer_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Layer_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Layer_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->transform, 3, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kTransformParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->transform, context, &kTransformParams))
    return false;
  if (!weft::internal::ValidatePointerNonNullable(object->corners, 4, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kCornersParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->corners, context, &kCornersParams))
    return false;
  if (!weft::internal::ValidatePointerNonNullable(object->children, 5, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kChildrenParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->children, context, &kChildrenParams))
    return false;
  return true;
}

bool Link_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Link_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Link_Data*>(data);
  static constexpr weft::internal::ContainerValidateParams kNextParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->next, context, &kNextParams))
    return false;
  return true;
}

bool ClientSlot_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(ClientSlot_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const ClientSlot_Data*>(data);
  if (!weft::internal::ValidateHandleOrInterfaceNonNullable(object->client, 2, context))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->client, context))
    return false;
  return true;
}

bool Even_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Even_Data), context)) {
    return false;
  }
  return true;
}

bool Weather_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Weather_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Weather_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->forecast, 2, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kForecastParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->forecast, context, &kForecastParams))
    return false;
  if (!::toy::wire::internal::Color_Data::IsKnownValue(object->sky))
    return weft::internal::ReportUnknownEnumValue(context);
  return true;
}

bool Files_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Files_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Files_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->files, 1, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kFilesParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kPlatformHandle,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->files, context, &kFilesParams))
    return false;
  if (!weft::internal::ValidatePointerNonNullable(object->maybe_files, 2, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kMaybeFilesParams{
      .expected_num_elements = 0,
      .element_is_nullable = true,
      .element_handle_kind = weft::internal::HandleKind::kPlatformHandle,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->maybe_files, context, &kMaybeFilesParams))
    return false;
  return true;
}

bool MaybeHandles_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(MaybeHandles_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const MaybeHandles_Data*>(data);
  if (!weft::internal::ValidateHandleOrInterface(object->file, context, weft::internal::HandleKind::kPlatformHandle))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->client, context))
    return false;
  return true;
}

bool Swatch_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Swatch_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Swatch_Data*>(data);
  if (!::toy::wire::internal::Color_Data::IsKnownValue(object->color) || !weft::internal::ClaimFixedStructRun(context, object->at, weft::internal::FixedArray<3>(object->rgb))) {
    if (!::toy::wire::internal::Color_Data::IsKnownValue(object->color))
      return weft::internal::ReportUnknownEnumValue(context);
    if (!weft::internal::ValidatePointerNonNullable(object->at, 2, context))
      return false;
    if (!weft::internal::ValidateStruct(object->at, context))
      return false;
    if (!weft::internal::ValidatePointerNonNullable(object->rgb, 3, context))
      return false;
    static constexpr weft::internal::ContainerValidateParams kRgbParams{
        .expected_num_elements = 3,
        .element_is_nullable = false,
        .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
        .element_params = nullptr,
        .key_params = nullptr,
        .value_params = nullptr,
        .validate_enum = nullptr,
        .max_array_start = weft::internal::kMaxArrayStartInclusive,
        .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
    if (!weft::internal::ValidateContainer(object->rgb, context, &kRgbParams))
      return false;
  }
  return true;
}

bool Pin_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  return ValidatePinInline(data, context);
}

bool ToyClient_OnEvent_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(ToyClient_OnEvent_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const ToyClient_OnEvent_Params_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->what, 1, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kWhatParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->what, context, &kWhatParams))
    return false;
  return true;
}

bool Courier_Deliver_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Courier_Deliver_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Courier_Deliver_Params_Data*>(data);
  if (!weft::internal::ValidateHandleOrInterfaceNonNullable(object->file, 1, context, weft::internal::HandleKind::kPlatformHandle))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->file, context, weft::internal::HandleKind::kPlatformHandle))
    return false;
  if (!weft::internal::ValidateHandleOrInterfaceNonNullable(object->channel, 2, context, weft::internal::HandleKind::kMessagePipe))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->channel, context, weft::internal::HandleKind::kMessagePipe))
    return false;
  if (!weft::internal::ValidateHandleOrInterfaceNonNullable(object->client, 3, context))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->client, context))
    return false;
  if (!weft::internal::ValidateHandleOrInterfaceNonNullable(object->toy, 4, context, weft::internal::HandleKind::kMessagePipe))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->toy, context, weft::internal::HandleKind::kMessagePipe))
    return false;
  return true;
}

bool Courier_Deliver_ResponseParams_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Courier_Deliver_ResponseParams_Data), context)) {
    return false;
  }
  return true;
}

bool Courier_Forward_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Courier_Forward_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Courier_Forward_Params_Data*>(data);
  if (!weft::internal::ValidateHandleOrInterface(object->file, context, weft::internal::HandleKind::kPlatformHandle))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->channel, context, weft::internal::HandleKind::kMessagePipe))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->client, context))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->toy, context, weft::internal::HandleKind::kMessagePipe))
    return false;
  return true;
}

bool Courier_Forward_ResponseParams_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Courier_Forward_ResponseParams_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Courier_Forward_ResponseParams_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->note, 1, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kNoteParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->note, context, &kNoteParams))
    return false;
  return true;
}

bool Toy_Ping_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_Ping_Params_Data), context)) {
    return false;
  }
  return true;
}

bool Toy_Add_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_Add_Params_Data), context)) {
    return false;
  }
  return true;
}

bool Toy_Add_ResponseParams_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_Add_ResponseParams_Data), context)) {
    return false;
  }
  return true;
}

bool Toy_Echo_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_Echo_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Toy_Echo_Params_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->text, 1, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kTextParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->text, context, &kTextParams))
    return false;
  return true;
}

bool Toy_Echo_ResponseParams_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_Echo_ResponseParams_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Toy_Echo_ResponseParams_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->text, 1, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kTextParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->text, context, &kTextParams))
    return false;
  return true;
}

bool Toy_Describe_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_Describe_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Toy_Describe_Params_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->scene, 1, context))
    return false;
  if (!weft::internal::ValidateStruct(object->scene, context))
    return false;
  return true;
}

bool Toy_Describe_ResponseParams_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_Describe_ResponseParams_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Toy_Describe_ResponseParams_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->scene, 1, context))
    return false;
  if (!weft::internal::ValidateStruct(object->scene, context))
    return false;
  return true;
}

bool Toy_BindChild_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_BindChild_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Toy_BindChild_Params_Data*>(data);
  if (!weft::internal::ValidateHandleOrInterfaceNonNullable(object->child, 1, context, weft::internal::HandleKind::kMessagePipe))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->child, context, weft::internal::HandleKind::kMessagePipe))
    return false;
  return true;
}

bool Toy_SetClient_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_SetClient_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Toy_SetClient_Params_Data*>(data);
  if (!weft::internal::ValidateHandleOrInterfaceNonNullable(object->client, 1, context))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->client, context))
    return false;
  return true;
}

bool Toy_SendShape_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (weft::internal::ClaimInOnePiece<&WalkToy_SendShape_Params, 1>(data, context))
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_SendShape_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Toy_SendShape_Params_Data*>(data);
  if (!weft::internal::ValidateInlinedUnionNonNullable(object->shape, 1, context))
    return false;
  if (!ValidateShapeInline(&object->shape, context, true))
    return false;
  if (!::toy::wire::internal::Color_Data::IsKnownValue(object->color))
    return weft::internal::ReportUnknownEnumValue(context);
  if (!ValidateShapeInline(&object->extra, context, true))
    return false;
  return true;
}

bool Toy_SendLayers_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_SendLayers_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Toy_SendLayers_Params_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->layers, 1, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kLayersParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->layers, context, &kLayersParams))
    return false;
  return true;
}

bool Toy_SendLink_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_SendLink_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Toy_SendLink_Params_Data*>(data);
  if (!weft::internal::ValidatePointerNonNullable(object->link, 1, context))
    return false;
  if (!weft::internal::ValidateStruct(object->link, context))
    return false;
  return true;
}

bool Toy_SendEven_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_SendEven_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Toy_SendEven_Params_Data*>(data);
  if (!weft::internal::ClaimFixedStructRun(context, object->even)) {
    if (!weft::internal::ValidatePointerNonNullable(object->even, 1, context))
      return false;
    if (!weft::internal::ValidateStruct(object->even, context))
      return false;
  }
  return true;
}

bool Toy_SendEven_ResponseParams_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Toy_SendEven_ResponseParams_Data), context)) {
    return false;
  }
  return true;
}

bool Host_AddGuest_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Host_AddGuest_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Host_AddGuest_Params_Data*>(data);
  if (!weft::internal::ValidateHandleOrInterfaceNonNullable(object->guest, 1, context))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->guest, context))
    return false;
  return true;
}

bool Host_AddGuests_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Host_AddGuests_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Host_AddGuests_Params_Data*>(data);
  if (!weft::internal::ValidateHandleOrInterfaceNonNullable(object->first, 1, context))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->first, context))
    return false;
  if (!weft::internal::ValidateHandleOrInterface(object->second, context))
    return false;
  return true;
}

bool Host_Mark_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Host_Mark_Params_Data), context)) {
    return false;
  }
  return true;
}

bool Palette_Paint_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Palette_Paint_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Palette_Paint_Params_Data*>(data);
  if (!weft::internal::ValidateInlinedUnionNonNullable(object->mark, 1, context))
    return false;
  if (!ValidateMarkInline(&object->mark, context, true))
    return false;
  if (!weft::internal::ValidatePointerNonNullable(object->swatches, 2, context))
    return false;
  static constexpr weft::internal::ContainerValidateParams kSwatchesParams{
      .expected_num_elements = 0,
      .element_is_nullable = false,
      .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
      .element_params = nullptr,
      .key_params = nullptr,
      .value_params = nullptr,
      .validate_enum = nullptr,
      .max_array_start = weft::internal::kMaxArrayStartInclusive,
      .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
  if (!weft::internal::ValidateContainer(object->swatches, context, &kSwatchesParams))
    return false;
  return true;
}

bool Ruler_Measure_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (weft::internal::ClaimInOnePiece<&WalkRuler_Measure_Params, 2>(data, context))
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Ruler_Measure_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Ruler_Measure_Params_Data*>(data);
  if (!weft::internal::ClaimFixedStructRun(context, object->origin, object->segment)) {
    if (!weft::internal::ValidatePointerNonNullable(object->origin, 1, context))
      return false;
    if (!weft::internal::ValidateStruct(object->origin, context))
      return false;
    if (!weft::internal::ValidatePointerNonNullable(object->segment, 2, context))
      return false;
    if (!weft::internal::ValidateStruct(object->segment, context))
      return false;
  }
  if (!object->mark.is_null() && !weft::internal::ClaimFixedStructRun(context, object->mark)) {
    if (!weft::internal::ValidateStruct(object->mark, context))
      return false;
  }
  return true;
}

bool Ruler_Place_Params_Data::Validate(const void* data, weft::internal::ValidationContext* context) {
  if (!data)
    return true;
  if (!weft::internal::ValidateUnversionedStructHeaderAndSizeAndClaimMemory(
          data, sizeof(Ruler_Place_Params_Data), context)) {
    return false;
  }
  [[maybe_unused]] const auto* object = static_cast<const Ruler_Place_Params_Data*>(data);
  if (!weft::internal::ClaimBoundedStructArray<&WalkPin, 1>(object->pins, context)) {
    if (!weft::internal::ValidatePointerNonNullable(object->pins, 1, context))
      return false;
    static constexpr weft::internal::ContainerValidateParams kPinsParams{
        .expected_num_elements = 0,
        .element_is_nullable = false,
        .element_handle_kind = weft::internal::HandleKind::kMessagePipe,
        .element_params = nullptr,
        .key_params = nullptr,
        .value_params = nullptr,
        .validate_enum = nullptr,
        .max_array_start = weft::internal::kMaxArrayStartInclusive,
        .map_header_check = weft::internal::MapHeaderCheck::kAfterClaim};
    if (!weft::internal::ValidateContainer(object->pins, context, &kPinsParams))
      return false;
  }
  return true;
}

}  // namespace internal

void Point::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetInteger("x", static_cast<int64_t>(x));
  dict->SetInteger("y", static_cast<int64_t>(y));
}

void Segment::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetString("from", "<value>");
  dict->SetString("to", "<value>");
}

void Scene::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetString("name", "<value>");
  dict->SetString("points", "<value>");
  dict->SetString("named", "<value>");
  dict->SetString("shape", "<value>");
  dict->SetString("outline", "<value>");
  dict->SetString("grid", "<value>");
  dict->SetString("color", "<value>");
  dict->SetBoolean("visible", visible);
  dict->SetString("palette", "<value>");
  dict->SetBoolean("selected", selected);
  dict->SetDouble("scale", scale);
  dict->SetString("tag", "<value>");
}

void Layer::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetInteger("id", static_cast<int64_t>(id));
  dict->SetDouble("opacity", opacity);
  dict->SetString("transform", "<value>");
  dict->SetString("corners", "<value>");
  dict->SetString("children", "<value>");
}

void Link::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetInteger("value", static_cast<int64_t>(value));
  dict->SetString("next", "<value>");
}

void ClientSlot::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetInteger("id", static_cast<int64_t>(id));
  dict->SetString("client", "<value>");
}

void Even::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetInteger("value", static_cast<int64_t>(value));
}

void Weather::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetString("mood", "<value>");
  dict->SetString("forecast", "<value>");
  dict->SetString("sky", "<value>");
}

void Files::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetString("files", "<value>");
  dict->SetString("maybe_files", "<value>");
}

void MaybeHandles::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetString("file", "<value>");
  dict->SetString("client", "<value>");
}

void Swatch::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetString("color", "<value>");
  dict->SetString("at", "<value>");
  dict->SetString("rgb", "<value>");
}

void Pin::WriteIntoTrace(base::trace_event::TracedValue* dict) const {
  dict->SetString("color", "<value>");
  dict->SetString("at", "<value>");
}

uint32_t ToyClient::MessageToMethodHash(weft::Message& message) {
  switch (message.name()) {
    case internal::kToyClient_OnEvent_Name:
      return 0x9A3F10C2;
  }
  return 0;
}

const char* ToyClient::MessageToMethodName(weft::Message& message) {
  return message.has_flag(weft::Message::kFlagIsResponse) ? "Receive weft reply"
                                                          : "Receive weft message";
}

ToyClientProxy::ToyClientProxy(weft::MessageReceiverWithResponder* receiver)
    : receiver_(receiver) {}

void ToyClientProxy::OnEvent(std::string in_what) {
  weft::Message message(internal::kToyClient_OnEvent_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::ToyClient_OnEvent_Params_Data> params(message);
  params.Allocate();
  {
    auto&& what_value = in_what;
    weft::internal::MessageFragment<weft::internal::String_Data> what_fragment(params.message());
    weft::internal::Serialize<weft::StringDataView>(what_value, what_fragment);
    params->what.Set(what_fragment.data());
  }
  weft::internal::SendMessageW(*receiver_, message);
}

bool ToyClientStubDispatch::Accept(ToyClient* impl, weft::Message* message) {
  switch (message->name()) {
    case internal::kToyClient_OnEvent_Name: {
      auto* params = reinterpret_cast<internal::ToyClient_OnEvent_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] ToyClient_OnEvent_ParamsDataView view(params, message);
      bool success = true;
      std::string p_what{};
      if (success && !view.ReadWhat(&p_what))
        success = false;
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, ToyClient::Name_, 0, false);
        return false;
      }
      impl->OnEvent(std::move(p_what));
      return true;
    }
  }
  return false;
}

bool ToyClientStubDispatch::AcceptWithResponder(
    ToyClient* impl, weft::Message* message,
    std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  return false;
}

namespace {

constexpr weft::internal::GenericValidationInfo kToyClientValidationInfo[] = {
    {internal::kToyClient_OnEvent_Name, &internal::ToyClient_OnEvent_Params_Data::Validate, nullptr},
};

}  // namespace

bool ToyClientRequestValidator::Accept(weft::Message* message) {
  return weft::internal::ValidateRequestGeneric(message, ToyClient::Name_, kToyClientValidationInfo);
}

uint32_t Courier::MessageToMethodHash(weft::Message& message) {
  switch (message.name()) {
    case internal::kCourier_Deliver_Name:
      return 0xC1D2E3F4;
    case internal::kCourier_Forward_Name:
      return 0xD2E3F405;
  }
  return 0;
}

const char* Courier::MessageToMethodName(weft::Message& message) {
  return message.has_flag(weft::Message::kFlagIsResponse) ? "Receive weft reply"
                                                          : "Receive weft message";
}

bool Courier::Deliver(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, uint32_t* out_count) {
  return false;
}

bool Courier::Forward(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, std::string* out_note) {
  return false;
}

CourierProxy::CourierProxy(weft::MessageReceiverWithResponder* receiver)
    : receiver_(receiver) {}

void CourierProxy::Deliver(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, DeliverCallback callback) {
  weft::Message message(internal::kCourier_Deliver_Name, weft::Message::kFlagExpectsResponse, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Courier_Deliver_Params_Data> params(message);
  params.Allocate();
  {
    auto&& file_value = in_file;
    weft::internal::SerializeHandleLike(file_value, params.message(), &params->file);
  }
  {
    auto&& channel_value = in_channel;
    weft::internal::SerializeHandleLike(channel_value, params.message(), &params->channel);
  }
  {
    auto&& client_value = in_client;
    weft::internal::SerializeHandleLike(client_value, params.message(), &params->client);
  }
  {
    auto&& toy_value = in_toy;
    weft::internal::SerializeHandleLike(toy_value, params.message(), &params->toy);
  }
  std::unique_ptr<weft::MessageReceiver> responder(
      new Courier_Deliver_ForwardToCallback(std::move(callback)));
  weft::internal::SendMessageW(*receiver_, message, std::move(responder));
}

bool CourierProxy::Deliver(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, uint32_t* out_count) {
  TRACE_EVENT0("wire", "Courier::Deliver");
  weft::Message message(internal::kCourier_Deliver_Name, weft::Message::kFlagExpectsResponse | weft::Message::kFlagIsSync, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Courier_Deliver_Params_Data> params(message);
  params.Allocate();
  {
    auto&& file_value = in_file;
    weft::internal::SerializeHandleLike(file_value, params.message(), &params->file);
  }
  {
    auto&& channel_value = in_channel;
    weft::internal::SerializeHandleLike(channel_value, params.message(), &params->channel);
  }
  {
    auto&& client_value = in_client;
    weft::internal::SerializeHandleLike(client_value, params.message(), &params->client);
  }
  {
    auto&& toy_value = in_toy;
    weft::internal::SerializeHandleLike(toy_value, params.message(), &params->toy);
  }
  bool result = false;
  std::unique_ptr<weft::MessageReceiver> responder(new Courier_Deliver_SyncResponseReader(&result, out_count));
  weft::internal::SendMessageW(*receiver_, message, std::move(responder));
  return result;
}

void CourierProxy::Forward(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, ForwardCallback callback) {
  weft::Message message(internal::kCourier_Forward_Name, weft::Message::kFlagExpectsResponse, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Courier_Forward_Params_Data> params(message);
  params.Allocate();
  {
    auto&& file_value = in_file;
    weft::internal::SerializeHandleLike(file_value, params.message(), &params->file);
  }
  {
    auto&& channel_value = in_channel;
    weft::internal::SerializeHandleLike(channel_value, params.message(), &params->channel);
  }
  {
    auto&& client_value = in_client;
    weft::internal::SerializeHandleLike(client_value, params.message(), &params->client);
  }
  {
    auto&& toy_value = in_toy;
    weft::internal::SerializeHandleLike(toy_value, params.message(), &params->toy);
  }
  std::unique_ptr<weft::MessageReceiver> responder(
      new Courier_Forward_ForwardToCallback(std::move(callback)));
  weft::internal::SendMessageW(*receiver_, message, std::move(responder));
}

bool CourierProxy::Forward(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, std::string* out_note) {
  TRACE_EVENT0("wire", "Courier::Forward");
  weft::Message message(internal::kCourier_Forward_Name, weft::Message::kFlagExpectsResponse | weft::Message::kFlagIsSync, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Courier_Forward_Params_Data> params(message);
  params.Allocate();
  {
    auto&& file_value = in_file;
    weft::internal::SerializeHandleLike(file_value, params.message(), &params->file);
  }
  {
    auto&& channel_value = in_channel;
    weft::internal::SerializeHandleLike(channel_value, params.message(), &params->channel);
  }
  {
    auto&& client_value = in_client;
    weft::internal::SerializeHandleLike(client_value, params.message(), &params->client);
  }
  {
    auto&& toy_value = in_toy;
    weft::internal::SerializeHandleLike(toy_value, params.message(), &params->toy);
  }
  bool result = false;
  std::unique_ptr<weft::MessageReceiver> responder(new Courier_Forward_SyncResponseReader(&result, out_note));
  weft::internal::SendMessageW(*receiver_, message, std::move(responder));
  return result;
}

bool CourierStubDispatch::Accept(Courier* impl, weft::Message* message) {
  return false;
}

bool CourierStubDispatch::AcceptWithResponder(
    Courier* impl, weft::Message* message,
    std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  switch (message->name()) {
    case internal::kCourier_Deliver_Name: {
      auto* params = reinterpret_cast<internal::Courier_Deliver_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Courier_Deliver_ParamsDataView view(params, message);
      bool success = true;
      weft::PlatformHandle p_file{};
      weft::ScopedMessagePipeHandle p_channel{};
      weft::PendingRemote<::toy::wire::ToyClient> p_client{};
      weft::PendingReceiver<::toy::wire::Toy> p_toy{};
      if (success)
        p_file = view.TakeFile();
      if (success)
        p_channel = view.TakeChannel();
      if (success)
        p_client = view.TakeClient();
      if (success)
        p_toy = view.TakeToy();
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Courier::Name_, 0, false);
        return false;
      }
      Courier::DeliverCallback callback =
          Courier_Deliver_ProxyToResponder::CreateCallback(*message, std::move(responder));
      impl->Deliver(std::move(p_file), std::move(p_channel), std::move(p_client), std::move(p_toy), std::move(callback));
      return true;
    }
    case internal::kCourier_Forward_Name: {
      auto* params = reinterpret_cast<internal::Courier_Forward_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Courier_Forward_ParamsDataView view(params, message);
      bool success = true;
      weft::PlatformHandle p_file{};
      weft::ScopedMessagePipeHandle p_channel{};
      weft::PendingRemote<::toy::wire::ToyClient> p_client{};
      weft::PendingReceiver<::toy::wire::Toy> p_toy{};
      if (success)
        p_file = view.TakeFile();
      if (success)
        p_channel = view.TakeChannel();
      if (success)
        p_client = view.TakeClient();
      if (success)
        p_toy = view.TakeToy();
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Courier::Name_, 1, false);
        return false;
      }
      Courier::ForwardCallback callback =
          Courier_Forward_ProxyToResponder::CreateCallback(*message, std::move(responder));
      impl->Forward(std::move(p_file), std::move(p_channel), std::move(p_client), std::move(p_toy), std::move(callback));
      return true;
    }
  }
  return false;
}

namespace {

constexpr weft::internal::GenericValidationInfo kCourierValidationInfo[] = {
    {internal::kCourier_Deliver_Name, &internal::Courier_Deliver_Params_Data::Validate, &internal::Courier_Deliver_ResponseParams_Data::Validate},
    {internal::kCourier_Forward_Name, &internal::Courier_Forward_Params_Data::Validate, &internal::Courier_Forward_ResponseParams_Data::Validate},
};

}  // namespace

bool CourierRequestValidator::Accept(weft::Message* message) {
  return weft::internal::ValidateRequestGeneric(message, Courier::Name_, kCourierValidationInfo);
}

bool CourierResponseValidator::Accept(weft::Message* message) {
  return weft::internal::ValidateResponseGeneric(message, Courier::Name_, kCourierValidationInfo);
}

Courier::DeliverCallback Courier_Deliver_ProxyToResponder::CreateCallback(
    weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  // The proxy lives inside the callback: one allocation per request, not two.
  return base::BindOnce(
      [](Courier_Deliver_ProxyToResponder&& proxy, uint32_t count) { proxy.Run(std::move(count)); },
      Courier_Deliver_ProxyToResponder(message, std::move(responder)));
}

void Courier_Deliver_ProxyToResponder::Run(uint32_t in_count) {
  weft::Message message(internal::kCourier_Deliver_Name, reply_flags(), 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Courier_Deliver_ResponseParams_Data> params(message);
  params.Allocate();
  params->count = in_count;
  SendResponse(message);
}

bool Courier_Deliver_ForwardToCallback::Accept(weft::Message* message) {
  if (message->name() != internal::kCourier_Deliver_Name) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kUnexpectedRequestId, Courier::Name_, 0, true);
    return false;
  }
  auto* params = reinterpret_cast<internal::Courier_Deliver_ResponseParams_Data*>(message->mutable_payload());
  [[maybe_unused]] Courier_Deliver_ResponseParamsDataView view(params, message);
  bool success = true;
  uint32_t p_count{};
  p_count = view.count();
  if (!success) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kReadFailed, Courier::Name_, 0, true);
    return false;
  }
  if (!callback_.is_null())
    std::move(callback_).Run(std::move(p_count));
  return true;
}

bool Courier_Deliver_SyncResponseReader::Accept(weft::Message* message) {
  if (message->name() != internal::kCourier_Deliver_Name) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kUnexpectedRequestId, Courier::Name_, 0, true);
    return false;
  }
  auto* params = reinterpret_cast<internal::Courier_Deliver_ResponseParams_Data*>(message->mutable_payload());
  [[maybe_unused]] Courier_Deliver_ResponseParamsDataView view(params, message);
  bool success = true;
  uint32_t p_count{};
  p_count = view.count();
  if (!success) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kReadFailed, Courier::Name_, 0, true);
    return false;
  }
  *out_count_ = std::move(p_count);
  *result_ = true;
  return true;
}

Courier::ForwardCallback Courier_Forward_ProxyToResponder::CreateCallback(
    weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  // The proxy lives inside the callback: one allocation per request, not two.
  return base::BindOnce(
      [](Courier_Forward_ProxyToResponder&& proxy, std::string note) { proxy.Run(std::move(note)); },
      Courier_Forward_ProxyToResponder(message, std::move(responder)));
}

void Courier_Forward_ProxyToResponder::Run(std::string in_note) {
  weft::Message message(internal::kCourier_Forward_Name, reply_flags(), 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Courier_Forward_ResponseParams_Data> params(message);
  params.Allocate();
  {
    auto&& note_value = in_note;
    weft::internal::MessageFragment<weft::internal::String_Data> note_fragment(params.message());
    weft::internal::Serialize<weft::StringDataView>(note_value, note_fragment);
    params->note.Set(note_fragment.data());
  }
  SendResponse(message);
}

bool Courier_Forward_ForwardToCallback::Accept(weft::Message* message) {
  if (message->name() != internal::kCourier_Forward_Name) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kUnexpectedRequestId, Courier::Name_, 1, true);
    return false;
  }
  auto* params = reinterpret_cast<internal::Courier_Forward_ResponseParams_Data*>(message->mutable_payload());
  [[maybe_unused]] Courier_Forward_ResponseParamsDataView view(params, message);
  bool success = true;
  std::string p_note{};
  if (success && !view.ReadNote(&p_note))
    success = false;
  if (!success) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kReadFailed, Courier::Name_, 1, true);
    return false;
  }
  if (!callback_.is_null())
    std::move(callback_).Run(std::move(p_note));
  return true;
}

bool Courier_Forward_SyncResponseReader::Accept(weft::Message* message) {
  if (message->name() != internal::kCourier_Forward_Name) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kUnexpectedRequestId, Courier::Name_, 1, true);
    return false;
  }
  auto* params = reinterpret_cast<internal::Courier_Forward_ResponseParams_Data*>(message->mutable_payload());
  [[maybe_unused]] Courier_Forward_ResponseParamsDataView view(params, message);
  bool success = true;
  std::string p_note{};
  if (success && !view.ReadNote(&p_note))
    success = false;
  if (!success) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kReadFailed, Courier::Name_, 1, true);
    return false;
  }
  *out_note_ = std::move(p_note);
  *result_ = true;
  return true;
}

void CourierBlockingWaiter::Deliver(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, uint32_t* out_count) {
  base::RunLoop loop;
  auto done = [](base::RunLoop* loop, uint32_t* out_count, uint32_t count) {
    *out_count = std::move(count);
    loop->Quit();
  };
  proxy_->Deliver(std::move(in_file), std::move(in_channel), std::move(in_client), std::move(in_toy), base::BindOnce(done, base::Unretained(&loop), base::Unretained(out_count)));
  loop.Run();
}

void CourierBlockingWaiter::Forward(weft::PlatformHandle in_file, weft::ScopedMessagePipeHandle in_channel, weft::PendingRemote<::toy::wire::ToyClient> in_client, weft::PendingReceiver<::toy::wire::Toy> in_toy, std::string* out_note) {
  base::RunLoop loop;
  auto done = [](base::RunLoop* loop, std::string* out_note, std::string note) {
    *out_note = std::move(note);
    loop->Quit();
  };
  proxy_->Forward(std::move(in_file), std::move(in_channel), std::move(in_client), std::move(in_toy), base::BindOnce(done, base::Unretained(&loop), base::Unretained(out_note)));
  loop.Run();
}

uint32_t Toy::MessageToMethodHash(weft::Message& message) {
  switch (message.name()) {
    case internal::kToy_Ping_Name:
      return 0x1E2D3C4B;
    case internal::kToy_Add_Name:
      return 0x2B3C4D5E;
    case internal::kToy_Echo_Name:
      return 0x3C4D5E6F;
    case internal::kToy_Describe_Name:
      return 0x4D5E6F70;
    case internal::kToy_BindChild_Name:
      return 0x5E6F7081;
    case internal::kToy_SetClient_Name:
      return 0x6F708192;
    case internal::kToy_SendShape_Name:
      return 0x708192A3;
    case internal::kToy_SendLayers_Name:
      return 0x8192A3B4;
    case internal::kToy_SendLink_Name:
      return 0x92A3B4C5;
    case internal::kToy_SendEven_Name:
      return 0xA3B4C5D6;
  }
  return 0;
}

const char* Toy::MessageToMethodName(weft::Message& message) {
  return message.has_flag(weft::Message::kFlagIsResponse) ? "Receive weft reply"
                                                          : "Receive weft message";
}

bool Toy::Echo(std::string in_text, std::string* out_text) {
  return false;
}

bool Toy::Describe(::toy::wire::Scene in_scene, ::toy::wire::Scene* out_scene, uint32_t* out_point_count) {
  return false;
}

ToyProxy::ToyProxy(weft::MessageReceiverWithResponder* receiver)
    : receiver_(receiver) {}

void ToyProxy::Ping(int32_t in_value) {
  weft::Message message(internal::kToy_Ping_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_Ping_Params_Data> params(message);
  params.Allocate();
  params->value = in_value;
  weft::internal::SendMessageW(*receiver_, message);
}

void ToyProxy::Add(int32_t in_a, int32_t in_b, AddCallback callback) {
  weft::Message message(internal::kToy_Add_Name, weft::Message::kFlagExpectsResponse, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_Add_Params_Data> params(message);
  params.Allocate();
  params->a = in_a;
  params->b = in_b;
  std::unique_ptr<weft::MessageReceiver> responder(
      new Toy_Add_ForwardToCallback(std::move(callback)));
  weft::internal::SendMessageW(*receiver_, message, std::move(responder));
}

void ToyProxy::Echo(std::string in_text, EchoCallback callback) {
  weft::Message message(internal::kToy_Echo_Name, weft::Message::kFlagExpectsResponse, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_Echo_Params_Data> params(message);
  params.Allocate();
  {
    auto&& text_value = in_text;
    weft::internal::MessageFragment<weft::internal::String_Data> text_fragment(params.message());
    weft::internal::Serialize<weft::StringDataView>(text_value, text_fragment);
    params->text.Set(text_fragment.data());
  }
  std::unique_ptr<weft::MessageReceiver> responder(
      new Toy_Echo_ForwardToCallback(std::move(callback)));
  weft::internal::SendMessageW(*receiver_, message, std::move(responder));
}

bool ToyProxy::Echo(std::string in_text, std::string* out_text) {
  TRACE_EVENT0("wire", "Toy::Echo");
  weft::Message message(internal::kToy_Echo_Name, weft::Message::kFlagExpectsResponse | weft::Message::kFlagIsSync, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_Echo_Params_Data> params(message);
  params.Allocate();
  {
    auto&& text_value = in_text;
    weft::internal::MessageFragment<weft::internal::String_Data> text_fragment(params.message());
    weft::internal::Serialize<weft::StringDataView>(text_value, text_fragment);
    params->text.Set(text_fragment.data());
  }
  bool result = false;
  std::unique_ptr<weft::MessageReceiver> responder(new Toy_Echo_SyncResponseReader(&result, out_text));
  weft::internal::SendMessageW(*receiver_, message, std::move(responder));
  return result;
}

void ToyProxy::Describe(::toy::wire::Scene in_scene, DescribeCallback callback) {
  weft::Message message(internal::kToy_Describe_Name, weft::Message::kFlagExpectsResponse, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_Describe_Params_Data> params(message);
  params.Allocate();
  {
    auto&& scene_value = in_scene;
    weft::internal::MessageFragment<::toy::wire::internal::Scene_Data> scene_fragment(params.message());
    weft::internal::Serialize<::toy::wire::SceneDataView>(scene_value, scene_fragment);
    params->scene.Set(scene_fragment.data());
  }
  std::unique_ptr<weft::MessageReceiver> responder(
      new Toy_Describe_ForwardToCallback(std::move(callback)));
  weft::internal::SendMessageW(*receiver_, message, std::move(responder));
}

bool ToyProxy::Describe(::toy::wire::Scene in_scene, ::toy::wire::Scene* out_scene, uint32_t* out_point_count) {
  TRACE_EVENT0("wire", "Toy::Describe");
  weft::Message message(internal::kToy_Describe_Name, weft::Message::kFlagExpectsResponse | weft::Message::kFlagIsSync | weft::Message::kFlagNoInterrupt, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_Describe_Params_Data> params(message);
  params.Allocate();
  {
    auto&& scene_value = in_scene;
    weft::internal::MessageFragment<::toy::wire::internal::Scene_Data> scene_fragment(params.message());
    weft::internal::Serialize<::toy::wire::SceneDataView>(scene_value, scene_fragment);
    params->scene.Set(scene_fragment.data());
  }
  bool result = false;
  std::unique_ptr<weft::MessageReceiver> responder(new Toy_Describe_SyncResponseReader(&result, out_scene, out_point_count));
  weft::internal::SendMessageW(*receiver_, message, std::move(responder));
  return result;
}

void ToyProxy::BindChild(weft::PendingReceiver<::toy::wire::Toy> in_child) {
  weft::Message message(internal::kToy_BindChild_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_BindChild_Params_Data> params(message);
  params.Allocate();
  {
    auto&& child_value = in_child;
    weft::internal::SerializeHandleLike(child_value, params.message(), &params->child);
  }
  weft::internal::SendMessageW(*receiver_, message);
}

void ToyProxy::SetClient(weft::PendingRemote<::toy::wire::ToyClient> in_client) {
  weft::Message message(internal::kToy_SetClient_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_SetClient_Params_Data> params(message);
  params.Allocate();
  {
    auto&& client_value = in_client;
    weft::internal::SerializeHandleLike(client_value, params.message(), &params->client);
  }
  weft::internal::SendMessageW(*receiver_, message);
}

void ToyProxy::SendShape(::toy::wire::Shape in_shape, ::toy::wire::Color in_color, std::optional<::toy::wire::Shape> in_extra) {
  weft::Message message(internal::kToy_SendShape_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_SendShape_Params_Data> params(message);
  params.Allocate();
  {
    auto&& shape_value = in_shape;
    weft::internal::MessageFragment<::toy::wire::internal::Shape_Data> shape_fragment(params.message());
    shape_fragment.Claim(&params->shape);
    weft::internal::Serialize<::toy::wire::ShapeDataView>(shape_value, shape_fragment);
  }
  params->color = weft::internal::SerializeEnum<::toy::wire::Color>(in_color);
  {
    auto&& extra_value = in_extra;
    weft::internal::MessageFragment<::toy::wire::internal::Shape_Data> extra_fragment(params.message());
    extra_fragment.Claim(&params->extra);
    weft::internal::Serialize<::toy::wire::ShapeDataView>(extra_value, extra_fragment);
  }
  weft::internal::SendMessageW(*receiver_, message);
}

void ToyProxy::SendLayers(std::vector<::toy::wire::Layer> in_layers) {
  weft::Message message(internal::kToy_SendLayers_Name, 0, 0, 0, weft::Message::kCreateUnlimitedSize, nullptr);
  weft::internal::MessageFragment<internal::Toy_SendLayers_Params_Data> params(message);
  params.Allocate();
  {
    auto&& layers_value = in_layers;
    weft::internal::MessageFragment<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Layer_Data>>> layers_fragment(params.message());
    weft::internal::Serialize<weft::ArrayDataView<::toy::wire::LayerDataView>>(layers_value, layers_fragment);
    params->layers.Set(layers_fragment.data());
  }
  weft::internal::SendMessageW(*receiver_, message);
}

void ToyProxy::SendLink(::toy::wire::Link in_link) {
  weft::Message message(internal::kToy_SendLink_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_SendLink_Params_Data> params(message);
  params.Allocate();
  {
    auto&& link_value = in_link;
    weft::internal::MessageFragment<::toy::wire::internal::Link_Data> link_fragment(params.message());
    weft::internal::Serialize<::toy::wire::LinkDataView>(link_value, link_fragment);
    params->link.Set(link_fragment.data());
  }
  weft::internal::SendMessageW(*receiver_, message);
}

void ToyProxy::SendEven(toy::EvenNumber in_even, SendEvenCallback callback) {
  weft::Message message(internal::kToy_SendEven_Name, weft::Message::kFlagExpectsResponse, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_SendEven_Params_Data> params(message);
  params.Allocate();
  {
    auto&& even_value = in_even;
    weft::internal::MessageFragment<::toy::wire::internal::Even_Data> even_fragment(params.message());
    weft::internal::Serialize<::toy::wire::EvenDataView>(even_value, even_fragment);
    params->even.Set(even_fragment.data());
  }
  std::unique_ptr<weft::MessageReceiver> responder(
      new Toy_SendEven_ForwardToCallback(std::move(callback)));
  weft::internal::SendMessageW(*receiver_, message, std::move(responder));
}

bool ToyStubDispatch::Accept(Toy* impl, weft::Message* message) {
  switch (message->name()) {
    case internal::kToy_Ping_Name: {
      auto* params = reinterpret_cast<internal::Toy_Ping_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Toy_Ping_ParamsDataView view(params, message);
      bool success = true;
      int32_t p_value{};
      p_value = view.value();
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 0, false);
        return false;
      }
      impl->Ping(std::move(p_value));
      return true;
    }
    case internal::kToy_BindChild_Name: {
      auto* params = reinterpret_cast<internal::Toy_BindChild_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Toy_BindChild_ParamsDataView view(params, message);
      bool success = true;
      weft::PendingReceiver<::toy::wire::Toy> p_child{};
      if (success)
        p_child = view.TakeChild();
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 4, false);
        return false;
      }
      impl->BindChild(std::move(p_child));
      return true;
    }
    case internal::kToy_SetClient_Name: {
      auto* params = reinterpret_cast<internal::Toy_SetClient_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Toy_SetClient_ParamsDataView view(params, message);
      bool success = true;
      weft::PendingRemote<::toy::wire::ToyClient> p_client{};
      if (success)
        p_client = view.TakeClient();
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 5, false);
        return false;
      }
      impl->SetClient(std::move(p_client));
      return true;
    }
    case internal::kToy_SendShape_Name: {
      auto* params = reinterpret_cast<internal::Toy_SendShape_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Toy_SendShape_ParamsDataView view(params, message);
      bool success = true;
      ::toy::wire::Shape p_shape{};
      ::toy::wire::Color p_color{};
      std::optional<::toy::wire::Shape> p_extra{};
      if (success && !view.ReadShape(&p_shape))
        success = false;
      if (success && !view.ReadColor(&p_color))
        success = false;
      if (success && !view.ReadExtra(&p_extra))
        success = false;
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 6, false);
        return false;
      }
      impl->SendShape(std::move(p_shape), std::move(p_color), std::move(p_extra));
      return true;
    }
    case internal::kToy_SendLayers_Name: {
      auto* params = reinterpret_cast<internal::Toy_SendLayers_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Toy_SendLayers_ParamsDataView view(params, message);
      bool success = true;
      std::vector<::toy::wire::Layer> p_layers{};
      if (success && !view.ReadLayers(&p_layers))
        success = false;
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 7, false);
        return false;
      }
      impl->SendLayers(std::move(p_layers));
      return true;
    }
    case internal::kToy_SendLink_Name: {
      auto* params = reinterpret_cast<internal::Toy_SendLink_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Toy_SendLink_ParamsDataView view(params, message);
      bool success = true;
      ::toy::wire::Link p_link{};
      if (success && !view.ReadLink(&p_link))
        success = false;
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 8, false);
        return false;
      }
      impl->SendLink(std::move(p_link));
      return true;
    }
  }
  return false;
}

bool ToyStubDispatch::AcceptWithResponder(
    Toy* impl, weft::Message* message,
    std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  switch (message->name()) {
    case internal::kToy_Add_Name: {
      auto* params = reinterpret_cast<internal::Toy_Add_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Toy_Add_ParamsDataView view(params, message);
      bool success = true;
      int32_t p_a{};
      int32_t p_b{};
      p_a = view.a();
      p_b = view.b();
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 1, false);
        return false;
      }
      Toy::AddCallback callback =
          Toy_Add_ProxyToResponder::CreateCallback(*message, std::move(responder));
      impl->Add(std::move(p_a), std::move(p_b), std::move(callback));
      return true;
    }
    case internal::kToy_Echo_Name: {
      auto* params = reinterpret_cast<internal::Toy_Echo_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Toy_Echo_ParamsDataView view(params, message);
      bool success = true;
      std::string p_text{};
      if (success && !view.ReadText(&p_text))
        success = false;
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 2, false);
        return false;
      }
      Toy::EchoCallback callback =
          Toy_Echo_ProxyToResponder::CreateCallback(*message, std::move(responder));
      impl->Echo(std::move(p_text), std::move(callback));
      return true;
    }
    case internal::kToy_Describe_Name: {
      auto* params = reinterpret_cast<internal::Toy_Describe_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Toy_Describe_ParamsDataView view(params, message);
      bool success = true;
      ::toy::wire::Scene p_scene{};
      if (success && !view.ReadScene(&p_scene))
        success = false;
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 3, false);
        return false;
      }
      Toy::DescribeCallback callback =
          Toy_Describe_ProxyToResponder::CreateCallback(*message, std::move(responder));
      impl->Describe(std::move(p_scene), std::move(callback));
      return true;
    }
    case internal::kToy_SendEven_Name: {
      auto* params = reinterpret_cast<internal::Toy_SendEven_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Toy_SendEven_ParamsDataView view(params, message);
      bool success = true;
      toy::EvenNumber p_even{};
      if (success && !view.ReadEven(&p_even))
        success = false;
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 9, false);
        return false;
      }
      Toy::SendEvenCallback callback =
          Toy_SendEven_ProxyToResponder::CreateCallback(*message, std::move(responder));
      impl->SendEven(std::move(p_even), std::move(callback));
      return true;
    }
  }
  return false;
}

namespace {

constexpr weft::internal::GenericValidationInfo kToyValidationInfo[] = {
    {internal::kToy_Ping_Name, &internal::Toy_Ping_Params_Data::Validate, nullptr},
    {internal::kToy_Add_Name, &internal::Toy_Add_Params_Data::Validate, &internal::Toy_Add_ResponseParams_Data::Validate},
    {internal::kToy_Echo_Name, &internal::Toy_Echo_Params_Data::Validate, &internal::Toy_Echo_ResponseParams_Data::Validate},
    {internal::kToy_Describe_Name, &internal::Toy_Describe_Params_Data::Validate, &internal::Toy_Describe_ResponseParams_Data::Validate},
    {internal::kToy_BindChild_Name, &internal::Toy_BindChild_Params_Data::Validate, nullptr},
    {internal::kToy_SetClient_Name, &internal::Toy_SetClient_Params_Data::Validate, nullptr},
    {internal::kToy_SendShape_Name, &internal::Toy_SendShape_Params_Data::Validate, nullptr},
    {internal::kToy_SendLayers_Name, &internal::Toy_SendLayers_Params_Data::Validate, nullptr},
    {internal::kToy_SendLink_Name, &internal::Toy_SendLink_Params_Data::Validate, nullptr},
    {internal::kToy_SendEven_Name, &internal::Toy_SendEven_Params_Data::Validate, &internal::Toy_SendEven_ResponseParams_Data::Validate},
};

}  // namespace

bool ToyRequestValidator::Accept(weft::Message* message) {
  return weft::internal::ValidateRequestGeneric(message, Toy::Name_, kToyValidationInfo);
}

bool ToyResponseValidator::Accept(weft::Message* message) {
  return weft::internal::ValidateResponseGeneric(message, Toy::Name_, kToyValidationInfo);
}

Toy::AddCallback Toy_Add_ProxyToResponder::CreateCallback(
    weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  // The proxy lives inside the callback: one allocation per request, not two.
  return base::BindOnce(
      [](Toy_Add_ProxyToResponder&& proxy, int32_t sum) { proxy.Run(std::move(sum)); },
      Toy_Add_ProxyToResponder(message, std::move(responder)));
}

void Toy_Add_ProxyToResponder::Run(int32_t in_sum) {
  weft::Message message(internal::kToy_Add_Name, reply_flags(), 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_Add_ResponseParams_Data> params(message);
  params.Allocate();
  params->sum = in_sum;
  SendResponse(message);
}

bool Toy_Add_ForwardToCallback::Accept(weft::Message* message) {
  if (message->name() != internal::kToy_Add_Name) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kUnexpectedRequestId, Toy::Name_, 1, true);
    return false;
  }
  auto* params = reinterpret_cast<internal::Toy_Add_ResponseParams_Data*>(message->mutable_payload());
  [[maybe_unused]] Toy_Add_ResponseParamsDataView view(params, message);
  bool success = true;
  int32_t p_sum{};
  p_sum = view.sum();
  if (!success) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 1, true);
    return false;
  }
  if (!callback_.is_null())
    std::move(callback_).Run(std::move(p_sum));
  return true;
}

Toy::EchoCallback Toy_Echo_ProxyToResponder::CreateCallback(
    weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  // The proxy lives inside the callback: one allocation per request, not two.
  return base::BindOnce(
      [](Toy_Echo_ProxyToResponder&& proxy, std::string text) { proxy.Run(std::move(text)); },
      Toy_Echo_ProxyToResponder(message, std::move(responder)));
}

void Toy_Echo_ProxyToResponder::Run(std::string in_text) {
  weft::Message message(internal::kToy_Echo_Name, reply_flags(), 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_Echo_ResponseParams_Data> params(message);
  params.Allocate();
  {
    auto&& text_value = in_text;
    weft::internal::MessageFragment<weft::internal::String_Data> text_fragment(params.message());
    weft::internal::Serialize<weft::StringDataView>(text_value, text_fragment);
    params->text.Set(text_fragment.data());
  }
  SendResponse(message);
}

bool Toy_Echo_ForwardToCallback::Accept(weft::Message* message) {
  if (message->name() != internal::kToy_Echo_Name) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kUnexpectedRequestId, Toy::Name_, 2, true);
    return false;
  }
  auto* params = reinterpret_cast<internal::Toy_Echo_ResponseParams_Data*>(message->mutable_payload());
  [[maybe_unused]] Toy_Echo_ResponseParamsDataView view(params, message);
  bool success = true;
  std::string p_text{};
  if (success && !view.ReadText(&p_text))
    success = false;
  if (!success) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 2, true);
    return false;
  }
  if (!callback_.is_null())
    std::move(callback_).Run(std::move(p_text));
  return true;
}

bool Toy_Echo_SyncResponseReader::Accept(weft::Message* message) {
  if (message->name() != internal::kToy_Echo_Name) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kUnexpectedRequestId, Toy::Name_, 2, true);
    return false;
  }
  auto* params = reinterpret_cast<internal::Toy_Echo_ResponseParams_Data*>(message->mutable_payload());
  [[maybe_unused]] Toy_Echo_ResponseParamsDataView view(params, message);
  bool success = true;
  std::string p_text{};
  if (success && !view.ReadText(&p_text))
    success = false;
  if (!success) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 2, true);
    return false;
  }
  *out_text_ = std::move(p_text);
  *result_ = true;
  return true;
}

Toy::DescribeCallback Toy_Describe_ProxyToResponder::CreateCallback(
    weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  // The proxy lives inside the callback: one allocation per request, not two.
  return base::BindOnce(
      [](Toy_Describe_ProxyToResponder&& proxy, ::toy::wire::Scene scene, uint32_t point_count) { proxy.Run(std::move(scene), std::move(point_count)); },
      Toy_Describe_ProxyToResponder(message, std::move(responder)));
}

void Toy_Describe_ProxyToResponder::Run(::toy::wire::Scene in_scene, uint32_t in_point_count) {
  weft::Message message(internal::kToy_Describe_Name, reply_flags(), 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_Describe_ResponseParams_Data> params(message);
  params.Allocate();
  {
    auto&& scene_value = in_scene;
    weft::internal::MessageFragment<::toy::wire::internal::Scene_Data> scene_fragment(params.message());
    weft::internal::Serialize<::toy::wire::SceneDataView>(scene_value, scene_fragment);
    params->scene.Set(scene_fragment.data());
  }
  params->point_count = in_point_count;
  SendResponse(message);
}

bool Toy_Describe_ForwardToCallback::Accept(weft::Message* message) {
  if (message->name() != internal::kToy_Describe_Name) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kUnexpectedRequestId, Toy::Name_, 3, true);
    return false;
  }
  auto* params = reinterpret_cast<internal::Toy_Describe_ResponseParams_Data*>(message->mutable_payload());
  [[maybe_unused]] Toy_Describe_ResponseParamsDataView view(params, message);
  bool success = true;
  ::toy::wire::Scene p_scene{};
  uint32_t p_point_count{};
  if (success && !view.ReadScene(&p_scene))
    success = false;
  p_point_count = view.point_count();
  if (!success) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 3, true);
    return false;
  }
  if (!callback_.is_null())
    std::move(callback_).Run(std::move(p_scene), std::move(p_point_count));
  return true;
}

bool Toy_Describe_SyncResponseReader::Accept(weft::Message* message) {
  if (message->name() != internal::kToy_Describe_Name) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kUnexpectedRequestId, Toy::Name_, 3, true);
    return false;
  }
  auto* params = reinterpret_cast<internal::Toy_Describe_ResponseParams_Data*>(message->mutable_payload());
  [[maybe_unused]] Toy_Describe_ResponseParamsDataView view(params, message);
  bool success = true;
  ::toy::wire::Scene p_scene{};
  uint32_t p_point_count{};
  if (success && !view.ReadScene(&p_scene))
    success = false;
  p_point_count = view.point_count();
  if (!success) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 3, true);
    return false;
  }
  *out_scene_ = std::move(p_scene);
  *out_point_count_ = std::move(p_point_count);
  *result_ = true;
  return true;
}

Toy::SendEvenCallback Toy_SendEven_ProxyToResponder::CreateCallback(
    weft::Message& message, std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  // The proxy lives inside the callback: one allocation per request, not two.
  return base::BindOnce(
      [](Toy_SendEven_ProxyToResponder&& proxy, bool accepted) { proxy.Run(std::move(accepted)); },
      Toy_SendEven_ProxyToResponder(message, std::move(responder)));
}

void Toy_SendEven_ProxyToResponder::Run(bool in_accepted) {
  weft::Message message(internal::kToy_SendEven_Name, reply_flags(), 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Toy_SendEven_ResponseParams_Data> params(message);
  params.Allocate();
  params->bits_8_ |= static_cast<uint8_t>((in_accepted ? 1u : 0u) << 0);
  SendResponse(message);
}

bool Toy_SendEven_ForwardToCallback::Accept(weft::Message* message) {
  if (message->name() != internal::kToy_SendEven_Name) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kUnexpectedRequestId, Toy::Name_, 9, true);
    return false;
  }
  auto* params = reinterpret_cast<internal::Toy_SendEven_ResponseParams_Data*>(message->mutable_payload());
  [[maybe_unused]] Toy_SendEven_ResponseParamsDataView view(params, message);
  bool success = true;
  bool p_accepted{};
  p_accepted = view.accepted();
  if (!success) {
    weft::internal::ReportValidationErrorForMessage(
        message, weft::internal::ValidationError::kReadFailed, Toy::Name_, 9, true);
    return false;
  }
  if (!callback_.is_null())
    std::move(callback_).Run(std::move(p_accepted));
  return true;
}

void ToyBlockingWaiter::Add(int32_t in_a, int32_t in_b, int32_t* out_sum) {
  base::RunLoop loop;
  auto done = [](base::RunLoop* loop, int32_t* out_sum, int32_t sum) {
    *out_sum = std::move(sum);
    loop->Quit();
  };
  proxy_->Add(std::move(in_a), std::move(in_b), base::BindOnce(done, base::Unretained(&loop), base::Unretained(out_sum)));
  loop.Run();
}

void ToyBlockingWaiter::Echo(std::string in_text, std::string* out_text) {
  base::RunLoop loop;
  auto done = [](base::RunLoop* loop, std::string* out_text, std::string text) {
    *out_text = std::move(text);
    loop->Quit();
  };
  proxy_->Echo(std::move(in_text), base::BindOnce(done, base::Unretained(&loop), base::Unretained(out_text)));
  loop.Run();
}

void ToyBlockingWaiter::Describe(::toy::wire::Scene in_scene, ::toy::wire::Scene* out_scene, uint32_t* out_point_count) {
  base::RunLoop loop;
  auto done = [](base::RunLoop* loop, ::toy::wire::Scene* out_scene, uint32_t* out_point_count, ::toy::wire::Scene scene, uint32_t point_count) {
    *out_scene = std::move(scene);
    *out_point_count = std::move(point_count);
    loop->Quit();
  };
  proxy_->Describe(std::move(in_scene), base::BindOnce(done, base::Unretained(&loop), base::Unretained(out_scene), base::Unretained(out_point_count)));
  loop.Run();
}

void ToyBlockingWaiter::SendEven(toy::EvenNumber in_even, bool* out_accepted) {
  base::RunLoop loop;
  auto done = [](base::RunLoop* loop, bool* out_accepted, bool accepted) {
    *out_accepted = std::move(accepted);
    loop->Quit();
  };
  proxy_->SendEven(std::move(in_even), base::BindOnce(done, base::Unretained(&loop), base::Unretained(out_accepted)));
  loop.Run();
}

uint32_t Host::MessageToMethodHash(weft::Message& message) {
  switch (message.name()) {
    case internal::kHost_AddGuest_Name:
      return 0xB4C5D6E7;
    case internal::kHost_AddGuests_Name:
      return 0xC5D6E7F8;
    case internal::kHost_Mark_Name:
      return 0xD6E7F809;
  }
  return 0;
}

const char* Host::MessageToMethodName(weft::Message& message) {
  return message.has_flag(weft::Message::kFlagIsResponse) ? "Receive weft reply"
                                                          : "Receive weft message";
}

HostProxy::HostProxy(weft::MessageReceiverWithResponder* receiver)
    : receiver_(receiver) {}

void HostProxy::AddGuest(weft::PendingAssociatedReceiver<::toy::wire::Toy> in_guest) {
  weft::Message message(internal::kHost_AddGuest_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Host_AddGuest_Params_Data> params(message);
  params.Allocate();
  {
    auto&& guest_value = in_guest;
    weft::internal::SerializeHandleLike(guest_value, params.message(), &params->guest);
  }
  weft::internal::SendMessageW(*receiver_, message);
}

void HostProxy::AddGuests(weft::PendingAssociatedReceiver<::toy::wire::Toy> in_first, weft::PendingAssociatedReceiver<::toy::wire::Toy> in_second) {
  weft::Message message(internal::kHost_AddGuests_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Host_AddGuests_Params_Data> params(message);
  params.Allocate();
  {
    auto&& first_value = in_first;
    weft::internal::SerializeHandleLike(first_value, params.message(), &params->first);
  }
  {
    auto&& second_value = in_second;
    weft::internal::SerializeHandleLike(second_value, params.message(), &params->second);
  }
  weft::internal::SendMessageW(*receiver_, message);
}

void HostProxy::Mark(int32_t in_value) {
  weft::Message message(internal::kHost_Mark_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Host_Mark_Params_Data> params(message);
  params.Allocate();
  params->value = in_value;
  weft::internal::SendMessageW(*receiver_, message);
}

bool HostStubDispatch::Accept(Host* impl, weft::Message* message) {
  switch (message->name()) {
    case internal::kHost_AddGuest_Name: {
      auto* params = reinterpret_cast<internal::Host_AddGuest_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Host_AddGuest_ParamsDataView view(params, message);
      bool success = true;
      weft::PendingAssociatedReceiver<::toy::wire::Toy> p_guest{};
      if (success)
        p_guest = view.TakeGuest();
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Host::Name_, 0, false);
        return false;
      }
      impl->AddGuest(std::move(p_guest));
      return true;
    }
    case internal::kHost_AddGuests_Name: {
      auto* params = reinterpret_cast<internal::Host_AddGuests_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Host_AddGuests_ParamsDataView view(params, message);
      bool success = true;
      weft::PendingAssociatedReceiver<::toy::wire::Toy> p_first{};
      weft::PendingAssociatedReceiver<::toy::wire::Toy> p_second{};
      if (success)
        p_first = view.TakeFirst();
      if (success)
        p_second = view.TakeSecond();
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Host::Name_, 1, false);
        return false;
      }
      impl->AddGuests(std::move(p_first), std::move(p_second));
      return true;
    }
    case internal::kHost_Mark_Name: {
      auto* params = reinterpret_cast<internal::Host_Mark_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Host_Mark_ParamsDataView view(params, message);
      bool success = true;
      int32_t p_value{};
      p_value = view.value();
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Host::Name_, 2, false);
        return false;
      }
      impl->Mark(std::move(p_value));
      return true;
    }
  }
  return false;
}

bool HostStubDispatch::AcceptWithResponder(
    Host* impl, weft::Message* message,
    std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  return false;
}

namespace {

constexpr weft::internal::GenericValidationInfo kHostValidationInfo[] = {
    {internal::kHost_AddGuest_Name, &internal::Host_AddGuest_Params_Data::Validate, nullptr},
    {internal::kHost_AddGuests_Name, &internal::Host_AddGuests_Params_Data::Validate, nullptr},
    {internal::kHost_Mark_Name, &internal::Host_Mark_Params_Data::Validate, nullptr},
};

}  // namespace

bool HostRequestValidator::Accept(weft::Message* message) {
  return weft::internal::ValidateRequestGeneric(message, Host::Name_, kHostValidationInfo);
}

uint32_t Palette::MessageToMethodHash(weft::Message& message) {
  switch (message.name()) {
    case internal::kPalette_Paint_Name:
      return 0xF8091A2B;
  }
  return 0;
}

const char* Palette::MessageToMethodName(weft::Message& message) {
  return message.has_flag(weft::Message::kFlagIsResponse) ? "Receive weft reply"
                                                          : "Receive weft message";
}

PaletteProxy::PaletteProxy(weft::MessageReceiverWithResponder* receiver)
    : receiver_(receiver) {}

void PaletteProxy::Paint(::toy::wire::Mark in_mark, std::vector<::toy::wire::Swatch> in_swatches) {
  weft::Message message(internal::kPalette_Paint_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Palette_Paint_Params_Data> params(message);
  params.Allocate();
  {
    auto&& mark_value = in_mark;
    weft::internal::MessageFragment<::toy::wire::internal::Mark_Data> mark_fragment(params.message());
    mark_fragment.Claim(&params->mark);
    weft::internal::Serialize<::toy::wire::MarkDataView>(mark_value, mark_fragment);
  }
  {
    auto&& swatches_value = in_swatches;
    weft::internal::MessageFragment<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Swatch_Data>>> swatches_fragment(params.message());
    weft::internal::Serialize<weft::ArrayDataView<::toy::wire::SwatchDataView>>(swatches_value, swatches_fragment);
    params->swatches.Set(swatches_fragment.data());
  }
  weft::internal::SendMessageW(*receiver_, message);
}

bool PaletteStubDispatch::Accept(Palette* impl, weft::Message* message) {
  switch (message->name()) {
    case internal::kPalette_Paint_Name: {
      auto* params = reinterpret_cast<internal::Palette_Paint_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Palette_Paint_ParamsDataView view(params, message);
      bool success = true;
      ::toy::wire::Mark p_mark{};
      std::vector<::toy::wire::Swatch> p_swatches{};
      if (success && !view.ReadMark(&p_mark))
        success = false;
      if (success && !view.ReadSwatches(&p_swatches))
        success = false;
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Palette::Name_, 0, false);
        return false;
      }
      impl->Paint(std::move(p_mark), std::move(p_swatches));
      return true;
    }
  }
  return false;
}

bool PaletteStubDispatch::AcceptWithResponder(
    Palette* impl, weft::Message* message,
    std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  return false;
}

namespace {

constexpr weft::internal::GenericValidationInfo kPaletteValidationInfo[] = {
    {internal::kPalette_Paint_Name, &internal::Palette_Paint_Params_Data::Validate, nullptr},
};

}  // namespace

bool PaletteRequestValidator::Accept(weft::Message* message) {
  return weft::internal::ValidateRequestGeneric(message, Palette::Name_, kPaletteValidationInfo);
}

uint32_t Ruler::MessageToMethodHash(weft::Message& message) {
  switch (message.name()) {
    case internal::kRuler_Measure_Name:
      return 0xE7F8091A;
    case internal::kRuler_Place_Name:
      return 0xE8F90A1B;
  }
  return 0;
}

const char* Ruler::MessageToMethodName(weft::Message& message) {
  return message.has_flag(weft::Message::kFlagIsResponse) ? "Receive weft reply"
                                                          : "Receive weft message";
}

RulerProxy::RulerProxy(weft::MessageReceiverWithResponder* receiver)
    : receiver_(receiver) {}

void RulerProxy::Measure(::toy::wire::Point in_origin, ::toy::wire::Segment in_segment, std::optional<::toy::wire::Point> in_mark) {
  weft::Message message(internal::kRuler_Measure_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Ruler_Measure_Params_Data> params(message);
  params.Allocate();
  {
    auto&& origin_value = in_origin;
    weft::internal::MessageFragment<::toy::wire::internal::Point_Data> origin_fragment(params.message());
    weft::internal::Serialize<::toy::wire::PointDataView>(origin_value, origin_fragment);
    params->origin.Set(origin_fragment.data());
  }
  {
    auto&& segment_value = in_segment;
    weft::internal::MessageFragment<::toy::wire::internal::Segment_Data> segment_fragment(params.message());
    weft::internal::Serialize<::toy::wire::SegmentDataView>(segment_value, segment_fragment);
    params->segment.Set(segment_fragment.data());
  }
  {
    auto&& mark_value = in_mark;
    weft::internal::MessageFragment<::toy::wire::internal::Point_Data> mark_fragment(params.message());
    weft::internal::Serialize<::toy::wire::PointDataView>(mark_value, mark_fragment);
    params->mark.Set(mark_fragment.data());
  }
  weft::internal::SendMessageW(*receiver_, message);
}

void RulerProxy::Place(std::vector<::toy::wire::Pin> in_pins) {
  weft::Message message(internal::kRuler_Place_Name, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<internal::Ruler_Place_Params_Data> params(message);
  params.Allocate();
  {
    auto&& pins_value = in_pins;
    weft::internal::MessageFragment<weft::internal::Array_Data<weft::internal::Pointer<::toy::wire::internal::Pin_Data>>> pins_fragment(params.message());
    weft::internal::Serialize<weft::ArrayDataView<::toy::wire::PinDataView>>(pins_value, pins_fragment);
    params->pins.Set(pins_fragment.data());
  }
  weft::internal::SendMessageW(*receiver_, message);
}

bool RulerStubDispatch::Accept(Ruler* impl, weft::Message* message) {
  switch (message->name()) {
    case internal::kRuler_Measure_Name: {
      auto* params = reinterpret_cast<internal::Ruler_Measure_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Ruler_Measure_ParamsDataView view(params, message);
      bool success = true;
      ::toy::wire::Point p_origin{};
      ::toy::wire::Segment p_segment{};
      std::optional<::toy::wire::Point> p_mark{};
      if (success && !view.ReadOrigin(&p_origin))
        success = false;
      if (success && !view.ReadSegment(&p_segment))
        success = false;
      if (success && !view.ReadMark(&p_mark))
        success = false;
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Ruler::Name_, 0, false);
        return false;
      }
      impl->Measure(std::move(p_origin), std::move(p_segment), std::move(p_mark));
      return true;
    }
    case internal::kRuler_Place_Name: {
      auto* params = reinterpret_cast<internal::Ruler_Place_Params_Data*>(message->mutable_payload());
      [[maybe_unused]] Ruler_Place_ParamsDataView view(params, message);
      bool success = true;
      std::vector<::toy::wire::Pin> p_pins{};
      if (success && !view.ReadPins(&p_pins))
        success = false;
      if (!success) {
        weft::internal::ReportValidationErrorForMessage(
            message, weft::internal::ValidationError::kReadFailed, Ruler::Name_, 1, false);
        return false;
      }
      impl->Place(std::move(p_pins));
      return true;
    }
  }
  return false;
}

bool RulerStubDispatch::AcceptWithResponder(
    Ruler* impl, weft::Message* message,
    std::unique_ptr<weft::MessageReceiverWithStatus> responder) {
  return false;
}

namespace {

constexpr weft::internal::GenericValidationInfo kRulerValidationInfo[] = {
    {internal::kRuler_Measure_Name, &internal::Ruler_Measure_Params_Data::Validate, nullptr},
    {internal::kRuler_Place_Name, &internal::Ruler_Place_Params_Data::Validate, nullptr},
};

}  // namespace

bool RulerRequestValidator::Accept(weft::Message* message) {
  return weft::internal::ValidateRequestGeneric(message, Ruler::Name_, kRulerValidationInfo);
}

}  // namespace toy::wire
