#ifndef LOOM_SERVICE_DISPLAY_SKIA_SKIA_RENDERER_IMAGE_BATCH_H_
#define LOOM_SERVICE_DISPLAY_SKIA_SKIA_RENDERER_IMAGE_BATCH_H_

#include <optional>
#include <vector>

#include "loom/service/display/skia/skia_renderer_draw_quad_params.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_ref_cnt.h"

namespace loom {

// A run of image quads with matching state, drawn by one image-set call. Pre-view matrices
// are deduplicated against the last one only; clip points are kept only for entries with a
// draw region.
class SkiaImageBatch {
 public:
  SkiaImageBatch();
  SkiaImageBatch(const SkiaImageBatch&) = delete;
  SkiaImageBatch& operator=(const SkiaImageBatch&) = delete;
  ~SkiaImageBatch();

  bool empty() const { return entries_.empty(); }

  // The state every entry shares.
  const std::optional<gfx::Rect>& scissor_rect() const { return scissor_rect_; }
  const std::optional<SkRRect>& rounded_corner_bounds() const { return rounded_corner_bounds_; }
  SkBlendMode blend_mode() const { return blend_mode_; }
  const SkSamplingOptions& sampling() const { return sampling_; }

  // Flushes first when the quad's source-rectangle constraint differs from the batch's.
  void Add(SkCanvas* canvas, const sk_sp<SkColorFilter>& content_color_filter,
           sk_sp<const SkImage> image, const gfx::RectF& valid_texel_bounds,
           SkiaRenderer::DrawQuadParams* params);
  void Flush(SkCanvas* canvas, const sk_sp<SkColorFilter>& content_color_filter);

  static SkCanvas::ImageSetEntry MakeEntry(const SkImage* image, int matrix_index,
                                           const SkiaRenderer::DrawQuadParams& params);
  // Keeps sampling inside `valid_texel_bounds` where it matters, rewriting the parameters so
  // that the visible area stays the same when the texture coordinates must shrink.
  static SkCanvas::SrcRectConstraint ResolveTextureConstraints(
      const SkImage& image, const gfx::RectF& valid_texel_bounds,
      SkiaRenderer::DrawQuadParams* params);

 private:
  std::optional<gfx::Rect> scissor_rect_;
  std::optional<SkRRect> rounded_corner_bounds_;
  SkBlendMode blend_mode_ = SkBlendMode::kSrcOver;
  SkSamplingOptions sampling_;
  SkCanvas::SrcRectConstraint constraint_ = SkCanvas::kStrict_SrcRectConstraint;

  std::vector<SkCanvas::ImageSetEntry> entries_;
  std::vector<SkPoint> clip_points_;
  std::vector<SkMatrix> matrices_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SKIA_SKIA_RENDERER_IMAGE_BATCH_H_
