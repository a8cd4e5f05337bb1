/*
 * Declares the record that describes a quad as an overlay plane, with the static functions that
 * fill and judge it. Callers pass a fresh candidate to FromDrawQuad and use it only if the status
 * is kSuccess; the private helpers each write part of the same candidate. Display and clip rects
 * are in target space, uv_rect is relative to the resource and damage_rect is in its pixels, so
 * values must be converted before they are compared. The range queries trust the caller to pass
 * just the quads that lie in front.
 */
#ifndef LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_CANDIDATE_H_
#define LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_CANDIDATE_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "loom/service/display/overlays/overlay_processor_interface.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/quads/quad_list.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gfx/hdr_metadata.h"
#include "platform/gfx/overlay_priority_hint.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/gpu/mailbox.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_ref_cnt.h"

class SkDeferredDisplayList;

namespace loom {

class AggregatedRenderPassDrawQuad;
class DisplayResourceProvider;
class DrawQuad;
class StreamVideoDrawQuad;
class TextureDrawQuad;
class TileDrawQuad;
class VideoHoleDrawQuad;

// One quad described as a possible hardware overlay plane, and the rules that judge quads.
class OverlayCandidate {
 public:
  // Names the first check that failed, in the order the code runs them and not by number: the
  // colour matrix (3) and opacity (4) are tested before the resource (1). Later checks may fail as
  // well without being reported.
  enum class CandidateStatus {
    kSuccess = 0,
    kFailResourceNotOverlay = 1,
    // The transform is not a mirror, a half turn or a quarter turn; a quarter turn combined with a
    // mirror also ends here.
    kFailTransform = 2,
    kFailColorMatrix = 3,
    kFailOpacity = 4,
    // Also returned for a texture quad whose background colour a plane could not reproduce.
    kFailBlendMode = 5,
    // Depends on the context too: solid colour, tile and render-pass quads get this only outside a
    // delegated one.
    kFailQuadKind = 6,
    kFailEmptyVisibleRect = 7,
    kFailBufferFormat = 8,
    kFailNearestNeighbor = 9,
    kFailLowPriority = 10,
  };

  // Copies are memberwise, so a copy's render_pass_draw_quad points to the same quad as the
  // original's.
  OverlayCandidate();
  OverlayCandidate(const OverlayCandidate& other);
  OverlayCandidate& operator=(const OverlayCandidate& other);
  ~OverlayCandidate();

  // Fills `candidate` from `quad`, reading the quad's resource from `resource_provider`. A
  // delegated context also takes solid colour, tile and render-pass quads, allows any opacity
  // and applies clip and primary rect. On failure the candidate may be partly filled.
  static CandidateStatus FromDrawQuad(DisplayResourceProvider* resource_provider,
                                      std::vector<gfx::Rect>* surface_damage_rect_list,
                                      const SkM44& output_color_matrix, const DrawQuad* quad,
                                      const gfx::RectF& primary_rect, OverlayCandidate* candidate,
                                      bool is_delegated_context);

  // Whether the quad may only be shown as an overlay (protected or required content).
  static bool RequiresOverlay(const DrawQuad* quad);
  // True for zero opacity or a blended solid colour with zero alpha; other quads count as visible,
  // whatever their content.
  static bool IsInvisibleQuad(const DrawQuad* quad);
  // Whether a visible quad of the range overlaps the candidate.
  static bool IsOccluded(const OverlayCandidate& candidate, QuadList::ConstIterator quad_list_begin,
                         QuadList::ConstIterator quad_list_end);
  // Whether a render-pass quad of the range that has an entry in the filter map overlaps the
  // candidate.
  static bool IsOccludedByFilteredQuad(
      const OverlayCandidate& candidate, QuadList::ConstIterator quad_list_begin,
      QuadList::ConstIterator quad_list_end,
      const OverlayProcessorInterface::FilterOperationsMap& render_pass_backdrop_filters);
  // The area of the quad's damage not covered by opaque quads of the range.
  static int EstimateVisibleDamage(const DrawQuad* quad,
                                   const std::vector<gfx::Rect>& surface_damage_rect_list,
                                   QuadList::ConstIterator quad_list_begin,
                                   QuadList::ConstIterator quad_list_end);

  gfx::OverlayTransform transform = gfx::OVERLAY_TRANSFORM_NONE;
  // Keeps this default for quads without a resource, so the value alone does not show that a
  // buffer exists.
  gfx::BufferFormat format = gfx::BufferFormat::RGBA_8888;
  gfx::ColorSpace color_space;
  std::optional<gfx::HDRMetadata> hdr_metadata;
  // The size of the backing resource. Solid colour and render-pass quads take the size of their
  // display rect before clipping, and stream video takes the size stated by its quad.
  gfx::Size resource_size_in_pixels;
  // In target space.
  gfx::RectF display_rect;
  // Normalised to the resource size.
  gfx::RectF uv_rect = gfx::RectF(0.0f, 0.0f, 1.0f, 1.0f);
  // In target space.
  std::optional<gfx::Rect> clip_rect;
  // Does not take rounded corners into account: a quad can be opaque here and still show what is
  // behind its corners, so read it together with has_rounded_corners.
  bool is_opaque = false;
  bool has_rounded_corners = false;
  // Set to kInvalidResourceId for solid colour and render-pass quads, and the mailbox then keeps
  // its default.
  ResourceId resource_id;
  gpu::Mailbox mailbox;
  // Area of the quad's damage in target space.
  int damage_area_estimate = 0;
  // The quad's damage in resource pixels.
  gfx::RectF damage_rect;
  // Position in the surface damage list, or -1 if the quad has no entry of its own.
  int overlay_damage_index = -1;
  bool requires_overlay = false;
  // Filled for solid colour quads only, so having a value tells them from the other kinds.
  std::optional<SkColor> solid_color;
  // Not owned; it points into the caller's quads and is set for render-pass quads only.
  const AggregatedRenderPassDrawQuad* render_pass_draw_quad = nullptr;
  // Copies share it.
  sk_sp<SkDeferredDisplayList> deferred_display_list;
  // Can be below 1 on success only in a delegated context, apart from a rounding error.
  float opacity = 1.0f;
  // Becomes kRegular for each accepted texture quad, whatever hint the quad carried; the other
  // kinds leave it as it is.
  gfx::OverlayPriorityHint priority_hint = gfx::OverlayPriorityHint::kNone;
  gfx::RRectF rounded_corners;
  // Identifies the candidate from frame to frame.
  uint32_t tracking_id = 0;

 private:
  // The common path for each kind except video holes. Passing kInvalidResourceId skips the
  // resource checks and lookups.
  static CandidateStatus FromDrawQuadResource(DisplayResourceProvider* resource_provider,
                                              std::vector<gfx::Rect>* surface_damage_rect_list,
                                              const DrawQuad* quad, ResourceId resource_id,
                                              bool y_flipped, OverlayCandidate* candidate,
                                              bool is_delegated_context,
                                              const gfx::RectF& primary_rect);
  // Sets uv_rect before the common path, so that a delegated clip can crop it.
  static CandidateStatus FromTextureQuad(DisplayResourceProvider* resource_provider,
                                         std::vector<gfx::Rect>* surface_damage_rect_list,
                                         const TextureDrawQuad* quad,
                                         const gfx::RectF& primary_rect,
                                         OverlayCandidate* candidate, bool is_delegated_context);
  // Called in a delegated context only, and passes that on to the common path as a constant.
  static CandidateStatus FromTileQuad(DisplayResourceProvider* resource_provider,
                                      std::vector<gfx::Rect>* surface_damage_rect_list,
                                      const TileDrawQuad* quad, const gfx::RectF& primary_rect,
                                      OverlayCandidate* candidate);
  static CandidateStatus FromStreamVideoQuad(DisplayResourceProvider* resource_provider,
                                             std::vector<gfx::Rect>* surface_damage_rect_list,
                                             const StreamVideoDrawQuad* quad,
                                             OverlayCandidate* candidate, bool is_delegated_context,
                                             const gfx::RectF& primary_rect);
  static CandidateStatus FromSolidColorQuad(DisplayResourceProvider* resource_provider,
                                            std::vector<gfx::Rect>* surface_damage_rect_list,
                                            const DrawQuad* quad, OverlayCandidate* candidate,
                                            const gfx::RectF& primary_rect);
  static CandidateStatus FromAggregateQuad(DisplayResourceProvider* resource_provider,
                                           std::vector<gfx::Rect>* surface_damage_rect_list,
                                           const DrawQuad* quad, OverlayCandidate* candidate,
                                           const gfx::RectF& primary_rect);
  // Takes no provider or primary rect, as a hole has no resource and is not clipped here.
  static CandidateStatus FromVideoHoleQuad(std::vector<gfx::Rect>* surface_damage_rect_list,
                                           const VideoHoleDrawQuad* quad,
                                           OverlayCandidate* candidate);
  // Reads resource_size_in_pixels from the candidate, so the size has to be set first.
  static void AssignDamage(const DrawQuad* quad,
                           const std::vector<gfx::Rect>& surface_damage_rect_list,
                           OverlayCandidate* candidate);
  // Can leave an empty display rect when the two do not overlap; no failure is reported for that.
  static void ApplyClip(OverlayCandidate* candidate, const gfx::RectF& clip_rect);
  // Does nothing without a clip rect or for a format other than the two 4:2:0 ones. On the way it
  // also rounds the display rect to whole pixels.
  static void HandleClipAndSubsampling(OverlayCandidate* candidate, const gfx::RectF& primary_rect);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_CANDIDATE_H_
