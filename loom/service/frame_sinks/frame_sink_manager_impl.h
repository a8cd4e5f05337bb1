#ifndef LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_MANAGER_IMPL_H_
#define LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_MANAGER_IMPL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loom/privileged/wire/frame_sink_manager.weft.h"
#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "loom/public/wire/frame_sink_bundle.weft.h"
#include "loom/service/frame_sinks/frame_arrival_cost.h"
#include "loom/service/frame_sinks/frame_sink_observer.h"
#include "loom/service/frame_sinks/large_frame_reading.h"
#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_manager.h"
#include "loom/service/hit_test/hit_test_aggregator_delegate.h"
#include "loom/service/hit_test/hit_test_manager.h"
#include "loom/service/service_export.h"
#include "loom/service/surfaces/surface_manager.h"
#include "loom/service/surfaces/surface_manager_delegate.h"
#include "loom/service/surfaces/surface_observer.h"
#include "platform/base/callback.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/containers/observer_list.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/time/tick_clock.h"
#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/frame/frame_deadline.h"
#include "platform/frame/hit_test/hit_test_region_list.h"
#include "platform/frame/ids/frame_sink_bundle_id.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/ids/surface_info.h"
#include "platform/frame/ids/video_capture_target.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"

namespace loom {

class BeginFrameSource;
class CapturableFrameSink;
class CompositorFrameSinkImpl;
class CompositorFrameSinkSupport;
class FrameSinkBundleImpl;
class FrameSinkVideoCapturerImpl;
class GmbVideoFramePoolContextProvider;
class HintSessionFactory;
class OutputSurfaceProvider;
class RootCompositorFrameSinkImpl;
class SharedBitmapManager;
class VideoDetector;

// The compositor thread's registry of every frame sink: the browser registers and invalidates
// frame-sink ids and creates and destroys frame sinks and bundles through it, and hears back of
// first activations, frame tokens and hit-test regions. It owns the surface manager, the
// hit-test manager and every sink and bundle made over IPC, and knows the support of every live
// sink, which registers itself. It owns the video capturers too, and hands each the sink its
// target names whenever such a sink comes or goes.
class LOOM_SERVICE_EXPORT FrameSinkManagerImpl : public SurfaceObserver,
                                                 public wire::FrameSinkManager,
                                                 public HitTestAggregatorDelegate,
                                                 public SurfaceManagerDelegate,
                                                 public FrameSinkVideoCapturerManager {
 public:
  struct LOOM_SERVICE_EXPORT InitParams {
    InitParams();
    explicit InitParams(
        SharedBitmapManager* shared_bitmap_manager,
        OutputSurfaceProvider* output_surface_provider = nullptr,
        GmbVideoFramePoolContextProvider* gmb_video_frame_pool_context_provider = nullptr);
    InitParams(InitParams&&);
    InitParams& operator=(InitParams&&);
    ~InitParams();

    SharedBitmapManager* shared_bitmap_manager = nullptr;
    // Disengaged: surfaces have no default activation deadline.
    std::optional<uint32_t> activation_deadline_in_frames = kDefaultActivationDeadlineInFrames;
    // Builds every root sink's output surface; without one no root sink is made.
    OutputSurfaceProvider* output_surface_provider = nullptr;
    // Given to every begin-frame source of a root sink.
    uint32_t restart_id = 0;
    // Displays draw only once every surface they wait for is ready.
    bool draw_when_all_surfaces_ready = false;
    DebugRendererSettings debug_renderer_settings;
    HintSessionFactory* hint_session_factory = nullptr;
    // Makes the GPU contexts of NV12 capture; null: capturers refuse NV12.
    GmbVideoFramePoolContextProvider* gmb_video_frame_pool_context_provider = nullptr;
    // Capturers send their log lines to their consumers.
    bool log_capture_pipeline = false;
    // The browser's process, whose threads a sandboxed client may name.
    uint32_t host_pid = 0;
    // Runs the manager's own sequence, for the timers of the surfaces; null: the default runner
    // of the constructing sequence, if it has one.
    base::scoped_refptr<base::SequencedTaskRunner> task_runner;
  };

  explicit FrameSinkManagerImpl(InitParams params);
  FrameSinkManagerImpl(const FrameSinkManagerImpl&) = delete;
  FrameSinkManagerImpl& operator=(const FrameSinkManagerImpl&) = delete;
  ~FrameSinkManagerImpl() override;

  // The two ways of connecting the manager: to the browser's pipes (a null runner: the
  // current sequence's), or to a client in this process whose reports of frame tokens go
  // through `task_runner` when it is given.
  void BindAndSetClient(weft::PendingReceiver<wire::FrameSinkManager> receiver,
                        base::scoped_refptr<base::SequencedTaskRunner> task_runner,
                        weft::PendingRemote<wire::FrameSinkManagerClient> client);
  void SetLocalClient(wire::FrameSinkManagerClient* client,
                      base::scoped_refptr<base::SingleThreadTaskRunner> task_runner = nullptr);

  // wire::FrameSinkManager. An id registered twice keeps its first label and flag; an
  // unknown id is left alone; a duplicate sink or bundle is refused as a bad message.
  void RegisterFrameSinkId(FrameSinkId frame_sink_id, bool report_first_activation) override;
  void InvalidateFrameSinkId(FrameSinkId frame_sink_id) override;
  void SetFrameSinkDebugLabel(FrameSinkId frame_sink_id, std::string debug_label) override;
  void CreateRootCompositorFrameSink(wire::RootCompositorFrameSinkParams params) override;
  void CreateFrameSinkBundle(FrameSinkBundleId bundle_id,
                             weft::PendingReceiver<wire::FrameSinkBundle> receiver,
                             weft::PendingRemote<wire::FrameSinkBundleClient> client) override;
  void CreateCompositorFrameSink(
      FrameSinkId frame_sink_id, std::optional<FrameSinkBundleId> bundle_id,
      weft::PendingReceiver<wire::CompositorFrameSink> receiver,
      weft::PendingRemote<wire::CompositorFrameSinkClient> client) override;
  // Runs `callback` also when the id has no sink.
  using wire::FrameSinkManager::DestroyCompositorFrameSink;
  void DestroyCompositorFrameSink(FrameSinkId frame_sink_id,
                                  DestroyCompositorFrameSinkCallback callback) override;
  void RegisterFrameSinkHierarchy(FrameSinkId parent_frame_sink_id,
                                  FrameSinkId child_frame_sink_id) override;
  void UnregisterFrameSinkHierarchy(FrameSinkId parent_frame_sink_id,
                                    FrameSinkId child_frame_sink_id) override;
  void AddVideoDetectorObserver(weft::PendingRemote<wire::VideoDetectorObserver> observer) override;
  void CreateVideoCapturer(weft::PendingReceiver<wire::FrameSinkVideoCapturer> receiver) override;
  void EvictSurfaces(std::vector<SurfaceId> surface_ids) override;
  void Throttle(std::vector<FrameSinkId> frame_sink_ids, base::TimeDelta interval) override;
  void RequestCopyOfOutput(SurfaceId surface_id, CopyOutputRequestPtr request) override;
  // Keeps the display's back buffer of a root sink until evicted; nothing for another id. A
  // second call with one cache id releases the first buffer.
  void CacheBackBuffer(uint32_t cache_id, FrameSinkId root_frame_sink_id) override;
  // Runs `callback` also when nothing is cached under the id.
  using wire::FrameSinkManager::EvictBackBuffer;
  void EvictBackBuffer(uint32_t cache_id, EvictBackBufferCallback callback) override;
  void UpdateDebugRendererSettings(DebugRendererSettings debug_settings) override;

  std::vector<FrameSinkId> GetRegisteredFrameSinkIds() const;
  // Empty for a sink that is nobody's parent.
  base::flat_set<FrameSinkId> GetChildrenByParent(const FrameSinkId& parent_frame_sink_id) const;
  // The interval the sink's last frame asked for, and its type through `type` when given; zero
  // and kUnspecified for an id without a sink.
  base::TimeDelta GetPreferredFrameIntervalForFrameSinkId(
      const FrameSinkId& frame_sink_id, wire::CompositorFrameSinkType* type) const;
  void DestroyFrameSinkBundle(const FrameSinkBundleId& bundle_id);

  // Called by every support's constructor and destructor.
  void RegisterCompositorFrameSinkSupport(const FrameSinkId& frame_sink_id,
                                          CompositorFrameSinkSupport* support);
  void UnregisterCompositorFrameSinkSupport(const FrameSinkId& frame_sink_id);

  // What receiving the frames of the client `client_id` cost, shared by all of its sinks.
  base::scoped_refptr<FrameArrivalDebt> ArrivalDebtOfClient(uint32_t client_id);

  // Lookups; null when absent.
  CompositorFrameSinkSupport* GetFrameSinkForId(const FrameSinkId& frame_sink_id) const;
  CompositorFrameSinkImpl* GetFrameSinkImpl(const FrameSinkId& frame_sink_id) const;
  FrameSinkBundleImpl* GetFrameSinkBundle(const FrameSinkBundleId& bundle_id) const;
  RootCompositorFrameSinkImpl* GetRootFrameSinkForTesting(const FrameSinkId& frame_sink_id) const;
  // Where each client's large frames are read.
  ClientReadingSequences& reading_sequences() { return reading_sequences_; }

  // Begin-frame sources, each driving the sink of its root id.
  void RegisterBeginFrameSource(BeginFrameSource* source, const FrameSinkId& root_frame_sink_id);
  void UnregisterBeginFrameSource(BeginFrameSource* source);

  // A sink's first capture client started, or its last one stopped: a captured sink and
  // everything below it are never throttled.
  void OnCaptureStarted(const FrameSinkId& frame_sink_id);
  void OnCaptureStopped(const FrameSinkId& frame_sink_id);
  // Whether the threads a sandboxed client names are its own; nothing here can tell, so never.
  [[nodiscard]] bool VerifySandboxedThreadIds(base::flat_set<int32_t> thread_ids);
  // FrameSinkVideoCapturerManager. The sink a capturer of `target` copies from: for a crop id,
  // the first sink in id order whose last drawn frame holds that region, whatever sink the
  // target names; else the named sink. Null when there is none.
  CapturableFrameSink* FindCapturableFrameSink(const VideoCaptureTarget& target) const override;
  void OnCapturerConnectionLost(FrameSinkVideoCapturerImpl* capturer) override;

  // Drops the copy requests pending on every sink below the source's root. The source must be
  // registered.
  void DiscardPendingCopyOfOutputRequests(BeginFrameSource* source);

  // Replaces the video detector with one on `tick_clock` whose timer runs on `task_runner`
  // (null: the current sequence); the clock must outlive the manager.
  VideoDetector* CreateVideoDetectorForTesting(
      const base::TickClock* tick_clock,
      base::scoped_refptr<base::SequencedTaskRunner> task_runner);

  // Reports of the supports.
  void SubmitHitTestRegionList(const SurfaceId& surface_id, uint64_t frame_index,
                               std::optional<HitTestRegionList> hit_test_region_list);
  // Reports to the client. With a local client's runner the report goes through that runner
  // and comes back to the manager's sequence before it is sent.
  void OnFrameTokenChanged(const FrameSinkId& frame_sink_id, uint32_t frame_token);
  void OnFrameTokenChangedDirect(const FrameSinkId& frame_sink_id, uint32_t frame_token,
                                 base::TimeTicks activation_time);
  void DidBeginFrame(const FrameSinkId& frame_sink_id, const BeginFrameArgs& args);
  void DidFinishFrame(const FrameSinkId& frame_sink_id, const BeginFrameArgs& args);

  // Observers are not owned; adding one twice or removing an absent one does nothing.
  void AddObserver(FrameSinkObserver* observer);
  void RemoveObserver(FrameSinkObserver* observer);

  SurfaceManager* surface_manager() { return &surface_manager_; }
  HitTestManager* hit_test_manager() { return &hit_test_manager_; }
  SharedBitmapManager* shared_bitmap_manager() const { return shared_bitmap_manager_; }
  // Displays read the settings through this pointer at each use.
  const DebugRendererSettings* debug_renderer_settings() const { return &debug_renderer_settings_; }

  // SurfaceObserver:
  void OnFirstSurfaceActivation(const SurfaceInfo& surface_info) override;

  // SurfaceManagerDelegate:
  std::string_view GetFrameSinkDebugLabel(const FrameSinkId& frame_sink_id) const override;
  void AggregatedFrameSinksChanged() override;

  // HitTestAggregatorDelegate:
  void OnAggregatedHitTestRegionListUpdated(
      const FrameSinkId& frame_sink_id,
      const std::vector<AggregatedHitTestRegion>& regions) override;

 private:
  struct FrameSinkRegistration {
    std::string debug_label;
    bool report_first_activation = false;
  };
  struct HierarchyNode {
    BeginFrameSource* source = nullptr;
    base::flat_set<FrameSinkId> children;
  };

  // Whether a live sink, root or not, has this id: a second one would take its registration.
  bool HasFrameSink(const FrameSinkId& frame_sink_id) const;
  // Refuses the browser's message being handled.
  void ReportBadMessage(std::string_view error);
  // Whether `wanted` is below `start`; `start` itself is not compared.
  bool ChildContains(const FrameSinkId& start, const FrameSinkId& wanted) const;
  // Depth-first, parent before children; a zero interval lifts the throttling.
  void UpdateThrottlingRecursively(const FrameSinkId& frame_sink_id, base::TimeDelta interval);
  // Unthrottles every sink, then throttles the throttled roots' subtrees except the captured ones.
  void UpdateThrottling();
  void RecursivelyAttachBeginFrameSource(const FrameSinkId& frame_sink_id,
                                         BeginFrameSource* source);
  void RecursivelyDetachBeginFrameSource(const FrameSinkId& frame_sink_id,
                                         BeginFrameSource* source);
  // Hands the registered sources out again from their roots, lowest address first, so that a
  // sink which lost its source takes the first one that still reaches it.
  void ReattachBeginFrameSources();

  SharedBitmapManager* const shared_bitmap_manager_;
  SurfaceManager surface_manager_;
  HitTestManager hit_test_manager_;
  DebugRendererSettings debug_renderer_settings_;
  base::flat_map<FrameSinkId, FrameSinkRegistration> registrations_;
  base::flat_map<BeginFrameSource*, FrameSinkId> begin_frame_sources_;
  base::flat_map<FrameSinkId, HierarchyNode> hierarchy_;
  base::flat_map<FrameSinkId, CompositorFrameSinkSupport*> supports_;
  // Kept while a sink of the client holds it or it is owed, so that a client closing its sinks
  // and opening new ones still owes what it did.
  base::flat_map<uint32_t, base::scoped_refptr<FrameArrivalDebt>> arrival_debts_;
  OutputSurfaceProvider* const output_surface_provider_;
  const uint32_t restart_id_;
  const bool draw_when_all_surfaces_ready_;
  HintSessionFactory* const hint_session_factory_;
  GmbVideoFramePoolContextProvider* const gmb_video_frame_pool_context_provider_;
  const bool log_capture_pipeline_;
  const uint32_t host_pid_;
  ClientReadingSequences reading_sequences_;
  base::flat_map<FrameSinkId, std::unique_ptr<RootCompositorFrameSinkImpl>> root_frame_sinks_;
  base::flat_map<FrameSinkId, std::unique_ptr<CompositorFrameSinkImpl>> frame_sinks_;
  base::flat_map<FrameSinkBundleId, std::unique_ptr<FrameSinkBundleImpl>> bundles_;
  // Keyed by address, which is the order they are told of sinks in.
  base::flat_map<FrameSinkVideoCapturerImpl*, std::unique_ptr<FrameSinkVideoCapturerImpl>>
      capturers_;
  base::flat_set<FrameSinkId> captured_sinks_;
  // In the order the browser gave them.
  std::vector<FrameSinkId> throttled_roots_;
  // Every Throttle call replaces it; until the first one no root is throttled.
  base::TimeDelta throttle_interval_ = base::Microseconds(16666);
  // Each runner releases a display's cached back buffer when it goes.
  base::flat_map<uint32_t, base::ScopedClosureRunner> back_buffer_cache_;
  // Made when the browser first asks to hear of video.
  std::unique_ptr<VideoDetector> video_detector_;
  wire::FrameSinkManagerClient* client_ = nullptr;
  base::scoped_refptr<base::SingleThreadTaskRunner> client_task_runner_;
  weft::Remote<wire::FrameSinkManagerClient> client_endpoint_;
  weft::Receiver<wire::FrameSinkManager> manager_receiver_{this};
  base::ObserverList<FrameSinkObserver> observers_;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<FrameSinkManagerImpl> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_MANAGER_IMPL_H_
