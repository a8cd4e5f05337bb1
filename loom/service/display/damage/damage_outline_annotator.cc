/*
 * Turns the root pass's damage into a request for a coloured border, then draws the gathered
 * requests as debug border quads at the front of that pass. Each request gets its own shared quad
 * state, and the damage is read before it is widened to the whole output.
 */
#include "loom/service/display/damage/damage_outline_annotator.h"

#include "loom/service/display/aggregation/aggregated_frame.h"
#include "platform/base/check.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/debug_border_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gfx/geometry/mask_filter_info.h"

namespace loom {

namespace {

constexpr SkColor kOutlineColor = 0x80FF0000;
constexpr int kOutlineWidth = 4;

}  // namespace

DamageOutlineAnnotator::DamageOutlineAnnotator() = default;

DamageOutlineAnnotator::~DamageOutlineAnnotator() = default;

void DamageOutlineAnnotator::Annotate(AggregatedFrame* frame) {
  CHECK(!frame->render_passes.empty());
  AggregatedRenderPass* root_pass = frame->render_passes.back().get();
  const gfx::Rect& damage = root_pass->damage_rect;
  gfx::Transform to_damage;
  to_damage.Translate(damage.x(), damage.y());
  // The rect starts at the origin and the transform moves it: damage (10, 20, 30, 40) becomes rect
  // (0, 0, 30, 40) translated by (10, 20).
  requests_.push_back({gfx::Rect(damage.size()), to_damage, kOutlineColor, kOutlineWidth});

  // In front of every other quad of the pass, so that the outlines are drawn on top.
  root_pass->quad_list.InsertBeforeAndInvalidateAllPointers<DebugBorderDrawQuad>(
      root_pass->quad_list.begin(), requests_.size());
  for (size_t i = 0; i < requests_.size(); ++i) {
    const OutlineRequest& request = requests_[i];
    const gfx::Rect output = cc::MathUtil::MapEnclosingClippedRect(request.transform, request.rect);
    SharedQuadState* state = root_pass->CreateAndAppendSharedQuadState();
    state->SetAll(request.transform, output, output, gfx::MaskFilterInfo(), output,
                  /*are_contents_opaque=*/false, /*opacity=*/1.f, SkBlendMode::kSrcOver,
                  /*sorting_context_id=*/0);
    auto* quad = static_cast<DebugBorderDrawQuad*>(root_pass->quad_list.ElementAt(i));
    quad->SetNew(state, request.rect, request.rect, request.color, request.width);
  }
  // Only now, since `damage` refers to this very field and the request had to be made from its old
  // value.
  root_pass->damage_rect = root_pass->output_rect;
  requests_.clear();
}

}  // namespace loom
