#ifndef LOOM_SERVICE_DISPLAY_SKIA_SKIA_RENDERER_H_
#define LOOM_SERVICE_DISPLAY_SKIA_SKIA_RENDERER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/display/color/conversion_allowance.h"
#include "loom/service/display/ink/delegated_ink_dispatcher.h"
#include "loom/service/display/log_throttle.h"
#include "loom/service/display/renderer/direct_renderer.h"
#include "loom/service/display/renderer/filtered_pass_cache.h"
#include "loom/service/display/resources/display_resource_provider_skia.h"
#include "loom/service/display/resources/read_lock_fence.h"
#include "platform/base/callback.h"
#include "platform/base/containers/circular_deque.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/gfx/color_conversion_sk_filter_cache.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_yuva_info.h"

namespace cc {
class PaintOpBuffer;
}  // namespace cc

namespace loom {

class AggregatedRenderPassDrawQuad;
class DebugBorderDrawQuad;
class PictureDrawQuad;
class StreamVideoDrawQuad;
class TextureDrawQuad;
class TileDrawQuad;
class YUVVideoDrawQuad;
class SkiaImageBatch;
class SkiaOutputSurface;
struct RendererSettings;

// The renderer of a display whose output is a Skia output surface: records every pass on a
// canvas the output surface hands out, keeps non-root passes in shared images of its own,
// and unlocks the resources a frame read with the sync token of the flush that sent the
// frame's work to the GPU thread. Lives on the compositor thread.
class SkiaRenderer : public DirectRenderer {
 public:
  // Signalled on the GPU thread once the work of the frame it was installed for has run.
  class FrameReadLockFence : public ReadLockFence {
   public:
    FrameReadLockFence();

    void Set() override;
    bool HasPassed() override;

    bool is_set() const { return set_; }
    void Signal() { event_.Signal(); }

   private:
    ~FrameReadLockFence() override;

    bool set_ = false;
    base::WaitableEvent event_{base::WaitableEvent::ResetPolicy::kManual,
                               base::WaitableEvent::InitialState::kNotSignaled};
  };

  // One quad reduced to what the renderer draws (skia_renderer_draw_quad_params.h).
  struct DrawQuadParams;
  // What the parameters depend on beyond the quad (skia_renderer_draw_quad_params.h).
  struct DrawQuadContext;
  // The effects of a render-pass quad (skia_renderer_rpdq_params.h).
  struct DrawRPDQParams;

  // How a pass drawn directly by its single quad appears.
  enum class BypassMode {
    kSkip = 0,
    kDrawTransparentQuad = 1,
    kDrawBypassQuad = 2,
  };

  struct RenderPassBacking {
    gfx::Size size;
    bool generate_mipmap = false;
    gfx::ColorSpace color_space;
    ResourceFormat format = BGRA_8888;
    gpu::Mailbox mailbox;
  };

  SkiaRenderer(const RendererSettings* settings, const DebugRendererSettings* debug_settings,
               OutputSurface* output_surface, DisplayResourceProviderSkia* resource_provider,
               OverlayProcessorInterface* overlay_processor,
               SkiaOutputSurface* skia_output_surface);
  ~SkiaRenderer() override;

  void SwapBuffers(SwapFrameData swap_frame_data) override;
  bool LastFrameNeedsRedraw() const override { return drew_stand_ins_; }
  void SwapBuffersSkipped() override;
  void SwapBuffersComplete(gfx::GpuFenceHandle release_fence) override;
  void BuffersPresented() override;
  void DidReceiveReleasedOverlays(const std::vector<gpu::Mailbox>& released_overlays) override;
  DelegatedInkPointRendererBase* GetDelegatedInkPointRenderer(bool create_if_necessary) override;
  void SetDelegatedInkMetadata(std::unique_ptr<gfx::DelegatedInkMetadata> metadata) override;
  void SetDelegatedInkPointRendererSkiaForTest(
      std::unique_ptr<DelegatedInkPointRendererSkia> renderer);

  // Converts from `src` (with the frame's SDR white level), sampled at `src_bit_depth`, to `dst`.
  // `source_resource` is the client's resource `src` is the colour space of; none for the
  // display's own content, whose conversions are never refused.
  sk_sp<SkColorFilter> GetColorSpaceConversionFilter(
      const gfx::ColorSpace& src, const gfx::ColorSpace& dst, float resource_offset,
      float resource_multiplier, int src_bit_depth = 8, ResourceId source_resource = ResourceId());
  size_t color_filter_cache_size_for_testing() const { return color_filter_cache_.size(); }

  // `draw_region` is the clip polygon of a quad split by 3-D sorting, or null.
  static DrawQuadParams CalculateDrawQuadParams(const RendererSettings& settings,
                                                const DrawQuadContext& context,
                                                const DrawQuad& quad,
                                                const gfx::QuadF* draw_region);
  // How a pass's single quad is drawn in place of the pass, rewriting both sets of
  // parameters when it is drawn.
  static BypassMode CalculateBypassParams(const RendererSettings& settings,
                                          const DrawQuad& bypass_quad, DrawRPDQParams* rpdq_params,
                                          DrawQuadParams* params);
  // Whether `batch` must be drawn before `quad`; `rpdq_params` is set when the quad draws a
  // render pass directly with its effects.
  static bool MustFlushBatchedQuads(const SkiaImageBatch& batch, const DrawQuad& quad,
                                    const DrawRPDQParams* rpdq_params,
                                    const DrawQuadParams& params);

 protected:
  bool CanPartialSwap() override;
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
  // the pass paints over the pixels; opaque passes are covered anyway.
  void ClearFramebuffer() override;
  void DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* clip_region) override;
  void BeginDrawingFrame() override;
  void FinishDrawingFrame() override;
  void FinishDrawingQuadList() override;
  bool FlippedFramebuffer() const override;
  void EnsureScissorTestEnabled() override;
  void EnsureScissorTestDisabled() override;
  void DidChangeVisibility() override;
  void CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                           std::unique_ptr<CopyOutputRequest> request) override;
  void GenerateMipmap() override;
  const DrawQuad* CanPassBeDrawnDirectly(const AggregatedRenderPass* pass) override;
  void DrawDelegatedInkTrail() override;

 private:
  // A resource as drawn: its image, or the paint operations that replay it.
  struct LockedImage {
    const SkImage* image = nullptr;
    const cc::PaintOpBuffer* paint_op_buffer = nullptr;
    std::optional<SkColor4f> clear_color;
    ExternalUseClient::ImageContext* context = nullptr;
  };

  static sk_sp<SkColorSpace> ToSkColorSpace(const gfx::ColorSpace& color_space);
  bool IsDrawingRootPass() const;
  // Destroys the backings of `ids`, which must all exist.
  void DestroyRenderPassBackings(std::vector<AggregatedRenderPassId> ids);
  // Sends the recorded work to the GPU thread and unlocks what it read behind its token.
  void FlushOutputSurface();
  void InstallNewReadLockFence();

  // The pixels of `target` (window space) that `quad`, a quad that paints opaque, covers fully
  // as it is drawn on the current canvas.
  gfx::Rect OpaqueQuadRect(const DrawQuad& quad, const gfx::Rect& target) const;

  // Quad drawing.
  DrawQuadParams CalculateDrawQuadParams(const gfx::Transform& device_transform,
                                         const std::optional<gfx::Rect>& scissor_rect,
                                         const DrawQuad& quad, const gfx::QuadF* draw_region);
  void DrawQuadInternal(const DrawQuad* quad, const DrawRPDQParams* rpdq_params,
                        DrawQuadParams* params);
  void DrawColoredQuad(SkColor4f color, const DrawRPDQParams* rpdq_params, DrawQuadParams* params);
  void DrawSingleImage(const SkImage* image, const gfx::RectF& valid_texel_bounds,
                       const DrawRPDQParams* rpdq_params, SkPaint* paint, DrawQuadParams* params);
  void AddQuadToBatch(const SkImage* image, const gfx::RectF& valid_texel_bounds,
                      DrawQuadParams* params);
  void FlushBatchedQuads();
  void PrepareCanvas(const std::optional<gfx::Rect>& scissor_rect,
                     const std::optional<SkRRect>& rounded_corner_bounds,
                     const gfx::Transform* transform);
  sk_sp<SkColorFilter> GetContentColorFilter() const;
  sk_sp<SkColorFilter> MakeRootContentColorFilter() const;
  // Signals the current read-lock fence once the GPU has run the work recorded so far; null
  // when no resource of the frame asked for the fence.
  base::OnceClosure MakeFrameFinishedClosure();

  // Render-pass quads.
  void DrawRenderPassQuad(const AggregatedRenderPassDrawQuad* quad, DrawQuadParams* params);
  // The pass's filtered content as `quad` shows it, made at most once per frame from
  // `pass_image`; null when none of it is visible.
  const FilteredPassCache::Entry* FilterPassForQuad(const AggregatedRenderPassDrawQuad* quad,
                                                    const sk_sp<SkImageFilter>& filter,
                                                    sk_sp<SkImage> pass_image);
  // What `filter` costs for what is visible of `quad`.
  FilteredPassCache::Need FilterNeedOfQuad(const AggregatedRenderPassDrawQuad& quad,
                                           const SkImageFilter& filter) const;
  DrawRPDQParams CalculateRPDQParams(const AggregatedRenderPassDrawQuad* quad,
                                     const DrawQuadParams* params);
  void PrepareCanvasForRPDQ(const DrawRPDQParams& rpdq_params, DrawQuadParams* params);
  void PreparePaintOrCanvasForRPDQ(const DrawRPDQParams& rpdq_params, DrawQuadParams* params,
                                   SkPaint* paint);
  void PrepareColorOrCanvasForRPDQ(const DrawRPDQParams& rpdq_params, DrawQuadParams* params,
                                   SkColor4f* color);

  // Materials.
  LockedImage LockResourceImage(ResourceId id, bool maybe_concurrent_reads, SkAlphaType alpha_type,
                                GrSurfaceOrigin origin,
                                const std::optional<gfx::ColorSpace>& override_color_space,
                                bool raw_draw);
  // Where the output keeps converted copies and the draw takes texels whole, the image becomes
  // the resource converted once by `conversion`, which is cleared: nothing is left to convert.
  // The draw of `quad` is priced as converted either way.
  void UseConvertedImage(const DrawQuad& quad, LockedImage* locked, const DrawQuadParams& params,
                         sk_sp<SkColorFilter>* conversion);
  // A video frame's planes, locked, and the image they make.
  struct LockedYUV {
    sk_sp<SkImage> image;
    std::vector<ExternalUseClient::ImageContext*> contexts;
    SkYUVAInfo::PlaneConfig config;
    SkYUVAInfo::Subsampling subsampling;
  };
  LockedYUV LockYUVImage(const YUVVideoDrawQuad* quad, sk_sp<SkColorSpace> dst_color_space);
  // Converts what is in `src` into the current pass's space, as the GL renderer's programs do;
  // null when there is nothing to convert. Video takes the frame's SDR white level.
  sk_sp<SkColorFilter> ConversionIntoCurrentPass(const gfx::ColorSpace& src,
                                                 bool adjust_source_white_level,
                                                 ResourceId source_resource);
  // The cached filter of a conversion, made when new only as the allowance of the client of
  // `source_resource` lets it for a source of `kind`; past that, the nearest named colour
  // space's filter where the cache holds one, or none.
  sk_sp<SkColorFilter> AllowedConversion(const gfx::ColorSpace& src, const gfx::ColorSpace& dst,
                                         float resource_offset, float resource_multiplier,
                                         int src_bit_depth, ResourceId source_resource,
                                         ConversionAllowance::Source kind);
  sk_sp<SkColorFilter> TileConversion(const TileDrawQuad& quad);
  void DrawTextureQuad(const TextureDrawQuad* quad, const DrawRPDQParams* rpdq_params,
                       DrawQuadParams* params);
  void DrawStreamVideoQuad(const StreamVideoDrawQuad* quad, const DrawRPDQParams* rpdq_params,
                           DrawQuadParams* params);
  void DrawTileDrawQuad(const TileDrawQuad* quad, const DrawRPDQParams* rpdq_params,
                        DrawQuadParams* params);
  void DrawPaintOpBuffer(const cc::PaintOpBuffer* buffer,
                         const std::optional<SkColor4f>& clear_color, const TileDrawQuad* quad,
                         DrawQuadParams* params);
  void DrawYUVVideoQuad(const YUVVideoDrawQuad* quad, const DrawRPDQParams* rpdq_params,
                        DrawQuadParams* params);
  void DrawPictureQuad(const PictureDrawQuad* quad, DrawQuadParams* params);
  void DrawDebugBorderQuad(const DebugBorderDrawQuad* quad, DrawQuadParams* params);

  // Overlays and ink.
  void ScheduleOverlays();
  bool UsingSkiaForDelegatedInk() const;

  using OverlayLocks = std::vector<DisplayResourceProvider::ScopedReadLockSharedImage>;

  // Members go in reverse order: the conversion cache first, then the overlay locks, which
  // return resources, and only then the lock set and the rest.
  std::unique_ptr<DelegatedInkDispatcher> delegated_ink_handler_;
  base::flat_map<AggregatedRenderPassId, RenderPassBacking> render_pass_backings_;
  SkCanvas* root_canvas_ = nullptr;
  SkCanvas* current_canvas_ = nullptr;
  sk_sp<SkColorFilter> root_content_color_filter_;
  base::scoped_refptr<FrameReadLockFence> current_frame_resource_fence_;
  bool is_scissor_enabled_ = false;
  gfx::Rect scissor_rect_;
  gfx::Rect swap_buffer_rect_;
  const std::unique_ptr<SkiaImageBatch> batch_;
  SkiaOutputSurface* const skia_output_surface_;
  DisplayResourceProviderSkia* const resource_provider_skia_;
  const bool is_using_raw_draw_;
  std::optional<DisplayResourceProviderSkia::LockSetForExternalUse> lock_set_for_external_use_;
  // One entry per drawn frame whose swap has not completed, oldest first.
  base::circular_deque<OverlayLocks> pending_overlay_locks_;
  // The locks of the frame on screen.
  OverlayLocks committed_overlay_locks_;
  // One entry per completed swap not yet presented: locks that wait for their read-lock fence.
  base::circular_deque<OverlayLocks> release_fence_overlay_locks_;
  gfx::ColorConversionSkFilterCache color_filter_cache_;
  ConversionAllowance conversion_allowance_;
  // An image a client's resource cannot be made into is told now and then, not for each quad.
  LogThrottle image_failure_log_{base::Seconds(10)};
  // Whether a quad of the last frame drew with a stand-in for a conversion it was refused.
  bool drew_stand_ins_ = false;
  FilteredPassCache filtered_passes_;
  uint32_t frame_count_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SKIA_SKIA_RENDERER_H_
