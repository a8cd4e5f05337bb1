#ifndef PLATFORM_FRAME_IDS_SURFACE_INFO_H_
#define PLATFORM_FRAME_IDS_SURFACE_INFO_H_

#include <ostream>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// A surface with the scale and pixel size of its content.
class LOOM_PLATFORM_EXPORT SurfaceInfo {
 public:
  SurfaceInfo() = default;
  SurfaceInfo(const SurfaceId& id, float device_scale_factor, const gfx::Size& size_in_pixels)
      : id_(id), device_scale_factor_(device_scale_factor), size_in_pixels_(size_in_pixels) {}

  // A valid id, a non-zero scale and a non-empty size. The scale test is an equality test, so
  // a NaN scale passes.
  bool is_valid() const {
    return id_.is_valid() && device_scale_factor_ != 0 && !size_in_pixels_.IsEmpty();
  }

  const SurfaceId& id() const { return id_; }
  float device_scale_factor() const { return device_scale_factor_; }
  const gfx::Size& size_in_pixels() const { return size_in_pixels_; }

  // "SurfaceInfo(SurfaceId(...), scale, WxH)".
  std::string ToString() const;

  friend bool operator==(const SurfaceInfo&, const SurfaceInfo&) = default;

 private:
  SurfaceId id_;
  float device_scale_factor_ = 1.f;
  gfx::Size size_in_pixels_;
};

std::ostream& operator<<(std::ostream& out, const SurfaceInfo& info);

}  // namespace loom

#endif  // PLATFORM_FRAME_IDS_SURFACE_INFO_H_
