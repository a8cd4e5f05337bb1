#ifndef LOOM_SERVICE_SURFACES_SURFACE_MANAGER_H_
#define LOOM_SERVICE_SURFACES_SURFACE_MANAGER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "loom/service/service_export.h"
#include "loom/service/surfaces/surface_reference.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/containers/observer_list.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/time/tick_clock.h"
#include "platform/base/timer/timer.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/local_surface_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/ids/surface_info.h"
#include "platform/frame/ids/surface_range.h"

namespace loom {

class Surface;
class SurfaceAllocationGroup;
class SurfaceClient;
class SurfaceManagerDelegate;
class SurfaceObserver;

// Owns every surface and allocation group, finds surfaces by id and tells the surface
// observers, in registration order, what happens to surfaces. Compositor thread only.
//
// A surface stays alive while the root, a live surface that references it or a temporary
// reference holds it; only surfaces that their frame sink gave up are ever collected. Every
// new surface has a temporary reference until something embeds it; once the surface is given
// up, the reference expires on the second tick of a 10-second timer.
class LOOM_SERVICE_EXPORT SurfaceManager {
 public:
  // The new surface, or null and why there is none.
  struct CreateSurfaceResult {
    enum class Refusal {
      kNone,
      kSurfaceExists,
      kEmbedTokenOfAnotherFrameSink,
    };
    Surface* surface = nullptr;
    Refusal refusal = Refusal::kNone;
  };

  // `task_runner` runs this manager's sequence: temporary references expire on it, and frames
  // held back while a drawing is spread activate on it once let go. Without one, temporary
  // references never expire and held-back frames wait for their sink's next begin frame.
  SurfaceManager(SurfaceManagerDelegate* delegate,
                 std::optional<uint32_t> activation_deadline_in_frames,
                 base::scoped_refptr<base::SequencedTaskRunner> task_runner);
  SurfaceManager(const SurfaceManager&) = delete;
  SurfaceManager& operator=(const SurfaceManager&) = delete;
  ~SurfaceManager();

  // Refused when the id exists already or its embed token belongs to another frame sink.
  [[nodiscard]] CreateSurfaceResult CreateSurface(base::WeakPtr<SurfaceClient> surface_client,
                                                  const SurfaceInfo& surface_info);
  Surface* GetSurfaceForId(const SurfaceId& surface_id) const;
  std::vector<SurfaceId> GetCreatedSurfaceIds() const;
  const SurfaceId& GetRootSurfaceId() const { return root_surface_id_; }
  // The newest surface with an active frame that `range` allows.
  Surface* GetLatestInFlightSurface(const SurfaceRange& range) const;
  // Null when the manager was given none.
  const base::scoped_refptr<base::SequencedTaskRunner>& task_runner() const { return task_runner_; }
  const std::optional<uint32_t>& activation_deadline_in_frames() const {
    return activation_deadline_in_frames_;
  }
  // For surfaces and frames that come later.
  void SetTickClockForTesting(const base::TickClock* tick_clock);
  void SetActivationDeadlineInFramesForTesting(std::optional<uint32_t> deadline_in_frames);

  // Null when the id's embed token belongs to another frame sink's group.
  SurfaceAllocationGroup* GetOrCreateAllocationGroupForSurfaceId(const SurfaceId& surface_id);
  SurfaceAllocationGroup* GetAllocationGroupForSurfaceId(const SurfaceId& surface_id) const;
  void SetAllocationGroupsNeedGarbageCollection();
  bool HasBlockedEmbedder(const FrameSinkId& frame_sink_id) const;
  // The frame sink will submit no more surfaces: whoever waits for them stops waiting.
  void InvalidateFrameSinkId(const FrameSinkId& frame_sink_id);

  void AddObserver(SurfaceObserver* observer);
  void RemoveObserver(SurfaceObserver* observer);

  void FirstSurfaceActivation(const SurfaceInfo& surface_info);
  // Tells the observers and acknowledges the frame at once unless a display will draw it.
  void SurfaceActivated(Surface* surface);
  // True when some observer says the change damages a display.
  bool SurfaceModified(const SurfaceId& surface_id, const BeginFrameAck& ack);
  void SurfaceDamageExpected(const SurfaceId& surface_id, const BeginFrameArgs& args);
  void SurfaceWillBeDrawn(Surface* surface);
  void SurfaceDestroyed(Surface* surface);
  void AggregatedFrameSinksChanged();
  // Moves whenever what a display plans its drawing from may have changed: a surface created,
  // destroyed, activated or given an interpolated frame, an allocation group made or collected,
  // a surface's references resolved again, a copy of a surface's output requested. Unmoved, a
  // plan made from the surfaces still holds.
  uint64_t change_count() const { return change_count_; }
  void NoteChange() { ++change_count_; }

  void AddSurfaceReferences(const std::vector<SurfaceReference>& references);
  void RemoveSurfaceReferences(const std::vector<SurfaceReference>& references);
  // The children `parent_id` references, in id order.
  const base::flat_set<SurfaceId>& GetSurfacesReferencedByParent(const SurfaceId& parent_id) const;
  base::flat_set<SurfaceId> GetSurfacesThatReferenceChildForTesting(
      const SurfaceId& child_id) const;
  // The frame sink gives the surface up: the next collection that finds nothing keeping it
  // alive destroys it.
  void MarkSurfaceForDestruction(const SurfaceId& surface_id);
  // Destroys every surface marked for destruction that nothing keeps alive.
  void GarbageCollectSurfaces();
  // Also drops the older temporary references of the surface's frame sink.
  void DropTemporaryReference(const SurfaceId& surface_id);

 private:
  void AddSurfaceReferenceImpl(const SurfaceReference& reference);
  void RemoveSurfaceReferenceImpl(const SurfaceReference& reference);
  void MaybeGarbageCollectAllocationGroups();
  void DestroyRemainingSurfaces();

  // The surfaces one parent references, in id order.
  struct Children {
    SurfaceId parent_id;
    base::flat_set<SurfaceId> ids;
  };

  struct TemporaryReferenceState {
    // A tick found the surface marked for destruction; the next tick removes the reference.
    bool aged = false;
  };

  Children* FindChildren(const SurfaceId& parent_id);
  const Children* FindChildren(const SurfaceId& parent_id) const;
  Children& GetOrAddChildren(const SurfaceId& parent_id);
  void EraseChildren(const SurfaceId& parent_id);

  void AddTemporaryReference(const SurfaceId& surface_id);
  void RemoveTemporaryReferenceImpl(const SurfaceId& surface_id);
  void ExpireOldTemporaryReferences();
  // For each id whose liveness is in question (marked for destruction, or a parent without a
  // surface), whether the root, a temporary reference or an unmarked surface reaches it. The
  // other ids are live or keep nothing alive, so the walk looks up only these few.
  std::unordered_map<SurfaceId, bool> GetLivenessOfUncertainIds() const;
  // Takes every surface of `dead_ids` out of the lookup and the reference graph first, then
  // destroys them in order.
  void DestroySurfacesInternal(const std::vector<SurfaceId>& dead_ids);
  bool IsMarkedForDestruction(const SurfaceId& surface_id) const;
  bool HasTemporaryReference(const SurfaceId& surface_id) const;

  SurfaceManagerDelegate* const delegate_;
  std::optional<uint32_t> activation_deadline_in_frames_;
  // How many entries ahead the scans of the graph and of the groups fetch the memory that
  // each entry points to, so that they do not wait on it once it outgrows the caches.
  static constexpr size_t kPrefetchDistance = 8;

  // Every group, oldest first.
  std::vector<std::unique_ptr<SurfaceAllocationGroup>> allocation_groups_;
  // Hashed, so that creating and finding surfaces and groups does not grow with their number.
  // Open addressing: an aggregation finds a group for every surface quad it resolves.
  absl::flat_hash_map<base::UnguessableToken, SurfaceAllocationGroup*, base::UnguessableTokenHash>
      allocation_groups_by_token_;
  std::unordered_map<FrameSinkId, std::vector<SurfaceAllocationGroup*>> allocation_groups_by_sink_;
  std::unordered_map<SurfaceId, std::unique_ptr<Surface>> surfaces_;
  base::ObserverList<SurfaceObserver> observers_;
  base::flat_set<SurfaceId> marked_for_destruction_;
  const SurfaceId root_surface_id_;
  const base::flat_set<SurfaceId> empty_surface_set_;
  const base::TickClock* tick_clock_;
  // The reference graph, dense so that a collection reads it in one sequential pass.
  std::vector<Children> children_;
  std::unordered_map<SurfaceId, size_t> children_index_by_parent_;
  // The parents in the graph that have no surface, the root among them: their references keep
  // children alive only while something else keeps the parent alive.
  std::unordered_set<SurfaceId> parents_without_surface_;
  std::unordered_map<SurfaceId, TemporaryReferenceState> temporary_references_;
  // Oldest first, for each frame sink.
  std::unordered_map<FrameSinkId, std::vector<LocalSurfaceId>> temporary_references_by_sink_;
  const base::scoped_refptr<base::SequencedTaskRunner> task_runner_;
  // Absent when the manager was given no runner: temporary references then never expire.
  std::optional<base::RepeatingTimer> expiry_timer_;
  bool allocation_groups_need_collection_ = false;
  uint64_t change_count_ = 0;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_SURFACES_SURFACE_MANAGER_H_
