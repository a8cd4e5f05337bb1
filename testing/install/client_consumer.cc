// A client on the installed client library: it lends a bitmap in shared memory through the
// client resource provider, submits a frame that draws it through its CompositorFrameSink
// remote into a root sink of the installed service, sees it drawn, and gets it back once a
// frame without it replaces that one.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "loom/client/client_resource_provider.h"
#include "platform/base/bind.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/resources/shared_bitmap.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/skia/sk_color.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "consumer_browser.h"

namespace {

const gfx::Size kSize(64, 48);
// Opaque, so premultiplying leaves the channel values as they are, and main can compare the pixel
// it reads back with this constant.
constexpr SkColor kBitmapColor = SkColorSetARGB(255, 48, 160, 80);
// Differs from the bitmap's colour, so a frame in which the bitmap failed to draw fails the pixel
// check.
constexpr SkColor kBackground = SkColorSetARGB(255, 16, 16, 16);

// A renderer's compositor: its first frame draws a lent bitmap over the whole output, the next
// one (after Finish) lends nothing, so that the bitmap comes back.
class Client : public loom::wire::CompositorFrameSinkClient {
 public:
  // Must run on the compositor thread, where the pipe ends bound here are used. The bitmap takes
  // four bytes a pixel: 64 x 48 x 4 = 12288 bytes.
  Client(consumer::ConsumerBrowser* host, const loom::LocalSurfaceId& local_id)
      : local_id_(local_id),
        bitmap_(base::ReadOnlySharedMemoryRegion::Create(kSize.GetArea() * 4)),
        bitmap_id_(loom::SharedBitmap::GenerateId()) {
    auto* pixels = static_cast<uint32_t*>(bitmap_.mapping.memory());
    for (int i = 0; i < kSize.GetArea(); ++i) pixels[i] = SkPreMultiplyColor(kBitmapColor);
    host->CreateRootSink(sink_.BindNewPipeAndPassReceiver(),
                         receiver_.BindNewPipeAndPassRemote());
    // The service gets a duplicate of the region under `bitmap_id_`, and the resource below names
    // the same id as its mailbox. Announce it before submitting the frame that draws it, or the
    // service has no pixels to look up.
    sink_->DidAllocateSharedBitmap(bitmap_.region.Duplicate(), bitmap_id_);

    loom::TransferableResource resource;
    resource.is_software = true;
    resource.size = kSize;
    resource.format = loom::RGBA_8888;
    resource.mailbox_holder.mailbox = bitmap_id_;
    // The release callback writes through a raw pointer to `released_`, so it must not run after
    // this object is gone.
    resource_id_ = provider_.ImportResource(
        resource,
        base::BindOnce([](bool* released, const gpu::SyncToken&, bool) { *released = true; },
                       &released_));
    sink_->SetNeedsBeginFrame(true);
  }

  // Shuts the provider down while all members still exist, so a release callback run by the
  // shutdown can still write `released_`.
  ~Client() override { provider_.ShutdownAndReleaseAllResources(); }

  // Stops lending the bitmap: the next frame goes without it.
  void Finish() {
    // Set before begin frames are asked for again, so that the next one already counts as the
    // second frame and lends nothing. The service still holds the bitmap at this point;
    // `released_` turns true only when it comes back.
    finishing_ = true;
    provider_.RemoveImportedResource(resource_id_);
    sink_->SetNeedsBeginFrame(true);
  }
  bool released() const { return released_; }

  void DidReceiveCompositorFrameAck(std::vector<loom::ReturnedResource> resources) override {
    // Returned resources can arrive with an ack or through ReturnResources; both must reach the
    // provider, or the bitmap would seem to be still lent.
    provider_.ReceiveReturnsFromParent(std::move(resources));
  }
  void OnBeginFrame(loom::BeginFrameArgs args,
                    std::map<uint32_t, loom::FrameTimingDetails>) override {
    // Limits the client to one frame before Finish and one after. With `frames_` 0 the first begin
    // frame submits and makes it 1; more of them are declined until Finish raises the limit to 2.
    const int wanted = finishing_ ? 2 : 1;
    if (frames_ == wanted) {
      sink_->DidNotProduceFrame(loom::BeginFrameAck(args, false));
      return;
    }
    // Counted before Frame() runs, because Frame() uses the count as the frame token: 1 for the
    // first frame, 2 for the second.
    ++frames_;
    sink_->SubmitCompositorFrame(local_id_, Frame(args, /*lend=*/!finishing_), std::nullopt,
                                 /*submit_time=*/0);
    sink_->SetNeedsBeginFrame(false);
  }
  void OnBeginFrameSourcePausedChanged(bool) override {}
  void ReturnResources(std::vector<loom::ReturnedResource> resources) override {
    provider_.ReceiveReturnsFromParent(std::move(resources));
  }
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t) override {}

 private:
  loom::CompositorFrame Frame(const loom::BeginFrameArgs& args, bool lend) {
    const gfx::Rect bounds(kSize);
    auto pass = loom::CompositorRenderPass::Create();
    pass->SetNew(loom::CompositorRenderPassId::FromUnsafeValue(1), bounds, bounds,
                 gfx::Transform());
    loom::SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
    state->SetAll(gfx::Transform(), bounds, bounds, gfx::MaskFilterInfo(), std::nullopt, true,
                  1.0f, SkBlendMode::kSrcOver, 0);
    loom::CompositorFrame frame;
    if (lend) {
      // Puts the resource into the frame's own list, where the quad's `resource_id_` is looked up.
      // The context is null because the bitmap is a software resource.
      provider_.PrepareSendToParent({resource_id_}, &frame.resource_list,
                                    static_cast<loom::ContextProvider*>(nullptr));
      const float opacity[4] = {1, 1, 1, 1};
      pass->CreateAndAppendDrawQuad<loom::TextureDrawQuad>()->SetNew(
          state, bounds, bounds, false, resource_id_, true, gfx::PointF(0, 0), gfx::PointF(1, 1),
          SK_ColorTRANSPARENT, opacity, false, /*nearest_neighbor=*/true, false,
          gfx::ProtectedVideoType::kClear);
    }
    // Quads go front to back, so the background is appended after the bitmap and lies beneath it.
    // In the second frame it is the only quad.
    pass->CreateAndAppendDrawQuad<loom::SolidColorDrawQuad>()->SetNew(state, bounds, bounds,
                                                                      kBackground, false);
    frame.render_pass_list.push_back(std::move(pass));
    frame.metadata.device_scale_factor = 1.0f;
    frame.metadata.begin_frame_ack = loom::BeginFrameAck(args, true);
    frame.metadata.frame_token = static_cast<uint32_t>(frames_);
    return frame;
  }

  const loom::LocalSurfaceId local_id_;
  base::MappedReadOnlyRegion bitmap_;
  const loom::SharedBitmapId bitmap_id_;
  loom::ClientResourceProvider provider_;
  loom::ResourceId resource_id_;
  weft::AssociatedRemote<loom::wire::CompositorFrameSink> sink_;
  weft::Receiver<loom::wire::CompositorFrameSinkClient> receiver_{this};
  int frames_ = 0;
  bool finishing_ = false;
  bool released_ = false;
};

}  // namespace

int main() {
  consumer::ConsumerBrowser host(kSize);
  // Owned here, but made, used and destroyed in tasks on the compositor thread; this thread waits
  // for each task before it goes on.
  std::unique_ptr<Client> client;
  host.RunOnCompositor(base::BindOnce(
      [](consumer::ConsumerBrowser* host, std::unique_ptr<Client>* client) {
        *client = std::make_unique<Client>(
            host, loom::LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
      },
      &host, &client));

  const bool drawn = host.WaitForDraw();
  // Must be read before Finish, whose frame replaces the bitmap with the background.
  const uint32_t pixel = host.Pixel(kSize.width() / 2, kSize.height() / 2);
  host.RunOnCompositor(base::BindOnce(&Client::Finish, base::Unretained(client.get())));
  // The condition runs on the compositor thread, the same one that writes `released_`, so the flag
  // needs no lock.
  const bool released = host.WaitUntil(base::BindRepeating(
      [](const Client* client) { return client->released(); }, client.get()));
  // The client's pipe ends are closed on their own thread, and before `host` takes the service
  // down.
  host.RunOnCompositor(
      base::BindOnce([](std::unique_ptr<Client>* client) { client->reset(); }, &client));

  if (!drawn || pixel != kBitmapColor || !released) {
    std::fprintf(stderr, "drawn %d, pixel %08x (want %08x), bitmap back %d\n", drawn, pixel,
                 kBitmapColor, released);
    return 1;
  }
  std::puts("client: lent bitmap drawn and returned");
  return 0;
}
