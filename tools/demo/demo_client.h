#ifndef TOOLS_DEMO_DEMO_CLIENT_H_
#define TOOLS_DEMO_DEMO_CLIENT_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "loom/service/frame_sinks/gmb_video_frame_pool_context_provider.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/time/time.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/resources/shared_bitmap.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/mailbox_holder.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "tools/demo/client_progress.h"
#include "tools/demo/duration_summary.h"

namespace loom::demo {

// What one client saw, read once its thread is idle.
struct ClientStats {
  int frames_submitted = 0;
  int acks = 0;
  int presentations = 0;
  int failed_presentations = 0;
  // From each presented frame's submission to its presentation.
  DurationSummary latencies;
  // The same time in its stages: submission to receipt by the service, receipt to the start of
  // the display's draw, the draw until the swap starts, the swap until the presentation.
  DurationSummary to_receipt;
  DurationSummary to_draw;
  DurationSummary drawing;
  DurationSummary swapping;
  int resources_lent = 0;
  // Returns of a lending that had already come back (or was never lent), and lendings that
  // never came back.
  int resources_returned_twice = 0;
  int resources_missing = 0;
  // The sequence ids of the transition directives the service acknowledged, in order.
  std::vector<uint32_t> finished_directives;
  // The first presented frame's timings that had a time missing or out of order, described;
  // empty while none had.
  std::string timing_fault;
};

// A renderer's compositor: on the display's begin frames it submits animated frames (a solid
// background, a moving square, a translucent texture, a translucent band, a half-opaque rounded
// panel holding a nested clipped pass, a multiplied pass and, for one client, another client's
// surface) until it has submitted its quota, then one frame that lends nothing
// so that every lent bitmap comes back. With `transition`, it also runs one shared-element
// transition: a quarter into its quota it asks the service to save its frame, and once the
// save is acknowledged it changes its scene and asks the service to animate to it, carrying a
// card from its old place to its new one. Lives on its own thread.
class DemoClient : public wire::CompositorFrameSinkClient {
 public:
  // With `gpu` the texture is a shared image made through a context of it, for a display that
  // composites on the GPU; without, a shared bitmap. With `drain_gate` the client holds its
  // last frame that lends the texture until the gate opens, so that a copy of the display taken
  // meanwhile shows everything. With `progress` the client tells it where it is (see done()
  // and holding_last_frame()) whenever that may have changed.
  DemoClient(int index, const SurfaceId& surface_id, const gfx::Size& size,
             std::optional<SurfaceId> embedded, int frames, bool transition,
             GmbVideoFramePoolContextProvider* gpu = nullptr,
             const std::atomic<bool>* drain_gate = nullptr, ClientProgress* progress = nullptr);
  DemoClient(const DemoClient&) = delete;
  DemoClient& operator=(const DemoClient&) = delete;
  ~DemoClient() override;

  void Start(weft::PendingRemote<wire::CompositorFrameSink> sink,
             weft::PendingReceiver<wire::CompositorFrameSinkClient> client);

  // Every frame submitted, acknowledged and given its presentation feedback, every resource
  // back, and the transition, if any, acknowledged.
  bool done() const;
  // Every frame that lends the texture is presented, and the last one waits for the gate.
  bool holding_last_frame() const;
  ClientStats stats() const;

  // wire::CompositorFrameSinkClient:
  void DidReceiveCompositorFrameAck(std::vector<ReturnedResource> resources) override;
  void OnBeginFrame(BeginFrameArgs args, std::map<uint32_t, FrameTimingDetails> details) override;
  void OnBeginFrameSourcePausedChanged(bool paused) override {}
  void ReturnResources(std::vector<ReturnedResource> resources) override;
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t sequence_id) override;

 private:
  enum class TransitionPhase { kNone, kBefore, kSaving, kAfter };

  CompositorFrame BuildFrame(const BeginFrameArgs& args, bool lend_bitmap);
  // The card in a pass of its own, drawn by the root; the directive the frame carries.
  void AddCard(CompositorFrame& frame, CompositorRenderPass* root);
  void AddTransitionDirective(CompositorFrame& frame);
  void TakeReturns(const std::vector<ReturnedResource>& resources);
  void ReportProgress() const;
  // The checker texture as a shared image in a GPU memory buffer.
  void MakeGpuTexture(GmbVideoFramePoolContextProvider* gpu);

  const int index_;
  const SurfaceId surface_id_;
  const gfx::Size size_;
  const std::optional<SurfaceId> embedded_;
  const int frames_;
  const std::atomic<bool>* const drain_gate_;
  ClientProgress* const progress_;
  TransitionPhase transition_phase_;
  bool saved_ = false;
  base::MappedReadOnlyRegion bitmap_;
  const SharedBitmapId bitmap_id_;
  std::unique_ptr<media::RenderableGpuMemoryBufferVideoFramePool::Context> gpu_context_;
  std::unique_ptr<gfx::GpuMemoryBuffer> gpu_buffer_;
  // The shared image when drawing on the GPU, and the point the display's last read of it
  // reaches.
  gpu::MailboxHolder gpu_texture_;
  gpu::SyncToken last_read_;
  weft::Remote<wire::CompositorFrameSink> sink_;
  weft::Receiver<wire::CompositorFrameSinkClient> receiver_{this};
  bool ack_pending_ = false;
  bool drained_ = false;
  // Acknowledgements, presentation feedback and returns of resources so far: how a waiting run
  // tells that frames still come.
  int answers_ = 0;
  uint32_t next_frame_token_ = 1;
  uint32_t next_resource_id_ = 1;
  // Submission times of frames still waiting for their presentation feedback.
  std::map<uint32_t, base::TimeTicks> submit_times_;
  // Lent resources not back yet.
  std::set<uint32_t> lent_;
  ClientStats stats_;
};

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_CLIENT_H_
