#ifndef LOOM_SERVICE_DISPLAY_RENDERER_DIRECT_RENDERER_H_
#define LOOM_SERVICE_DISPLAY_RENDERER_DIRECT_RENDERER_H_

#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "loom/service/display/aggregation/client_frame_cost.h"
#include "loom/service/display/overlays/dc_layer_overlay.h"
#include "loom/service/display/overlays/overlay_processor_interface.h"
#include "loom/service/display/renderer/client_draw_times.h"
#include "loom/service/display/renderer/direct_renderer_frame_caps.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/time/monotonic_nanoseconds.h"
#include "platform/base/time/time.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_util.h"
#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/delegated_ink_metadata.h"
#include "platform/gfx/display_color_spaces.h"
#include "platform/gfx/geometry/quad_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gfx/geometry/vector2d.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/texture_in_use_response.h"
#include "ui/latency/latency_info.h"

namespace loom {

class DelegatedInkPointRendererBase;
class DisplayResourceProvider;
class DrawPolygon;
class DrawQuad;
class OutputSurface;
struct DebugRendererSettings;
struct RendererSettings;

// The base of every renderer of a display: draws one aggregated frame, pass by pass and quad
// by quad, into the output surface. It decides which passes get a backing, sets up viewport,
// scissor and initialisation per pass, sorts 3-D quads of one sorting context through a BSP
// tree, runs the overlay processor, reshapes the output and executes copy requests. The
// subclass does the drawing itself. Lives on the compositor thread.
class DirectRenderer {
 public:
  // However many sorting contexts one client's passes hold, their splitting makes no more
  // pieces than this in one frame; past it, its contexts are drawn unsplit, in draw order.
  static constexpr size_t kMostSortingPiecesPerClient = 1024;
  // Nor do their pieces cover more than this many display areas; past it, the rest of them are
  // left out. A page of cards or faces in 3-D covers a few.
  static constexpr int kMostSortedDisplayAreasPerClient = 16;
  // Quads a client draws in one frame with a blend mode that reads what lies under each, which
  // an output without such blending copies for each; past it, the rest are left out. A page
  // blends a few layers so.
  static constexpr int kMostBackdropBlendedQuadsPerClient = 2048;
  // Nor are its quads priced, as drawn, at more than `most` in one frame; past it, the rest that
  // would pass it are left out. The aggregator holds each client to a limit priced before the
  // draw; content merged into a pass at a larger scale fills more than that price foresaw.
  void SetMostPricedPerClient(int64_t most) { most_priced_per_client_ = most; }

  // Whether the renderer holds a drawing of the pass from an earlier frame, which a frame that
  // keeps it shows without drawing the pass again.
  bool HasKeptDrawing(AggregatedRenderPassId render_pass_id) const {
    return IsRenderPassResourceAllocated(render_pass_id) &&
           !lost_kept_drawings_.contains(render_pass_id);
  }
  // Render-pass textures never get larger than this on either axis; larger passes are not
  // drawn.
  static constexpr int kMaxRenderPassTextureDimension = 1 << 16;
  static constexpr int64_t kMostPassBackingsPerClient =
      DirectRendererFrameCaps::kMostPassBackingsPerClient;
  static constexpr int64_t kMostFilterOperationsPerClient =
      DirectRendererFrameCaps::kMostFilterOperationsPerClient;

  struct DrawingFrame {
    DrawingFrame();
    DrawingFrame(const DrawingFrame& other);
    DrawingFrame& operator=(const DrawingFrame& other);
    ~DrawingFrame();

    const AggregatedRenderPassList* render_passes_in_draw_order = nullptr;
    const AggregatedRenderPass* root_render_pass = nullptr;
    const AggregatedRenderPass* current_render_pass = nullptr;
    gfx::Rect root_damage_rect;
    std::vector<gfx::Rect> root_content_bounds;
    gfx::Size device_viewport_size;
    gfx::DisplayColorSpaces display_color_spaces;
    gfx::Transform projection_matrix;
    gfx::Transform window_matrix;
    std::vector<DCLayerOverlay> overlay_list;
    std::optional<OverlayProcessorInterface::OutputSurfaceOverlayPlane> output_surface_plane;
  };

  struct SwapFrameData {
    SwapFrameData();
    SwapFrameData(SwapFrameData&& other);
    SwapFrameData& operator=(SwapFrameData&& other);
    ~SwapFrameData();

    std::vector<ui::LatencyInfo> latency_info;
    bool top_controls_visible_height_changed = false;
  };

  struct RenderPassRequirements {
    gfx::Size size;
    bool generate_mipmap = false;
  };
  using RenderPassRequirementsMap = base::flat_map<AggregatedRenderPassId, RenderPassRequirements>;

  enum SurfaceInitializationMode {
    kPreserve = 0,
    kScissoredClear = 1,
    kFullSurfaceClear = 2,
  };

  DirectRenderer(const RendererSettings* settings, const DebugRendererSettings* debug_settings,
                 OutputSurface* output_surface, DisplayResourceProvider* resource_provider,
                 OverlayProcessorInterface* overlay_processor);
  DirectRenderer(const DirectRenderer&) = delete;
  DirectRenderer& operator=(const DirectRenderer&) = delete;
  virtual ~DirectRenderer();

  void Initialize();
  void SetVisible(bool visible);
  void DecideRenderPassAllocationsForFrame(
      const AggregatedRenderPassList& render_passes_in_draw_order);
  // Draws every pass of the list and destroys them; the list is left empty.
  void DrawFrame(AggregatedRenderPassList* render_passes_in_draw_order, float device_scale_factor,
                 const gfx::Size& device_viewport_size,
                 const gfx::DisplayColorSpaces& display_color_spaces,
                 std::vector<gfx::Rect> surface_damage_rect_list);

  // What drawing each client's content of the last frame took, and its price by the weights set
  // here, so that the display charges clients the time they really take.
  std::span<const ClientDrawTime> client_draw_times() const { return draw_times_.times(); }
  void SetCostWeights(const client_frame_cost::Weights& weights) { cost_weights_ = weights; }
  void SetDrawClock(ClientDrawTimes::Clock clock) { draw_times_.SetClock(clock); }

  // The damage the target buffer still carries from earlier frames.
  gfx::Rect GetTargetDamageBoundingRect() const;
  gfx::Rect GetDelegatedInkTrailDamageRect();

  void SetCurrentFrameForTesting(const DrawingFrame& frame);
  bool HasAllocatedResourcesForTesting(AggregatedRenderPassId render_pass_id) const;
  int64_t filter_pixels_spent_for_testing() const { return frame_caps_.filter_pixels_spent(); }

  bool use_partial_swap() const { return use_partial_swap_; }
  bool allow_empty_swap() const { return allow_empty_swap_; }
  bool visible() const { return visible_; }

  virtual void SwapBuffers(SwapFrameData swap_frame_data) = 0;
  virtual void SwapBuffersSkipped();
  virtual void SwapBuffersComplete(gfx::GpuFenceHandle release_fence);
  virtual void BuffersPresented();
  virtual void DidReceiveTextureInUseResponses(
      const std::vector<gpu::TextureInUseResponse>& responses);
  virtual void DidReceiveReleasedOverlays(const std::vector<gpu::Mailbox>& released_overlays);
  virtual DelegatedInkPointRendererBase* GetDelegatedInkPointRenderer(bool create_if_necessary);
  virtual void SetDelegatedInkMetadata(std::unique_ptr<gfx::DelegatedInkMetadata> metadata);
  virtual bool CompositeTimeTracingEnabled();
  // Whether the last frame drew something with stand-in colours that a later frame can draw
  // right, so that the display draws again though nothing changed.
  virtual bool LastFrameNeedsRedraw() const { return false; }
  virtual void AddCompositeTimeTraces(base::TimeTicks ready_timestamp);

 protected:
  friend class BspWalkActionDrawPolygon;

  virtual bool CanPartialSwap() = 0;
  // Draws what the output queued, so that the time it takes is charged to the client whose
  // content it is.
  virtual void FlushQueuedDraws();
  // Keeps the backings of the passes in `requirements` and may free all others.
  virtual void UpdateRenderPassTextures(const AggregatedRenderPassList& render_passes_in_draw_order,
                                        const RenderPassRequirementsMap& requirements) = 0;
  // Returns whether the pass's backing was made now, anew or in place of one of another kind.
  virtual bool AllocateRenderPassResourceIfNeeded(AggregatedRenderPassId render_pass_id,
                                                  const RenderPassRequirements& requirements) = 0;
  virtual bool IsRenderPassResourceAllocated(AggregatedRenderPassId render_pass_id) const = 0;
  virtual gfx::Size GetRenderPassBackingPixelSize(AggregatedRenderPassId render_pass_id) = 0;
  // Takes `pixels` and `operations` from this frame's filter allowance of the client whose pass
  // `render_pass_id` is; false, taking nothing, when either does not fit.
  [[nodiscard]] bool SpendFilterPixels(AggregatedRenderPassId render_pass_id, int64_t pixels,
                                       int64_t operations = 1) {
    return frame_caps_.SpendFilterPixels(render_pass_id, pixels, operations);
  }
  // The index in the current pass's list of the quad it draws in place now, for a renderer that
  // looks at the quads drawn after it; none while a sorting context's quads are drawn.
  std::optional<size_t> quad_in_place_index() const { return quad_in_place_index_; }
  // Whether more than one quad of this frame shows the pass, and its filters move pixels: its
  // filtered content is worth making once for all of them rather than for each.
  bool IsFilteredPassShownRepeatedly(AggregatedRenderPassId render_pass_id) const {
    return filtered_passes_shown_repeatedly_.contains(render_pass_id);
  }
  virtual void BindFramebufferToOutputSurface() = 0;
  virtual void BindFramebufferToTexture(AggregatedRenderPassId render_pass_id) = 0;
  // In window space.
  virtual void SetScissorTestRect(const gfx::Rect& scissor_rect) = 0;
  // Sets or disables the scissor as the mode says, then clears unless the mode preserves.
  virtual void PrepareSurfaceForPass(SurfaceInitializationMode initialization_mode,
                                     const gfx::Rect& render_pass_scissor);
  // Clears the bound surface, inside the scissor when it is enabled.
  virtual void ClearFramebuffer() = 0;
  // `clip_region` is null unless the quad is drawn as a piece of a split polygon.
  virtual void DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* clip_region) = 0;
  virtual void BeginDrawingFrame() = 0;
  virtual void FlushOverdrawFeedback(const gfx::Rect& output_rect);
  virtual void FinishDrawingFrame() = 0;
  // The quad to draw in place of `pass` in its parent, or null when the pass needs a backing.
  virtual const DrawQuad* CanPassBeDrawnDirectly(const AggregatedRenderPass* pass);
  virtual void FinishDrawingQuadList();
  virtual bool FlippedFramebuffer() const = 0;
  virtual void EnsureScissorTestEnabled() = 0;
  virtual void EnsureScissorTestDisabled() = 0;
  virtual void DidChangeVisibility() = 0;
  virtual void CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                                   std::unique_ptr<CopyOutputRequest> request) = 0;
  virtual void GenerateMipmap() = 0;
  virtual void DrawDelegatedInkTrail();
  // For an output that converts what quads draw into the pass's colour space itself: prices
  // the draw of `quad` as the frame was priced, converting it at this draw (`each_draw`) or
  // drawing it from a copy converted once, `copied_pixels` of which were converted for it now.
  // Once for a quad, however many pieces it is drawn in.
  void PriceConversion(const DrawQuad& quad, bool each_draw, int64_t copied_pixels);
  // What each owner's drawing of the pass being drawn took so far.
  std::span<const ClientDrawTime> PassDrawTimes() { return draw_times_.PassTimes(); }

  // Frame drawing.
  const cc::FilterOperations* FiltersForPass(AggregatedRenderPassId render_pass_id) const;
  const cc::FilterOperations* BackdropFiltersForPass(AggregatedRenderPassId render_pass_id) const;
  std::optional<gfx::RRectF> BackdropFilterBoundsForPass(
      AggregatedRenderPassId render_pass_id) const;
  bool CanSkipRenderPass(const AggregatedRenderPass* render_pass) const;
  // Binds the pass's target; false when a non-root pass has no backing.
  bool UseRenderPass(const AggregatedRenderPass* render_pass);
  void DrawRenderPass(const AggregatedRenderPass* render_pass);
  void DrawRenderPassAndExecuteCopyRequests(AggregatedRenderPass* render_pass);
  // What is drawn from now on is `owner`'s content.
  void SwitchDrawOwner(std::optional<uint32_t> owner);
  // Whether the quad's owner may still blend it with its backdrop this frame, counting it.
  bool MayBlendWithBackdrop(const DrawQuad& quad);
  // What drawing `quad` in a pass of `pass_rect` is priced at, its backdrop's filtering included.
  int64_t PriceOf(const DrawQuad& quad, client_frame_cost::PassQuadCosts& prices,
                  const gfx::Rect& pass_rect) const;
  bool WithinPricedLimit(int64_t price);
  void FlushPolygons(std::deque<std::unique_ptr<DrawPolygon>>* poly_list,
                     const gfx::Rect& render_pass_scissor, bool use_render_pass_scissor);
  void DoDrawPolygon(const DrawPolygon& poly, const gfx::Rect& render_pass_scissor,
                     bool use_render_pass_scissor);

  // Geometry.
  void InitializeViewport(DrawingFrame* frame, const gfx::Rect& draw_rect,
                          const gfx::Rect& viewport_rect, const gfx::Size& surface_size);
  gfx::Rect MoveFromDrawToWindowSpace(const gfx::Rect& draw_rect) const;
  gfx::Rect DeviceViewportRectInDrawSpace() const;
  gfx::Rect OutputSurfaceRectInDrawSpace() const;
  void SetScissorTestRectInDrawSpace(const gfx::Rect& draw_space_rect);
  void SetScissorStateForQuad(const DrawQuad& quad, const gfx::Rect& render_pass_scissor,
                              bool use_render_pass_scissor);
  bool ShouldSkipQuad(const DrawQuad& quad, const gfx::Rect& render_pass_scissor) const;
  gfx::Rect ComputeScissorRectForRenderPass(const AggregatedRenderPass* render_pass) const;
  gfx::Size CalculateSizeForOutputSurface(const gfx::Size& requested_viewport_size);
  gfx::Size CalculateTextureSizeForRenderPass(const AggregatedRenderPass* render_pass) const;
  bool ShouldApplyRoundedCorner(const DrawQuad* quad) const;
  gfx::ColorSpace RootRenderPassColorSpace() const;
  gfx::ColorSpace CurrentRenderPassColorSpace() const;
  static gfx::RectF QuadVertexRect();
  static void QuadRectTransform(gfx::Transform* quad_rect_transform,
                                const gfx::Transform& quad_transform, const gfx::RectF& quad_rect);

  const base::flat_map<AggregatedRenderPassId, const DrawQuad*>& render_pass_bypass_quads() const {
    return render_pass_bypass_quads_;
  }
  const DrawingFrame& current_frame() const { return current_frame_; }
  DrawingFrame* mutable_current_frame() { return &current_frame_; }
  bool current_frame_valid() const { return current_frame_valid_; }
  bool overdraw_feedback() const { return overdraw_feedback_; }
  const gfx::Rect& current_draw_rect() const { return current_draw_rect_; }
  const gfx::Rect& current_viewport_rect() const { return current_viewport_rect_; }
  const gfx::Size& current_surface_size() const { return current_surface_size_; }
  // The output surface's size as DrawFrame last gave it.
  const gfx::Size& surface_size_for_swap_buffers() const { return reshape_surface_size_; }
  const gfx::Rect& current_window_space_viewport() const { return current_window_space_viewport_; }
  const gfx::Rect& last_root_render_pass_scissor_rect() const {
    return last_root_render_pass_scissor_rect_;
  }
  void set_enlarge_pass_texture_amount(const gfx::Vector2d& amount) {
    enlarge_pass_texture_amount_ = amount;
  }

  const RendererSettings* const settings_;
  const DebugRendererSettings* const debug_settings_;
  OutputSurface* const output_surface_;
  DisplayResourceProvider* const resource_provider_;
  OverlayProcessorInterface* const overlay_processor_;
  // A renderer lives on the sequence that makes it; subclasses check their own entry points too.
  SEQUENCE_CHECKER(sequence_checker_);

 private:
  using FilterOperationsMap = OverlayProcessorInterface::FilterOperationsMap;

  // Also starts the frame's filter allowances.
  void CollectRenderPassFilters(const AggregatedRenderPassList& render_passes);
  void ProcessOverlays(AggregatedRenderPassList* render_passes, const gfx::Size& surface_size,
                       gfx::BufferFormat buffer_format, const gfx::ColorSpace& color_space,
                       std::vector<gfx::Rect> surface_damage_rect_list);
  // Reshapes the output when any of its parameters changed; true when it did.
  bool ReshapeIfNeeded(const gfx::Size& surface_size, float device_scale_factor,
                       const gfx::ColorSpace& color_space, gfx::BufferFormat buffer_format);
  // DrawQuadList for a kept pass, whose drawing may be spread over frames in parts.
  void DrawKeptPassQuadList(const AggregatedRenderPass* render_pass, bool continues,
                            const gfx::Rect& render_pass_scissor, bool is_clipped,
                            bool requires_scissor);
  void DrawQuadList(const AggregatedRenderPass* render_pass, const gfx::Rect& render_pass_scissor,
                    bool is_clipped, bool requires_scissor);
  void DrawQuadInPlace(const DrawQuad* quad);
  void ExecuteCopyRequests(AggregatedRenderPass* render_pass);
  // Chooses the passes but the root that may hold a backing this frame (frame_caps_) and takes
  // the others out of `requirements`.
  void AdmitRenderPasses(const AggregatedRenderPassList& render_passes,
                         RenderPassRequirementsMap* requirements);
  void FindFilteredPassesShownRepeatedly(const AggregatedRenderPassList& render_passes);
  // Marks, in `pass_shown_by_nothing_drawn_`, the passes shown only inside passes not drawn
  // (kept ones not drawn again, ones given no backing) and read by no copy: they are not drawn
  // either.
  void FindPassesShownByNothingDrawn(const AggregatedRenderPassList& render_passes);
  // Not the root, and given no backing this frame: drawn nowhere.
  bool HasNoBacking(const AggregatedRenderPass& render_pass) const;
  // The longest side of a copy result the output can make.
  int LargestCopyResultSide() const;
  static bool IsRenderPassTooLarge(const AggregatedRenderPass* render_pass);
  bool IsRootPass(const AggregatedRenderPass* render_pass) const {
    return render_pass == current_frame_.root_render_pass;
  }

  std::optional<size_t> quad_in_place_index_;
  bool allow_empty_swap_ = false;
  bool use_partial_swap_ = false;
  bool overdraw_feedback_ = false;
  base::flat_map<AggregatedRenderPassId, const DrawQuad*> render_pass_bypass_quads_;
  // Passes whose backing was made anew under a continuation of their kept drawing, until they
  // are drawn from their start.
  base::flat_set<AggregatedRenderPassId> lost_kept_drawings_;
  base::flat_set<AggregatedRenderPassId> filtered_passes_shown_repeatedly_;
  // Scratch of FindFilteredPassesShownRepeatedly.
  std::vector<AggregatedRenderPassId> filtered_passes_scratch_;
  std::vector<int> times_shown_scratch_;
  // By position in the frame's draw order; with the scratch of FindPassesShownByNothingDrawn.
  std::vector<bool> pass_shown_by_nothing_drawn_;
  std::vector<uint8_t> pass_shown_scratch_;
  std::vector<std::pair<AggregatedRenderPassId, size_t>> pass_positions_scratch_;
  // This thread's own time, unless the output says otherwise: a wall clock would charge the
  // client drawing when the thread waits to run on a busy machine. What other threads draw for
  // the frame is told by the output.
  ClientDrawTimes draw_times_{&base::ThreadCpuNanoseconds};
  // Scratch for what the output charged to owners itself.
  std::vector<ClientDrawTime> owned_draw_times_;
  client_frame_cost::Weights cost_weights_;
  // The prices of the quads of the pass being drawn, and the quad whose conversion was priced
  // last.
  std::optional<client_frame_cost::PassQuadCosts> pass_prices_;
  const DrawQuad* conversion_priced_quad_ = nullptr;
  // Whose content the sorting context being gathered is.
  std::optional<uint32_t> polygon_owner_;
  // What each client's sorting contexts took this frame: the pieces they were split into, and
  // the area the pieces drawn cover; the quads it drew blended with what lies under them; and
  // whether its quads passed the priced limit.
  struct ClientSpent {
    size_t pieces = 0;
    double area = 0;
    int backdrop_blended = 0;
    bool past_priced_limit = false;
    // Of the counts: the priced limit holds for a frame.
    void Add(const ClientSpent& other);
    void Subtract(const ClientSpent& other);
  };
  base::flat_map<std::optional<uint32_t>, ClientSpent> spent_by_client_;
  // What each kept pass's drawing spent, its parts in frames before included.
  base::flat_map<AggregatedRenderPassId, ClientSpent> spent_by_kept_pass_;
  int64_t most_priced_per_client_ = std::numeric_limits<int64_t>::max();
  DirectRendererFrameCaps frame_caps_;
  FilterOperationsMap render_pass_filters_;
  FilterOperationsMap render_pass_backdrop_filters_;
  base::flat_map<AggregatedRenderPassId, std::optional<gfx::RRectF>>
      render_pass_backdrop_filter_bounds_;
  base::flat_map<AggregatedRenderPassId, gfx::Rect> backdrop_filter_output_rects_;
  bool visible_ = false;
  gfx::Rect current_draw_rect_;
  gfx::Rect current_viewport_rect_;
  gfx::Size current_surface_size_;
  gfx::Rect current_window_space_viewport_;
  bool initialized_ = false;
  gfx::Rect last_root_render_pass_scissor_rect_;
  gfx::Vector2d enlarge_pass_texture_amount_;
  DrawingFrame current_frame_;
  bool current_frame_valid_ = false;
  base::TimeTicks last_viewport_resize_time_;
  gfx::Size reshape_surface_size_;
  gfx::Size device_viewport_size_;
  float reshape_device_scale_factor_ = 0.0f;
  gfx::ColorSpace reshape_color_space_;
  std::optional<gfx::BufferFormat> reshape_buffer_format_;
  bool reshape_use_stencil_ = false;
  gfx::OverlayTransform reshape_display_transform_ = gfx::OVERLAY_TRANSFORM_INVALID;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RENDERER_DIRECT_RENDERER_H_
