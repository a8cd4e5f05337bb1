#ifndef PLATFORM_GL_DC_RENDERER_LAYER_PARAMS_H_
#define PLATFORM_GL_DC_RENDERER_LAYER_PARAMS_H_

#include <array>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gfx/hdr_metadata.h"
#include "platform/gfx/video_types.h"
#include "platform/gl/gl_image.h"
#include "platform/skia/sk_color.h"

namespace ui {

// One layer the system compositor shows beside a window's surface: one image, or the Y and UV
// planes of a video.
struct DCRendererLayerParams {
  static constexpr size_t kNumImages = 2;

  std::array<base::scoped_refptr<gl::GLImage>, kNumImages> images;
  int z_order = 0;
  gfx::Rect content_rect;
  gfx::Rect quad_rect;
  gfx::Transform transform;
  gfx::Rect clip_rect;
  bool is_clipped = false;
  SkColor color = SK_ColorTRANSPARENT;
  gfx::ColorSpace color_space;
  gfx::ProtectedVideoType protected_video_type = gfx::ProtectedVideoType::kClear;
  gfx::HDRMetadata hdr_metadata;
};

}  // namespace ui

#endif  // PLATFORM_GL_DC_RENDERER_LAYER_PARAMS_H_
