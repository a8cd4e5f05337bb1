/*
 * Satisfies the Skia output interface without a GPU: paint calls return null canvases and images,
 * and sync tokens come back empty. Two pieces of state survive a call, the bound client and the
 * list of context-lost observers, and a test reads both to play the output's part itself. Image
 * contexts are really built, and ownership of them passes to the caller.
 */
#ifndef TESTING_DISPLAY_FAKE_SKIA_OUTPUT_SURFACE_H_
#define TESTING_DISPLAY_FAKE_SKIA_OUTPUT_SURFACE_H_

#include <memory>
#include <optional>
#include <vector>

#include "loom/service/display/skia/skia_output_surface.h"

namespace loom {

// A Skia output that draws nothing: it keeps the client it is bound to, so a test can answer
// for it, and the context-lost observers it is given.
class FakeSkiaOutputSurface : public SkiaOutputSurface {
 public:
  // The base class is told the output is a Vulkan one; no context is supplied with it.
  FakeSkiaOutputSurface() : SkiaOutputSurface(OutputSurface::kVulkan) {}

  OutputSurfaceClient* client() const { return client_; }
  const std::vector<ContextLostObserver*>& context_lost_observers() const {
    return context_lost_observers_;
  }

  // OutputSurface:
  void BindToClient(OutputSurfaceClient* client) override { client_ = client; }
  void EnsureBackbuffer() override {}
  void DiscardBackbuffer() override {}
  void BindFramebuffer() override {}
  bool IsDisplayedAsOverlayPlane() const override { return false; }
  uint32_t GetOverlayTextureId() const override { return 0; }
  void Reshape(const gfx::Size&, float, const gfx::ColorSpace&, gfx::BufferFormat, bool) override {}
  bool HasExternalStencilTest() const override { return false; }
  void ApplyExternalStencil() override {}
  uint32_t GetFramebufferCopyTextureFormat() override { return 0; }
  // The frame is dropped and the client hears nothing, so a test that needs an acknowledgement
  // takes client() and sends it.
  void SwapBuffers(OutputSurfaceFrame) override {}
  uint32_t UpdateGpuFence() override { return 0; }
  void SetUpdateVSyncParametersCallback(UpdateVSyncParametersCallback) override {}
  void SetDisplayTransformHint(gfx::OverlayTransform) override {}
  gfx::OverlayTransform GetDisplayTransform() override { return gfx::OVERLAY_TRANSFORM_NONE; }

  // ExternalUseClient:
  std::unique_ptr<ImageContext> CreateImageContext(const gpu::MailboxHolder& holder,
                                                   const gfx::Size& size, ResourceFormat format,
                                                   bool,
                                                   const std::optional<gpu::VulkanYCbCrInfo>& ycbcr,
                                                   sk_sp<SkColorSpace> color_space,
                                                   bool) override {
    // A real object carrying the given holder, size, format and colour data; the two unnamed flags
    // are left out.
    return std::make_unique<ImageContext>(holder, size, format, ycbcr, std::move(color_space));
  }
  // The contexts arrive by value, so they are destroyed by the time the call is over. The empty
  // token leaves the caller nothing to wait for.
  gpu::SyncToken ReleaseImageContexts(std::vector<std::unique_ptr<ImageContext>>) override {
    return gpu::SyncToken();
  }

  // SkiaOutputSurface:
  SkCanvas* BeginPaintCurrentFrame() override { return nullptr; }
  void MakePromiseSkImage(ImageContext*) override {}
  sk_sp<SkImage> MakePromiseSkImageFromYUV(const std::vector<ImageContext*>&, sk_sp<SkColorSpace>,
                                           SkYUVAInfo::PlaneConfig,
                                           SkYUVAInfo::Subsampling) override {
    return nullptr;
  }
  void SwapBuffersSkipped(gfx::Rect) override {}
  void ScheduleOutputSurfaceAsOverlay(
      OverlayProcessorInterface::OutputSurfaceOverlayPlane) override {}
  SkCanvas* BeginPaintRenderPass(const AggregatedRenderPassId&, const gfx::Size&, ResourceFormat,
                                 bool, sk_sp<SkColorSpace>, const gpu::Mailbox&) override {
    return nullptr;
  }
  // The closure is dropped without being run, here and in ScheduleOverlays and
  // ScheduleGpuTaskForTesting, so a test must not wait for it.
  void EndPaint(base::OnceClosure) override {}
  sk_sp<SkImage> MakePromiseSkImageFromRenderPass(const AggregatedRenderPassId&, const gfx::Size&,
                                                  ResourceFormat, bool, sk_sp<SkColorSpace>,
                                                  const gpu::Mailbox&) override {
    return nullptr;
  }
  void RemoveRenderPassResource(std::vector<AggregatedRenderPassId>) override {}
  // No pixels are copied; the owned request is destroyed along with the argument.
  void CopyOutput(AggregatedRenderPassId, const copy_output::RenderPassGeometry&,
                  const gfx::ColorSpace&, std::unique_ptr<CopyOutputRequest>,
                  const gpu::Mailbox&) override {}
  void ScheduleOverlays(std::vector<DCLayerOverlay>, std::vector<gpu::SyncToken>,
                        base::OnceClosure) override {}
  void AddContextLostObserver(ContextLostObserver* observer) override {
    // Observers are kept as raw pointers without a check for duplicates, so one added twice is
    // listed twice.
    context_lost_observers_.push_back(observer);
  }
  void RemoveContextLostObserver(ContextLostObserver* observer) override {
    // Removes each entry equal to the observer, so a single removal undoes repeated adds; an
    // unknown observer changes nothing.
    std::erase(context_lost_observers_, observer);
  }
  void ScheduleGpuTaskForTesting(base::OnceClosure, std::vector<gpu::SyncToken>) override {}
  void PreserveChildSurfaceControls() override {}
  gpu::SyncToken Flush() override { return gpu::SyncToken(); }
  gpu::SharedImageInterface* GetSharedImageInterface() override { return nullptr; }
  void OnObservingBeginFrameSourceChanged(bool) override {}

 private:
  OutputSurfaceClient* client_ = nullptr;
  std::vector<ContextLostObserver*> context_lost_observers_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_FAKE_SKIA_OUTPUT_SURFACE_H_
