/*
 * Draws a frame's render passes in order: offscreen passes into textures, the root last into the
 * output surface. DecideRenderPassAllocationsForFrame comes first and settles which passes get a
 * texture; DrawFrame acts on that and ends the frame's state. Within a pass, DrawQuadList walks
 * the quads from the back, keeps draw_times_ told whose drawing is under way, and gathers quads of
 * a sorting context for FlushPolygons to sort. What a client spends adds up in spent_by_client_
 * across the frame's passes, and what goes past a limit is left out or drawn unsplit. The drawing
 * itself goes through hooks such as DoDrawQuad and FlushQueuedDraws.
 */
#include "loom/service/display/renderer/direct_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "loom/service/display/bsp/bsp_tree.h"
#include "loom/service/display/bsp/bsp_walk_action.h"
#include "loom/service/display/bsp/draw_polygon.h"
#include "loom/service/display/ink/delegated_ink_point_renderer_base.h"
#include "loom/service/display/output/output_surface.h"
#include "loom/service/display/overlays/overlay_candidate.h"
#include "platform/base/check.h"
#include "platform/base/metrics/histogram_functions.h"
#include "platform/base/numerics/clamped_math.h"
#include "platform/base/numerics/safe_conversions.h"
#include "platform/base/time/time.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {

// Draws each polygon of a BSP walk through the renderer, as the quad it came from.
class BspWalkActionDrawPolygon final : public BspWalkAction {
 public:
  // `scissor` is read at each polygon, so it must outlive the walk.
  BspWalkActionDrawPolygon(DirectRenderer* renderer, const gfx::Rect& scissor,
                           bool requires_scissor, double* area, double display_area)
      : renderer_(renderer),
        scissor_(scissor),
        requires_scissor_(requires_scissor),
        area_(area),
        display_area_(display_area) {}

  // Whether a piece was left out for the area.
  bool left_out() const { return left_out_; }

  // Charges the piece to the client's running total before drawing it, so the limit holds over the
  // sorting contexts a client has in a frame and not for one walk alone. The tree's walk calls
  // this for sorted pieces, and FlushPolygons calls it directly for polygons the tree did not
  // take.
  void operator()(DrawPolygon* polygon) override {
    // A piece reaching past the display draws no more than the display.
    const double area = std::min(AreaOf(*polygon), display_area_);
    // On a display of 100 by 100, a piece of 250000 pixels counts as 10000. A piece that brings
    // the sum exactly to the limit is still drawn, and a small piece may still fit after a larger
    // one was left out.
    if (*area_ + area > DirectRenderer::kMostSortedDisplayAreasPerClient * display_area_) {
      left_out_ = true;
      return;
    }
    *area_ += area;
    gfx::Transform inverse;
    // A quad whose transform has no inverse has no layer space to draw it in.
    if (!polygon->source_quad()->shared_quad_state->quad_to_target_transform.GetInverse(&inverse)) {
      // The area stays charged, and left_out_ stays as it was: no limit was reached here.
      return;
    }
    // Sorting needs the points in the target's space, where planes of different quads can be
    // compared; drawing needs them in the space of the source quad, as parts of it.
    polygon->TransformToLayerSpace(inverse);
    renderer_->DoDrawPolygon(*polygon, scissor_, requires_scissor_);
  }

 private:
  // What the piece covers of its target, as it lies there; not a number counts as beyond all.
  static double AreaOf(const DrawPolygon& polygon) {
    const std::vector<gfx::Point3F>& points = polygon.points();
    // Shoelace sum over the edges, the last point joined to the first. For corners (0,0), (4,0),
    // (4,3), (0,3) the terms are 0, 12, 12 and 0, so the sum is 24 and the area 12. Depth is not
    // used, so a plane seen edge-on covers nothing.
    double twice = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const gfx::Point3F& a = points[i];
      const gfx::Point3F& b = points[(i + 1) % points.size()];
      twice += static_cast<double>(a.x()) * b.y() - static_cast<double>(b.x()) * a.y();
    }
    // The sum is negative for one of the two windings, and a polygon turned away from the viewer
    // has the other winding, hence the absolute value.
    const double area = std::abs(twice) / 2;
    // Only a NaN differs from itself. As infinity it is cut to the display's area by the caller; a
    // NaN added to the client's total would make each later comparison with the limit false, and
    // the limit would no longer hold.
    return area == area ? area : std::numeric_limits<double>::infinity();
  }

  DirectRenderer* const renderer_;
  const gfx::Rect& scissor_;
  const bool requires_scissor_;
  // Points at the client's total in spent_by_client_, so what this walk adds still counts in the
  // client's next sorting context.
  double* const area_;
  const double display_area_;
  bool left_out_ = false;
};

DirectRenderer::DrawingFrame::DrawingFrame() = default;
DirectRenderer::DrawingFrame::DrawingFrame(const DrawingFrame& other) = default;
DirectRenderer::DrawingFrame& DirectRenderer::DrawingFrame::operator=(const DrawingFrame& other) =
    default;
DirectRenderer::DrawingFrame::~DrawingFrame() = default;

DirectRenderer::SwapFrameData::SwapFrameData() = default;
DirectRenderer::SwapFrameData::SwapFrameData(SwapFrameData&& other) = default;
DirectRenderer::SwapFrameData& DirectRenderer::SwapFrameData::operator=(SwapFrameData&& other) =
    default;
DirectRenderer::SwapFrameData::~SwapFrameData() = default;

DirectRenderer::DirectRenderer(const RendererSettings* settings,
                               const DebugRendererSettings* debug_settings,
                               OutputSurface* output_surface,
                               DisplayResourceProvider* resource_provider,
                               OverlayProcessorInterface* overlay_processor)
    : settings_(settings),
      debug_settings_(debug_settings),
      output_surface_(output_surface),
      resource_provider_(resource_provider),
      overlay_processor_(overlay_processor) {}

DirectRenderer::~DirectRenderer() { DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_); }

void DirectRenderer::Initialize() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  use_partial_swap_ = settings_->partial_swap_enabled && CanPartialSwap();
  // An empty swap is one without a new drawing of the root. It is allowed with partial swap, or
  // where overlay planes can be committed by themselves; that is asked of the context if there is
  // one, else of the output surface. DrawFrame skips the root only when this is set.
  allow_empty_swap_ = use_partial_swap_;
  if (ContextProvider* context_provider = output_surface_->context_provider()) {
    if (context_provider->ContextCapabilities().commit_overlay_planes) allow_empty_swap_ = true;
  } else {
    allow_empty_swap_ |= output_surface_->capabilities().supports_commit_overlay_planes;
  }
  initialized_ = true;
}

void DirectRenderer::SetVisible(bool visible) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (visible_ == visible) return;
  visible_ = visible;
  DidChangeVisibility();
}

// Parts the passes into those drawn straight into the pass showing them, those too large for a
// texture, and those entered in the requirements. The order of steps matters: admission takes
// refused passes out of the requirements before UpdateRenderPassTextures acts on them, and
// DrawFrame later relies on the bypass map left here.
void DirectRenderer::DecideRenderPassAllocationsForFrame(
    const AggregatedRenderPassList& render_passes_in_draw_order) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  render_pass_bypass_quads_.clear();
  FindFilteredPassesShownRepeatedly(render_passes_in_draw_order);
  RenderPassRequirementsMap requirements;
  const AggregatedRenderPass* root =
      render_passes_in_draw_order.empty() ? nullptr : render_passes_in_draw_order.back().get();
  for (const std::unique_ptr<AggregatedRenderPass>& pass : render_passes_in_draw_order) {
    // A kept pass, or one continuing a kept drawing, lives in its texture: drawn straight into
    // the pass showing it, it would be kept nowhere.
    const bool kept = pass->cache_render_pass || pass->continues_kept_drawing;
    if (pass.get() != root && pass->copy_requests.empty() && !kept) {
      if (const DrawQuad* quad = CanPassBeDrawnDirectly(pass.get())) {
        render_pass_bypass_quads_.insert_or_assign(pass->id, quad);
        continue;
      }
    }
    // A pass this large cannot have a backing; it is drawn without one, that is not at all.
    if (IsRenderPassTooLarge(pass.get())) continue;
    requirements.insert_or_assign(
        pass->id, RenderPassRequirements{CalculateTextureSizeForRenderPass(pass.get()),
                                         pass->generate_mipmap});
  }
  AdmitRenderPasses(render_passes_in_draw_order, &requirements);
  base::UmaHistogramCustomCounts("Compositing.Display.FlattenedRenderPassCount",
                                 base::saturated_cast<int>(render_passes_in_draw_order.size() -
                                                           render_pass_bypass_quads_.size()),
                                 1, 1000, 50);
  UpdateRenderPassTextures(render_passes_in_draw_order, requirements);
  // Both records tell of what a kept texture holds, so they end with that texture. They are swept
  // only after UpdateRenderPassTextures, when it is settled which passes still have a backing.
  if (!lost_kept_drawings_.empty()) {
    base::EraseIf(lost_kept_drawings_,
                  [this](AggregatedRenderPassId id) { return !IsRenderPassResourceAllocated(id); });
  }
  if (!spent_by_kept_pass_.empty()) {
    base::EraseIf(spent_by_kept_pass_, [this](const auto& entry) {
      return !IsRenderPassResourceAllocated(entry.first);
    });
  }
}

// Finds the passes with pixel-moving filters that two or more quads show. The ids are sorted, and
// times_shown_scratch_ counts at the same positions, so each quad costs one binary search rather
// than a walk over the filtered passes.
void DirectRenderer::FindFilteredPassesShownRepeatedly(
    const AggregatedRenderPassList& render_passes) {
  filtered_passes_shown_repeatedly_.clear();
  // Scratch kept across frames: this runs every frame.
  std::vector<AggregatedRenderPassId>& filtered = filtered_passes_scratch_;
  filtered.clear();
  for (const std::unique_ptr<AggregatedRenderPass>& pass : render_passes) {
    if (pass->filters.HasFilterThatMovesPixels()) filtered.push_back(pass->id);
  }
  if (filtered.empty()) return;
  std::sort(filtered.begin(), filtered.end());
  times_shown_scratch_.assign(filtered.size(), 0);
  for (const std::unique_ptr<AggregatedRenderPass>& pass : render_passes) {
    for (const DrawQuad* quad : pass->quad_list) {
      if (quad->material != DrawQuad::Material::kAggregatedRenderPass) continue;
      const AggregatedRenderPassId id =
          static_cast<const AggregatedRenderPassDrawQuad*>(quad)->render_pass_id;
      auto it = std::lower_bound(filtered.begin(), filtered.end(), id);
      if (it == filtered.end() || *it != id) continue;
      // Acting only when the count becomes 2 inserts an id once: a pass shown four times goes
      // through 2 a single time.
      if (++times_shown_scratch_[static_cast<size_t>(it - filtered.begin())] == 2)
        filtered_passes_shown_repeatedly_.insert(id);
    }
  }
}

// Offers the passes that want a texture to frame_caps_ and drops the refused ones from the
// requirements. The candidates are handed over before AdmitPasses decides, so that it can weigh
// them together. The refusals are asked for again while drawing, by HasNoBacking and
// UseRenderPass.
void DirectRenderer::AdmitRenderPasses(const AggregatedRenderPassList& render_passes,
                                       RenderPassRequirementsMap* requirements) {
  frame_caps_.BeginPassAdmission(current_frame_.device_viewport_size);
  for (const std::unique_ptr<AggregatedRenderPass>& pass : render_passes) {
    // The root draws into the output surface.
    if (pass == render_passes.back()) continue;
    auto requirement = requirements->find(pass->id);
    if (requirement == requirements->end()) continue;
    // An existing backing can be larger than what this frame asks for, and the larger one is what
    // is held. A pass needing 100 by 100 with a backing of 128 by 128 counts as 16384 pixels, not
    // 10000.
    int64_t pixels = requirement->second.size.GetArea();
    if (IsRenderPassResourceAllocated(pass->id))
      pixels = std::max(pixels, GetRenderPassBackingPixelSize(pass->id).GetArea());
    frame_caps_.AddPassCandidate(*pass, pixels);
  }
  frame_caps_.AdmitPasses();
  // In one sweep: a client may send thousands of passes.
  base::EraseIf(*requirements,
                [this](const auto& entry) { return frame_caps_.IsPassRefused(entry.first); });
}

// The list must not be empty and its last pass is the root. The list is consumed: it is empty on
// return, and what was collected from its passes is cleared with it. Each stage uses what the one
// before settled, from damage through filters, overlays and reshaping to the drawing.
void DirectRenderer::DrawFrame(AggregatedRenderPassList* render_passes_in_draw_order,
                               float device_scale_factor, const gfx::Size& device_viewport_size,
                               const gfx::DisplayColorSpaces& display_color_spaces,
                               std::vector<gfx::Rect> surface_damage_rect_list) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom,benchmark", "DirectRenderer::DrawFrame");
  CHECK(!render_passes_in_draw_order->empty());
  base::UmaHistogramCustomCounts("Renderer4.renderPassCount",
                                 base::saturated_cast<int>(render_passes_in_draw_order->size()), 1,
                                 1000000, 50);

  // The choice made below holds for this frame only; the value kept here is put back at the end.
  const bool previous_overdraw_feedback = overdraw_feedback_;
  overdraw_feedback_ =
      debug_settings_->show_overdraw_feedback && output_surface_->capabilities().supports_stencil;
  current_frame_valid_ = true;

  AggregatedRenderPass* root = render_passes_in_draw_order->back().get();
  const gfx::Rect viewport_rect(device_viewport_size);
  current_frame_ = DrawingFrame();
  current_frame_.render_passes_in_draw_order = render_passes_in_draw_order;
  current_frame_.root_render_pass = root;
  // The damage is joined from the root pass, the overlays and the ink trail, then cut to the
  // viewport. If it comes out empty the root may be skipped, so a source left out here could leave
  // old content on the screen.
  current_frame_.root_damage_rect = root->damage_rect;
  if (overlay_processor_) {
    current_frame_.root_damage_rect.Union(overlay_processor_->GetAndResetOverlayDamage());
  }
  if (DelegatedInkPointRendererBase* ink_renderer = GetDelegatedInkPointRenderer(false)) {
    ink_renderer->FinalizePathForDraw();
    gfx::Rect ink_damage = ink_renderer->GetDamageRect();
    ink_damage.Intersect(viewport_rect);
    current_frame_.root_damage_rect.Union(ink_damage);
  }
  current_frame_.root_damage_rect.Intersect(viewport_rect);
  current_frame_.device_viewport_size = device_viewport_size;
  current_frame_.display_color_spaces = display_color_spaces;

  output_surface_->SetNeedsMeasureNextDrawLatency();
  draw_times_.BeginFrame();
  BeginDrawingFrame();
  // Has to come before ProcessOverlays, which passes the filter maps on, and before any pass is
  // drawn, since PriceOf looks up backdrop filters in them.
  CollectRenderPassFilters(*render_passes_in_draw_order);

  const gfx::ColorSpace color_space = display_color_spaces.GetOutputColorSpace(
      root->content_color_usage, root->has_transparent_background);
  const gfx::BufferFormat buffer_format = display_color_spaces.GetOutputBufferFormat(
      root->content_color_usage, root->has_transparent_background);
  const gfx::Size surface_size = CalculateSizeForOutputSurface(device_viewport_size);
  if (overlay_processor_) {
    ProcessOverlays(render_passes_in_draw_order, surface_size, buffer_format, color_space,
                    std::move(surface_damage_rect_list));
  }
  const bool reshaped =
      ReshapeIfNeeded(surface_size, device_scale_factor, color_space, buffer_format);

  // Comes after ProcessOverlays, which gets the list of passes to change. The flags go by position
  // in the list, so the list must stay as it is from here until the loop below is done.
  FindPassesShownByNothingDrawn(*render_passes_in_draw_order);
  for (size_t i = 0; i + 1 < render_passes_in_draw_order->size(); ++i) {
    if (pass_shown_by_nothing_drawn_[i]) continue;
    DrawRenderPassAndExecuteCopyRequests((*render_passes_in_draw_order)[i].get());
  }

  // A reshaped surface cannot be counted on to hold the last frame, so the root is then drawn even
  // without damage.
  const bool skip_drawing_root =
      current_frame_.root_damage_rect.IsEmpty() && allow_empty_swap_ && !reshaped;
  // Without partial swap the root is drawn whole; with it, only a reshape calls for that. A
  // skipped root keeps its empty damage. This comes before the root is drawn because UseRenderPass
  // may hand the damage to the output as its draw rectangle.
  if ((use_partial_swap_ && reshaped) || (!use_partial_swap_ && !skip_drawing_root)) {
    current_frame_.root_damage_rect = viewport_rect;
  }
  if (!skip_drawing_root) DrawRenderPassAndExecuteCopyRequests(root);

  if (current_frame_.output_surface_plane) {
    current_frame_.output_surface_plane->gpu_fence_id = output_surface_->UpdateGpuFence();
  }
  if (overlay_processor_) overlay_processor_->TakeOverlayCandidates(&current_frame_.overlay_list);
  FinishDrawingFrame();
  // ClientDrawTimes asks for this order: first the deferred time, shared among the owners of the
  // frame drawn before, then the times that already name their owners. Both wait until this
  // frame's drawing has been issued.
  draw_times_.AddDeferred(output_surface_->TakeDeferredDrawNanoseconds());
  output_surface_->TakeOwnedDrawTimes(&owned_draw_times_);
  draw_times_.AddOwned(owned_draw_times_);
  if (overlay_processor_) overlay_processor_->ScheduleOverlays(resource_provider_);

  // Destroys the passes, and with them the filters that the filter maps point to, so those maps
  // are emptied too. What clients spent is forgotten with the frame, except for
  // spent_by_kept_pass_, which lasts as long as the kept texture.
  render_passes_in_draw_order->clear();
  render_pass_bypass_quads_.clear();
  render_pass_filters_.clear();
  frame_caps_.EndFrame();
  spent_by_client_.clear();
  render_pass_backdrop_filters_.clear();
  render_pass_backdrop_filter_bounds_.clear();
  backdrop_filter_output_rects_.clear();
  current_frame_valid_ = false;
  overdraw_feedback_ = previous_overdraw_feedback;
}

// The maps hold pointers to filters owned by the passes, good only until DrawFrame clears the
// list. A pass without backdrop filters gets no entry for bounds or output rect either, so a
// missing entry means there is nothing to apply.
void DirectRenderer::CollectRenderPassFilters(const AggregatedRenderPassList& render_passes) {
  frame_caps_.BeginFilters(render_passes, current_frame_.device_viewport_size);
  for (const std::unique_ptr<AggregatedRenderPass>& pass : render_passes) {
    if (!pass->filters.IsEmpty()) render_pass_filters_.insert_or_assign(pass->id, &pass->filters);
    if (pass->backdrop_filters.IsEmpty()) continue;
    render_pass_backdrop_filters_.insert_or_assign(pass->id, &pass->backdrop_filters);
    render_pass_backdrop_filter_bounds_.insert_or_assign(pass->id, pass->backdrop_filter_bounds);
    // A filter that moves pixels, such as a blur, reads around the place it writes, so changes
    // beside the pass can alter its look. For these passes the rect they cover in the root is kept
    // as well.
    if (pass->backdrop_filters.HasFilterThatMovesPixels()) {
      backdrop_filter_output_rects_.insert_or_assign(
          pass->id,
          cc::MathUtil::MapEnclosingClippedRect(pass->transform_to_root_target, pass->output_rect));
    }
  }
}

// The root draws into the output surface and needs no texture, so neither its size nor a refusal
// counts against it.
bool DirectRenderer::HasNoBacking(const AggregatedRenderPass& render_pass) const {
  return !IsRootPass(&render_pass) &&
         (IsRenderPassTooLarge(&render_pass) || frame_caps_.IsPassRefused(render_pass.id));
}

// Flags passes whose drawing nobody would see because only passes not drawn this frame show them.
// Say the root shows an undamaged kept pass K and K shows A: A is flagged. If the root shows A as
// well, A is drawn. A pass that no quad shows is not flagged, and on the early return below no
// pass is.
void DirectRenderer::FindPassesShownByNothingDrawn(const AggregatedRenderPassList& render_passes) {
  pass_shown_by_nothing_drawn_.assign(render_passes.size(), false);
  // Most frames keep no pass and refuse none: their quads need no walk.
  if (!frame_caps_.RefusedAnyPass() &&
      std::none_of(render_passes.begin(), render_passes.end(), [](const auto& pass) {
        return pass->cache_render_pass || IsRenderPassTooLarge(pass.get());
      })) {
    return;
  }
  // Sorted pairs of id and position, so that the pass a quad shows is found by binary search.
  std::vector<std::pair<AggregatedRenderPassId, size_t>>& positions = pass_positions_scratch_;
  positions.clear();
  for (size_t i = 0; i < render_passes.size(); ++i) positions.emplace_back(render_passes[i]->id, i);
  std::sort(positions.begin(), positions.end());
  // The values rise in strength, so taking the larger keeps the strongest showing, whatever order
  // the quads come in. The root is shown by nothing and so counts as drawn.
  enum Shown : uint8_t { kByNothing, kOnlyByPassesNotDrawn, kByADrawnPass };
  std::vector<uint8_t>& shown = pass_shown_scratch_;
  shown.assign(render_passes.size(), kByNothing);
  // A pass shows only passes before it: one walk back from the root reaches all it shows.
  for (size_t i = render_passes.size(); i-- > 0;) {
    const AggregatedRenderPass& pass = *render_passes[i];
    // Copy requests need the pass's pixels even where no drawn pass shows it.
    const bool drawn = shown[i] != kOnlyByPassesNotDrawn || !pass.copy_requests.empty();
    pass_shown_by_nothing_drawn_[i] = !drawn;
    // A kept pass that can be skipped and a pass without a backing draw no quads, so what they
    // show is not needed on their account.
    const Shown children = drawn && !CanSkipRenderPass(&pass) && !HasNoBacking(pass)
                               ? kByADrawnPass
                               : kOnlyByPassesNotDrawn;
    for (const DrawQuad* quad : pass.quad_list) {
      if (quad->material != DrawQuad::Material::kAggregatedRenderPass) continue;
      const AggregatedRenderPassId id =
          AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id;
      // No position is below zero, so the search lands on the first entry with this id. An id that
      // is not in the list is passed over.
      auto it = std::lower_bound(positions.begin(), positions.end(), std::make_pair(id, size_t{0}));
      if (it != positions.end() && it->first == id)
        shown[it->second] = std::max<uint8_t>(shown[it->second], children);
    }
  }
}

void DirectRenderer::ProcessOverlays(AggregatedRenderPassList* render_passes,
                                     const gfx::Size& surface_size, gfx::BufferFormat buffer_format,
                                     const gfx::ColorSpace& color_space,
                                     std::vector<gfx::Rect> surface_damage_rect_list) {
  AggregatedRenderPass* root = render_passes->back().get();
  const gfx::Size& viewport_size = current_frame_.device_viewport_size;
  overlay_processor_->SetDisplayTransformHint(output_surface_->GetDisplayTransform());
  overlay_processor_->SetViewportSize(viewport_size);
  // Only an output shown as an overlay plane gets a plane of its own; otherwise none is there, and
  // the processor is given null for it.
  if (output_surface_->IsDisplayedAsOverlayPlane()) {
    current_frame_.output_surface_plane = OverlayProcessorInterface::ProcessOutputSurfaceAsOverlay(
        viewport_size, surface_size, buffer_format, color_space, root->has_transparent_background,
        1.0f, output_surface_->GetOverlayMailbox());
  }
  // A reference, so that changes made by the processor are seen by DrawFrame, which later gives
  // the plane its fence if there still is one.
  auto& plane = current_frame_.output_surface_plane;
  const base::TimeTicks start = base::TimeTicks::Now();
  overlay_processor_->ProcessForOverlays(
      resource_provider_, render_passes, output_surface_->color_matrix(), render_pass_filters_,
      render_pass_backdrop_filters_, std::move(surface_damage_rect_list), plane ? &*plane : nullptr,
      &current_frame_.overlay_list, &current_frame_.root_damage_rect,
      &current_frame_.root_content_bounds);
  base::UmaHistogramCustomMicrosecondsTimes("Compositing.DirectRenderer.OverlayProcessingUs",
                                            base::TimeTicks::Now() - start, base::Microseconds(5),
                                            base::Milliseconds(10), 50);
  // A plane blended with what lies beneath it lets that show through, so the root then counts as
  // transparent. The flag is only ever turned on here, and the buffer format and color space
  // passed in were chosen before.
  if (plane) root->has_transparent_background |= plane->enable_blending;
  overlay_processor_->AdjustOutputSurfaceOverlay(&plane);
}

// Reshapes only when something differs from the last time, since a true result makes DrawFrame
// draw the root whole. The display transform is not handed to Reshape, but a change of it alone
// still brings one about.
bool DirectRenderer::ReshapeIfNeeded(const gfx::Size& surface_size, float device_scale_factor,
                                     const gfx::ColorSpace& color_space,
                                     gfx::BufferFormat buffer_format) {
  const bool use_stencil = overdraw_feedback_;
  const gfx::OverlayTransform display_transform = output_surface_->GetDisplayTransform();
  if (surface_size == reshape_surface_size_ &&
      device_scale_factor == reshape_device_scale_factor_ && color_space == reshape_color_space_ &&
      reshape_buffer_format_ == buffer_format && use_stencil == reshape_use_stencil_ &&
      display_transform == reshape_display_transform_) {
    return false;
  }
  reshape_surface_size_ = surface_size;
  reshape_device_scale_factor_ = device_scale_factor;
  reshape_color_space_ = color_space;
  reshape_buffer_format_ = buffer_format;
  reshape_use_stencil_ = use_stencil;
  reshape_display_transform_ = display_transform;
  output_surface_->Reshape(surface_size, device_scale_factor, color_space, buffer_format,
                           use_stencil);
  return true;
}

// A bypassed pass has no texture of its own and is left to the pass showing it. The scale factor
// repeats the drawing to slow compositing down on purpose; the copy requests run once, after the
// last repeat.
void DirectRenderer::DrawRenderPassAndExecuteCopyRequests(AggregatedRenderPass* render_pass) {
  if (render_pass_bypass_quads_.contains(render_pass->id)) return;
  for (int i = 0; i < settings_->slow_down_compositing_scale_factor; ++i) {
    DrawRenderPass(render_pass);
  }
  ExecuteCopyRequests(render_pass);
}

void DirectRenderer::ExecuteCopyRequests(AggregatedRenderPass* render_pass) {
  // Without a backing there is nothing of this pass to read; its requests go unanswered with
  // the pass.
  if (!IsRootPass(render_pass) && !IsRenderPassResourceAllocated(render_pass->id)) return;
  for (std::unique_ptr<CopyOutputRequest>& request : render_pass->copy_requests) {
    gfx::Rect copy_rect = render_pass->output_rect;
    if (request->has_area()) copy_rect.Intersect(request->area());
    // From here on the result has its own space, starting at zero. An area of 200 by 100 scaled
    // from 2 to 1 gives a result of 100 by 50, and the selection is cut to that scaled result, not
    // to the pass.
    gfx::Rect result_rect(copy_rect.size());
    if (request->is_scaled()) {
      result_rect =
          copy_output::ComputeResultRect(result_rect, request->scale_from(), request->scale_to());
    }
    gfx::Rect result_selection = result_rect;
    if (request->has_result_selection()) result_selection.Intersect(request->result_selection());
    // A request passed over here stays in the list and goes when DrawFrame clears the passes.
    if (result_selection.IsEmpty()) continue;
    // The scale comes from outside: a result no texture of the output can hold is refused,
    // the request answered empty as it goes.
    const int largest = LargestCopyResultSide();
    if (result_selection.width() > largest || result_selection.height() > largest) continue;

    copy_output::RenderPassGeometry geometry;
    geometry.result_bounds = result_rect;
    geometry.result_selection = result_selection;
    // The sampling bounds and the readback offset are in the window space of the framebuffer now
    // bound, unlike the two result rects above. The selection is therefore first moved to where
    // the copied area lies in the pass.
    geometry.sampling_bounds = MoveFromDrawToWindowSpace(copy_rect);
    geometry.readback_offset =
        MoveFromDrawToWindowSpace(result_selection + copy_rect.OffsetFromOrigin())
            .OffsetFromOrigin();
    // Gives the request away, so its entry in the list must not be used again.
    CopyDrawnRenderPass(geometry, std::move(request));
  }
}

// The smallest of the renderer's own limit, the output's and the context's. A limit of zero or
// less counts as not given; otherwise it would refuse each copy.
int DirectRenderer::LargestCopyResultSide() const {
  int largest = kMaxRenderPassTextureDimension;
  const int output_limit = output_surface_->capabilities().max_render_target_size;
  if (output_limit > 0) largest = std::min(largest, output_limit);
  if (ContextProvider* context_provider = output_surface_->context_provider()) {
    const int texture_limit = context_provider->ContextCapabilities().max_texture_size;
    if (texture_limit > 0) largest = std::min(largest, texture_limit);
  }
  return largest;
}

// A kept pass can be skipped while its texture still shows its content: nothing in it was damaged,
// and the texture is still there. FindPassesShownByNothingDrawn asks this too, so both must agree
// on what counts as drawn.
bool DirectRenderer::CanSkipRenderPass(const AggregatedRenderPass* render_pass) const {
  if (IsRootPass(render_pass)) return false;
  // A copy reads whichever pass is bound, and only drawing binds this one.
  if (!render_pass->copy_requests.empty()) return false;
  return render_pass->cache_render_pass && !render_pass->has_damage_from_contributing_content &&
         IsRenderPassResourceAllocated(render_pass->id);
}

// Binds what the pass draws into and sets the viewport for it. False means that there is nothing
// fit to draw into, and DrawRenderPass then leaves the pass undrawn.
bool DirectRenderer::UseRenderPass(const AggregatedRenderPass* render_pass) {
  current_frame_.current_render_pass = render_pass;
  if (IsRootPass(render_pass)) {
    BindFramebufferToOutputSurface();
    if (output_surface_->capabilities().supports_dc_layers) {
      output_surface_->SetDrawRectangle(current_frame_.root_damage_rect);
    }
    InitializeViewport(&current_frame_, render_pass->output_rect,
                       gfx::Rect(current_frame_.device_viewport_size),
                       current_frame_.device_viewport_size);
    return true;
  }

  // Turned away before the allocation below, which would otherwise make the texture that was
  // denied at admission.
  if (IsRenderPassTooLarge(render_pass) || frame_caps_.IsPassRefused(render_pass->id)) return false;
  gfx::Size size = CalculateTextureSizeForRenderPass(render_pass);
  size.Enlarge(enlarge_pass_texture_amount_.x(), enlarge_pass_texture_amount_.y());
  const bool made = AllocateRenderPassResourceIfNeeded(
      render_pass->id, RenderPassRequirements{size, render_pass->generate_mipmap});
  if (!IsRenderPassResourceAllocated(render_pass->id)) return false;
  // Made anew, the backing lost what a pass continuing a kept drawing would draw over: the
  // drawing is told lost, to be drawn again from its start.
  if (render_pass->continues_kept_drawing) {
    // The mark outlasts this frame. Next time the texture exists and made is false, yet it still
    // lacks the earlier parts. Drawing the pass from its start erases the mark, as does losing the
    // backing.
    if (made) lost_kept_drawings_.insert(render_pass->id);
    if (lost_kept_drawings_.contains(render_pass->id)) return false;
  } else {
    lost_kept_drawings_.erase(render_pass->id);
  }
  BindFramebufferToTexture(render_pass->id);
  // The backing may be larger than the pass, so its real size is given beside the pass's own.
  InitializeViewport(&current_frame_, render_pass->output_rect,
                     gfx::Rect(render_pass->output_rect.size()),
                     GetRenderPassBackingPixelSize(render_pass->id));
  return true;
}

// Draws one pass from clearing to the last flush, or nothing at all if its texture is still good
// or it has nowhere to draw. FlushQueuedDraws stands before Stop at the end, so that work still
// queued is timed for the owner it belongs to.
void DirectRenderer::DrawRenderPass(const AggregatedRenderPass* render_pass) {
  TRACE_EVENT0("loom", "DirectRenderer::DrawRenderPass");
  if (CanSkipRenderPass(render_pass)) return;
  const bool is_root = IsRootPass(render_pass);
  // Over a fresh texture, the pass would show only its last quads as if they were all.
  const bool continues = render_pass->continues_kept_drawing && !is_root;
  // Leaving before UseRenderPass avoids making a texture for a drawing whose earlier parts are
  // gone.
  if (continues && !IsRenderPassResourceAllocated(render_pass->id)) return;
  if (!UseRenderPass(render_pass)) return;

  const gfx::Rect surface_rect = OutputSurfaceRectInDrawSpace();
  gfx::Rect scissor = surface_rect;
  if (use_partial_swap_) scissor.Intersect(ComputeScissorRectForRenderPass(render_pass));
  // Clipped means that part of the surface stays untouched, and DrawQuadList may then skip quads
  // outside the scissor. With DC layers the root gets a scissor even when unclipped, as its
  // drawing is bound to the draw rectangle set in UseRenderPass.
  const bool is_clipped = !scissor.Contains(surface_rect);
  const bool requires_scissor =
      is_clipped || (is_root && output_surface_->capabilities().supports_dc_layers);

  // A scissored clear leaves the pixels outside the damage as the last frame drew them. A
  // continued drawing must not be cleared at all, since its new quads go over the old ones.
  SurfaceInitializationMode mode = requires_scissor ? kScissoredClear : kFullSurfaceClear;
  if (continues || (is_root && (output_surface_->HasExternalStencilTest() ||
                                !settings_->should_clear_root_render_pass))) {
    mode = kPreserve;
  }
  // The pass begins before the switch, so its clearing is timed as part of it. AddPriced charges
  // whoever draws now, so the price of the pass and its filters can only be added after the
  // switch.
  draw_times_.BeginPass();
  SwitchDrawOwner(render_pass->client_id);
  draw_times_.AddPriced(client_frame_cost::PassCost(*render_pass, cost_weights_) +
                        client_frame_cost::FiltersCost(*render_pass, cost_weights_));
  PrepareSurfaceForPass(mode, MoveFromDrawToWindowSpace(scissor));
  if (is_root) last_root_render_pass_scissor_rect_ = scissor;

  if (render_pass->cache_render_pass && !is_root) {
    DrawKeptPassQuadList(render_pass, continues, scissor, is_clipped, requires_scissor);
  } else {
    DrawQuadList(render_pass, scissor, is_clipped, requires_scissor);
  }

  if (is_root && overdraw_feedback_) FlushOverdrawFeedback(scissor);
  if (render_pass->generate_mipmap) GenerateMipmap();
  FlushQueuedDraws();
  draw_times_.Stop();
}

// Wraps DrawQuadList so that a client cannot get fresh limits by spreading one drawing over many
// frames. Only the spending of the pass's own client is carried over.
void DirectRenderer::DrawKeptPassQuadList(const AggregatedRenderPass* render_pass, bool continues,
                                          const gfx::Rect& render_pass_scissor, bool is_clipped,
                                          bool requires_scissor) {
  // A drawing spread over frames is bounded as one: what its parts before spent counts.
  const ClientSpent start = spent_by_client_[render_pass->client_id];
  if (continues) {
    const auto carried = spent_by_kept_pass_.find(render_pass->id);
    if (carried != spent_by_kept_pass_.end())
      spent_by_client_[render_pass->client_id].Add(carried->second);
  }
  DrawQuadList(render_pass, render_pass_scissor, is_clipped, requires_scissor);
  // Taking off the start leaves the drawing's own total, earlier parts included. If the client had
  // 10 pieces, the earlier parts spent 30 and this one adds 5, then 45 less 10 stores 35 for the
  // next part.
  ClientSpent spent = spent_by_client_[render_pass->client_id];
  spent.Subtract(start);
  spent_by_kept_pass_.insert_or_assign(render_pass->id, spent);
}

void DirectRenderer::ClientSpent::Add(const ClientSpent& other) {
  pieces += other.pieces;
  area += other.area;
  backdrop_blended += other.backdrop_blended;
}

// Each amount stops at zero, so a difference can never hand a client more room than its full
// limit. The priced limit's flag is neither added nor taken off; it belongs to one frame.
void DirectRenderer::ClientSpent::Subtract(const ClientSpent& other) {
  pieces -= std::min(pieces, other.pieces);
  area = std::max(area - other.area, 0.0);
  backdrop_blended = std::max(backdrop_blended - other.backdrop_blended, 0);
}

// The scissor is set before the clear because it bounds the clear. A full clear has to turn off a
// scissor that an earlier pass or quad may have left on.
void DirectRenderer::PrepareSurfaceForPass(SurfaceInitializationMode initialization_mode,
                                           const gfx::Rect& render_pass_scissor) {
  switch (initialization_mode) {
    case kPreserve:
      EnsureScissorTestDisabled();
      return;
    case kScissoredClear:
      SetScissorTestRect(render_pass_scissor);
      ClearFramebuffer();
      return;
    case kFullSurfaceClear:
      EnsureScissorTestDisabled();
      ClearFramebuffer();
      return;
  }
}

// Draws from the last quad of the list to the first, since the list runs from front to back. Quads
// with a sorting context wait in poly_list and the others are drawn at once. A quad over a limit
// is dropped and its price is not added.
void DirectRenderer::DrawQuadList(const AggregatedRenderPass* render_pass,
                                  const gfx::Rect& render_pass_scissor, bool is_clipped,
                                  bool requires_scissor) {
  std::deque<std::unique_ptr<DrawPolygon>> poly_list;
  int last_sorting_context_id = 0;
  int next_polygon_id = 0;
  // Replaces the prices of the pass before. They stay in the member because PriceConversion needs
  // them while quads are being drawn.
  client_frame_cost::PassQuadCosts& prices =
      pass_prices_.emplace(render_pass->output_rect, cost_weights_);
  // Quads are compared by address, and a quad of a later pass may lie where an earlier one did.
  conversion_priced_quad_ = nullptr;
  // Walked back to front: the runs of owners are met from the last.
  const std::vector<AggregatedRenderPass::QuadOwnerRun>& owners = render_pass->quad_owners;
  size_t owner_runs_left = owners.size();
  bool first_drawn = true;
  for (auto it = render_pass->quad_list.rbegin(); it != render_pass->quad_list.rend(); ++it) {
    const DrawQuad* quad = *it;
    if (is_clipped && ShouldSkipQuad(*quad, render_pass_scissor)) continue;

    const SharedQuadState* state = quad->shared_quad_state;
    // Gathered polygons lie behind the quads still to come, so they are drawn as soon as the
    // context changes. Context 0 means unsorted.
    if (state->sorting_context_id != last_sorting_context_id) {
      FlushPolygons(&poly_list, render_pass_scissor, requires_scissor);
      last_sorting_context_id = state->sorting_context_id;
    }
    bool owner_changed = first_drawn;
    first_drawn = false;
    // With runs starting at quads 0, 4 and 9, quad 6 steps past the run from 9 and stops at the
    // one from 4. It is a loop because clipped quads are skipped above and several runs may be
    // passed at once. Before the first run, quads belong to the pass's own client.
    while (owner_runs_left > 0 && owners[owner_runs_left - 1].first_quad > it.index()) {
      --owner_runs_left;
      owner_changed = true;
    }
    if (owner_changed) {
      SwitchDrawOwner(owner_runs_left > 0 ? owners[owner_runs_left - 1].client
                                          : render_pass->client_id);
    }
    // Both limits are those of the owner drawing now, so they are asked only after the switch.
    if (!MayBlendWithBackdrop(*quad)) continue;
    const int64_t price = PriceOf(*quad, prices, render_pass->output_rect);
    if (!WithinPricedLimit(price)) continue;
    draw_times_.AddPriced(price);
    if (state->sorting_context_id != 0) {
      // The whole context is charged to the owner of the first quad gathered for it.
      if (poly_list.empty()) polygon_owner_ = draw_times_.owner();
      auto polygon = std::make_unique<DrawPolygon>(
          quad, gfx::RectF(quad->visible_rect), state->quad_to_target_transform, next_polygon_id++);
      // A zero normal means the transform flattened the quad to a line or a point: it has no plane
      // to sort by and nothing to show.
      if (polygon->normal().LengthSquared() > 0.0) poly_list.push_back(std::move(polygon));
      continue;
    }
    SetScissorStateForQuad(*quad, render_pass_scissor, requires_scissor);
    // Set only around quads drawn in place; sorted polygons are drawn without an index.
    quad_in_place_index_ = it.index();
    DrawQuadInPlace(quad);
    quad_in_place_index_.reset();
  }
  FlushPolygons(&poly_list, render_pass_scissor, requires_scissor);
  FinishDrawingQuadList();
}

// Corrects the price of the quad being drawn once it is known how its pixels are converted. Only
// the last quad priced is remembered, so several draws of one quad in a row add to the price once.
// Before the first pass there are no prices to correct.
void DirectRenderer::PriceConversion(const DrawQuad& quad, bool each_draw, int64_t copied_pixels) {
  if (!pass_prices_ || &quad == conversion_priced_quad_) return;
  conversion_priced_quad_ = &quad;
  int64_t priced = client_frame_cost::ConvertedPixelsCost(copied_pixels, cost_weights_);
  // A video's price counts converting at each draw already.
  if (each_draw != (quad.material == DrawQuad::Material::kYuvVideoContent)) {
    // A video converted once into a copy has its conversion taken off again, and another quad
    // converted at each draw has it added. In the two other cases the price already fits, and only
    // the copied pixels count.
    pass_prices_->Use(*quad.shared_quad_state);
    const int64_t conversion = pass_prices_->ConversionOfQuadOfState(quad);
    priced += each_draw ? conversion : -conversion;
  }
  draw_times_.AddPriced(priced);
}

void DirectRenderer::DrawQuadInPlace(const DrawQuad* quad) {
  if (!OverlayCandidate::RequiresOverlay(quad)) {
    DoDrawQuad(quad, nullptr);
    return;
  }
  // Content that may only be shown as an overlay never reaches the buffer: black stands in.
  SolidColorDrawQuad stand_in;
  stand_in.SetAll(quad->shared_quad_state, quad->rect, quad->rect, /*needs_blending=*/false,
                  SK_ColorBLACK, /*force_anti_aliasing_off=*/true);
  DoDrawQuad(&stand_in, nullptr);
}

// Sorts and draws what was gathered, then empties the list for the next context. The owner is
// switched for the time of the drawing and put back at the end, so that the caller's walk goes on
// under the owner it had set.
void DirectRenderer::FlushPolygons(std::deque<std::unique_ptr<DrawPolygon>>* poly_list,
                                   const gfx::Rect& render_pass_scissor,
                                   bool use_render_pass_scissor) {
  if (poly_list->empty()) return;
  // Drawn now, but gathered from the quads of the client that gave them.
  const std::optional<uint32_t> client = polygon_owner_;
  const std::optional<uint32_t> drawing_owner = draw_times_.owner();
  SwitchDrawOwner(client);
  ClientSpent& spent = spent_by_client_[client];
  // With a limit of 1000 and 900 pieces spent, 100 are left. With 1200 spent the inner minimum
  // gives 1000, so 0 are left rather than a difference below zero.
  const size_t pieces_left =
      kMostSortingPiecesPerClient - std::min(spent.pieces, kMostSortingPiecesPerClient);
  BspTree tree(poly_list, pieces_left);
  spent.pieces += tree.pieces();
  const int64_t traced_client = client ? static_cast<int64_t>(*client) : -1;
  // Past the limit the tree drew polygons unsplit.
  if (tree.pieces() > pieces_left) {
    TRACE_EVENT_INSTANT1("loom", "DirectRenderer::SortingPiecesLimit", TRACE_EVENT_SCOPE_THREAD,
                         "client", traced_client);
  }
  if (!poly_list->empty()) {
    TRACE_EVENT_INSTANT1("loom", "DirectRenderer::SortingContextLimit", TRACE_EVENT_SCOPE_THREAD,
                         "client", traced_client);
  }
  const gfx::Size& display = current_frame_.device_viewport_size;
  BspWalkActionDrawPolygon action(this, render_pass_scissor, use_render_pass_scissor, &spent.area,
                                  static_cast<double>(display.width()) * display.height());
  // The sorted pieces and the leftover polygons go through the same action, so both count toward
  // the client's one area total.
  tree.WalkInOrder(&action);
  // Past what one tree sorts, the context is drawn in quad order.
  for (std::unique_ptr<DrawPolygon>& polygon : *poly_list) action(polygon.get());
  poly_list->clear();
  if (action.left_out()) {
    TRACE_EVENT_INSTANT1("loom", "DirectRenderer::SortedAreaLimit", TRACE_EVENT_SCOPE_THREAD,
                         "client", traced_client);
  }
  SwitchDrawOwner(drawing_owner);
}

// Modes up to kLastCoeffMode, such as kSrcOver and kScreen, are made from blend coefficients and
// are not limited. Later ones, such as kOverlay, need the color already drawn beneath them, which
// costs more, so each client gets a set number of them.
bool DirectRenderer::MayBlendWithBackdrop(const DrawQuad& quad) {
  if (quad.shared_quad_state->blend_mode <= SkBlendMode::kLastCoeffMode) return true;
  const std::optional<uint32_t> client = draw_times_.owner();
  int& blended = spent_by_client_[client].backdrop_blended;
  // The count may go one past the limit to record that this was told. With a limit of 3, the
  // fourth quad raises it to 4 and traces, and the fifth is dropped silently.
  if (blended < kMostBackdropBlendedQuadsPerClient) {
    ++blended;
    return true;
  }
  // Told once a frame.
  if (blended == kMostBackdropBlendedQuadsPerClient) {
    ++blended;
    TRACE_EVENT_INSTANT1("loom", "DirectRenderer::BackdropBlendedQuadLimit",
                         TRACE_EVENT_SCOPE_THREAD, "client",
                         client ? static_cast<int64_t>(*client) : int64_t{-1});
  }
  return false;
}

int64_t DirectRenderer::PriceOf(const DrawQuad& quad, client_frame_cost::PassQuadCosts& prices,
                                const gfx::Rect& pass_rect) const {
  const int64_t price = prices.Of(quad);
  if (quad.material != DrawQuad::Material::kAggregatedRenderPass) return price;
  // The drawn pass's own filters are priced with the pass; its backdrop's with each draw of it.
  const cc::FilterOperations* backdrop =
      BackdropFiltersForPass(AggregatedRenderPassDrawQuad::MaterialCast(&quad)->render_pass_id);
  if (!backdrop) return price;
  // A clamped sum stays at the largest value, so a huge price remains over the limit; a sum that
  // overflowed could turn negative and slip under it.
  return base::ClampAdd(price,
                        client_frame_cost::BackdropCost(quad, *backdrop, pass_rect, cost_weights_));
}

// Compares what the owner was priced at this frame with this quad included, so a quad that just
// reaches the limit is drawn. A cheaper quad may still pass after a dearer one was refused.
bool DirectRenderer::WithinPricedLimit(int64_t price) {
  const std::optional<uint32_t>& client = draw_times_.owner();
  // The browser's own content is never left out.
  if (!client || base::ClampAdd(draw_times_.OwnersPriced(), price) <= most_priced_per_client_)
    return true;
  bool& past = spent_by_client_[client].past_priced_limit;
  // Told once a frame.
  if (!past) {
    past = true;
    TRACE_EVENT_INSTANT1("loom", "DirectRenderer::PricedDrawingLimit", TRACE_EVENT_SCOPE_THREAD,
                         "client", static_cast<int64_t>(*client));
  }
  return false;
}

// Staying with the same owner returns early and so does not break up queued work. After a Stop
// nobody is drawing, and even the same owner is switched to anew.
void DirectRenderer::SwitchDrawOwner(std::optional<uint32_t> owner) {
  if (draw_times_.IsDrawing(owner)) return;
  // What waits to be drawn is the owner's before.
  FlushQueuedDraws();
  draw_times_.Switch(owner);
}

// Does nothing by default. A renderer that queues draws has to issue them here, because owner
// switches and the end of a pass rely on it to time queued work for the right owner.
void DirectRenderer::FlushQueuedDraws() {}

// An unsplit polygon is drawn as its whole quad, told by the null. A split one draws its source
// quad once for each four-cornered part, within the same scissor.
void DirectRenderer::DoDrawPolygon(const DrawPolygon& poly, const gfx::Rect& render_pass_scissor,
                                   bool use_render_pass_scissor) {
  SetScissorStateForQuad(*poly.source_quad(), render_pass_scissor, use_render_pass_scissor);
  if (!poly.is_split()) {
    DoDrawQuad(poly.source_quad(), nullptr);
    return;
  }
  std::vector<gfx::QuadF> quads;
  poly.ToQuads2D(&quads);
  for (const gfx::QuadF& quad : quads) DoDrawQuad(poly.source_quad(), &quad);
}

// Null means the pass has no filters. The pointer is good only during DrawFrame, as the pass owns
// the filters.
const cc::FilterOperations* DirectRenderer::FiltersForPass(
    AggregatedRenderPassId render_pass_id) const {
  auto it = render_pass_filters_.find(render_pass_id);
  return it == render_pass_filters_.end() ? nullptr : it->second;
}

const cc::FilterOperations* DirectRenderer::BackdropFiltersForPass(
    AggregatedRenderPassId render_pass_id) const {
  auto it = render_pass_backdrop_filters_.find(render_pass_id);
  return it == render_pass_backdrop_filters_.end() ? nullptr : it->second;
}

// Empty both for a pass without backdrop filters and for one whose backdrop filters have no
// bounds; BackdropFiltersForPass tells the two apart.
std::optional<gfx::RRectF> DirectRenderer::BackdropFilterBoundsForPass(
    AggregatedRenderPassId render_pass_id) const {
  auto it = render_pass_backdrop_filter_bounds_.find(render_pass_id);
  return it == render_pass_backdrop_filter_bounds_.end() ? std::nullopt : it->second;
}

void DirectRenderer::SetCurrentFrameForTesting(const DrawingFrame& frame) {
  current_frame_ = frame;
  current_frame_valid_ = true;
}

bool DirectRenderer::HasAllocatedResourcesForTesting(AggregatedRenderPassId render_pass_id) const {
  return IsRenderPassResourceAllocated(render_pass_id);
}

void DirectRenderer::SwapBuffersSkipped() {}

void DirectRenderer::SwapBuffersComplete(gfx::GpuFenceHandle release_fence) {}

void DirectRenderer::BuffersPresented() {}

void DirectRenderer::DidReceiveTextureInUseResponses(
    const std::vector<gpu::TextureInUseResponse>& responses) {}

void DirectRenderer::DidReceiveReleasedOverlays(
    const std::vector<gpu::Mailbox>& released_overlays) {}

// With null, DrawFrame finalizes no ink path and adds no ink damage.
DelegatedInkPointRendererBase* DirectRenderer::GetDelegatedInkPointRenderer(
    bool create_if_necessary) {
  return nullptr;
}

void DirectRenderer::SetDelegatedInkMetadata(std::unique_ptr<gfx::DelegatedInkMetadata> metadata) {}

bool DirectRenderer::CompositeTimeTracingEnabled() { return false; }

void DirectRenderer::AddCompositeTimeTraces(base::TimeTicks ready_timestamp) {}

void DirectRenderer::FlushOverdrawFeedback(const gfx::Rect& output_rect) {}

// By default no pass is bypassed: null sends each one on to the size check and admission.
const DrawQuad* DirectRenderer::CanPassBeDrawnDirectly(const AggregatedRenderPass* pass) {
  return nullptr;
}

// Called at the end of each quad list, after the last polygons were flushed.
void DirectRenderer::FinishDrawingQuadList() {}

void DirectRenderer::DrawDelegatedInkTrail() {}

}  // namespace loom
