/*
 * Maps resource types between their loom form and their wire form. For writing, static accessors
 * named after the wire fields supply the values; for reading, Read() or FromWire() fills the
 * output and returns false to refuse the input. The readers nest: a resource's Read() goes through
 * the id and format traits here, and a refusal in either one refuses the whole resource. Only the
 * two larger readers and the fence accessor are defined out of line.
 */
#ifndef LOOM_PUBLIC_CPP_COMPOSITING_RESOURCE_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_RESOURCE_TRAITS_H_

#include <cstdint>
#include <optional>

#include "loom/public/wire/resources.weft-shared.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/frame/resources/resource_settings.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/gfx/wire/color_space_traits.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/gfx/wire/presentation_traits.h"
#include "platform/gpu/wire/mailbox_traits.h"

// Resource readers. Their refusals leave no failure text: they surface as the read failure of
// the enclosing message.
namespace weft {

template <>
struct EnumTraits<loom::wire::ResourceFormat, loom::ResourceFormat> {
  // Values beyond the known formats travel as RGBA_8888.
  static loom::wire::ResourceFormat ToWire(loom::ResourceFormat input) {
    // The comparison is unsigned, so a negative value counts as too large as well. BGRA_8888 keeps
    // its number, 2, while a value of 40 is written as 0, RGBA_8888. The plain cast relies on both
    // enums numbering the formats alike.
    const uint32_t value = static_cast<uint32_t>(input);
    return value <= static_cast<uint32_t>(loom::RESOURCE_FORMAT_MAX) ? static_cast<loom::wire::ResourceFormat>(value)
                                              : loom::wire::ResourceFormat::RGBA_8888;
  }
  static bool FromWire(loom::wire::ResourceFormat input, loom::ResourceFormat* output) {
    const uint32_t value = static_cast<uint32_t>(input);
    // Checked before the cast, so a refused number leaves the output untouched.
    if (value > static_cast<uint32_t>(loom::RESOURCE_FORMAT_MAX)) return false;
    *output = static_cast<loom::ResourceFormat>(value);
    return true;
  }
};

// Ids of the compositor's own resources (kReservedResourceIdRangeStart and up) are refused.
template <>
struct StructTraits<loom::wire::ResourceIdDataView, loom::ResourceId> {
  // Writing applies no range check; a reserved id goes out as it is and is refused by the reader.
  static uint32_t value(loom::ResourceId id) { return id.GetUnsafeValue(); }
  static bool Read(loom::wire::ResourceIdDataView data, loom::ResourceId* output) {
    // The start of the range is itself reserved: 0xFFFFF446 is the last id accepted, and
    // 0xFFFFF447 up to 0xFFFFFFFF are refused.
    if (data.value() >= loom::kReservedResourceIdRangeStart.GetUnsafeValue()) return false;
    *output = loom::ResourceId::FromUnsafeValue(data.value());
    return true;
  }
};

template <>
struct StructTraits<loom::wire::TransferableResourceDataView, loom::TransferableResource> {
  using Resource = loom::TransferableResource;
  static loom::ResourceId id(const Resource& r) { return r.id; }
  static loom::ResourceFormat format(const Resource& r) { return r.format; }
  static uint32_t filter(const Resource& r) { return r.filter; }
  // This and the other reference accessors point into the resource, so it has to stay alive and
  // unchanged while it is being written.
  static const gfx::Size& size(const Resource& r) { return r.size; }
  static const gpu::MailboxHolder& mailbox_holder(const Resource& r) { return r.mailbox_holder; }
  static bool read_lock_fences_enabled(const Resource& r) { return r.read_lock_fences_enabled; }
  static bool is_software(const Resource& r) { return r.is_software; }
  static bool is_overlay_candidate(const Resource& r) { return r.is_overlay_candidate; }
  // Never carried.
  static bool is_backed_by_surface_texture(const Resource& r) { return false; }
  static bool wants_promotion_hint(const Resource& r) { return r.wants_promotion_hint; }
  static const gfx::ColorSpace& color_space(const Resource& r) { return r.color_space; }
  // Like ycbcr_info, this may be empty, in which case its pointer on the wire stays null.
  static const std::optional<gfx::HDRMetadata>& hdr_metadata(const Resource& r) {
    return r.hdr_metadata;
  }
  static const std::optional<gpu::VulkanYCbCrInfo>& ycbcr_info(const Resource& r) {
    return r.ycbcr_info;
  }
  static bool Read(loom::wire::TransferableResourceDataView data, Resource* output);
};

// Unlike a transferable resource, this one must be mutable to be written, since writing takes the
// fence out of it. A resource that carries a fence can therefore be written only once with that
// fence.
template <>
struct StructTraits<loom::wire::ReturnedResourceDataView, loom::ReturnedResource> {
  using Resource = loom::ReturnedResource;
  static loom::ResourceId id(const Resource& r) { return r.id; }
  static const gpu::SyncToken& sync_token(const Resource& r) { return r.sync_token; }
  // Gives up the fence; a null fence is not written.
  static std::optional<gfx::GpuFenceHandle> release_fence(Resource& r);
  // Signed and not range-checked in either direction: -3 arrives as -3.
  static int32_t count(const Resource& r) { return r.count; }
  static bool lost(const Resource& r) { return r.lost; }
  static bool Read(loom::wire::ReturnedResourceDataView data, Resource* output);
};

template <>
struct StructTraits<loom::wire::ResourceSettingsDataView, loom::ResourceSettings> {
  static bool use_gpu_memory_buffer_resources(const loom::ResourceSettings& s) {
    return s.use_gpu_memory_buffer_resources;
  }
  static bool Read(loom::wire::ResourceSettingsDataView data, loom::ResourceSettings* output) {
    // A single flag has no illegal value, so this reader cannot refuse.
    output->use_gpu_memory_buffer_resources = data.use_gpu_memory_buffer_resources();
    return true;
  }
};

}  // namespace weft

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_RESOURCE_TRAITS_H_
