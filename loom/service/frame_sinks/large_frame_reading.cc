#include "loom/service/frame_sinks/large_frame_reading.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/task/thread_pool.h"
#include "platform/weft/off_sequence_reader.h"

namespace loom {

namespace {

// Keeps each call a sink's client makes, for the compositor thread to make.
class SinkCallCapture : public wire::CompositorFrameSink,
                        public weft::CallKeeper<wire::CompositorFrameSink> {
 public:
  using CallKeeper::CallKeeper;
  using Sink = wire::CompositorFrameSink;

  void SetNeedsBeginFrame(bool needs_begin_frame) override {
    Keep(&Sink::SetNeedsBeginFrame, needs_begin_frame);
  }
  void SetWantsAnimateOnlyBeginFrames() override { Keep(&Sink::SetWantsAnimateOnlyBeginFrames); }
  void SubmitCompositorFrame(LocalSurfaceId local_surface_id, CompositorFrame frame,
                             std::optional<HitTestRegionList> hit_test_region_list,
                             uint64_t submit_time) override {
    Keep(&Sink::SubmitCompositorFrame, local_surface_id, std::move(frame),
         std::move(hit_test_region_list), submit_time);
  }
  using Sink::SubmitCompositorFrameSync;
  void SubmitCompositorFrameSync(LocalSurfaceId local_surface_id, CompositorFrame frame,
                                 std::optional<HitTestRegionList> hit_test_region_list,
                                 uint64_t submit_time,
                                 SubmitCompositorFrameSyncCallback callback) override {
    using Method = void (Sink::*)(LocalSurfaceId, CompositorFrame, std::optional<HitTestRegionList>,
                                  uint64_t, SubmitCompositorFrameSyncCallback);
    Keep(static_cast<Method>(&Sink::SubmitCompositorFrameSync), local_surface_id,
         std::move(frame), std::move(hit_test_region_list), submit_time, std::move(callback));
  }
  void DidNotProduceFrame(BeginFrameAck ack) override { Keep(&Sink::DidNotProduceFrame, ack); }
  void DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion region, gpu::Mailbox id) override {
    Keep(&Sink::DidAllocateSharedBitmap, std::move(region), id);
  }
  void DidDeleteSharedBitmap(gpu::Mailbox id) override { Keep(&Sink::DidDeleteSharedBitmap, id); }
  void InitializeCompositorFrameSinkType(wire::CompositorFrameSinkType type) override {
    Keep(&Sink::InitializeCompositorFrameSinkType, type);
  }
};

// Keeps each call a bundle's client makes, for the compositor thread to make.
class BundleCallCapture : public wire::FrameSinkBundle,
                          public weft::CallKeeper<wire::FrameSinkBundle> {
 public:
  using CallKeeper::CallKeeper;
  using Bundle = wire::FrameSinkBundle;

  void InitializeCompositorFrameSinkType(uint32_t sink_id,
                                         wire::CompositorFrameSinkType type) override {
    Keep(&Bundle::InitializeCompositorFrameSinkType, sink_id, type);
  }
  void SetNeedsBeginFrame(uint32_t sink_id, bool needs_begin_frame) override {
    Keep(&Bundle::SetNeedsBeginFrame, sink_id, needs_begin_frame);
  }
  void Submit(std::vector<wire::BundledFrameSubmission> submissions) override {
    Keep(&Bundle::Submit, std::move(submissions));
  }
  void DidAllocateSharedBitmap(uint32_t sink_id, base::ReadOnlySharedMemoryRegion region,
                               gpu::Mailbox id) override {
    Keep(&Bundle::DidAllocateSharedBitmap, sink_id, std::move(region), id);
  }
};

template <typename Interface, typename Capture>
void ReadElsewhere(weft::Receiver<Interface>& receiver, Interface* impl,
                   const std::shared_ptr<const ClientReadingSequences::Sequence>& sequence) {
  if (!receiver || !sequence) return;
  receiver.ReadLargeRequestsOn(*sequence, kLargeFrameMessageBytes,
                               std::make_shared<weft::CapturingReader<Interface, Capture>>(impl));
}

}  // namespace

ClientReadingSequences::ClientReadingSequences() = default;
ClientReadingSequences::~ClientReadingSequences() = default;

std::shared_ptr<const ClientReadingSequences::Sequence> ClientReadingSequences::For(
    uint32_t client_id) {
  if (!base::ThreadPoolInstance::Get()) return nullptr;
  std::erase_if(sequences_, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<const Sequence>& known = sequences_[client_id];
  if (std::shared_ptr<const Sequence> sequence = known.lock()) return sequence;
  auto sequence = std::make_shared<const Sequence>(base::ThreadPool::CreateSequencedTaskRunner({}));
  known = sequence;
  return sequence;
}

void ReadLargeFramesElsewhere(
    weft::Receiver<wire::CompositorFrameSink>& receiver, wire::CompositorFrameSink* impl,
    const std::shared_ptr<const ClientReadingSequences::Sequence>& sequence) {
  ReadElsewhere<wire::CompositorFrameSink, SinkCallCapture>(receiver, impl, sequence);
}

void ReadLargeFramesElsewhere(
    weft::Receiver<wire::FrameSinkBundle>& receiver, wire::FrameSinkBundle* impl,
    const std::shared_ptr<const ClientReadingSequences::Sequence>& sequence) {
  ReadElsewhere<wire::FrameSinkBundle, BundleCallCapture>(receiver, impl, sequence);
}

}  // namespace loom
