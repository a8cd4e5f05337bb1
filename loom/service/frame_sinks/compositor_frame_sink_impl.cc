/*
 * Serves one client's frame sink over a pipe, passing its calls on to a CompositorFrameSinkSupport
 * that does the work. Answers go from the support to the client's remote or, for a sink in a
 * bundle, through a forwarder to that bundle. The support also reports when the arrival budget is
 * spent or available again, which pauses or resumes reading. A rejected frame, a refused bitmap or
 * a lost connection ends in DestroySelf, which asks the manager to remove the sink.
 */
#include "loom/service/frame_sinks/compositor_frame_sink_impl.h"

#include <utility>

#include "loom/service/frame_sinks/frame_sink_bundle_impl.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"

namespace loom {

CompositorFrameSinkImpl::CompositorFrameSinkImpl(
    FrameSinkManagerImpl* frame_sink_manager, const FrameSinkId& frame_sink_id,
    std::optional<FrameSinkBundleId> bundle_id,
    weft::PendingReceiver<wire::CompositorFrameSink> receiver,
    weft::PendingRemote<wire::CompositorFrameSinkClient> client)
    : frame_sink_manager_(frame_sink_manager),
      frame_sink_id_(frame_sink_id),
      bundle_id_(bundle_id),
      compositor_frame_sink_client_(std::move(client)),
      bundle_client_(bundle_id ? std::make_unique<BundleClientForwarder>(frame_sink_manager,
                                                                         frame_sink_id, *bundle_id)
                               : nullptr),
      compositor_frame_sink_receiver_(this, std::move(receiver)) {
  // The forwarder wins over the remote, so a bundled sink never answers on its own pipe even if it
  // was given one. With neither, the support gets null.
  wire::CompositorFrameSinkClient* client_for_support = bundle_client_.get();
  if (!client_for_support && compositor_frame_sink_client_)
    client_for_support = compositor_frame_sink_client_.get();
  support_ = std::make_unique<CompositorFrameSinkSupport>(client_for_support, frame_sink_manager,
                                                          frame_sink_id, /*is_root=*/false);
  // A sink may be created without a bound receiver; there is then no connection to watch and
  // nothing to read.
  if (compositor_frame_sink_receiver_) {
    // Unretained keeps nothing alive, so the handler must not outlive this object; the receiver
    // that holds it is a member.
    compositor_frame_sink_receiver_.set_disconnect_handler(
        base::BindOnce(&CompositorFrameSinkImpl::OnClientConnectionLost, base::Unretained(this)));
    // Looked up by client id, not by the whole sink id, so all sinks of one client ask for the
    // same entry.
    reading_sequence_ = frame_sink_manager->reading_sequences().For(frame_sink_id.client_id());
    ReadLargeFramesElsewhere(compositor_frame_sink_receiver_, this, reading_sequence_);
  }
  support_->SetArrivalBudgetSpentCallback(
      base::BindRepeating(&CompositorFrameSinkImpl::OnArrivalBudgetSpent, base::Unretained(this)));
  if (bundle_id) support_->SetBundle(*bundle_id);
}

CompositorFrameSinkImpl::~CompositorFrameSinkImpl() = default;

void CompositorFrameSinkImpl::SetNeedsBeginFrame(bool needs_begin_frame) {
  support_->SetNeedsBeginFrame(needs_begin_frame);
}

void CompositorFrameSinkImpl::SetWantsAnimateOnlyBeginFrames() {
  support_->SetWantsAnimateOnlyBeginFrames();
}

void CompositorFrameSinkImpl::SubmitCompositorFrame(
    LocalSurfaceId local_surface_id, CompositorFrame frame,
    std::optional<HitTestRegionList> hit_test_region_list, uint64_t submit_time) {
  // The empty callback marks a submission whose caller isn't waiting for a reply; the sync variant
  // passes a real one down the same path.
  SubmitCompositorFrameInternal(local_surface_id, std::move(frame), std::move(hit_test_region_list),
                                submit_time, SubmitCompositorFrameSyncCallback());
}

void CompositorFrameSinkImpl::SubmitCompositorFrameSync(
    LocalSurfaceId local_surface_id, CompositorFrame frame,
    std::optional<HitTestRegionList> hit_test_region_list, uint64_t submit_time,
    SubmitCompositorFrameSyncCallback callback) {
  SubmitCompositorFrameInternal(local_surface_id, std::move(frame), std::move(hit_test_region_list),
                                submit_time, std::move(callback));
}

void CompositorFrameSinkImpl::SubmitCompositorFrameInternal(
    const LocalSurfaceId& local_surface_id, CompositorFrame frame,
    std::optional<HitTestRegionList> hit_test_region_list, uint64_t submit_time,
    SubmitCompositorFrameSyncCallback callback) {
  const SubmitResult result = support_->MaybeSubmitCompositorFrame(
      local_surface_id, std::move(frame), std::move(hit_test_region_list), submit_time,
      std::move(callback));
  // Any other result is final: the sink is closed and destroyed, with no second try for the
  // client.
  if (result == SubmitResult::kAccepted) return;
  // The pipe is closed with the result's code and text before the sink is destroyed; destroying it
  // first would lose the chance to give the client a reason.
  compositor_frame_sink_receiver_.ResetWithReason(
      static_cast<uint32_t>(result), CompositorFrameSinkSupport::GetSubmitResultAsString(result));
  // Kept as the last statement, here and in the other callers, because the manager may delete this
  // object during the call.
  DestroySelf();
}

void CompositorFrameSinkImpl::DidNotProduceFrame(BeginFrameAck ack) {
  support_->DidNotProduceFrame(ack);
}

void CompositorFrameSinkImpl::DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion region,
                                                      gpu::Mailbox id) {
  // A refused bitmap ends the sink just as a rejected frame does, but the pipe is closed without a
  // reason.
  if (support_->DidAllocateSharedBitmap(std::move(region), id)) return;
  compositor_frame_sink_receiver_.reset();
  DestroySelf();
}

void CompositorFrameSinkImpl::DidDeleteSharedBitmap(gpu::Mailbox id) {
  support_->DidDeleteSharedBitmap(id);
}

void CompositorFrameSinkImpl::InitializeCompositorFrameSinkType(
    wire::CompositorFrameSinkType type) {
  support_->InitializeCompositorFrameSinkType(type);
}

void CompositorFrameSinkImpl::OnArrivalBudgetSpent(bool spent) {
  if (spent) {
    // Pausing holds back every message on this pipe, not just frames, so the client's calls keep
    // their order.
    compositor_frame_sink_receiver_.PauseDispatch();
  } else {
    compositor_frame_sink_receiver_.ResumeDispatch();
  }
  // A bundled sink's calls can also arrive through its bundle, which pausing this receiver doesn't
  // affect, so the bundle is told as well, by sink id.
  if (!bundle_id_) return;
  if (FrameSinkBundleImpl* bundle = frame_sink_manager_->GetFrameSinkBundle(*bundle_id_))
    bundle->SetSinkArrivalBudgetSpent(frame_sink_id_.sink_id(), spent);
}

void CompositorFrameSinkImpl::OnClientConnectionLost() { DestroySelf(); }

void CompositorFrameSinkImpl::DestroySelf() {
  // Nothing here waits for the destruction to finish, hence the callback that does nothing.
  frame_sink_manager_->DestroyCompositorFrameSink(frame_sink_id_, base::DoNothing());
}

// Holds the bundle's id rather than a pointer and looks it up on each call, so a bundle that goes
// away first leaves nothing dangling. When the lookup gives null, the call is dropped.
CompositorFrameSinkImpl::BundleClientForwarder::BundleClientForwarder(
    FrameSinkManagerImpl* frame_sink_manager, const FrameSinkId& frame_sink_id,
    const FrameSinkBundleId& bundle_id)
    : frame_sink_manager_(frame_sink_manager),
      frame_sink_id_(frame_sink_id),
      bundle_id_(bundle_id) {}

CompositorFrameSinkImpl::BundleClientForwarder::~BundleClientForwarder() = default;

void CompositorFrameSinkImpl::BundleClientForwarder::DidReceiveCompositorFrameAck(
    std::vector<ReturnedResource> resources) {
  if (FrameSinkBundleImpl* bundle = frame_sink_manager_->GetFrameSinkBundle(bundle_id_))
    bundle->EnqueueDidReceiveCompositorFrameAck(frame_sink_id_.sink_id(), std::move(resources));
}

void CompositorFrameSinkImpl::BundleClientForwarder::OnBeginFrame(
    BeginFrameArgs args, std::map<uint32_t, FrameTimingDetails> details) {
  if (FrameSinkBundleImpl* bundle = frame_sink_manager_->GetFrameSinkBundle(bundle_id_))
    bundle->EnqueueOnBeginFrame(frame_sink_id_.sink_id(), args, std::move(details));
}

void CompositorFrameSinkImpl::BundleClientForwarder::OnBeginFrameSourcePausedChanged(bool paused) {
  // A pause change goes out through one of the bundle's Send methods, as transition directives do,
  // whereas acks, begin frames and returned resources are enqueued.
  if (FrameSinkBundleImpl* bundle = frame_sink_manager_->GetFrameSinkBundle(bundle_id_))
    bundle->SendOnBeginFramePausedChanged(frame_sink_id_.sink_id(), paused);
}

void CompositorFrameSinkImpl::BundleClientForwarder::ReturnResources(
    std::vector<ReturnedResource> resources) {
  if (FrameSinkBundleImpl* bundle = frame_sink_manager_->GetFrameSinkBundle(bundle_id_))
    bundle->EnqueueReturnResources(frame_sink_id_.sink_id(), std::move(resources));
}

void CompositorFrameSinkImpl::BundleClientForwarder::OnCompositorFrameTransitionDirectiveProcessed(
    uint32_t sequence_id) {
  if (FrameSinkBundleImpl* bundle = frame_sink_manager_->GetFrameSinkBundle(bundle_id_))
    bundle->SendOnCompositorFrameTransitionDirectiveProcessed(frame_sink_id_.sink_id(),
                                                              sequence_id);
}

}  // namespace loom
