/*
 * Carries the messages of one client's frame sinks over a single pair of pipes and batches what
 * goes back by begin-frame source. Members are filed under their source in a SinkGroup, or as
 * unattached while they have none. Submit marks the frames of a batch as awaited, then hands each
 * submission to its sink; acks, begin frames and returned resources come back through the Enqueue
 * methods, wait in the group's queues and leave in one FlushNotifications call. A flush empties
 * all three queues, so whatever triggers it also carries what else was waiting. Groups are found
 * by the support's current source, so a change of source has to be reported through
 * UpdateFrameSink.
 */
#include "loom/service/frame_sinks/frame_sink_bundle_impl.h"

#include <utility>

#include "loom/service/frame_sinks/compositor_frame_sink_impl.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "platform/base/bind.h"
#include "platform/frame/begin_frame/begin_frame_source.h"

namespace loom {

// The members of one bundle that share a begin-frame source. It observes the source for them
// while one of them needs begin frames, and batches what they are sent.
class FrameSinkBundleImpl::SinkGroup : public BeginFrameObserver {
 public:
  SinkGroup(FrameSinkManagerImpl* manager, FrameSinkBundleImpl* bundle, BeginFrameSource* source,
            wire::FrameSinkBundleClient* client_proxy)
      : manager_(manager), bundle_(bundle), source_(source), client_proxy_(client_proxy) {}
  SinkGroup(const SinkGroup&) = delete;
  SinkGroup& operator=(const SinkGroup&) = delete;
  ~SinkGroup() override {
    // Matters when the group goes while a member still needs begin frames, as when the whole
    // bundle is destroyed: the source would otherwise keep a pointer to a dead observer.
    if (observing_) source_->RemoveObserver(this);
  }

  bool IsEmpty() const { return sinks_.empty(); }

  void AddFrameSink(uint32_t sink_id, bool needs_begin_frame) {
    sinks_.insert(sink_id);
    if (!needs_begin_frame) return;
    sinks_needing_begin_frames_.insert(sink_id);
    UpdateObservation();
  }

  // Flushes whatever acks are still awaited: the leaving member may be the one the others were
  // held for, and a group left empty is destroyed by the caller together with its queues.
  void RemoveFrameSink(uint32_t sink_id) {
    sinks_.erase(sink_id);
    sinks_awaiting_ack_.erase(sink_id);
    FlushMessages();
    sinks_needing_begin_frames_.erase(sink_id);
    UpdateObservation();
  }

  void SetNeedsBeginFrame(uint32_t sink_id, bool needs_begin_frame) {
    if (needs_begin_frame) {
      sinks_needing_begin_frames_.insert(sink_id);
    } else {
      sinks_needing_begin_frames_.erase(sink_id);
    }
    UpdateObservation();
  }

  // A frame of `sink_id` came in a batch: its ack is held until the batch's frames are all
  // acknowledged.
  void WillSubmitFrame(uint32_t sink_id) { sinks_awaiting_ack_.insert(sink_id); }

  void EnqueueDidReceiveCompositorFrameAck(uint32_t sink_id,
                                           std::vector<ReturnedResource> resources) {
    // With sinks 1 and 2 awaited, the ack of 1 stays queued and the ack of 2 sends both. A frame
    // submitted outside a batch is not awaited, so its ack goes at once unless a batch is still
    // pending. The set holds a sink once, so the first ack of a sink with two frames in a batch
    // ends the wait for it.
    pending_acks_.emplace_back(sink_id, std::move(resources));
    sinks_awaiting_ack_.erase(sink_id);
    if (sinks_awaiting_ack_.empty()) FlushMessages();
  }

  void EnqueueOnBeginFrame(uint32_t sink_id, const BeginFrameArgs& args,
                           std::map<uint32_t, FrameTimingDetails> details) {
    pending_begin_frames_.emplace_back(sink_id, args, std::move(details));
    // Outside OnBeginFrame no flush is sure to follow, so the begin frame cannot be left in the
    // queue.
    if (!in_begin_frame_) FlushMessages();
  }

  // They leave with the group's next flush.
  void EnqueueReturnResources(uint32_t sink_id, std::vector<ReturnedResource> resources) {
    pending_returned_.emplace_back(sink_id, std::move(resources));
  }

  void FlushMessages() {
    // The queues are emptied before the call out, so nothing is sent twice and a message queued
    // meanwhile starts the next flush. Held acks are taken too, even if frames of their batch are
    // still awaited. Without a client proxy the messages taken here are dropped.
    std::vector<wire::BundledReturnedResources> acks = std::exchange(pending_acks_, {});
    std::vector<wire::BeginFrameInfo> begin_frames = std::exchange(pending_begin_frames_, {});
    std::vector<wire::BundledReturnedResources> returned = std::exchange(pending_returned_, {});
    if (acks.empty() && begin_frames.empty() && returned.empty()) return;
    if (client_proxy_) {
      client_proxy_->FlushNotifications(std::move(acks), std::move(begin_frames),
                                        std::move(returned));
    }
  }

  // BeginFrameObserver:
  void OnBeginFrame(const BeginFrameArgs& args) override {
    // Stored before the members are called, so that LastUsedBeginFrameArgs already names this
    // frame while they handle it.
    last_used_args_ = args;
    in_begin_frame_ = true;
    // A member may leave while it is handed the frame: walk a copy.
    const base::flat_set<uint32_t> sinks = sinks_;
    // Goes through all members, not only those that need begin frames, in ascending order of sink
    // id. A sink destroyed since the copy was made is no longer found and is skipped.
    for (uint32_t sink_id : sinks) {
      if (CompositorFrameSinkSupport* support =
              manager_->GetFrameSinkForId(FrameSinkId(bundle_->id().client_id(), sink_id))) {
        support->OnBeginFrame(args);
      }
    }
    in_begin_frame_ = false;
    FlushMessages();
  }
  const BeginFrameArgs& LastUsedBeginFrameArgs() const override { return last_used_args_; }
  void OnBeginFrameSourcePausedChanged(bool) override {}
  bool WantsAnimateOnlyBeginFrames() const override { return false; }

 private:
  // Run after each change of the set of needing sinks. It acts only when the set turns empty or
  // stops being empty, so AddObserver and RemoveObserver stay paired however many members ask.
  void UpdateObservation() {
    if (!sinks_needing_begin_frames_.empty() && !observing_) {
      // Set before AddObserver, so that a change of need made from within that call would not add
      // the observer a second time.
      observing_ = true;
      source_->AddObserver(this);
    } else if (sinks_needing_begin_frames_.empty() && observing_) {
      source_->RemoveObserver(this);
      observing_ = false;
    }
  }

  FrameSinkManagerImpl* const manager_;
  FrameSinkBundleImpl* const bundle_;
  // Not owned. The source must outlive the group's observation of it, since the destructor may
  // still call it.
  BeginFrameSource* const source_;
  // Borrowed from the bundle's remote, which is declared before the groups and so outlives them;
  // null if the bundle has no client.
  wire::FrameSinkBundleClient* const client_proxy_;
  bool in_begin_frame_ = false;
  std::vector<wire::BundledReturnedResources> pending_acks_;
  std::vector<wire::BundledReturnedResources> pending_returned_;
  std::vector<wire::BeginFrameInfo> pending_begin_frames_;
  base::flat_set<uint32_t> sinks_;
  base::flat_set<uint32_t> sinks_needing_begin_frames_;
  bool observing_ = false;
  // Sinks whose batched frame has not been acknowledged yet. While any is left, a new ack does not
  // flush by itself.
  base::flat_set<uint32_t> sinks_awaiting_ack_;
  BeginFrameArgs last_used_args_;
};

FrameSinkBundleImpl::FrameSinkBundleImpl(FrameSinkManagerImpl* manager, const FrameSinkBundleId& id,
                                         weft::PendingReceiver<wire::FrameSinkBundle> receiver,
                                         weft::PendingRemote<wire::FrameSinkBundleClient> client)
    : manager_(manager), id_(id), receiver_(this, std::move(receiver)), client_(std::move(client)) {
  // A bundle may be made without a pipe, and then has no disconnect to handle and no batches to
  // read.
  if (receiver_) {
    // Unretained requires the manager to outlive the receiver. The id is bound by value, so the
    // handler does not read it from the bundle it destroys.
    receiver_.set_disconnect_handler(base::BindOnce(&FrameSinkManagerImpl::DestroyFrameSinkBundle,
                                                    base::Unretained(manager_), id_));
    // The member is declared before the receiver, so the sequence is still held while the receiver
    // is destroyed.
    reading_sequence_ = manager_->reading_sequences().For(id_.client_id());
    ReadLargeFramesElsewhere(receiver_, this, reading_sequence_);
  }
}

FrameSinkBundleImpl::~FrameSinkBundleImpl() = default;

wire::FrameSinkBundleClient* FrameSinkBundleImpl::client() {
  return client_ ? client_.get() : nullptr;
}

// The client part of the id is the bundle's own, so a sink id taken from a message can name only
// sinks of this client.
CompositorFrameSinkSupport* FrameSinkBundleImpl::GetSupport(uint32_t sink_id) const {
  return manager_->GetFrameSinkForId(FrameSinkId(id_.client_id(), sink_id));
}

CompositorFrameSinkImpl* FrameSinkBundleImpl::GetFrameSinkImpl(uint32_t sink_id) const {
  return manager_->GetFrameSinkImpl(FrameSinkId(id_.client_id(), sink_id));
}

// Looks under the source the support has now. After a change of source this misses the old group
// until UpdateFrameSink has refiled the member.
FrameSinkBundleImpl::SinkGroup* FrameSinkBundleImpl::GetSinkGroup(uint32_t sink_id) const {
  CompositorFrameSinkSupport* support = GetSupport(sink_id);
  if (!support || !support->begin_frame_source()) return nullptr;
  auto it = groups_.find(support->begin_frame_source());
  return it == groups_.end() ? nullptr : it->second.get();
}

void FrameSinkBundleImpl::AddFrameSink(CompositorFrameSinkSupport* support) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const uint32_t sink_id = support->frame_sink_id().sink_id();
  BeginFrameSource* source = support->begin_frame_source();
  if (!source) {
    unattached_sinks_.insert(sink_id);
    return;
  }
  // The lookup inserts an empty slot for a source seen for the first time, which the next line
  // fills.
  std::unique_ptr<SinkGroup>& group = groups_[source];
  if (!group) group = std::make_unique<SinkGroup>(manager_, this, source, client());
  // The need for begin frames is taken from the support, so one stated while the sink was
  // unattached or under another source is not lost.
  group->AddFrameSink(sink_id, support->needs_begin_frame());
}

// Uses the private removal, which leaves the sink's arrival budget state alone: a change of source
// must not resume a pipe the member is holding. A null old source means it was unattached.
void FrameSinkBundleImpl::UpdateFrameSink(CompositorFrameSinkSupport* support,
                                          BeginFrameSource* old_source) {
  RemoveFrameSink(old_source, support->frame_sink_id().sink_id());
  AddFrameSink(support);
}

void FrameSinkBundleImpl::RemoveFrameSink(CompositorFrameSinkSupport* support) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  RemoveFrameSink(support->begin_frame_source(), support->frame_sink_id().sink_id());
  // A removed member can no longer report that its budget recovered, so its hold has to be lifted
  // here or the pipe would stay paused for the others.
  SetSinkArrivalBudgetSpent(support->frame_sink_id().sink_id(), false);
}

void FrameSinkBundleImpl::RemoveFrameSink(BeginFrameSource* source, uint32_t sink_id) {
  if (!source) {
    unattached_sinks_.erase(sink_id);
    return;
  }
  auto it = groups_.find(source);
  if (it == groups_.end()) return;
  it->second->RemoveFrameSink(sink_id);
  if (it->second->IsEmpty()) groups_.erase(it);
}

void FrameSinkBundleImpl::SetSinkArrivalBudgetSpent(uint32_t sink_id, bool spent) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The pipe is paused or resumed only as the set turns from empty to not empty or back. If 1 and
  // then 2 overspend, the first pauses it, the second changes nothing, and it resumes once both
  // are cleared.
  const bool was_paused = !sinks_over_arrival_budget_.empty();
  if (spent) {
    sinks_over_arrival_budget_.insert(sink_id);
  } else {
    sinks_over_arrival_budget_.erase(sink_id);
  }
  const bool paused = !sinks_over_arrival_budget_.empty();
  if (paused == was_paused) return;
  if (paused) {
    receiver_.PauseDispatch();
  } else {
    receiver_.ResumeDispatch();
  }
}

void FrameSinkBundleImpl::SetSinkNeedsBeginFrame(uint32_t sink_id, bool needs_begin_frame) {
  // Without a group nothing is stored here: AddFrameSink asks the support again once it has a
  // source.
  if (SinkGroup* group = GetSinkGroup(sink_id))
    group->SetNeedsBeginFrame(sink_id, needs_begin_frame);
}

void FrameSinkBundleImpl::InitializeCompositorFrameSinkType(uint32_t sink_id,
                                                            wire::CompositorFrameSinkType type) {
  if (CompositorFrameSinkImpl* sink = GetFrameSinkImpl(sink_id))
    sink->InitializeCompositorFrameSinkType(type);
}

// The client's wish goes to the sink itself; the group learns of it from the member's support
// through SetSinkNeedsBeginFrame.
void FrameSinkBundleImpl::SetNeedsBeginFrame(uint32_t sink_id, bool needs_begin_frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (CompositorFrameSinkImpl* sink = GetFrameSinkImpl(sink_id))
    sink->SetNeedsBeginFrame(needs_begin_frame);
}

void FrameSinkBundleImpl::DidAllocateSharedBitmap(uint32_t sink_id,
                                                  base::ReadOnlySharedMemoryRegion region,
                                                  gpu::Mailbox id) {
  if (CompositorFrameSinkImpl* sink = GetFrameSinkImpl(sink_id))
    sink->DidAllocateSharedBitmap(std::move(region), id);
}

void FrameSinkBundleImpl::Submit(std::vector<wire::BundledFrameSubmission> submissions) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Acks that arrive while the batch is handed over leave together at its end. Groups are
  // remembered by their source: a refused frame destroys its sink, which may end its group.
  base::flat_set<BeginFrameSource*> sources;
  // All frames are marked before any is handed over. Otherwise the ack of the first, arriving
  // during its own submission, would find nothing awaited and leave alone.
  for (const wire::BundledFrameSubmission& submission : submissions) {
    if (!submission.data.is_frame()) continue;
    if (SinkGroup* group = GetSinkGroup(submission.sink_id)) {
      group->WillSubmitFrame(submission.sink_id);
      // The support is not null here, as a group is only found through a support that has a
      // source.
      sources.insert(GetSupport(submission.sink_id)->begin_frame_source());
    }
  }
  for (wire::BundledFrameSubmission& submission : submissions) {
    // Looked up anew for each submission, because an earlier one in the batch may have destroyed
    // the sink.
    CompositorFrameSinkImpl* sink = GetFrameSinkImpl(submission.sink_id);
    if (!sink) continue;
    wire::BundledFrameSubmissionData& data = submission.data;
    if (data.is_frame()) {
      wire::BundledCompositorFrame& frame = data.get_frame();
      sink->SubmitCompositorFrame(frame.local_surface_id, std::move(frame.frame),
                                  std::move(frame.hit_test_region_list), frame.submit_time);
    } else if (data.is_did_not_produce_frame()) {
      sink->DidNotProduceFrame(data.get_did_not_produce_frame());
    } else {
      sink->DidDeleteSharedBitmap(data.get_did_delete_shared_bitmap());
    }
  }
  for (BeginFrameSource* source : sources) {
    // The source serves only as a key and is not dereferenced. If sink 1 was acknowledged during
    // the call and sink 2 is drawn later, this sends the ack of 1 now and that of 2 follows by
    // itself.
    auto it = groups_.find(source);
    if (it != groups_.end()) it->second->FlushMessages();
  }
}

void FrameSinkBundleImpl::EnqueueDidReceiveCompositorFrameAck(
    uint32_t sink_id, std::vector<ReturnedResource> resources) {
  // A member without a source has no group to wait in, so its ack is wrapped in a batch of one.
  // The two methods below do the same.
  if (SinkGroup* group = GetSinkGroup(sink_id)) {
    group->EnqueueDidReceiveCompositorFrameAck(sink_id, std::move(resources));
    return;
  }
  std::vector<wire::BundledReturnedResources> acks;
  acks.emplace_back(sink_id, std::move(resources));
  FlushAlone(std::move(acks), {}, {});
}

void FrameSinkBundleImpl::EnqueueOnBeginFrame(uint32_t sink_id, const BeginFrameArgs& args,
                                              std::map<uint32_t, FrameTimingDetails> details) {
  if (SinkGroup* group = GetSinkGroup(sink_id)) {
    group->EnqueueOnBeginFrame(sink_id, args, std::move(details));
    return;
  }
  std::vector<wire::BeginFrameInfo> begin_frames;
  begin_frames.emplace_back(sink_id, args, std::move(details));
  FlushAlone({}, std::move(begin_frames), {});
}

void FrameSinkBundleImpl::EnqueueReturnResources(uint32_t sink_id,
                                                 std::vector<ReturnedResource> resources) {
  if (SinkGroup* group = GetSinkGroup(sink_id)) {
    group->EnqueueReturnResources(sink_id, std::move(resources));
    return;
  }
  std::vector<wire::BundledReturnedResources> returned;
  returned.emplace_back(sink_id, std::move(resources));
  FlushAlone({}, {}, std::move(returned));
}

void FrameSinkBundleImpl::FlushAlone(
    std::vector<wire::BundledReturnedResources> acks,
    std::vector<wire::BeginFrameInfo> begin_frames,
    std::vector<wire::BundledReturnedResources> reclaimed_resources) {
  if (wire::FrameSinkBundleClient* bundle_client = client()) {
    bundle_client->FlushNotifications(std::move(acks), std::move(begin_frames),
                                      std::move(reclaimed_resources));
  }
}

// Bypasses the queues, so it may reach the client before acks or resources that were queued
// earlier. The same holds for the directive message below.
void FrameSinkBundleImpl::SendOnBeginFramePausedChanged(uint32_t sink_id, bool paused) {
  if (wire::FrameSinkBundleClient* bundle_client = client())
    bundle_client->OnBeginFrameSourcePausedChanged(sink_id, paused);
}

void FrameSinkBundleImpl::SendOnCompositorFrameTransitionDirectiveProcessed(uint32_t sink_id,
                                                                            uint32_t sequence_id) {
  if (wire::FrameSinkBundleClient* bundle_client = client())
    bundle_client->OnCompositorFrameTransitionDirectiveProcessed(sink_id, sequence_id);
}

}  // namespace loom
