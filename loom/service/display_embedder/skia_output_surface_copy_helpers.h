/*
 * Clamps sizes to non-negative values and turns a copy request's pair of scale vectors into float
 * factors, in inline functions that keep no state.
 */
#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_COPY_HELPERS_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_COPY_HELPERS_H_

#include <algorithm>
#include <optional>

#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_skia.h"
#include "platform/skia/sk_point.h"

// Small pieces the GPU half's copy files share.
namespace loom::copy_helpers {

using AllowUncleared = gpu::SharedImageRepresentationSkia::AllowUnclearedAccess;

inline gfx::Size NonNegative(const gfx::Size& size) {
  // The axes are clamped separately: -3 by 5 gives 0 by 5.
  return gfx::Size(std::max(0, size.width()), std::max(0, size.height()));
}

// The factor a scaled request is drawn with, per axis.
inline std::optional<SkPoint> ScaleOf(const CopyOutputRequest& request) {
  if (!request.is_scaled()) return std::nullopt;
  const gfx::Vector2d& from = request.scale_from();
  const gfx::Vector2d& to = request.scale_to();
  // The cast comes before the division: scaling from 4 to 1 gives 0.25, where integer division
  // would give 0.
  return SkPoint::Make(static_cast<float>(to.x()) / from.x(),
                       static_cast<float>(to.y()) / from.y());
}

}  // namespace loom::copy_helpers

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_COPY_HELPERS_H_
