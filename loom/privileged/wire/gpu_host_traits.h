#ifndef LOOM_PRIVILEGED_WIRE_GPU_HOST_TRAITS_H_
#define LOOM_PRIVILEGED_WIRE_GPU_HOST_TRAITS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "loom/privileged/wire/gpu_host.weft-shared.h"
#include "platform/gfx/gpu_extra_info.h"
#include "platform/gpu/error.h"
#include "platform/gpu/overlay_info.h"
#include "platform/url/gurl.h"

namespace weft {

// A reason outside 0 to 6 travels as UNKNOWN; a received value above 6 is refused.
template <>
struct EnumTraits<loom::wire::ContextLostReason, gpu::error::ContextLostReason> {
  static loom::wire::ContextLostReason ToWire(gpu::error::ContextLostReason input) {
    const auto value = static_cast<int32_t>(input);
    return value >= 0 && value <= gpu::error::kContextLostReasonLast
               ? static_cast<loom::wire::ContextLostReason>(value)
               : loom::wire::ContextLostReason::UNKNOWN;
  }
  static bool FromWire(loom::wire::ContextLostReason input,
                       gpu::error::ContextLostReason* output) {
    const auto value = static_cast<int32_t>(input);
    if (value < 0 || value > gpu::error::kContextLostReasonLast) return false;
    *output = static_cast<gpu::error::ContextLostReason>(value);
    return true;
  }
};

template <>
struct StructTraits<loom::wire::UrlDataView, GURL> {
  static const std::string& url(const GURL& input) { return input.spec(); }
  static bool Read(loom::wire::UrlDataView data, GURL* output) {
    std::string spec;
    if (!data.ReadUrl(&spec)) return false;
    *output = GURL(std::move(spec));
    return true;
  }
};

template <>
struct StructTraits<loom::wire::OverlayInfoDataView, gpu::OverlayInfo> {
  static bool direct_composition(const gpu::OverlayInfo& input) {
    return input.direct_composition;
  }
  static bool supports_overlays(const gpu::OverlayInfo& input) { return input.supports_overlays; }
  static int32_t yuy2_overlay_support(const gpu::OverlayInfo& input) {
    return static_cast<int32_t>(input.yuy2_overlay_support);
  }
  static int32_t nv12_overlay_support(const gpu::OverlayInfo& input) {
    return static_cast<int32_t>(input.nv12_overlay_support);
  }
  static int32_t bgra8_overlay_support(const gpu::OverlayInfo& input) {
    return static_cast<int32_t>(input.bgra8_overlay_support);
  }
  static int32_t rgb10a2_overlay_support(const gpu::OverlayInfo& input) {
    return static_cast<int32_t>(input.rgb10a2_overlay_support);
  }
  // A support value outside the known ones is refused.
  static bool Read(loom::wire::OverlayInfoDataView data, gpu::OverlayInfo* output) {
    const int32_t values[] = {data.yuy2_overlay_support(), data.nv12_overlay_support(),
                              data.bgra8_overlay_support(), data.rgb10a2_overlay_support()};
    for (int32_t value : values) {
      if (value < 0 || value > static_cast<int32_t>(gpu::OverlaySupport::kSoftware)) return false;
    }
    output->direct_composition = data.direct_composition();
    output->supports_overlays = data.supports_overlays();
    output->yuy2_overlay_support = static_cast<gpu::OverlaySupport>(values[0]);
    output->nv12_overlay_support = static_cast<gpu::OverlaySupport>(values[1]);
    output->bgra8_overlay_support = static_cast<gpu::OverlaySupport>(values[2]);
    output->rgb10a2_overlay_support = static_cast<gpu::OverlaySupport>(values[3]);
    return true;
  }
};

template <>
struct StructTraits<loom::wire::DriverFeatureDataView, gfx::DriverFeature> {
  static const std::string& name(const gfx::DriverFeature& input) { return input.name; }
  static const std::string& category(const gfx::DriverFeature& input) { return input.category; }
  static const std::string& description(const gfx::DriverFeature& input) {
    return input.description;
  }
  static const std::string& status(const gfx::DriverFeature& input) { return input.status; }
  static bool Read(loom::wire::DriverFeatureDataView data, gfx::DriverFeature* output) {
    return data.ReadName(&output->name) && data.ReadCategory(&output->category) &&
           data.ReadDescription(&output->description) && data.ReadStatus(&output->status);
  }
};

template <>
struct StructTraits<loom::wire::GpuExtraInfoDataView, gfx::GpuExtraInfo> {
  static const std::vector<gfx::DriverFeature>& driver_features(const gfx::GpuExtraInfo& input) {
    return input.driver_features;
  }
  static bool Read(loom::wire::GpuExtraInfoDataView data, gfx::GpuExtraInfo* output) {
    return data.ReadDriverFeatures(&output->driver_features);
  }
};

}  // namespace weft

#endif  // LOOM_PRIVILEGED_WIRE_GPU_HOST_TRAITS_H_
