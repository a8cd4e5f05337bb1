#ifndef LOOM_SERVICE_SURFACES_SURFACE_ALLOCATION_GROUP_H_
#define LOOM_SERVICE_SURFACES_SURFACE_ALLOCATION_GROUP_H_

#include <cstddef>
#include <vector>

#include "loom/service/service_export.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/ids/surface_range.h"
#include "ui/latency/latency_info.h"

namespace loom {

class Surface;
class SurfaceManager;

// The surfaces of one embed token (all of one frame sink), and the surfaces that embed them:
// embedders whose pending frames wait for a surface of the group (blocked) and embedders whose
// active frames reference the group (active).
class LOOM_SERVICE_EXPORT SurfaceAllocationGroup {
 public:
  SurfaceAllocationGroup(SurfaceManager* surface_manager,
                         const FrameSinkId& submitter_frame_sink_id,
                         const base::UnguessableToken& embed_token);
  SurfaceAllocationGroup(const SurfaceAllocationGroup&) = delete;
  SurfaceAllocationGroup& operator=(const SurfaceAllocationGroup&) = delete;
  ~SurfaceAllocationGroup();

  const FrameSinkId& submitter_frame_sink_id() const { return submitter_frame_sink_id_; }
  const base::UnguessableToken& embed_token() const { return embed_token_; }
  const SurfaceId& GetLastActiveReference() const { return last_active_reference_; }
  const SurfaceId& GetLastReference() const { return last_reference_; }
  bool HasBlockedEmbedder() const { return !blocked_embedders_.empty(); }
  bool IsReadyToDestroy() const;

  // Surfaces register in the order of their ids.
  void RegisterSurface(Surface* surface);
  void UnregisterSurface(Surface* surface);

  void RegisterBlockedEmbedder(Surface* embedder, const SurfaceId& awaited_id);
  // An embedder that leaves because it activated does not make the group destroyable.
  void UnregisterBlockedEmbedder(Surface* embedder, bool did_activate);
  void RegisterActiveEmbedder(Surface* embedder);
  void UnregisterActiveEmbedder(Surface* embedder);

  // An embedder's active frame references `surface_id`: an older surface of the group may
  // activate at once.
  void UpdateLastActiveReferenceAndMaybeActivate(const SurfaceId& surface_id);
  // An embedder's pending frame depends on `surface_id`: an older surface becomes a fallback.
  void UpdateLastPendingReferenceAndMaybeActivate(const SurfaceId& surface_id);

  // The newest surface with an active frame that `range` allows, for the group of the range's
  // end or, failing that, of its start.
  Surface* FindLatestActiveSurfaceInRange(const SurfaceRange& range) const;

  // The active records of `surface` and every record of the older surfaces of the group whose
  // records nobody took yet.
  void TakeAggregatedLatencyInfoUpTo(Surface* surface, std::vector<ui::LatencyInfo>* out);

  void OnFirstSurfaceActivation(Surface* surface);
  // The submitting frame sink is gone: nothing will satisfy the blocked embedders.
  void WillNotRegisterNewSurfaces();
  // Acknowledges the newest active frame up to the last active reference, if unacknowledged.
  void AckLastestActiveUnAckedFrame();
  void MaybeMarkForDestruction();

 private:
  using SurfaceIndex = size_t;

  void UpdateLastReferenceAndMaybeActivate(const SurfaceId& surface_id);
  // Positions in `surfaces_`, surfaces_.size() for none.
  SurfaceIndex FindLatestSurfaceUpTo(const SurfaceId& surface_id) const;
  SurfaceIndex FindLatestActiveSurfaceUpTo(const SurfaceId& surface_id) const;

  const FrameSinkId submitter_frame_sink_id_;
  const base::UnguessableToken embed_token_;
  std::vector<Surface*> surfaces_;
  base::flat_map<Surface*, SurfaceId> blocked_embedders_;
  base::flat_set<Surface*> active_embedders_;
  SurfaceManager* const surface_manager_;
  SurfaceId last_active_reference_;
  SurfaceId last_reference_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_SURFACES_SURFACE_ALLOCATION_GROUP_H_
