/*
 * Plays the browser's part towards the display service. Start registers the sinks and creates the
 * root display; after that, begin frames drive a root frame that embeds the clients' surfaces.
 * They are asked for only while there is something to submit: the first root frame, or copies
 * queued by RequestCopy, which travel on the next root frame and come back through DidCopy. When
 * the display draws through the layered window, it shares a canvas first and then calls Draw,
 * which may copy the pixels before it answers.
 */
#include "tools/demo/demo_browser.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"

namespace loom::demo {
namespace {

constexpr SkColor kDesktopColor = SkColorSetARGB(255, 32, 32, 36);

}  // namespace

DemoBrowser::DemoBrowser(const gfx::Size& display_size, DemoOutput output,
                         gpu::SurfaceHandle window, int snapshot_every,
                         SnapshotCallback on_snapshot)
    : display_size_(display_size),
      output_(output),
      window_(window),
      snapshot_every_(snapshot_every),
      on_snapshot_(std::move(on_snapshot)),
      root_local_surface_id_(1, 1, base::UnguessableToken::Create()) {}

DemoBrowser::~DemoBrowser() = default;

// Must run before the methods that use the manager or the root sink, since both are bound here.
// `cells` runs parallel to `clients`: SubmitRootFrame reads cells[i] for each client, so it needs
// at least as many entries.
void DemoBrowser::Start(weft::PendingRemote<wire::FrameSinkManager> manager,
                        const FrameSinkId& root_id, const std::vector<SurfaceId>& clients,
                        const std::vector<gfx::Rect>& cells) {
  manager_.Bind(std::move(manager));
  root_id_ = root_id;
  clients_ = clients;
  cells_ = cells;
  manager_->RegisterFrameSinkId(root_id, /*report_activation=*/false);
  for (const SurfaceId& client : clients) {
    manager_->RegisterFrameSinkId(client.frame_sink_id(), false);
    manager_->RegisterFrameSinkHierarchy(root_id, client.frame_sink_id());
  }

  wire::RootCompositorFrameSinkParams params;
  params.frame_sink_id = root_id;
  params.widget = window_;
  // Two flags tell three outputs apart: software sets neither, GL sets only this one and Skia sets
  // both.
  params.gpu_compositing = output_ != DemoOutput::kSoftware;
  params.renderer_settings.use_skia_renderer = output_ == DemoOutput::kSkia;
  params.compositor_frame_sink = root_sink_.BindNewPipeAndPassReceiver();
  params.compositor_frame_sink_client = root_client_receiver_.BindNewPipeAndPassRemote();
  params.display_private = display_private_.BindNewPipeAndPassReceiver();
  params.display_client = display_client_receiver_.BindNewPipeAndPassRemote();
  manager_->CreateRootCompositorFrameSink(std::move(params));
  display_private_->Resize(display_size_);
  display_private_->SetDisplayVisible(true);
  // Asked for last, after the size and visibility are sent, because the first begin frame leads
  // straight to a root frame.
  root_sink_->SetNeedsBeginFrame(true);
}

void DemoBrowser::StartCapture(DemoCaptureFormat format, int every,
                               DemoCapture::CaptureCallback on_capture) {
  capture_ = std::make_unique<DemoCapture>(format, every, std::move(on_capture));
  capture_->Start(manager_.get(), root_id_, display_size_);
}

// Nothing is submitted here. The request waits in copies_ until OnBeginFrame finds it, and begin
// frames have to be asked for again because they are turned off after each submitted root frame.
uint64_t DemoBrowser::RequestCopy(CopyCallback on_copy) {
  const uint64_t id = copies_.Add(std::move(on_copy));
  root_sink_->SetNeedsBeginFrame(true);
  return id;
}

void DemoBrowser::CancelCopy(uint64_t id) { copies_.Cancel(id); }

void DemoBrowser::DidCopy(uint64_t id, std::unique_ptr<CopyOutputResult> result) {
  Image image;
  // Held while the pixels are read: a GPU result's pixels may go when its context does.
  const CopyOutputResult::ScopedSkBitmap access(result.get());
  const SkBitmap bitmap = access.bitmap();
  // A bitmap with nothing to draw skips the read, and the empty image still goes to Answer below,
  // so a failed copy is reported and not left waiting.
  if (!bitmap.drawsNothing()) {
    // Whatever order the output keeps its pixels in, the image has the platform's.
    const SkImageInfo info = SkImageInfo::MakeN32Premul(bitmap.width(), bitmap.height());
    image.pixels.resize(static_cast<size_t>(bitmap.width()) * bitmap.height());
    if (bitmap.readPixels(info, image.pixels.data(), static_cast<size_t>(info.minRowBytes64()), 0,
                          0)) {
      image.size = gfx::Size(bitmap.width(), bitmap.height());
    } else {
      // The size is set only after a successful read, so clearing the pixels leaves both empty
      // together.
      image.pixels.clear();
    }
  }
  copies_.Answer(id, image);
}

void DemoBrowser::OnBeginFrame(BeginFrameArgs args, std::map<uint32_t, FrameTimingDetails>) {
  // Checked before root_frame_submitted_, since a copy needs a new root frame even when the first
  // one has long gone.
  if (copies_.has_unsent()) {
    SubmitRootFrame(args);
    root_sink_->SetNeedsBeginFrame(false);
    return;
  }
  if (root_frame_submitted_) {
    // A begin frame may already be on its way when they are turned off. With nothing to submit, it
    // is answered as not produced.
    root_sink_->DidNotProduceFrame(BeginFrameAck(args, false));
    return;
  }
  root_frame_submitted_ = true;
  SubmitRootFrame(args);
  root_sink_->SetNeedsBeginFrame(false);
}

void DemoBrowser::CreateClientSink(const FrameSinkId& id,
                                   weft::PendingRemote<wire::CompositorFrameSink>* sink,
                                   weft::PendingReceiver<wire::CompositorFrameSinkClient>* client) {
  weft::PendingRemote<wire::CompositorFrameSinkClient> client_remote;
  *client = client_remote.InitWithNewPipeAndPassReceiver();
  // Each pipe has one end here for the manager and one for the caller, so the client and the
  // service talk without passing through the browser.
  manager_->CreateCompositorFrameSink(id, std::nullopt, sink->InitWithNewPipeAndPassReceiver(),
                                      std::move(client_remote));
}

void DemoBrowser::SubmitRootFrame(const BeginFrameArgs& args) {
  const std::vector<SurfaceId>& clients = clients_;
  const std::vector<gfx::Rect>& cells = cells_;
  const gfx::Rect bounds(display_size_);
  // Room for one quad and one shared state per client, plus one of each for the desktop.
  auto pass = CompositorRenderPass::Create(clients.size() + 1, clients.size() + 1);
  pass->SetNew(CompositorRenderPassId::FromUnsafeValue(1), bounds, bounds, gfx::Transform());
  CompositorFrame frame;
  for (size_t i = 0; i < clients.size(); ++i) {
    // The quad starts at its own origin and the transform moves it into place: a 320x240 cell at
    // (320, 0) is the rectangle (0, 0, 320, 240) shifted right by 320.
    const gfx::Rect cell(cells[i].size());
    gfx::Transform transform;
    transform.Translate(cells[i].x(), cells[i].y());
    SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
    state->SetAll(transform, cell, cell, gfx::MaskFilterInfo(), std::nullopt, true, 1.0f,
                  SkBlendMode::kSrcOver, 0);
    pass->CreateAndAppendDrawQuad<SurfaceDrawQuad>()->SetNew(
        state, cell, cell, SurfaceRange(clients[i]), kDesktopColor, false);
    frame.metadata.referenced_surfaces.push_back(SurfaceRange(clients[i]));
  }
  // Quads run from front to back, so the opaque desktop, which covers the whole display, comes
  // last and shows only where no client covers it.
  SharedQuadState* desktop = pass->CreateAndAppendSharedQuadState();
  desktop->SetAll(gfx::Transform(), bounds, bounds, gfx::MaskFilterInfo(), std::nullopt, true, 1.0f,
                  SkBlendMode::kSrcOver, 0);
  pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(desktop, bounds, bounds,
                                                              kDesktopColor, false);
  for (const uint64_t id : copies_.TakeUnsent()) {
    auto request = std::make_unique<CopyOutputRequest>(
        CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
        base::BindOnce(&DemoBrowser::DidCopy, weak_factory_.GetWeakPtr(), id));
    // Brings the result back to the sequence that submits the frame, so DidCopy can use copies_
    // without a lock.
    request->set_result_task_runner(base::SequencedTaskRunnerHandle::Get());
    pass->copy_requests.push_back(std::move(request));
  }
  frame.render_pass_list.push_back(std::move(pass));
  frame.metadata.device_scale_factor = 1.0f;
  frame.metadata.begin_frame_ack = BeginFrameAck(args, true);
  frame.metadata.frame_token = next_root_frame_token_++;
  root_sink_->SubmitCompositorFrame(root_local_surface_id_, std::move(frame), std::nullopt,
                                    /*submit_time=*/0);
}

void DemoBrowser::CreateLayeredWindowUpdater(
    weft::PendingReceiver<wire::LayeredWindowUpdater> receiver) {
  // Lets go of an earlier updater's pipe, so a repeated call replaces it.
  updater_receiver_.reset();
  updater_receiver_.Bind(std::move(receiver));
}

void DemoBrowser::OnAllocatedSharedMemory(gfx::Size pixel_size,
                                          base::UnsafeSharedMemoryRegion region) {
  canvas_ = region.Map();
  const size_t needed = static_cast<size_t>(pixel_size.GetArea()) * 4;
  // Four bytes a pixel: 640x480 needs 1,228,800. A mapping that failed or is too small leaves the
  // size empty, and CopyPixels then gives an empty image and reads nothing.
  canvas_size_ = canvas_.IsValid() && canvas_.size() >= needed ? pixel_size : gfx::Size();
}

void DemoBrowser::KeepNextDrawnFrame(base::OnceClosure kept) { keep_next_ = std::move(kept); }

void DemoBrowser::Draw(DrawCallback callback) {
  ++draws_;
  // Only on request: the display waits for this answer, so a copy of every frame would be part
  // of every frame's presentation.
  if (keep_next_) {
    CopyPixels(&last_frame_);
    // Runs after last_frame_ is filled, so the closure can read it. Moving it out makes one
    // request keep one frame.
    std::move(keep_next_).Run();
  }
  // Zero turns snapshots off and must be ruled out before the remainder is taken. draws_ has
  // already been raised, so a setting of 2 gives draws 2, 4 and 6.
  if (snapshot_every_ > 0 && draws_ % snapshot_every_ == 0 && on_snapshot_) {
    Image snapshot;
    CopyPixels(&snapshot);
    on_snapshot_(draws_, snapshot);
  }
  // Answered last: the display waits for this, so the canvas is copied before it goes on.
  std::move(callback).Run();
}

void DemoBrowser::CopyPixels(Image* image) const {
  image->size = canvas_size_;
  const size_t count = static_cast<size_t>(canvas_size_.GetArea());
  image->pixels.resize(count);
  if (count) std::memcpy(image->pixels.data(), canvas_.memory(), count * 4);
}

}  // namespace loom::demo
