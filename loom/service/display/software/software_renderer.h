#ifndef LOOM_SERVICE_DISPLAY_SOFTWARE_SOFTWARE_RENDERER_H_
#define LOOM_SERVICE_DISPLAY_SOFTWARE_SOFTWARE_RENDERER_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "loom/service/display/renderer/direct_renderer.h"
#include "loom/service/display/renderer/filtered_pass_cache.h"
#include "loom/service/display/resources/display_resource_provider_software.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/cc/base/region.h"
#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/geometry/vector2d_f.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_filter.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_sampling_options.h"
#include "platform/skia/sk_shader.h"
#include "platform/skia/sk_tile_mode.h"

namespace loom {

class AggregatedRenderPassDrawQuad;
class DebugBorderDrawQuad;
class DisplayResourceProviderSoftware;
class PictureDrawQuad;
class SoftwareOutputDevice;
class SolidColorDrawQuad;
class TextureDrawQuad;
class TileDrawQuad;

// Whether `matrix` only scales and translates by whole pixels (within 1/4096).
bool SkMatrixIsScaleAndIntegerTranslation(const SkMatrix& matrix);

// Draws aggregated frames in software: the root pass into the canvas the output device lends
// for the frame, every other pass into a bitmap of its own kept across frames. Compositor
// thread only.
class SoftwareRenderer : public DirectRenderer {
 public:
  SoftwareRenderer(const RendererSettings* settings, const DebugRendererSettings* debug_settings,
                   OutputSurface* output_surface,
                   DisplayResourceProviderSoftware* resource_provider,
                   OverlayProcessorInterface* overlay_processor);
  ~SoftwareRenderer() override;

  void SwapBuffers(SwapFrameData swap_frame_data) override;

  const SkSamplingOptions& current_sampling_for_testing() const { return current_sampling_; }
  // What the last frame spent on filters and backdrops, and what pass backings hold, in pixels.
  int64_t render_pass_pixels_for_testing() const { return render_pass_pixels_; }

 protected:
  bool CanPartialSwap() override;
  void FlushQueuedDraws() override;
  void UpdateRenderPassTextures(const AggregatedRenderPassList& render_passes_in_draw_order,
                                const RenderPassRequirementsMap& requirements) override;
  bool AllocateRenderPassResourceIfNeeded(AggregatedRenderPassId render_pass_id,
                                          const RenderPassRequirements& requirements) override;
  bool IsRenderPassResourceAllocated(AggregatedRenderPassId render_pass_id) const override;
  gfx::Size GetRenderPassBackingPixelSize(AggregatedRenderPassId render_pass_id) override;
  void BindFramebufferToOutputSurface() override;
  void BindFramebufferToTexture(AggregatedRenderPassId render_pass_id) override;
  void SetScissorTestRect(const gfx::Rect& scissor_rect) override;
  // Only passes with a transparent background are cleared, and only where no opaque quad of
  // theirs paints; opaque passes are covered anyway.
  void ClearFramebuffer() override;
  void DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* draw_region) override;
  void BeginDrawingFrame() override;
  void FinishDrawingFrame() override;
  bool FlippedFramebuffer() const override;
  void EnsureScissorTestEnabled() override;
  void EnsureScissorTestDisabled() override;
  void DidChangeVisibility() override;
  void CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                           std::unique_ptr<CopyOutputRequest> request) override;
  void GenerateMipmap() override;

 private:
  DisplayResourceProviderSoftware* resource_provider() const;
  const SkBitmap* RenderPassBitmap(AggregatedRenderPassId render_pass_id) const;
  // Converts the drawn pixels straight into the request's I420 destination, to the bytes a
  // read-back result would give; false when there is none or the pixels cannot be taken as
  // they lie.
  bool ConvertIntoI420Destination(const copy_output::RenderPassGeometry& geometry,
                                  const CopyOutputRequest& request);
  // The current canvas's pixels at `offset`, `selection`-sized; empty when they cannot be read.
  SkBitmap ReadBack(const gfx::Rect& selection, const gfx::Vector2d& offset);
  // The sampled pixels resized to the request's result bounds, only its selection; empty when
  // they cannot be read.
  SkBitmap ReadScaledBack(const copy_output::RenderPassGeometry& geometry,
                          const CopyOutputRequest& request);

  void SetClipRect(const gfx::Rect& rect);
  void SetClipRRect(const gfx::RRectF& rrect);
  // Pixels of `target` (window space) that quads of `pass` paint opaque whatever lies below
  // them, as far as a bounded number of large rectangles shows; none when a quad of the pass
  // reads its backdrop.
  cc::Region OpaqueCover(const AggregatedRenderPass& pass, const gfx::Rect& target) const;
  // The window-space pixels of `target` that `quad`, a quad that paints opaque, covers fully;
  // empty unless it is drawn as a rectangle.
  gfx::Rect OpaqueQuadRect(const DrawQuad& quad, const gfx::Rect& target) const;
  // The matrix that maps the unit quad to where `quad` is drawn on the current canvas.
  SkMatrix QuadDeviceMatrix(const DrawQuad& quad) const;
  bool IsSoftwareResource(ResourceId resource_id) const;
  // Sets the paint's anti-aliasing, sampling, alpha and blend mode for `quad`.
  void PrepareQuadPaint(const DrawQuad* quad, const SkMatrix& device_matrix);

  void DrawDebugBorderQuad(const DebugBorderDrawQuad* quad);
  void DrawPictureQuad(const PictureDrawQuad* quad);
  void DrawSolidColorQuad(const SolidColorDrawQuad* quad);
  void DrawTextureQuad(const TextureDrawQuad* quad);
  void DrawTileQuad(const TileDrawQuad* quad);
  void DrawUnsupportedQuad(const DrawQuad* quad);
  void DrawRenderPassQuad(const AggregatedRenderPassDrawQuad* quad);

  // The pass's filtered content as `quad` shows it; null when none of it is visible or the
  // frame's filter budget is spent.
  const FilteredPassCache::Entry* FilterPassForQuad(const AggregatedRenderPassDrawQuad* quad,
                                                    const SkImageFilter& filter,
                                                    const SkBitmap& source);

  void ReleaseRenderPassBitmap(AggregatedRenderPassId render_pass_id);
  static bool FitsRequirements(const SkBitmap& bitmap,
                               const RenderPassRequirementsMap& requirements,
                               AggregatedRenderPassId render_pass_id);
  // What lies behind the quad, filtered by its pass's backdrop filters, as a shader in the
  // quad's space; null when there is nothing to draw.
  sk_sp<SkShader> GetBackdropFilterShader(const AggregatedRenderPassDrawQuad* quad,
                                          SkTileMode tile_mode);
  bool ShouldApplyBackdropFilters(const cc::FilterOperations* backdrop_filters,
                                  const AggregatedRenderPassDrawQuad* quad) const;
  // The current canvas's pixels in `bounding_rect` (window space); empty when unreadable or
  // when no bitmap can hold them.
  SkBitmap GetBackdropBitmap(const gfx::Rect& bounding_rect) const;
  // The window rectangle to read the backdrop from: the quad's device bounds inside the pass.
  gfx::Rect GetBackdropBoundingBoxForRenderPassQuad(
      const AggregatedRenderPassDrawQuad* quad, const std::optional<gfx::RRectF>& bounds_input,
      const gfx::Transform& contents_device_transform,
      gfx::Transform* backdrop_filter_bounds_transform,
      std::optional<gfx::RRectF>* backdrop_filter_bounds, gfx::Rect* unclipped_rect) const;

  gfx::Rect scissor_rect_;
  base::flat_map<AggregatedRenderPassId, SkBitmap> render_pass_bitmaps_;
  // The pixels of `render_pass_bitmaps_`.
  int64_t render_pass_pixels_ = 0;
  FilteredPassCache filtered_passes_;
  bool is_scissor_enabled_ = false;
  SoftwareOutputDevice* const output_device_;
  SkCanvas* root_canvas_ = nullptr;
  SkCanvas* current_canvas_ = nullptr;
  SkPaint current_paint_;
  SkSamplingOptions current_sampling_;
  std::unique_ptr<SkCanvas> current_framebuffer_canvas_;
  // Locks of the resources that waiting draws read, held until the frame's draws are drawn so
  // that no textured quad stops the queue: the frame is drawn in bands on several threads.
  std::deque<DisplayResourceProviderSoftware::ScopedReadLockSkImage> held_locks_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SOFTWARE_SOFTWARE_RENDERER_H_
