#ifndef LOOM_SERVICE_HIT_TEST_HIT_TEST_MANAGER_H_
#define LOOM_SERVICE_HIT_TEST_HIT_TEST_MANAGER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "loom/service/service_export.h"
#include "loom/service/surfaces/surface_observer.h"
#include "platform/base/containers/flat_map.h"
#include "platform/frame/hit_test/hit_test_region_list.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/surface_id.h"

namespace loom {

class FrameSinkManagerImpl;
class LatestLocalSurfaceIdLookupDelegate;
class SurfaceManager;

// Keeps the hit-test region lists that clients submit with their frames, per surface and
// frame index, until the frame they came with is active; from then on only the active
// frame's list is kept.
class LOOM_SERVICE_EXPORT HitTestManager : public SurfaceObserver {
 public:
  // Lists with more regions are refused.
  static constexpr size_t kMaxRegionsPerSurface = 1024;

  explicit HitTestManager(SurfaceManager* surface_manager);
  HitTestManager(const HitTestManager&) = delete;
  HitTestManager& operator=(const HitTestManager&) = delete;
  ~HitTestManager() override;

  // Stores `list` for the frame `frame_index` of `surface_id`, or, without a list, carries
  // the surface's newest list over to that frame. Inconsistent lists are dropped silently.
  void SubmitHitTestRegionList(const SurfaceId& surface_id, uint64_t frame_index,
                               std::optional<HitTestRegionList> list);

  // The list of the active frame of the surface that `delegate` last aggregated for
  // `frame_sink_id`, or null. Once that surface is known to have stored lists, its active
  // frame index goes to `active_frame_index` (when given), even if no list is found.
  const HitTestRegionList* GetActiveHitTestRegionList(
      const LatestLocalSurfaceIdLookupDelegate* delegate, const FrameSinkId& frame_sink_id,
      uint64_t* active_frame_index = nullptr) const;

  // The trace id of the begin-frame acknowledgement of the surface's active frame; the
  // surface must exist and have an active frame.
  int64_t GetTraceId(const SurfaceId& surface_id) const;

  // Grows with every accepted list and every change of the aggregated frame sinks.
  uint64_t submission_count() const { return submission_count_; }

  // SurfaceObserver:
  void OnSurfaceActivated(const SurfaceId& surface_id) override;
  void OnSurfaceDestroyed(const SurfaceId& surface_id) override;

 private:
  // The frame-sink manager raises `submission_count_` when the set of aggregated frame sinks
  // changes, so that hit testing is aggregated again although no list arrived.
  friend class FrameSinkManagerImpl;

  using ListsByFrameIndex = base::flat_map<uint64_t, HitTestRegionList>;

  // Fills in missing client ids from `surface_id` and checks the limits and flags.
  bool ValidateHitTestRegionList(const SurfaceId& surface_id, HitTestRegionList* list) const;

  SurfaceManager* const surface_manager_;
  // A node map keeps the lists of one surface in place while others come and go.
  std::map<SurfaceId, ListsByFrameIndex> region_lists_;
  uint64_t submission_count_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_HIT_TEST_HIT_TEST_MANAGER_H_
