/*
 * Maps colour spaces and HDR metadata to and from their wire views. The static getters supply the
 * field values for writing, and Read rebuilds the value and returns false when a part is refused.
 * The readers nest: HDR metadata reads its colour volume through the reader above it, which in
 * turn takes its points from the geometry traits. Only the colour space reader builds its result
 * aside; the two metadata readers fill the output in place.
 */
#ifndef PLATFORM_GFX_WIRE_COLOR_SPACE_TRAITS_H_
#define PLATFORM_GFX_WIRE_COLOR_SPACE_TRAITS_H_

#include <cstdint>

#include "platform/gfx/color_space.h"
#include "platform/gfx/hdr_metadata.h"
#include "platform/gfx/wire/color_space.weft-shared.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/weft/fixed_array_serialization.h"

namespace weft {

// Ids beyond their enum's range are refused.
template <>
struct StructTraits<gfx::wire::ColorSpaceDataView, gfx::ColorSpace> {
  // The ids are widened to uint32_t, the same type in which Read compares them with their enum's
  // limit.
  static uint32_t primaries(const gfx::ColorSpace& c) {
    return static_cast<uint32_t>(c.primaries());
  }
  static uint32_t transfer(const gfx::ColorSpace& c) { return static_cast<uint32_t>(c.transfer()); }
  static uint32_t matrix(const gfx::ColorSpace& c) { return static_cast<uint32_t>(c.matrix()); }
  static uint32_t range(const gfx::ColorSpace& c) { return static_cast<uint32_t>(c.range()); }
  // Returned by reference, so the nine floats are not copied here; the colour space has to outlive
  // the use of the result.
  static const gfx::ColorSpace::PrimaryMatrix& custom_primary_matrix(const gfx::ColorSpace& c) {
    return c.custom_primary_matrix();
  }
  static const gfx::ColorSpace::TransferParams& transfer_params(const gfx::ColorSpace& c) {
    return c.transfer_params();
  }
  static bool Read(gfx::wire::ColorSpaceDataView data, gfx::ColorSpace* output);
};

// Four chromaticity points and two luminance levels. No range is imposed on the levels here.
template <>
struct StructTraits<gfx::wire::ColorVolumeMetadataDataView, gfx::ColorVolumeMetadata> {
  static const gfx::PointF& primary_r(const gfx::ColorVolumeMetadata& m) { return m.primary_r; }
  static const gfx::PointF& primary_g(const gfx::ColorVolumeMetadata& m) { return m.primary_g; }
  static const gfx::PointF& primary_b(const gfx::ColorVolumeMetadata& m) { return m.primary_b; }
  static const gfx::PointF& white_point(const gfx::ColorVolumeMetadata& m) {
    return m.white_point;
  }
  static float luminance_max(const gfx::ColorVolumeMetadata& m) { return m.luminance_max; }
  static float luminance_min(const gfx::ColorVolumeMetadata& m) { return m.luminance_min; }
  static bool Read(gfx::wire::ColorVolumeMetadataDataView data,
                   gfx::ColorVolumeMetadata* output) {
    // The levels are stored before the points are read, so after a false return the output may be
    // partly changed and is not to be used.
    output->luminance_max = data.luminance_max();
    output->luminance_min = data.luminance_min();
    // The reads stop at the first point that fails, leaving the later ones as they were.
    return data.ReadPrimaryR(&output->primary_r) && data.ReadPrimaryG(&output->primary_g) &&
           data.ReadPrimaryB(&output->primary_b) && data.ReadWhitePoint(&output->white_point);
  }
};

template <>
struct StructTraits<gfx::wire::HDRMetadataDataView, gfx::HDRMetadata> {
  static const gfx::ColorVolumeMetadata& color_volume_metadata(const gfx::HDRMetadata& m) {
    return m.color_volume_metadata;
  }
  static uint32_t max_content_light_level(const gfx::HDRMetadata& m) {
    return m.max_content_light_level;
  }
  static uint32_t max_frame_average_light_level(const gfx::HDRMetadata& m) {
    return m.max_frame_average_light_level;
  }
  // The light levels are copied as they come; the result depends only on the nested colour volume.
  static bool Read(gfx::wire::HDRMetadataDataView data, gfx::HDRMetadata* output) {
    output->max_content_light_level = data.max_content_light_level();
    output->max_frame_average_light_level = data.max_frame_average_light_level();
    return data.ReadColorVolumeMetadata(&output->color_volume_metadata);
  }
};

}  // namespace weft

#endif  // PLATFORM_GFX_WIRE_COLOR_SPACE_TRAITS_H_
