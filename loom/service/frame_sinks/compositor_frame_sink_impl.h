#ifndef LOOM_SERVICE_FRAME_SINKS_COMPOSITOR_FRAME_SINK_IMPL_H_
#define LOOM_SERVICE_FRAME_SINKS_COMPOSITOR_FRAME_SINK_IMPL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/large_frame_reading.h"
#include "loom/service/service_export.h"
#include "platform/frame/ids/frame_sink_bundle_id.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"

namespace loom {

class FrameSinkManagerImpl;

// The frame sink of an ordinary (non-root) client: serves the client's frame-sink pipe with a
// support that does the work, and talks back over the client's pipe or, for a sink in a
// bundle, through the bundle. A refused frame or bitmap, or a closed pipe, makes it ask the
// manager to destroy it. Compositor thread only.
class LOOM_SERVICE_EXPORT CompositorFrameSinkImpl : public wire::CompositorFrameSink {
 public:
  // Stands in for the client of a sink in a bundle: hands every message to the bundle, found
  // anew each time; drops it once the bundle is gone.
  class BundleClientForwarder : public wire::CompositorFrameSinkClient {
   public:
    BundleClientForwarder(FrameSinkManagerImpl* frame_sink_manager,
                          const FrameSinkId& frame_sink_id, const FrameSinkBundleId& bundle_id);
    BundleClientForwarder(const BundleClientForwarder&) = delete;
    BundleClientForwarder& operator=(const BundleClientForwarder&) = delete;
    ~BundleClientForwarder() override;

    // wire::CompositorFrameSinkClient:
    void DidReceiveCompositorFrameAck(std::vector<ReturnedResource> resources) override;
    void OnBeginFrame(BeginFrameArgs args, std::map<uint32_t, FrameTimingDetails> details) override;
    void OnBeginFrameSourcePausedChanged(bool paused) override;
    void ReturnResources(std::vector<ReturnedResource> resources) override;
    void OnCompositorFrameTransitionDirectiveProcessed(uint32_t sequence_id) override;

   private:
    FrameSinkManagerImpl* const frame_sink_manager_;
    const FrameSinkId frame_sink_id_;
    const FrameSinkBundleId bundle_id_;
  };

  CompositorFrameSinkImpl(FrameSinkManagerImpl* frame_sink_manager,
                          const FrameSinkId& frame_sink_id,
                          std::optional<FrameSinkBundleId> bundle_id,
                          weft::PendingReceiver<wire::CompositorFrameSink> receiver,
                          weft::PendingRemote<wire::CompositorFrameSinkClient> client);
  CompositorFrameSinkImpl(const CompositorFrameSinkImpl&) = delete;
  CompositorFrameSinkImpl& operator=(const CompositorFrameSinkImpl&) = delete;
  ~CompositorFrameSinkImpl() override;

  CompositorFrameSinkSupport* support() const { return support_.get(); }

  // wire::CompositorFrameSink:
  void SetNeedsBeginFrame(bool needs_begin_frame) override;
  void SetWantsAnimateOnlyBeginFrames() override;
  void SubmitCompositorFrame(LocalSurfaceId local_surface_id, CompositorFrame frame,
                             std::optional<HitTestRegionList> hit_test_region_list,
                             uint64_t submit_time) override;
  using wire::CompositorFrameSink::SubmitCompositorFrameSync;
  void SubmitCompositorFrameSync(LocalSurfaceId local_surface_id, CompositorFrame frame,
                                 std::optional<HitTestRegionList> hit_test_region_list,
                                 uint64_t submit_time,
                                 SubmitCompositorFrameSyncCallback callback) override;
  void DidNotProduceFrame(BeginFrameAck ack) override;
  void DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion region, gpu::Mailbox id) override;
  void DidDeleteSharedBitmap(gpu::Mailbox id) override;
  void InitializeCompositorFrameSinkType(wire::CompositorFrameSinkType type) override;

 private:
  void SubmitCompositorFrameInternal(const LocalSurfaceId& local_surface_id, CompositorFrame frame,
                                     std::optional<HitTestRegionList> hit_test_region_list,
                                     uint64_t submit_time,
                                     SubmitCompositorFrameSyncCallback callback);
  // The client's pipe, and its bundle's, wait unread while receiving its frames has used up its
  // budget for a display frame.
  void OnArrivalBudgetSpent(bool spent);
  void OnClientConnectionLost();
  // Destroys this object through the manager; nothing of it may be touched afterwards.
  void DestroySelf();

  FrameSinkManagerImpl* const frame_sink_manager_;
  const FrameSinkId frame_sink_id_;
  const std::optional<FrameSinkBundleId> bundle_id_;
  weft::Remote<wire::CompositorFrameSinkClient> compositor_frame_sink_client_;
  std::unique_ptr<BundleClientForwarder> bundle_client_;
  // Its client's large frames are read there.
  std::shared_ptr<const ClientReadingSequences::Sequence> reading_sequence_;
  weft::Receiver<wire::CompositorFrameSink> compositor_frame_sink_receiver_;
  std::unique_ptr<CompositorFrameSinkSupport> support_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_COMPOSITOR_FRAME_SINK_IMPL_H_
