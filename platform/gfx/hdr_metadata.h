#ifndef PLATFORM_GFX_HDR_METADATA_H_
#define PLATFORM_GFX_HDR_METADATA_H_

#include <cstdint>

#include "platform/gfx/geometry/point_f.h"

namespace gfx {

// The mastering display's colour volume: chromaticities and luminance range in nits.
struct ColorVolumeMetadata {
  PointF primary_r;
  PointF primary_g;
  PointF primary_b;
  PointF white_point;
  float luminance_max = 0.f;
  float luminance_min = 0.f;

  friend bool operator==(const ColorVolumeMetadata&, const ColorVolumeMetadata&) = default;
};

// Static HDR metadata of a video stream, passed through to the output.
struct HDRMetadata {
  ColorVolumeMetadata color_volume_metadata;
  // Light levels in nits; 0 when unknown.
  uint32_t max_content_light_level = 0;
  uint32_t max_frame_average_light_level = 0;

  friend bool operator==(const HDRMetadata&, const HDRMetadata&) = default;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_HDR_METADATA_H_
