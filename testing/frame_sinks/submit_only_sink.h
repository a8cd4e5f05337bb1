#ifndef TESTING_FRAME_SINKS_SUBMIT_ONLY_SINK_H_
#define TESTING_FRAME_SINKS_SUBMIT_ONLY_SINK_H_

#include <cstdint>
#include <optional>

#include "loom/public/wire/compositor_frame_sink.weft.h"

namespace loom {

// A frame sink that ignores every message but the frames it is submitted, which its subclass
// takes.
class SubmitOnlySink : public wire::CompositorFrameSink {
 public:
  using wire::CompositorFrameSink::SubmitCompositorFrameSync;
  void SetNeedsBeginFrame(bool) override {}
  void SetWantsAnimateOnlyBeginFrames() override {}
  void SubmitCompositorFrameSync(LocalSurfaceId, CompositorFrame, std::optional<HitTestRegionList>,
                                 uint64_t, SubmitCompositorFrameSyncCallback) override {}
  void DidNotProduceFrame(BeginFrameAck) override {}
  void DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion, gpu::Mailbox) override {}
  void DidDeleteSharedBitmap(gpu::Mailbox) override {}
  void InitializeCompositorFrameSinkType(wire::CompositorFrameSinkType) override {}
};

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_SUBMIT_ONLY_SINK_H_
