#ifndef LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_BUNDLE_IMPL_H_
#define LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_BUNDLE_IMPL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "loom/public/wire/frame_sink_bundle.weft.h"
#include "loom/service/frame_sinks/large_frame_reading.h"
#include "loom/service/service_export.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/sequence_checker.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/begin_frame_observer.h"
#include "platform/frame/ids/frame_sink_bundle_id.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"

namespace loom {

class BeginFrameSource;
class CompositorFrameSinkImpl;
class CompositorFrameSinkSupport;
class FrameSinkManagerImpl;

// The service side of a bundle of one client's frame sinks: takes their submissions in one
// message, and sends their acks, begin frames and returned resources back in batches, one
// batch per begin-frame source. Its members do not observe their sources themselves; the
// bundle observes each source once, and only while a member needs begin frames. Compositor
// thread only.
class LOOM_SERVICE_EXPORT FrameSinkBundleImpl : public wire::FrameSinkBundle {
 public:
  FrameSinkBundleImpl(FrameSinkManagerImpl* manager, const FrameSinkBundleId& id,
                      weft::PendingReceiver<wire::FrameSinkBundle> receiver,
                      weft::PendingRemote<wire::FrameSinkBundleClient> client);
  FrameSinkBundleImpl(const FrameSinkBundleImpl&) = delete;
  FrameSinkBundleImpl& operator=(const FrameSinkBundleImpl&) = delete;
  ~FrameSinkBundleImpl() override;

  const FrameSinkBundleId& id() const { return id_; }

  // Membership, told by the members' supports.
  void AddFrameSink(CompositorFrameSinkSupport* support);
  // The support's source changed from `old_source`.
  void UpdateFrameSink(CompositorFrameSinkSupport* support, BeginFrameSource* old_source);
  void RemoveFrameSink(CompositorFrameSinkSupport* support);
  void SetSinkNeedsBeginFrame(uint32_t sink_id, bool needs_begin_frame);
  // The bundle's pipe carries its members' frames too: it waits unread while any member has
  // used up what receiving its frames may cost in a display frame.
  void SetSinkArrivalBudgetSpent(uint32_t sink_id, bool spent);

  // The members' client messages, named by the sink part of the member's id.
  void EnqueueDidReceiveCompositorFrameAck(uint32_t sink_id,
                                           std::vector<ReturnedResource> resources);
  void EnqueueOnBeginFrame(uint32_t sink_id, const BeginFrameArgs& args,
                           std::map<uint32_t, FrameTimingDetails> details);
  void EnqueueReturnResources(uint32_t sink_id, std::vector<ReturnedResource> resources);
  void SendOnBeginFramePausedChanged(uint32_t sink_id, bool paused);
  void SendOnCompositorFrameTransitionDirectiveProcessed(uint32_t sink_id, uint32_t sequence_id);

  // wire::FrameSinkBundle:
  void InitializeCompositorFrameSinkType(uint32_t sink_id,
                                         wire::CompositorFrameSinkType type) override;
  void SetNeedsBeginFrame(uint32_t sink_id, bool needs_begin_frame) override;
  void Submit(std::vector<wire::BundledFrameSubmission> submissions) override;
  void DidAllocateSharedBitmap(uint32_t sink_id, base::ReadOnlySharedMemoryRegion region,
                               gpu::Mailbox id) override;

 private:
  class SinkGroup;

  CompositorFrameSinkSupport* GetSupport(uint32_t sink_id) const;
  CompositorFrameSinkImpl* GetFrameSinkImpl(uint32_t sink_id) const;
  // The group of the member's current source; null without a member, source or group.
  SinkGroup* GetSinkGroup(uint32_t sink_id) const;
  void RemoveFrameSink(BeginFrameSource* source, uint32_t sink_id);
  // For a member without a group: its notification goes at once, alone.
  void FlushAlone(std::vector<wire::BundledReturnedResources> acks,
                  std::vector<wire::BeginFrameInfo> begin_frames,
                  std::vector<wire::BundledReturnedResources> reclaimed_resources);
  wire::FrameSinkBundleClient* client();

  FrameSinkManagerImpl* const manager_;
  const FrameSinkBundleId id_;
  // Its client's large batches are read there.
  std::shared_ptr<const ClientReadingSequences::Sequence> reading_sequence_;
  weft::Receiver<wire::FrameSinkBundle> receiver_;
  weft::Remote<wire::FrameSinkBundleClient> client_;
  base::flat_set<uint32_t> unattached_sinks_;
  base::flat_set<uint32_t> sinks_over_arrival_budget_;
  base::flat_map<BeginFrameSource*, std::unique_ptr<SinkGroup>> groups_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_BUNDLE_IMPL_H_
