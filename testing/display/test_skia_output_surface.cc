#include "testing/display/test_skia_output_surface.h"

#include <utility>

#include "platform/gpu/command_buffer_id.h"

namespace loom {

gpu::Mailbox TestSharedImageInterface::CreateSharedImage(ResourceFormat format,
                                                         const gfx::Size& size,
                                                         const gfx::ColorSpace& color_space,
                                                         GrSurfaceOrigin surface_origin,
                                                         SkAlphaType alpha_type, uint32_t usage,
                                                         gpu::SurfaceHandle surface_handle) {
  const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
  images_[mailbox] = Image{format, size, color_space, usage};
  ++created_;
  return mailbox;
}

void TestSharedImageInterface::DestroySharedImage(const gpu::SyncToken& sync_token,
                                                  const gpu::Mailbox& mailbox) {
  images_.erase(mailbox);
  ++destroyed_;
}

TestSkiaOutputSurface::TestSkiaOutputSurface() = default;
TestSkiaOutputSurface::~TestSkiaOutputSurface() = default;

void TestSkiaOutputSurface::RunPendingClosures() {
  for (base::OnceClosure& closure : pending_closures_) std::move(closure).Run();
  pending_closures_.clear();
}

SkCanvas* TestSkiaOutputSurface::NewRecordingCanvas(const gfx::Size& size) {
  canvases_.push_back(std::make_unique<RecordingCanvas>(size.width(), size.height()));
  return canvases_.back().get();
}

void TestSkiaOutputSurface::SwapBuffers(OutputSurfaceFrame frame) {
  log_.push_back("SwapBuffers");
  swapped_frames_.push_back(std::move(frame));
}

SkCanvas* TestSkiaOutputSurface::BeginPaintCurrentFrame() {
  log_.push_back("BeginPaintCurrentFrame");
  if (external_root_canvas_) return external_root_canvas_;
  return NewRecordingCanvas(gfx::Size(1000, 1000));
}

void TestSkiaOutputSurface::SwapBuffersSkipped(gfx::Rect root_pass_damage) {
  log_.push_back("SwapBuffersSkipped");
  skipped_damage_.push_back(root_pass_damage);
}

void TestSkiaOutputSurface::ScheduleOutputSurfaceAsOverlay(
    OverlayProcessorInterface::OutputSurfaceOverlayPlane output_surface_plane) {
  log_.push_back("ScheduleOutputSurfaceAsOverlay");
}

SkCanvas* TestSkiaOutputSurface::BeginPaintRenderPass(const AggregatedRenderPassId& id,
                                                      const gfx::Size& size, ResourceFormat format,
                                                      bool mipmap, sk_sp<SkColorSpace> color_space,
                                                      const gpu::Mailbox& mailbox) {
  log_.push_back("BeginPaintRenderPass " + std::to_string(id.GetUnsafeValue()));
  return NewRecordingCanvas(size);
}

void TestSkiaOutputSurface::EndPaint(base::OnceClosure on_finished) {
  log_.push_back(on_finished ? "EndPaint+closure" : "EndPaint");
  if (!on_finished) return;
  if (hold_closures_) {
    pending_closures_.push_back(std::move(on_finished));
  } else {
    std::move(on_finished).Run();
  }
}

void TestSkiaOutputSurface::RemoveRenderPassResource(std::vector<AggregatedRenderPassId> ids) {
  log_.push_back("RemoveRenderPassResource");
  removed_passes_.push_back(std::move(ids));
}

void TestSkiaOutputSurface::CopyOutput(AggregatedRenderPassId id,
                                       const copy_output::RenderPassGeometry& geometry,
                                       const gfx::ColorSpace& color_space,
                                       std::unique_ptr<CopyOutputRequest> request,
                                       const gpu::Mailbox& mailbox) {
  log_.push_back("CopyOutput " + std::to_string(id.GetUnsafeValue()));
  copy_mailboxes_.push_back(mailbox);
}

gpu::SyncToken TestSkiaOutputSurface::Flush() {
  log_.push_back("Flush");
  gpu::SyncToken token(gpu::CommandBufferNamespace::kInProcess,
                       gpu::CommandBufferId::FromUnsafeValue(1), ++flushes_);
  token.SetVerifyFlush();
  return token;
}

}  // namespace loom
