#ifndef LOOM_SERVICE_DISPLAY_RENDERER_DIRECT_RENDERER_FRAME_CAPS_H_
#define LOOM_SERVICE_DISPLAY_RENDERER_DIRECT_RENDERER_FRAME_CAPS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "loom/service/display/renderer/frame_cap_allowance.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// What one client's passes may spend in one frame of a renderer on pass backings and on
// filtered results and backdrop copies: limits no honest page reaches, each client's own, so
// that what one client sends never cuts another's. What a client's drawing costs in time is
// bounded by how often the aggregator draws it; these bound what a single frame of it holds.
class DirectRendererFrameCaps {
 public:
  // However small they are, no client's passes get more backings than this in one frame, nor
  // make more filtered results and backdrop copies.
  static constexpr int64_t kMostPassBackingsPerClient = 128;
  static constexpr int64_t kMostFilterOperationsPerClient = 128;

  DirectRendererFrameCaps();
  DirectRendererFrameCaps(const DirectRendererFrameCaps&) = delete;
  DirectRendererFrameCaps& operator=(const DirectRendererFrameCaps&) = delete;
  ~DirectRendererFrameCaps();

  // Pixels one client's passes may hold in backings in one frame: a few times the display
  // (never less than a 4096 x 4096 surface).
  static int64_t PassBudgetPixels(const gfx::Size& device_viewport_size);
  // Pixels one client's passes may spend on filtered results and backdrop copies in one frame:
  // a few times the display too, with a floor of its own, since each is several passes over
  // its pixels.
  static int64_t FilterBudgetPixels(const gfx::Size& device_viewport_size);

  // Pass backings: BeginPassAdmission, AddPassCandidate for each pass but the root that wants a
  // backing, then AdmitPasses.
  void BeginPassAdmission(const gfx::Size& device_viewport_size);
  void AddPassCandidate(const AggregatedRenderPass& pass, int64_t pixels);
  // Admits each client's candidates the smallest first as long as its allowance lasts: only
  // passes at least as large as one of its own admitted are refused.
  void AdmitPasses();
  // Whether this frame had no room for the pass: it gets no backing.
  bool IsPassRefused(AggregatedRenderPassId render_pass_id) const {
    return refused_passes_.contains(render_pass_id);
  }
  bool RefusedAnyPass() const { return !refused_passes_.empty(); }

  // Starts this frame's filter allowances and learns the client of each of its passes.
  void BeginFilters(const AggregatedRenderPassList& render_passes,
                    const gfx::Size& device_viewport_size);
  // Takes `pixels` and `operations` from this frame's filter allowance of the client whose
  // pass `render_pass_id` is; false, taking nothing, when either does not fit.
  [[nodiscard]] bool SpendFilterPixels(AggregatedRenderPassId render_pass_id, int64_t pixels,
                                       int64_t operations);
  int64_t filter_pixels_spent() const { return filters_.spent().pixels; }
  // Forgets the frame's passes.
  void EndFrame() { pass_clients_.clear(); }

 private:
  struct Candidate {
    int64_t pixels;
    // In drawing order: a pass comes after those it draws.
    size_t position;
    AggregatedRenderPassId id;
    FrameCapAllowance::Client client;
  };

  FrameCapAllowance backings_;
  FrameCapAllowance filters_;
  // Scratch of the admission.
  std::vector<Candidate> candidates_;
  base::flat_set<AggregatedRenderPassId> refused_passes_;
  // The client of each of this frame's passes, whose allowance its filters spend.
  base::flat_map<AggregatedRenderPassId, FrameCapAllowance::Client> pass_clients_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RENDERER_DIRECT_RENDERER_FRAME_CAPS_H_
