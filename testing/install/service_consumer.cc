// Queues a frame into a surface through the installed service library.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_client.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/frame/frame_deadline.h"
#include "platform/frame/quads/compositor_render_pass.h"

namespace {

// Counts activations and ignores the other notifications. Its queries answer with nothing: no copy
// requests, no video capture, no thread ids.
class Client : public loom::SurfaceClient {
 public:
  base::WeakPtr<SurfaceClient> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

  void OnSurfaceActivated(loom::Surface*) override { ++activations; }
  void OnSurfaceDestroyed(loom::Surface*) override {}
  void OnSurfaceWillDraw(loom::Surface*) override {}
  void RefResources(const std::vector<loom::TransferableResource>&) override {}
  void UnrefResources(std::vector<loom::ReturnedResource>) override {}
  void ReturnResources(std::vector<loom::ReturnedResource>) override {}
  void ReceiveFromChild(const std::vector<loom::TransferableResource>&) override {}
  std::vector<loom::PendingCopyOutputRequest> TakeCopyOutputRequests(
      const loom::LocalSurfaceId&) override {
    return {};
  }
  void OnFrameTokenChanged(uint32_t) override {}
  void OnSurfaceProcessed(loom::Surface*) override {}
  void OnSurfacePresented(uint32_t, base::TimeTicks, const gfx::SwapTimings&,
                          const gfx::PresentationFeedback&) override {}
  void OnSurfaceAggregatedDamage(loom::Surface*, const loom::LocalSurfaceId&,
                                 const loom::CompositorFrame&, const gfx::Rect&,
                                 base::TimeTicks) override {}
  bool IsVideoCaptureStarted() override { return false; }
  base::flat_set<int32_t> GetThreadIds() override { return {}; }

  int activations = 0;

 private:
  // Declared last, so it is destroyed first and weak pointers turn null before the other members
  // go.
  base::WeakPtrFactory<Client> weak_factory_{this};
};

}  // namespace

// Makes one surface, queues one frame and checks that it became active at once. The exit code is 0
// on success and 1 otherwise.
int main() {
  const gfx::Size size(64, 48);
  // Declared before the manager and so destroyed after it: the client is still there while the
  // manager takes its surface down.
  Client client;
  loom::SurfaceManager manager(nullptr, loom::kDefaultActivationDeadlineInFrames);
  const loom::SurfaceId id(loom::FrameSinkId(1, 1),
                           loom::LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
  loom::Surface* surface =
      manager.CreateSurface(client.GetWeakPtr(), loom::SurfaceInfo(id, 1.f, size));

  loom::CompositorFrame frame;
  auto pass = loom::CompositorRenderPass::Create();
  // The one pass covers the whole 64x48 surface, both as output and as damage, with an identity
  // transform. Its size and the scale factor below agree with the SurfaceInfo given to
  // CreateSurface.
  pass->SetNew(loom::CompositorRenderPassId::FromUnsafeValue(1), gfx::Rect(size), gfx::Rect(size),
               gfx::Transform());
  frame.render_pass_list.push_back(std::move(pass));
  frame.metadata.device_scale_factor = 1.f;
  frame.metadata.frame_token = 1;
  const loom::Surface::QueueFrameResult result =
      surface->QueueFrame(std::move(frame), 1, base::ScopedClosureRunner());

  // Checks the same activation from three sides: the call's result, the client's callback, which
  // must have come exactly once, and the surface's own state. Nothing runs between QueueFrame and
  // this check, so the activation has to happen inside that call.
  if (result != loom::Surface::QueueFrameResult::kAcceptedActive || client.activations != 1 ||
      !surface->HasActiveFrame()) {
    std::fprintf(stderr, "the surface did not activate its frame\n");
    return 1;
  }
  std::puts("service: frame active");
  return 0;
}
