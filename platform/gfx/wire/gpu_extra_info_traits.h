/*
 * Describes to the wire layer how GpuExtraInfo and its driver features are written and read. The
 * accessors hand out references into the input, so nothing is copied here and the input must
 * outlive their use. Each Read fills the output in place and reports whether every field could be
 * read.
 */
#ifndef PLATFORM_GFX_WIRE_GPU_EXTRA_INFO_TRAITS_H_
#define PLATFORM_GFX_WIRE_GPU_EXTRA_INFO_TRAITS_H_

#include <string>
#include <vector>

#include "platform/gfx/gpu_extra_info.h"
#include "platform/gfx/wire/gpu_extra_info.weft-shared.h"

namespace weft {

template <>
struct StructTraits<gfx::wire::DriverFeatureDataView, gfx::DriverFeature> {
  static const std::string& name(const gfx::DriverFeature& input) { return input.name; }
  static const std::string& category(const gfx::DriverFeature& input) { return input.category; }
  static const std::string& description(const gfx::DriverFeature& input) {
    return input.description;
  }
  static const std::string& status(const gfx::DriverFeature& input) { return input.status; }
  static bool Read(gfx::wire::DriverFeatureDataView data, gfx::DriverFeature* output) {
    // Reading stops at the first field that fails, so after false the output may be partly filled
    // and should be dropped.
    return data.ReadName(&output->name) && data.ReadCategory(&output->category) &&
           data.ReadDescription(&output->description) && data.ReadStatus(&output->status);
  }
};

template <>
struct StructTraits<gfx::wire::GpuExtraInfoDataView, gfx::GpuExtraInfo> {
  static const std::vector<gfx::DriverFeature>& driver_features(const gfx::GpuExtraInfo& input) {
    return input.driver_features;
  }
  static bool Read(gfx::wire::GpuExtraInfoDataView data, gfx::GpuExtraInfo* output) {
    return data.ReadDriverFeatures(&output->driver_features);
  }
};

}  // namespace weft

#endif  // PLATFORM_GFX_WIRE_GPU_EXTRA_INFO_TRAITS_H_
