#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_GL_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_GL_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "loom/service/display_embedder/skia_output_device.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/time/time.h"
#include "platform/gl/gl_image.h"
#include "platform/gl/gl_surface.h"
#include "platform/gpu/command_buffer/service/feature_info.h"
#include "platform/gpu/command_buffer/service/mailbox_manager.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation.h"
#include "platform/gpu/command_buffer/service/texture_base.h"

namespace loom {

// The device of an on-screen display that draws with GL: it paints into the default
// framebuffer of the window's GL surface, presents with the surface's swaps, and hands the
// frame's DirectComposition layers to the surface. Lives on the display's GPU thread, with the
// context current on the surface.
class SkiaOutputDeviceGL : public SkiaOutputDevice {
 public:
  SkiaOutputDeviceGL(gpu::MailboxManager* mailbox_manager,
                     gpu::SharedImageRepresentationFactory* shared_image_representation_factory,
                     gpu::SharedContextState* context_state,
                     base::scoped_refptr<gl::GLSurface> gl_surface,
                     base::scoped_refptr<gpu::gles2::FeatureInfo> feature_info,
                     gpu::MemoryTracker* memory_tracker,
                     SwapCompleteCallback did_swap_buffer_complete_callback);
  SkiaOutputDeviceGL(const SkiaOutputDeviceGL&) = delete;
  SkiaOutputDeviceGL& operator=(const SkiaOutputDeviceGL&) = delete;
  ~SkiaOutputDeviceGL() override;

  // Whether a failed reshape at `now` follows the previous one, process-wide, by less than a
  // second: the display keeps failing, and retrying will not help.
  static bool IsReshapeFailureLoop(base::TimeTicks now);

  // SkiaOutputDevice:
  bool Reshape(const gfx::Size& size, double device_scale_factor,
               const gfx::ColorSpace& color_space, gfx::BufferFormat format,
               gfx::OverlayTransform transform) override;
  void SwapBuffers(PresentationCallback feedback, OutputSurfaceFrame frame) override;
  void PostSubBuffer(const gfx::Rect& rect, PresentationCallback feedback,
                     OutputSurfaceFrame frame) override;
  void CommitOverlayPlanes(PresentationCallback feedback, OutputSurfaceFrame frame) override;
  bool SetDrawRectangle(const gfx::Rect& draw_rectangle) override;
  void SetEnableDCLayers(bool enable) override;
  void SetGpuVSyncEnabled(bool enabled) override;
  void ScheduleOverlays(std::vector<DCLayerOverlay> overlays) override;
  void EnsureBackbuffer() override;
  void DiscardBackbuffer() override;

  // The storage format of the framebuffer, as the last reshape found it; 0 before.
  uint32_t framebuffer_storage_format_for_testing() const { return storage_format_; }
  // Images that hold an overlay record, and those of them with an open read access.
  std::vector<gpu::Mailbox> overlay_mailboxes_for_testing() const;
  std::vector<gpu::Mailbox> overlays_in_read_for_testing() const;

 protected:
  SkSurface* BeginPaint(bool allocate_frame_buffer,
                        std::vector<GrBackendSemaphore>* end_semaphores) override;
  void EndPaint() override;

 private:
  // An image shown as a DirectComposition layer: a shared image's overlay representation,
  // with its read access while in use, or a legacy texture.
  class OverlayData {
   public:
    explicit OverlayData(std::unique_ptr<gpu::SharedImageRepresentationOverlay> representation);
    explicit OverlayData(base::scoped_refptr<gpu::TextureBase> texture);
    OverlayData(OverlayData&&);
    OverlayData& operator=(OverlayData&&);
    ~OverlayData();

    // Opens the read access when it is not open; null when there is no image to show.
    base::scoped_refptr<gl::GLImage> GetImage();
    void EndAccess() { access_.reset(); }
    bool in_read() const { return access_ != nullptr; }

   private:
    std::unique_ptr<gpu::SharedImageRepresentationOverlay> representation_;
    std::unique_ptr<gpu::SharedImageRepresentationOverlay::ScopedReadAccess> access_;
    base::scoped_refptr<gpu::TextureBase> texture_;
  };

  SkColorType ChooseFramebufferColorType();
  // The simulated Skia context draws into memory of its own; the frame reaches the default
  // framebuffer by a copy before each present.
  void CopyFrameToFramebuffer();
  base::scoped_refptr<gl::GLImage> GetGLImageForMailbox(const gpu::Mailbox& mailbox);
  // Drops the records of images the frame did not schedule and ends the reads of the others.
  // Starts a present, with no feedback of its own (the surface gives it); the frame's
  // scheduled images go with it until it completes. Returns the size of the swap.
  gfx::Size StartSwap();
  // The oldest present completed: drops the records of its images that no later frame
  // scheduled, and ends the reads of those no frame still waiting to be shown needs.
  void ReleaseOverlaysOfCompletedSwap();
  void OnSwapCompleted(const gfx::Size& size, OutputSurfaceFrame frame,
                       gfx::SwapCompletionResult result);
  bool ScheduledByPendingFrame(const gpu::Mailbox& mailbox) const;

  gpu::MailboxManager* const mailbox_manager_;
  gpu::SharedImageRepresentationFactory* const shared_image_representation_factory_;
  gpu::SharedContextState* const context_state_;
  base::scoped_refptr<gl::GLSurface> gl_surface_;
  const bool supports_async_swap_;
  std::set<gpu::Mailbox> scheduled_overlay_mailboxes_;
  // The scheduled images of each present in flight, oldest first.
  std::deque<std::set<gpu::Mailbox>> presented_overlay_mailboxes_;
  std::map<gpu::Mailbox, OverlayData> overlays_;
  sk_sp<SkSurface> sk_surface_;
  uint32_t storage_format_ = 0;
  uint64_t backbuffer_estimated_size_ = 0;
  base::WeakPtrFactory<SkiaOutputDeviceGL> weak_ptr_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_GL_H_
