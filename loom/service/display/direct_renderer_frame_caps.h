#ifndef LOOM_SERVICE_DISPLAY_DIRECT_RENDERER_FRAME_CAPS_H_
#define LOOM_SERVICE_DISPLAY_DIRECT_RENDERER_FRAME_CAPS_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "loom/service/display/frame_cap_shares.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// What one frame of a renderer may spend on pass backings and on filtered results and backdrop
// copies, shared among the clients whose passes the frame draws: however many passes or
// filters one client sends, wherever they come in the frame, they cannot take another client's
// share.
class DirectRendererFrameCaps {
 public:
  // However small they are, no more passes than this get a backing in one frame, and no more
  // filtered results and backdrop copies than this are made.
  static constexpr int64_t kMostPassBackingsPerFrame = 128;
  static constexpr int64_t kMostFilterOperationsPerFrame = 32;

  DirectRendererFrameCaps();
  DirectRendererFrameCaps(const DirectRendererFrameCaps&) = delete;
  DirectRendererFrameCaps& operator=(const DirectRendererFrameCaps&) = delete;
  ~DirectRendererFrameCaps();

  // Pixels one frame may hold in pass backings: a few times the display (never less than a
  // 4096 x 4096 surface), so that no client's passes cost more memory than a few screens.
  static int64_t PassBudgetPixels(const gfx::Size& device_viewport_size);
  // Pixels one frame may spend on filtered results and backdrop copies: a few times the display
  // too, but with a floor of its own, since each is work (several passes over its pixels) and
  // a small display must not let a client's filters cost the time of hundreds of screens.
  static int64_t FilterBudgetPixels(const gfx::Size& device_viewport_size);

  // Pass backings: BeginPassAdmission, AddPassCandidate for each pass but the root that wants a
  // backing, then AdmitPasses.
  void BeginPassAdmission(const gfx::Size& device_viewport_size);
  void AddPassCandidate(const AggregatedRenderPass& pass, int64_t pixels);
  // Admits the candidates the smallest first as long as the budget of pixels and of backings
  // lasts: among one client's passes, only passes at least as large as one admitted are
  // refused.
  void AdmitPasses();
  // Whether this frame's budget had no room for the pass: it gets no backing.
  bool IsPassRefused(AggregatedRenderPassId render_pass_id) const {
    return refused_passes_.contains(render_pass_id);
  }

  // Shares this frame's filter budget among the clients whose passes ask for filters.
  void ShareFilters(const AggregatedRenderPassList& render_passes,
                    const gfx::Size& device_viewport_size);
  // Takes `pixels` and `operations` from this frame's filter budget, on the share of the client
  // whose pass `render_pass_id` is; false, taking nothing, when either does not fit.
  [[nodiscard]] bool SpendFilterPixels(AggregatedRenderPassId render_pass_id, int64_t pixels,
                                       int64_t operations);
  int64_t filter_pixels_spent() const { return filter_shares_.spent().pixels; }
  // Forgets the frame's passes.
  void EndFrame() { pass_clients_.clear(); }

 private:
  struct Candidate {
    int64_t pixels;
    AggregatedRenderPassId id;
    FrameCapShares::Client client;
  };

  static int64_t FilterPixelsAskedBy(const AggregatedRenderPass& pass);

  FrameCapShares pass_shares_;
  FrameCapShares filter_shares_;
  // Scratch of the admission.
  std::vector<Candidate> candidates_;
  base::flat_set<AggregatedRenderPassId> refused_passes_;
  // The client of each of this frame's passes, whose share its filters spend.
  base::flat_map<AggregatedRenderPassId, FrameCapShares::Client> pass_clients_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DIRECT_RENDERER_FRAME_CAPS_H_
