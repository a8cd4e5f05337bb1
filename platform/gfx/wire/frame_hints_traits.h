/*
 * Carries per-frame hints over the wire: content colour usage, overlay transforms and delegated
 * ink metadata. The enums keep their numeric values, and a number past the last enumerator is
 * refused on reading. The ink metadata is written through getters and read back field by field,
 * with its points, rectangle, colour and times handled by the traits included here.
 */
#ifndef PLATFORM_GFX_WIRE_FRAME_HINTS_TRAITS_H_
#define PLATFORM_GFX_WIRE_FRAME_HINTS_TRAITS_H_

#include <cstdint>

#include "platform/gfx/content_color_usage.h"
#include "platform/gfx/delegated_ink_metadata.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/gfx/wire/frame_hints.weft-shared.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/skia/wire/color_traits.h"
#include "platform/weft/base/time_traits.h"

namespace weft {

// Relies on both enums numbering their values alike, since the conversion is a cast in each
// direction.
template <>
struct EnumTraits<gfx::wire::ContentColorUsage, gfx::ContentColorUsage> {
  static gfx::wire::ContentColorUsage ToWire(gfx::ContentColorUsage input) {
    return static_cast<gfx::wire::ContentColorUsage>(input);
  }
  static bool FromWire(gfx::wire::ContentColorUsage input, gfx::ContentColorUsage* output) {
    // The unsigned cast lets one comparison cover both ends: a negative number becomes a very
    // large one and is refused with the rest.
    const auto value = static_cast<uint32_t>(input);
    if (value > static_cast<uint32_t>(gfx::ContentColorUsage::kMaxValue)) return false;
    *output = static_cast<gfx::ContentColorUsage>(value);
    return true;
  }
};

// Values outside 1 to 6 are written as OVERLAY_TRANSFORM_INVALID.
template <>
struct EnumTraits<gfx::wire::OverlayTransform, gfx::OverlayTransform> {
  // Reading is looser at the low end than writing is: 0 is below OVERLAY_TRANSFORM_NONE, yet
  // FromWire lets it through.
  static gfx::wire::OverlayTransform ToWire(gfx::OverlayTransform input) {
    const bool known = input >= gfx::OVERLAY_TRANSFORM_NONE && input <= gfx::OVERLAY_TRANSFORM_LAST;
    return static_cast<gfx::wire::OverlayTransform>(known ? input
                                                          : gfx::OVERLAY_TRANSFORM_INVALID);
  }
  static bool FromWire(gfx::wire::OverlayTransform input, gfx::OverlayTransform* output) {
    const auto value = static_cast<uint32_t>(input);
    // With OVERLAY_TRANSFORM_LAST at 6, a 6 is accepted and a 7 refused; -1 turns into 4294967295
    // and is refused too.
    if (value > gfx::OVERLAY_TRANSFORM_LAST) return false;
    *output = static_cast<gfx::OverlayTransform>(value);
    return true;
  }
};

// Seven fields, of which the diameter and the hovering flag are plain values that Read takes
// straight from the view.
template <>
struct StructTraits<gfx::wire::DelegatedInkMetadataDataView, gfx::DelegatedInkMetadata> {
  using Ink = gfx::DelegatedInkMetadata;
  static const gfx::PointF& point(const Ink& m) { return m.point(); }
  static double diameter(const Ink& m) { return m.diameter(); }
  static SkColor color(const Ink& m) { return m.color(); }
  static base::TimeTicks timestamp(const Ink& m) { return m.timestamp(); }
  static const gfx::RectF& presentation_area(const Ink& m) { return m.presentation_area(); }
  static base::TimeTicks frame_time(const Ink& m) { return m.frame_time(); }
  static bool is_hovering(const Ink& m) { return m.is_hovering(); }
  static bool Read(gfx::wire::DelegatedInkMetadataDataView data, Ink* output) {
    // The parts that can fail are read into locals, and the chain below stops at the first
    // failure, so the output changes only when all five have been read.
    gfx::PointF point;
    SkColor color = 0;
    base::TimeTicks timestamp;
    gfx::RectF presentation_area;
    base::TimeTicks frame_time;
    if (!data.ReadPoint(&point) || !data.ReadColor(&color) || !data.ReadTimestamp(&timestamp) ||
        !data.ReadPresentationArea(&presentation_area) || !data.ReadFrameTime(&frame_time)) {
      return false;
    }
    *output = Ink(point, data.diameter(), color, timestamp, presentation_area, frame_time,
                  data.is_hovering());
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_GFX_WIRE_FRAME_HINTS_TRAITS_H_
