#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loom/service/display/gl/gl_renderer_copier.h"
#include "loom/service/display/gl/gl_renderer_drawn_area.h"
#include "loom/service/display/gl/gl_renderer_dynamic_geometry_binding.h"
#include "loom/service/display/gl/gl_renderer_program_cache.h"
#include "loom/service/display/gl/gl_renderer_scoped_render_pass_texture.h"
#include "loom/service/display/gl/gl_renderer_solid_color_batch.h"
#include "loom/service/display/gl/gl_renderer_solid_color_batch_binding.h"
#include "loom/service/display/gl/gl_renderer_static_geometry_binding.h"
#include "loom/service/display/gl/gl_renderer_sync_query_collection.h"
#include "loom/service/display/gl/gl_renderer_texture_batch_binding.h"
#include "loom/service/display/gl/gl_renderer_texture_deleter.h"
#include "loom/service/display/gl/gl_renderer_texture_quad_batch.h"
#include "loom/service/display/renderer/direct_renderer.h"
#include "loom/service/display/resources/display_resource_provider_gl.h"
#include "platform/base/containers/circular_deque.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/numerics/checked_math.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/frame/context/context_cache_controller.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/quad_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gfx/geometry/vector2d_f.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_blend_mode.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_filter.h"
#include "platform/skia/sk_point.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_ref_cnt.h"

namespace gpu {
class ContextSupport;
namespace gles2 {
class GLES2Interface;
}  // namespace gles2
}  // namespace gpu

class GrDirectContext;

namespace loom {

class AggregatedRenderPassDrawQuad;
class ContentDrawQuadBase;
class DebugBorderDrawQuad;
class SolidColorDrawQuad;
class StreamVideoDrawQuad;
class TextureDrawQuad;
class TileDrawQuad;
class YUVVideoDrawQuad;

// The most rects drawn earlier in a pass that a translucent solid colour is checked against
// before it may be cleared rather than blended.
inline constexpr size_t kMaxDrawnRectsUnderAFastClear = 64;

// The renderer that draws an aggregated frame with the GLES2 interface of the display's GPU
// context. It shadows the GL state it sets (enable bits, scissor, program, bound geometry) so
// that repeated settings cost no GL call, and keeps the read locks of resources shown as
// overlays until the GPU side no longer reads them. Lives on the compositor thread, as long as
// its display and its context.
class GLRenderer : public DirectRenderer {
 public:
  enum BoundGeometry {
    kNoBinding = 0,
    kSharedBinding = 1,
    kClippedBinding = 2,
    kSolidColorBatchBinding = 3,
    kTextureBatchBinding = 4,
  };

  // None of the pointers is owned; the output surface must have a context provider.
  GLRenderer(const RendererSettings* settings, const DebugRendererSettings* debug_settings,
             OutputSurface* output_surface, DisplayResourceProviderGL* resource_provider,
             OverlayProcessorInterface* overlay_processor,
             base::scoped_refptr<base::SingleThreadTaskRunner> current_task_runner);
  ~GLRenderer() override;

  void SwapBuffers(SwapFrameData swap_frame_data) override;
  void SwapBuffersSkipped() override;
  void SwapBuffersComplete(gfx::GpuFenceHandle release_fence) override;
  void BuffersPresented() override;
  bool LastFrameNeedsRedraw() const override { return program_cache_.drew_stand_ins(); }
  void DidReceiveTextureInUseResponses(
      const std::vector<gpu::TextureInUseResponse>& responses) override;

  bool IsContextLost();
  bool CompositeTimeTracingEnabled() override;
  void AddCompositeTimeTraces(base::TimeTicks ready_timestamp) override;

  // Whether the device-space quad of a layer needs its edges anti-aliased.
  static bool ShouldAntialiasQuad(const gfx::QuadF& device_layer_quad, bool clipped,
                                  bool force_aa);
  // Whether `device_transform` maps `layer_rect` onto whole pixels exactly: it only moves by
  // whole pixels and flips, and every coordinate stays where floats hold integers. Such a layer
  // needs no anti-aliasing unless forced, which spares mapping it.
  static bool MapsOntoWholePixels(const gfx::Transform& device_transform,
                                  const gfx::Rect& layer_rect);
  // Writes into `local_quad` the quad to draw in the quad's own space: the clip region, or,
  // with `aa_quad`, the quad grown so that exterior edges get their anti-aliasing margin;
  // `edge` then receives the 24 floats of the edges the shaders fade across.
  static void SetupQuadForClippingAndAntialiasing(const gfx::Transform& device_transform,
                                                  const DrawQuad* quad, const gfx::QuadF* aa_quad,
                                                  const gfx::QuadF* clip_region,
                                                  gfx::QuadF* local_quad, float edge[24]);
  static void SetupRenderPassQuadForClippingAndAntialiasing(
      const gfx::Transform& device_transform, const AggregatedRenderPassDrawQuad* quad,
      const gfx::QuadF* aa_quad, const gfx::QuadF* clip_region, gfx::QuadF* local_quad,
      float edge[24]);
  static void ToGLMatrix(float gl_matrix[16], const gfx::Transform& transform);

  // Stands in for the overlay scheduling of a drawn frame, which takes these locks.
  void AddPendingOverlayLockForTesting(
      std::unique_ptr<DisplayResourceProviderGL::ScopedOverlayLockGL> lock);
  size_t swapped_overlay_frames_for_testing() const { return swapped_overlay_resources_.size(); }
  size_t awaiting_release_overlay_locks_for_testing() const {
    return awaiting_release_overlay_resources_.size();
  }
  size_t read_lock_release_fence_frames_for_testing() const {
    return read_lock_release_fence_overlay_locks_.size();
  }
  const ProgramCache& program_cache_for_testing() const { return program_cache_; }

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
  void PrepareSurfaceForPass(SurfaceInitializationMode initialization_mode,
                             const gfx::Rect& render_pass_scissor) override;
  void DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* clip_region) override;
  void FinishDrawingQuadList() override;
  void FlushOverdrawFeedback(const gfx::Rect& output_rect) override;
  void BeginDrawingFrame() override;
  void FinishDrawingFrame() override;
  bool FlippedFramebuffer() const override;
  void EnsureScissorTestEnabled() override;
  void EnsureScissorTestDisabled() override;
  void DidChangeVisibility() override;
  void CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                           std::unique_ptr<CopyOutputRequest> request) override;
  void GenerateMipmap() override;
  const DrawQuad* CanPassBeDrawnDirectly(const AggregatedRenderPass* pass) override;

  bool FlippedRootFramebuffer() const;

  // The drawers of the quad kinds.
  void DrawDebugBorderQuad(const DebugBorderDrawQuad* quad);
  void DrawSolidColorQuad(const SolidColorDrawQuad* quad, const gfx::QuadF* clip_region);
  bool CanUseFastSolidColorDraw(const SolidColorDrawQuad* quad) const;
  // Draws the solid-colour quads waiting to share a draw call.
  void FlushSolidColorBatch();
  void EnqueueTextureQuad(const TextureDrawQuad* quad, const gfx::QuadF* clip_region);
  // Reads what a texture quad's program takes from `resource_id` under its read lock.
  TextureQuadBatch::Texture ReadTexture(ResourceId resource_id);
  void FlushTextureQuadCache(BoundGeometry flush_binding);
  // Sets the per-quad uniforms of a batch of one, or writes every quad's vertices; then draws.
  void DrawTextureQuadBatch(const Program* program);
  void DrawContentQuad(const ContentDrawQuadBase* quad, ResourceId resource_id,
                       const gfx::QuadF* clip_region);
  void DrawContentQuadAA(const ContentDrawQuadBase* quad, ResourceId resource_id,
                         const gfx::Transform& device_transform, const gfx::QuadF& aa_quad,
                         const gfx::QuadF* clip_region);
  void DrawContentQuadNoAA(const ContentDrawQuadBase* quad, ResourceId resource_id,
                           const gfx::QuadF* clip_region);
  void DrawTileQuad(const TileDrawQuad* quad, const gfx::QuadF* clip_region);
  void DrawRenderPassQuad(const AggregatedRenderPassDrawQuad* quad, const gfx::QuadF* clip_region);
  void DrawStreamVideoQuad(const StreamVideoDrawQuad* quad, const gfx::QuadF* clip_region);
  void DrawYUVVideoQuad(const YUVVideoDrawQuad* quad, const gfx::QuadF* clip_region);

  const std::vector<gfx::Rect>& drawn_rects_for_testing() const { return drawn_rects_; }
  // The backing of a non-root pass, null when it has none.
  const ScopedRenderPassTexture* render_pass_texture_for_testing(AggregatedRenderPassId id) const;

 private:
  struct TimerQuery {
    uint32_t query = 0;
    std::string name;
  };

  // Times one drawing step with a GL timer query while composite times are traced.
  class ScopedTimerQuery {
   public:
    ScopedTimerQuery(bool tracing_enabled, gpu::gles2::GLES2Interface* gl,
                     base::circular_deque<TimerQuery>* queries, std::string_view name);
    ScopedTimerQuery(const ScopedTimerQuery&) = delete;
    ScopedTimerQuery& operator=(const ScopedTimerQuery&) = delete;
    ~ScopedTimerQuery();

   private:
    gpu::gles2::GLES2Interface* const gl_;
  };

  // Everything one render-pass quad draw gathers on its way to the screen; it owns the
  // sampling locks it takes.
  struct DrawRenderPassDrawQuadParams {
    const AggregatedRenderPassDrawQuad* quad = nullptr;
    // Null when a tile stands for the pass.
    ScopedRenderPassTexture* pass_texture = nullptr;
    ResourceId bypass_resource_id = kInvalidResourceId;
    gfx::Size bypass_texture_size;
    const gfx::QuadF* clip_region = nullptr;
    // Pass backings are drawn bottom-up, tiles are not.
    bool contents_flipped = false;
    gfx::Transform quad_to_target_transform;
    const cc::FilterOperations* filters = nullptr;
    const cc::FilterOperations* backdrop_filters = nullptr;
    bool sample_flipped = false;
    float edge[24] = {};
    // 4 x 5, row-major; the fifth column holds the offsets.
    float color_matrix[20] = {};
    bool color_matrix_in_shader = false;
    SkBlendMode blend_mode = SkBlendMode::kSrcOver;
    bool anti_aliased = false;
    // Each pixel centre lands on a texel centre of the pass's content.
    bool texel_aligned = false;
    gfx::RectF draw_rect;
    std::optional<DisplayResourceProviderGL::ScopedSamplerGL> bypass_lock;
    std::optional<DisplayResourceProviderGL::ScopedSamplerGL> mask_lock;
    gfx::QuadF local_quad;
    gfx::Transform device_transform;
    gfx::RectF tex_coord_rect;
    gfx::ColorSpace contents_color_space;
    // The blend mode is applied in the fragment shader against a copy of the backdrop.
    bool blend_with_shaders = false;
    // The copy, deleted when the quad is drawn, its internal format and the window rectangle
    // it holds.
    uint32_t backdrop_texture = 0;
    uint32_t backdrop_texture_format = 0;
    gfx::Rect backdrop_rect;
    float backdrop_filter_quality = 1.0f;
    // The pass's backdrop-filter bounds, scaled by the quad's filter scale.
    std::optional<gfx::RRectF> backdrop_filter_bounds;
    // The source after the Skia filters, and the backdrop after the backdrop filters with the
    // GL texture holding it (0 for none).
    sk_sp<SkImage> filtered_image;
    sk_sp<SkImage> filtered_backdrop;
    uint32_t filtered_backdrop_texture = 0;
    // A masked quad keeps both backdrops, the mask choosing between them.
    bool mask_applies_to_backdrop = false;
  };

  // A pass's content through its Skia filters as one quad showing it drew it, for every other
  // quad of the frame that shows the same part of it alike: however many show it, it is
  // filtered once.
  struct FilteredPass {
    gfx::Rect quad_rect;
    gfx::Vector2dF filters_scale;
    gfx::PointF filters_origin;
    // What of the quad's filtered output it covers: what the quads it served showed.
    gfx::RectF draw_rect;
    sk_sp<SkImage> image;
    SkIPoint offset;
    SkIRect subset;
    gfx::ColorSpace contents_color_space;
  };

  // Lets Skia draw on the renderer's context; the renderer's GL state is restored when it ends.
  class ScopedSkiaDrawing {
   public:
    explicit ScopedSkiaDrawing(GLRenderer* renderer) : renderer_(renderer) {}
    ScopedSkiaDrawing(const ScopedSkiaDrawing&) = delete;
    ScopedSkiaDrawing& operator=(const ScopedSkiaDrawing&) = delete;
    ~ScopedSkiaDrawing() { renderer_->RestoreGLStateAfterSkia(); }

   private:
    GLRenderer* const renderer_;
  };

  void DrawRenderPassQuadInternal(DrawRenderPassDrawQuadParams* params);
  [[nodiscard]] bool InitializeRPDQParameters(DrawRenderPassDrawQuadParams* params);
  void UpdateRPDQShadersForBlending(DrawRenderPassDrawQuadParams* params);
  [[nodiscard]] bool UpdateRPDQWithSkiaFilters(DrawRenderPassDrawQuadParams* params);
  // The quad's pass through `filter`, covering at least what the quad shows: kept from a quad
  // placed alike this frame, or made (and kept) now; null past the filter budget or when Skia
  // cannot filter it.
  const FilteredPass* FilteredPassFor(DrawRenderPassDrawQuadParams* params,
                                      GrDirectContext* context, sk_sp<SkImageFilter> filter);
  static bool IsRPDQTexelAligned(const DrawRenderPassDrawQuadParams& params);
  // Before a draw samples a backing past the viewport it was drawn in; may bind another
  // framebuffer.
  void ClearStaleMarginsBeforeSampling(const DrawRenderPassDrawQuadParams& params);
  void SetBoundTextureFilter(uint32_t filter);
  void UpdateRPDQTexturesForSampling(DrawRenderPassDrawQuadParams* params);
  void UpdateRPDQBlendMode(DrawRenderPassDrawQuadParams* params);
  void ChooseRPDQProgram(DrawRenderPassDrawQuadParams* params,
                         const gfx::ColorSpace& target_color_space);
  void UpdateRPDQUniforms(DrawRenderPassDrawQuadParams* params);
  static bool ShouldApplyBackdropFilters(const DrawRenderPassDrawQuadParams* params);

  // Backdrop reading: the window rectangle under the quad (with the rectangle before clipping
  // and where the backdrop-filter bounds land in it), and a new texture holding a copy of it,
  // scaled by `scale` where the context can blit; the caller deletes the texture.
  gfx::Rect GetBackdropBoundingBoxForRenderPassQuad(
      const DrawRenderPassDrawQuadParams* params, gfx::Transform* backdrop_filter_bounds_transform,
      std::optional<gfx::RRectF>* backdrop_filter_bounds, gfx::Rect* unclipped_rect) const;
  uint32_t GetBackdropTexture(const gfx::Rect& window_rect, float scale,
                              uint32_t* internal_format);
  // The backdrop copy through the backdrop filters, cut to the bounds and faded by the
  // quad's opacity; kept per pass while nothing under the quad changes. Null when Skia cannot
  // filter it.
  sk_sp<SkImage> ApplyBackdropFilters(DrawRenderPassDrawQuadParams* params,
                                      const gfx::Rect& unclipped_rect,
                                      const std::optional<gfx::RRectF>& backdrop_filter_bounds,
                                      const gfx::Transform& backdrop_filter_bounds_transform);
  bool ScalesBackdrop(const gfx::Rect& window_rect, float scale) const;
  GrSurfaceOrigin BackdropOrigin() const;
  // The Skia context over the renderer's GL context; null when there is none.
  GrDirectContext* SkiaContext() const;
  // The quad's source (pass backing or bypass tile) as a Skia image; takes the bypass lock.
  sk_sp<SkImage> WrapSourceForSkia(GrDirectContext* context, DrawRenderPassDrawQuadParams* params);
  static uint32_t TextureOfImage(const SkImage* image);
  void DeleteBackdropCopy(DrawRenderPassDrawQuadParams* params);
  // The internal format a copy of the bound framebuffer takes.
  uint32_t GetFramebufferCopyTextureFormat();

  using OverlayLock = DisplayResourceProviderGL::ScopedOverlayLockGL;
  using OverlayLockList = std::vector<std::unique_ptr<OverlayLock>>;

  DisplayResourceProviderGL* resource_provider_gl() const {
    return static_cast<DisplayResourceProviderGL*>(resource_provider_);
  }
  ContextCacheController* cache_controller() const;

  // Overlays the frame hands to the GPU side, and the debugging aids.
  void ScheduleDCLayers();
  void ScheduleOutputSurfaceAsOverlay();
  bool OverdrawTracingEnabled();
  void SetupOverdrawFeedback();
  void ProcessOverdrawFeedback(base::CheckedNumeric<int> maximum, uint32_t query);

  void InitializeSharedObjects();
  void CleanupSharedObjects();
  void SetViewport();
  void ClearFramebuffer() override;
  void DiscardPixels();
  void SetStencilEnabled(bool enabled);
  void ReinitializeGLState();
  void RestoreGLState();
  void RestoreGLStateAfterSkia();
  void ReleaseContextBusy();
  // The pixel format that render-pass backings drawn in the current pass's colour space take.
  ResourceFormat CurrentRenderPassResourceFormat() const;

  void PrepareGeometry(BoundGeometry binding);
  // Turns off the attributes only a batch's geometry feeds, when one is bound.
  void UnbindBatchGeometry();
  // Draws every quad waiting in a batch, before anything that is not drawn in that batch.
  void FlushPendingQuads();
  // How `quad` is drawn with `color` (converted to the pass's colour space) when no
  // anti-aliasing, rounded corner or blend mode other than kSrcOver and kSrc asks for more.
  SolidColorQuadDraw PlanSolidColorQuad(const SolidColorDrawQuad* quad,
                                        const gfx::Transform& device_transform,
                                        const gfx::QuadF& local_quad, SkColor color);
  // Whether the geometry of a quad the fast path clears covers exactly the pixels its clear does.
  bool ClearCoversTheQuadsPixels(const gfx::RectF& device_rect) const;
  void DrawSolidColorQuadAlone(const SolidColorQuadDraw& draw);
  // `color` as the solid-colour program takes it: in the pass's colour space, through the
  // output's colour matrix on the root pass.
  SkColor ColorInPassSpace(SkColor color);
  // What every solid-colour quad of the current pass shares, worked out at its first one.
  struct SolidColorPass {
    // The pass's screen transform, and the device transform of an untransformed quad.
    gfx::Transform screen;
    gfx::Transform untransformed_device;
    float untransformed_matrix[16] = {};
    // Whether a colour leaves sRGB for the pass's colour space, and whether it then goes
    // through the output's colour matrix.
    bool converts_colors = false;
    bool applies_color_matrix = false;
    // Quads tend to repeat a colour: the last one converted.
    SkColor last_color = 0;
    SkColor last_converted = 0;
    bool has_last = false;
  };
  SolidColorPass& CurrentSolidColorPass();
  gfx::Transform SolidColorDeviceTransform(const gfx::Transform& quad_to_target);
  void ClearSolidColorRect(const gfx::Rect& window_rect, const float rgba[4]);
  // Clears the current pass's viewport to `rgba`, the rest of its backing to transparent black
  // now or, where it may wait, before anything samples it.
  void ClearWholeBacking(const float rgba[4]);
  // Clears the backing of `backing_size` bound to transparent black past `viewport`.
  void ClearMargins(const gfx::Rect& viewport, const gfx::Size& backing_size);
  bool CanLeaveMarginsStale() const;
  void ClearMarginsLeftPastAnotherViewport();
  // The whole transparent clear a pass starts with waits for what the pass draws first: a
  // draw that replaces every pixel without blending makes it needless.
  void IssuePendingClear();
  // Whether the whole clear may wait: the pass's first quad is one that can replace every pixel.
  bool CanDeferClear() const;
  bool ReplacesEveryPixel(const DrawRenderPassDrawQuadParams& params) const;
  // Makes the cache's current program current again after another user of the context.
  void UseCurrentProgram();
  // `source_resource`: the client's resource whose colour space `source` is; none for the
  // display's own content.
  void SetUseProgram(const ProgramKey& key, const gfx::ColorSpace& source,
                     const gfx::ColorSpace& destination, bool adjust_source_white_level = false,
                     int source_bit_depth = 8, ResourceId source_resource = ResourceId());
  const Program* current_program() const { return program_cache_.current_program(); }
  bool ShouldDrawWithBlending(const DrawQuad* quad) const;
  // Whether every pixel the quad being drawn may write is still as the clear left it,
  // transparent black, onto which source-over blending gives the source: the draw needs no
  // blending.
  bool DrawsOntoClearPixels(const DrawQuad* quad) const;
  // The target-space pixels `quad` may change (anti-aliased edges included).
  static gfx::Rect PixelsChangedBy(const DrawQuad* quad);
  void RecordDrawnPixels(const DrawQuad* quad);
  static bool IsEdge(const DrawQuad* quad);
  bool HasOutputColorMatrix() const;

  // Quads other than render passes in a mode the context has no blend equation for: the shader
  // blends them against a copy of the window rectangle under them.
  struct QuadBackdrop {
    BlendMode mode = kBlendModeNone;
    gfx::Rect rect;
    uint32_t texture = 0;
  };
  // Consecutive quads of one layer, none over another, share one copy of the rectangle under
  // them all, taken before the first is drawn: none reads a pixel another of them wrote.
  struct QuadBackdropRun {
    // The quad that may draw from the copy next, at `next_index` of the pass's list; null when
    // none may.
    const DrawQuad* next = nullptr;
    size_t next_index = 0;
    size_t last_index = 0;
    gfx::Rect rect;
    // The rects in their layer of the run's quads drawn since the copy.
    DrawnArea drawn;
    uint32_t texture = 0;
  };
  // The backdrop `quad` blends against, charged to the frame's filter budget once for its run.
  // None when a blend function or equation does the mode; none either, and the quad draws
  // source-over, when it covers nothing or the budget is spent.
  QuadBackdrop PlanQuadBackdrop(const DrawQuad* quad, bool anti_aliased);
  // Starts a run at `quad`, whose own backdrop is `rect`, with the quads drawn after it that
  // may join it.
  QuadBackdrop StartQuadBackdropRun(const DrawQuad* quad, BlendMode mode, const gfx::Rect& rect);
  void EndQuadBackdropRun();
  // Copies the run's rectangle out of the bound framebuffer unless its first quad did; binds no
  // texture.
  void CopyQuadBackdrop(QuadBackdrop* backdrop);
  // Feeds the copy to the current program; the blended colour replaces the destination unless
  // rounded corners cut it.
  void UseQuadBackdrop(const QuadBackdrop& backdrop, bool rounded_corner);
  // Deletes the copy once the run's last quad is drawn.
  void DeleteQuadBackdrop(QuadBackdrop* backdrop);
  // The mode the shaders blend by; kBlendModeNone for modes they cannot do.
  static BlendMode ShaderBlendMode(SkBlendMode mode);

  // Blending.
  void SetBlendEnabled(bool enabled);
  bool CanApplyBlendModeUsingBlendFunc(SkBlendMode blend_mode) const;
  // Whether quads other than render passes blend `blend_mode` by an advanced blend equation;
  // their programs must then be keyed for it.
  bool UsesAdvancedBlendEquation(SkBlendMode blend_mode) const;
  void ApplyBlendModeUsingBlendFunc(SkBlendMode blend_mode);
  void RestoreBlendFuncToDefault(SkBlendMode blend_mode);

  // Uniforms of the current program; each does nothing where the program has no location.
  void SetShaderMatrix(const gfx::Transform& transform);
  void SetShaderColor(SkColor color, float opacity);
  void SetShaderOpacity(float opacity);
  void SetShaderQuadF(const gfx::QuadF& quad);
  void SetShaderRoundedCorner(const gfx::RRectF& bounds, const gfx::Transform& screen_transform);
  void SetShaderTintColorMatrix();
  void SetShaderRoundedCornerIfNeeded(const DrawQuad* quad);

  // Geometry.
  void DrawQuadGeometry(const gfx::Transform& projection, const gfx::Transform& draw_transform,
                        const gfx::RectF& quad_rect);
  void DrawQuadGeometryClippedByQuadF(const gfx::Transform& draw_transform,
                                      const gfx::RectF& quad_rect,
                                      const gfx::QuadF& clipping_region_quad, const float uvs[8]);
  void DrawQuadGeometryWithAA(const DrawQuad* quad, gfx::QuadF* local_quad,
                              const gfx::Rect& tile_rect);
  // Draws a stream or YUV video quad's geometry, clipped when it must be.
  void DrawVideoQuadGeometry(const DrawQuad* quad, const gfx::QuadF* clip_region);
  static void AddDrawnRect(const gfx::Rect& visible_rect, const gfx::Transform& quad_to_target,
                           std::vector<gfx::Rect>* drawn_rects);
  // The transform from the quad's space to window pixels, flattened.
  gfx::Transform DeviceTransform(const DrawQuad* quad) const;
  // `outer` after `inner`; after an identity, `outer` itself, the very product without its cost.
  static gfx::Transform ConcatTransforms(const gfx::Transform& outer, const gfx::Transform& inner);
  gfx::Transform ScreenTransform() const;

  // The overlay locks go last on destruction, returning their resources after the GL objects
  // are gone.
  OverlayLockList pending_overlay_resources_;
  base::circular_deque<OverlayLockList> swapped_overlay_resources_;
  base::circular_deque<OverlayLockList> read_lock_release_fence_overlay_locks_;
  std::map<uint32_t, std::unique_ptr<OverlayLock>> awaiting_release_overlay_resources_;

  // Backings of the non-root passes, kept across frames while large enough.
  base::flat_map<AggregatedRenderPassId, ScopedRenderPassTexture> render_pass_textures_;
  uint32_t offscreen_framebuffer_id_ = 0;
  // One stencil renderbuffer serves every pass drawn with overdraw feedback.
  uint32_t stencil_buffer_id_ = 0;
  gfx::Size stencil_buffer_size_;
  std::unique_ptr<StaticGeometryBinding> shared_geometry_;
  std::unique_ptr<DynamicGeometryBinding> clipped_geometry_;
  std::unique_ptr<SolidColorBatchBinding> solid_color_batch_geometry_;
  std::unique_ptr<TextureBatchBinding> texture_batch_geometry_;
  gfx::QuadF shared_geometry_quad_;

  gpu::gles2::GLES2Interface* gl_;
  gpu::ContextSupport* context_support_;
  // The occlusion query counting the root pass's samples; 0 when none runs.
  uint32_t overdraw_query_id_ = 0;
  std::unique_ptr<ContextCacheController::ScopedToken> context_visibility_;
  std::unique_ptr<ContextCacheController::ScopedToken> context_busy_;

  gfx::Rect swap_buffer_rect_;
  std::vector<gfx::Rect> swap_content_bounds_;
  gfx::Rect scissor_rect_;
  bool is_scissor_enabled_ = false;
  bool clear_pending_ = false;
  bool stencil_shadow_ = false;
  bool blend_shadow_ = false;
  ProgramCache program_cache_;
  // Points into `render_pass_textures_` while a non-root pass is bound.
  ScopedRenderPassTexture* current_framebuffer_texture_ = nullptr;
  SyncQueryCollection sync_queries_;
  bool use_discard_framebuffer_ = false;
  bool use_sync_query_ = false;
  bool use_swap_with_bounds_ = false;
  bool use_occlusion_query_ = false;
  bool use_timer_query_ = false;
  bool use_blend_equation_advanced_ = false;
  bool use_blend_equation_advanced_coherent_ = false;
  // The context can blit a multisampled or scaled backdrop.
  bool can_blit_scaled_backdrop_ = false;
  // Backdrops of a render pass are copied from its texture rather than its framebuffer.
  bool backdrop_copy_sub_texture_workaround_ = false;
  bool use_fast_path_solid_color_quad_ = false;
  bool tint_gl_composited_content_ = true;
  BoundGeometry bound_geometry_ = kNoBinding;
  int num_triangles_drawn_ = 0;
  TextureQuadBatch draw_cache_;
  SolidColorQuadBatch solid_color_batch_;
  // Dropped whenever a target is bound, so that nothing of a pass or frame outlives it.
  std::optional<SolidColorPass> solid_color_pass_;
  int highp_threshold_cache_ = 0;
  base::circular_deque<TimerQuery> timer_queries_;
  // Target-space rectangles drawn in the current pass.
  std::vector<gfx::Rect> drawn_rects_;
  // The pixels of the current pass drawn since its clear.
  DrawnArea drawn_area_;
  // PixelsChangedBy() of the quad being drawn, worked out once for its draw and its record.
  gfx::Rect quad_pixels_;
  QuadBackdropRun quad_backdrop_run_;
  // Filtered backdrops of passes whose quads had nothing changed under them.
  base::flat_map<AggregatedRenderPassId, sk_sp<SkImage>> cached_backdrop_images_;
  // This frame's filtered passes; dropped at its end.
  base::flat_map<AggregatedRenderPassId, FilteredPass> filtered_passes_;

  base::scoped_refptr<base::SingleThreadTaskRunner> current_task_runner_;
  TextureDeleter texture_deleter_;
  // Goes before the deleter it hands texture results to.
  GLRendererCopier copier_;

  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<GLRenderer> weak_ptr_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_H_
