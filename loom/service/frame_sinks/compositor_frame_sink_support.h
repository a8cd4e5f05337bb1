#ifndef LOOM_SERVICE_FRAME_SINKS_COMPOSITOR_FRAME_SINK_SUPPORT_H_
#define LOOM_SERVICE_FRAME_SINKS_COMPOSITOR_FRAME_SINK_SUPPORT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "loom/service/frame_sinks/begin_frame_tracker.h"
#include "loom/service/frame_sinks/frame_arrival_cost.h"
#include "loom/service/frame_sinks/submit_result.h"
#include "loom/service/transitions/surface_animation_manager.h"
#include "loom/service/frame_sinks/surface_resource_holder.h"
#include "loom/service/frame_sinks/surface_resource_holder_client.h"
#include "loom/service/frame_sinks/video_capture/capturable_frame_sink.h"
#include "loom/service/service_export.h"
#include "loom/service/surfaces/pending_copy_output_request.h"
#include "loom/service/surfaces/surface_client.h"
#include "loom/service/surfaces/surface_reference.h"
#include "platform/base/callback.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/time/tick_clock.h"
#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/begin_frame_observer.h"
#include "platform/frame/begin_frame/frame_timing_details.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/frame/region_capture_bounds.h"
#include "platform/frame/hit_test/hit_test_region_list.h"
#include "platform/frame/ids/frame_sink_bundle_id.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/local_surface_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/ids/video_capture_target.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/mailbox.h"
#include "platform/power_scheduler/power_mode_voter.h"
#include "ui/latency/latency_info.h"

namespace loom {

class BeginFrameSource;
class FrameSinkManagerImpl;
class HitTestAggregator;
class LatestLocalSurfaceIdLookupDelegate;
class Surface;
class SurfaceManager;

// The core of every frame sink, root or not: checks and queues the client's frames into its
// surfaces, sends it begin frames, acknowledgements and presentation times, and counts the
// resources its frames lend until they can go back. Compositor thread only.
class LOOM_SERVICE_EXPORT CompositorFrameSinkSupport : public BeginFrameObserver,
                                   public SurfaceResourceHolderClient,
                                   public SurfaceClient,
                                   public CapturableFrameSink {
 public:
  using SubmitCompositorFrameSyncCallback = base::OnceCallback<void(std::vector<ReturnedResource>)>;
  using AggregatedDamageCallback = base::RepeatingCallback<void(
      const LocalSurfaceId&, const gfx::Size&, const gfx::Rect&, base::TimeTicks)>;
  // The wire's own map type, so that a begin frame hands it on without a copy.
  using FrameTimingDetailsMap = std::map<uint32_t, FrameTimingDetails>;

  static constexpr uint64_t kFrameIndexStart = 2;
  // Begin frames keep flowing while at most this many activated frames wait to be drawn.
  static constexpr uint32_t kUndrawnFrameLimit = 3;

  // `client` may be null; `frame_sink_manager` outlives the support and hears of its capture.
  CompositorFrameSinkSupport(wire::CompositorFrameSinkClient* client,
                             FrameSinkManagerImpl* frame_sink_manager,
                             const FrameSinkId& frame_sink_id, bool is_root);
  CompositorFrameSinkSupport(const CompositorFrameSinkSupport&) = delete;
  CompositorFrameSinkSupport& operator=(const CompositorFrameSinkSupport&) = delete;
  ~CompositorFrameSinkSupport() override;

  // Null for anything that is not a result the sink produces.
  static const char* GetSubmitResultAsString(SubmitResult result);

  // Submission. `callback` is null for ordinary submissions and the reply of a synchronous
  // one otherwise; `submit_time` is not used.
  SubmitResult MaybeSubmitCompositorFrame(const LocalSurfaceId& local_surface_id,
                                          CompositorFrame frame,
                                          std::optional<HitTestRegionList> hit_test_region_list,
                                          uint64_t submit_time,
                                          SubmitCompositorFrameSyncCallback callback);
  void SubmitCompositorFrame(const LocalSurfaceId& local_surface_id, CompositorFrame frame,
                             std::optional<HitTestRegionList> hit_test_region_list,
                             uint64_t submit_time);
  void EvictSurface(const LocalSurfaceId& local_surface_id);
  bool IsEvicted(const LocalSurfaceId& local_surface_id) const;
  void SetUpHitTest(LatestLocalSurfaceIdLookupDelegate* local_surface_id_lookup_delegate);
  HitTestAggregator* GetHitTestAggregator() { return hit_test_aggregator_.get(); }
  SurfaceReference MakeTopLevelRootReference(const SurfaceId& surface_id) const;

  // Begin frames.
  void SetNeedsBeginFrame(bool needs_begin_frame);
  void SetWantsAnimateOnlyBeginFrames();
  void DidNotProduceFrame(const BeginFrameAck& ack);
  void SetBeginFrameSource(BeginFrameSource* begin_frame_source);
  void SetBundle(const FrameSinkBundleId& bundle_id);
  // Zero interval: no throttling.
  void ThrottleBeginFrame(base::TimeDelta interval);
  void DidReceiveCompositorFrameAck();
  // Leaves the map empty.
  FrameTimingDetailsMap TakeFrameTimingDetailsMap();

  // Client hints. Only the first type other than kUnspecified sticks.
  void InitializeCompositorFrameSinkType(wire::CompositorFrameSinkType type);
  // The interval the last submitted frame asked for (zero: none); the sink's type goes to
  // `type` when given.
  base::TimeDelta GetPreferredFrameInterval(wire::CompositorFrameSinkType* type) const;
  // The threads that produce the sink's frames; a sandboxed client's are taken only once the
  // manager verified them.
  void SetThreadIds(bool from_untrusted_client, base::flat_set<int32_t> thread_ids);

  // Shared bitmaps. False when the region cannot be mapped or the id is taken.
  [[nodiscard]] bool DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion region,
                                             const gpu::Mailbox& id);
  void DidDeleteSharedBitmap(const gpu::Mailbox& id);

  const FrameSinkId& frame_sink_id() const { return frame_sink_id_; }
  BeginFrameSource* begin_frame_source() const { return begin_frame_source_; }
  // Zero while the sink's begin frames are not throttled.
  base::TimeDelta begin_frame_interval() const { return begin_frame_interval_; }
  // The crop regions of the last frame drawn with damage.
  const RegionCaptureBounds& last_capture_bounds() const { return last_capture_bounds_; }
  // Whether the sink has a reason to receive begin frames now.
  bool needs_begin_frame() const { return needs_begin_frame_; }
  const SurfaceId& last_activated_surface_id() const { return last_activated_surface_id_; }

  // BeginFrameObserver:
  void OnBeginFrame(const BeginFrameArgs& args) override;
  const BeginFrameArgs& LastUsedBeginFrameArgs() const override;
  void OnBeginFrameSourcePausedChanged(bool paused) override;
  bool WantsAnimateOnlyBeginFrames() const override;
  bool IsRoot() const override;

  // SurfaceResourceHolderClient and SurfaceClient:
  void ReturnResources(std::vector<ReturnedResource> resources) override;

  // SurfaceClient:
  void OnSurfaceActivated(Surface* surface) override;
  void OnSurfaceDestroyed(Surface* surface) override;
  void OnSurfaceWillDraw(Surface* surface) override;
  void RefResources(const std::vector<TransferableResource>& resources) override;
  void UnrefResources(std::vector<ReturnedResource> resources) override;
  void ReceiveFromChild(const std::vector<TransferableResource>& resources) override;
  std::vector<PendingCopyOutputRequest> TakeCopyOutputRequests(
      const LocalSurfaceId& local_surface_id) override;
  void OnFrameTokenChanged(uint32_t frame_token) override;
  void OnSurfaceProcessed(Surface* surface) override;
  void OnSurfacePresented(uint32_t frame_token, base::TimeTicks draw_start_timestamp,
                          const gfx::SwapTimings& swap_timings,
                          const gfx::PresentationFeedback& feedback) override;
  void OnSurfaceAggregatedDamage(Surface* surface, const LocalSurfaceId& local_surface_id,
                                 const CompositorFrame& frame, const gfx::Rect& damage_rect,
                                 base::TimeTicks expected_display_time) override;
  bool IsVideoCaptureStarted() override;
  base::flat_set<int32_t> GetThreadIds() override;

  // CapturableFrameSink:
  const FrameSinkId& GetFrameSinkId() const override;
  void AttachCaptureClient(CapturableFrameSink::Client* client) override;
  void DetachCaptureClient(CapturableFrameSink::Client* client) override;
  gfx::Rect GetCopyOutputRequestRegion(const VideoCaptureSubTarget& sub_target) const override;
  void OnClientCaptureStarted() override;
  void OnClientCaptureStopped() override;
  void RequestCopyOfOutput(PendingCopyOutputRequest pending_copy_output_request) override;
  const CompositorFrameMetadata* GetLastActivatedFrameMetadata() const override;

  // Testing.
  Surface* GetLastCreatedSurfaceForTesting();
  SurfaceAnimationManager* GetSurfaceAnimationManagerForTesting() {
    return &surface_animation_manager_;
  }
  void SetAggregatedDamageCallbackForTesting(AggregatedDamageCallback callback);
  // Null for root sinks.
  const power_scheduler::PowerModeVoter* GetPowerModeVoterForTesting() const {
    return power_mode_voter_.get();
  }
  // What receiving the client's frames may cost in one display frame before its begin frames
  // are withheld.
  void SetArrivalBudgetForTesting(int64_t budget) {
    arrival_debt_->set_budget_per_display_frame(budget);
  }
  // Run with true when receiving the client's frames has used up its budget for a display
  // frame, so that its pipes wait unread, and with false once display frames have paid enough.
  void SetArrivalBudgetSpentCallback(base::RepeatingCallback<void(bool)> callback) {
    arrival_budget_spent_callback_ = std::move(callback);
  }
  // Receipt and failure times come from `tick_clock`, which must outlive this object.
  void SetTickClockForTesting(const base::TickClock* tick_clock) { tick_clock_ = tick_clock; }

 private:
  // Submission.
  // The checks and queueing of MaybeSubmitCompositorFrame; `rejection` runs on return
  // unless the frame was queued.
  SubmitResult SubmitFrameAfterBookkeeping(const LocalSurfaceId& local_surface_id,
                                           CompositorFrame frame,
                                           std::optional<HitTestRegionList> hit_test_region_list,
                                           base::ScopedClosureRunner rejection,
                                           int64_t arrival_cost);
  // Finds or creates the surface for `local_surface_id`; null with `result` set otherwise.
  Surface* ResolveSurface(const LocalSurfaceId& local_surface_id, const CompositorFrame& frame,
                          SubmitResult* result);
  bool IsNewerThanLastCreated(const LocalSurfaceId& local_surface_id) const;
  void DidRejectCompositorFrame(uint32_t frame_token, std::vector<TransferableResource> resources,
                                std::vector<ui::LatencyInfo> latency_info);
  void UpdateDisplayRootReference(const Surface* surface);
  void RemoveDisplayRootReference();
  void MaybeEvictSurfaces();
  void EvictLastActiveSurface();
  void ScheduleSelfDestruction();
  void DestroySelf();

  // Begin frames and acknowledgement.
  void UpdateNeedsBeginFramesInternal();
  void StartObservingBeginFrameSource();
  void StopObservingBeginFrameSource();
  bool ShouldSendBeginFrame(base::TimeTicks frame_time);
  bool ShouldThrottleBeginFrameAsRequested(base::TimeTicks frame_time) const;
  int64_t ComputeTraceId();
  void CheckPendingSurfaces();
  // Sends the begin frame to the client when the rules allow; true when it went.
  bool MaybeSendBeginFrameToClient(const BeginFrameArgs& args);
  // Steps the surface's animations; true when that drew a frame the client was not sent, which
  // is then finished here.
  bool AdvanceAnimations(const BeginFrameArgs& args, bool sent_to_client);
  void FinishFrameOnSource(const BeginFrameArgs& args);
  // Tells the callback when the arrival budget became spent or was paid again.
  void UpdateArrivalBudgetSpent();
  void AcknowledgeFrame();
  void HandleCallback();
  bool IsSyncReplyWaitingForBeginFrame() const;
  void DidPresentCompositorFrame(uint32_t frame_token, base::TimeTicks draw_start_timestamp,
                                 const gfx::SwapTimings& swap_timings,
                                 const gfx::PresentationFeedback& feedback);
  // A submission that arrives while the reply of a synchronous one is still outstanding.
  void RefuseFrameWhileReplyPending(CompositorFrame frame,
                                    SubmitCompositorFrameSyncCallback callback);
  // The transition driver finished or refused a directive.
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t sequence_id);

  wire::CompositorFrameSinkClient* const client_;
  FrameSinkManagerImpl* const frame_sink_manager_;
  SurfaceManager* const surface_manager_;
  const FrameSinkId frame_sink_id_;
  SurfaceId last_activated_surface_id_;
  SurfaceId last_created_surface_id_;
  std::optional<LocalSurfaceId> referenced_local_surface_id_;
  SurfaceResourceHolder surface_resource_holder_{this};
  std::unique_ptr<HitTestAggregator> hit_test_aggregator_;
  int32_t ack_pending_count_ = 0;
  std::vector<ReturnedResource> surface_returned_resources_;
  BeginFrameSource* begin_frame_source_ = nullptr;
  BeginFrameArgs last_begin_frame_args_;
  bool client_needs_begin_frame_ = false;
  bool needs_begin_frame_ = false;
  bool added_frame_observer_ = false;
  bool wants_animate_only_begin_frames_ = false;
  std::optional<FrameSinkBundleId> bundle_id_;
  const bool is_root_;
  // Only root sinks may put copy requests into their own frames.
  const bool allow_copy_output_requests_;
  AggregatedDamageCallback aggregated_damage_callback_;
  uint64_t last_frame_index_ = kFrameIndexStart - 1;
  // In attach order; a client attached twice is listed twice.
  std::vector<CapturableFrameSink::Client*> capture_clients_;
  base::flat_set<gpu::Mailbox> owned_bitmaps_;
  // In arrival order. Destroying one unanswered sends its requester an empty result.
  std::vector<PendingCopyOutputRequest> copy_output_requests_;
  SubmitCompositorFrameSyncCallback compositor_frame_callback_;
  bool callback_received_begin_frame_ = true;
  bool callback_received_receive_ack_ = true;
  uint32_t trace_sequence_ = 0;
  BeginFrameTracker begin_frame_tracker_;
  // What receiving the client's frames cost, shared by all of its sinks; root sinks, the
  // browser's, are not charged.
  const base::scoped_refptr<FrameArrivalDebt> arrival_debt_;
  bool arrival_budget_spent_ = false;
  base::RepeatingCallback<void(bool)> arrival_budget_spent_callback_;
  base::flat_map<uint32_t, base::TimeTicks> pending_received_frame_times_;
  FrameTimingDetailsMap frame_timing_details_;
  LocalSurfaceId last_evicted_local_surface_id_;
  base::TimeTicks last_frame_time_;
  uint64_t last_drawn_frame_index_ = 1;
  base::TimeDelta begin_frame_interval_;
  base::flat_set<Surface*> pending_surfaces_;
  base::TimeDelta preferred_frame_interval_;
  wire::CompositorFrameSinkType frame_sink_type_ = wire::CompositorFrameSinkType::kUnspecified;
  SurfaceAnimationManager surface_animation_manager_;
  // Votes for animation power while the sink observes its begin-frame source; root sinks
  // have none.
  const std::unique_ptr<power_scheduler::PowerModeVoter> power_mode_voter_;
  base::flat_set<int32_t> thread_ids_;
  uint64_t frames_throttled_since_last_ = 0;
  int32_t number_clients_capturing_ = 0;
  // The crop regions of the last frame drawn with damage.
  RegionCaptureBounds last_capture_bounds_;
  const base::TickClock* tick_clock_;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<CompositorFrameSinkSupport> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_COMPOSITOR_FRAME_SINK_SUPPORT_H_
