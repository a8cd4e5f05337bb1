/*
 * Validates a YUVA layout and works out how many planes it has and how large each one is. The
 * constructor stores its arguments only if they pass the checks; otherwise the object keeps its
 * defaults, whose unknown plane configuration is what isValid() tests. PlaneDimensions() combines
 * NumPlanes() and SubsamplingFactors(), and being static it can also be used without an object.
 */
#include "platform/skia/sk_yuva_info.h"

#include <cstdint>
#include <utility>

SkYUVAInfo::SkYUVAInfo(SkISize dimensions, PlaneConfig plane_config, Subsampling subsampling,
                       SkYUVColorSpace yuv_color_space, SkEncodedOrigin origin, Siting siting_x,
                       Siting siting_y) {
  // The range tests depend on the enumerators being contiguous, with kUnknown lowest and kLast
  // highest.
  bool valid = !dimensions.isEmpty() && plane_config > PlaneConfig::kUnknown &&
               plane_config <= PlaneConfig::kLast && subsampling > Subsampling::kUnknown &&
               subsampling <= Subsampling::kLast && origin >= kTopLeft_SkEncodedOrigin &&
               origin <= kLeftBottom_SkEncodedOrigin;
  // Packed single-plane layouts carry every channel at full resolution.
  bool packed = plane_config == PlaneConfig::kYUV || plane_config == PlaneConfig::kUYV ||
                plane_config == PlaneConfig::kYUVA || plane_config == PlaneConfig::kUYVA;
  if (packed && subsampling != Subsampling::k444) valid = false;
  // Returning before the first assignment keeps an invalid object from being partly filled.
  if (!valid) return;
  dimensions_ = dimensions;
  plane_config_ = plane_config;
  subsampling_ = subsampling;
  yuv_color_space_ = yuv_color_space;
  origin_ = origin;
  siting_x_ = siting_x;
  siting_y_ = siting_y;
}

// Depends on enum order: the configurations from kY_U_V_A on all have alpha, so one without it
// must be numbered below.
bool SkYUVAInfo::HasAlpha(PlaneConfig plane_config) {
  return plane_config >= PlaneConfig::kY_U_V_A;
}

int SkYUVAInfo::NumPlanes(PlaneConfig plane_config) {
  switch (plane_config) {
    case PlaneConfig::kUnknown:
      return 0;
    case PlaneConfig::kY_U_V:
    case PlaneConfig::kY_V_U:
      return 3;
    case PlaneConfig::kY_UV:
    case PlaneConfig::kY_VU:
      return 2;
    case PlaneConfig::kYUV:
    case PlaneConfig::kUYV:
    case PlaneConfig::kYUVA:
    case PlaneConfig::kUYVA:
      return 1;
    case PlaneConfig::kY_U_V_A:
    case PlaneConfig::kY_V_U_A:
      return 4;
    case PlaneConfig::kY_UV_A:
    case PlaneConfig::kY_VU_A:
      return 3;
  }
  // Reached for a value outside the enum, which is treated like kUnknown.
  return 0;
}

void SkYUVAInfo::SubsamplingFactors(Subsampling subsampling, int* x_factor, int* y_factor) {
  int x = 1;
  int y = 1;
  switch (subsampling) {
    case Subsampling::kUnknown:
    case Subsampling::k444:
      break;
    case Subsampling::k422:
      x = 2;
      break;
    case Subsampling::k420:
      x = 2;
      y = 2;
      break;
    case Subsampling::k440:
      y = 2;
      break;
    case Subsampling::k411:
      x = 4;
      break;
    case Subsampling::k410:
      x = 4;
      y = 2;
      break;
  }
  *x_factor = x;
  *y_factor = y;
}

int SkYUVAInfo::PlaneDimensions(SkISize image_dimensions, PlaneConfig plane_config,
                                Subsampling subsampling, SkEncodedOrigin origin,
                                SkISize plane_dimensions[kMaxPlanes]) {
  // Clears all the entries first, so those past the plane count, or all of them on failure, read
  // as empty.
  for (int i = 0; i < kMaxPlanes; ++i) plane_dimensions[i] = {};
  int planes = NumPlanes(plane_config);
  if (planes == 0 || image_dimensions.isEmpty()) return 0;
  // Stored dimensions: origins from kLeftTop on swap the axes.
  int64_t w = image_dimensions.fWidth;
  int64_t h = image_dimensions.fHeight;
  // The subsampling factors below then apply to the stored axes: a 5x3 image with such an origin
  // is stored as 3x5.
  if (origin >= kLeftTop_SkEncodedOrigin) std::swap(w, h);
  int fx = 1;
  int fy = 1;
  SubsamplingFactors(subsampling, &fx, &fy);
  SkISize full = {static_cast<int32_t>(w), static_cast<int32_t>(h)};
  // Rounds up so that an odd edge still has a chroma sample: width 5 with factor 2 gives (5 + 1) /
  // 2 = 3. The 64-bit sum cannot overflow for widths near the int limit.
  SkISize chroma = {static_cast<int32_t>((w + fx - 1) / fx), static_cast<int32_t>((h + fy - 1) / fy)};
  plane_dimensions[0] = full;
  for (int i = 1; i < planes; ++i) plane_dimensions[i] = chroma;
  // The alpha plane of a planar layout is full size.
  if (plane_config == PlaneConfig::kY_U_V_A || plane_config == PlaneConfig::kY_V_U_A ||
      plane_config == PlaneConfig::kY_UV_A || plane_config == PlaneConfig::kY_VU_A) {
    // Alpha is the last plane, so this replaces the chroma size the loop gave it.
    plane_dimensions[planes - 1] = full;
  }
  return planes;
}
