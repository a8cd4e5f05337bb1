#ifndef PLATFORM_SKIA_GR_DIRECT_CONTEXT_H_
#define PLATFORM_SKIA_GR_DIRECT_CONTEXT_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/dawn/webgpu.h"
#include "platform/skia/gpu/flush_target.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_context_options.h"
#include "platform/skia/gr_context_thread_safe_proxy.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_color_type.h"
#include "platform/skia/sk_ref_cnt.h"

namespace skia_gpu {
class GLPixels;
class RenderTarget;
}  // namespace skia_gpu

class GrDirectContext;
class SkBitmap;
struct GrGLInterface;

// A context that records GPU work for later.
class LOOM_PLATFORM_EXPORT GrRecordingContext : public SkRefCnt {
 public:
  ~GrRecordingContext() override;

  int maxRenderTargetSize() const { return proxy_->maxRenderTargetSize(); }
  sk_sp<GrContextThreadSafeProxy> threadSafeProxy() const { return proxy_; }
  bool abandoned() const { return proxy_->abandoned(); }
  virtual GrDirectContext* asDirectContext() { return nullptr; }

 protected:
  explicit GrRecordingContext(sk_sp<GrContextThreadSafeProxy> proxy);

  const sk_sp<GrContextThreadSafeProxy> proxy_;
};

// The simulated GPU: its textures are memory, and the work recorded on its surfaces is drawn by
// the raster back end when the context or a surface is flushed. One thread uses it.
// A context made over an interface that fills its GL entries also works with that GL's own
// textures and framebuffers: wrapping one reads its pixels into memory, drawing stays on the
// raster back end, and a flush writes the drawn pixels back. It leaves the GL state as it found
// it.
class LOOM_PLATFORM_EXPORT GrDirectContext : public GrRecordingContext {
 public:
  // Null without an interface or with one that fails its validation.
  static sk_sp<GrDirectContext> MakeGL(sk_sp<const GrGLInterface> interface,
                                       const GrContextOptions& options);
  static sk_sp<GrDirectContext> MakeGL(sk_sp<const GrGLInterface> interface);
  // Null without a device.
  static sk_sp<GrDirectContext> MakeDawn(WGPUDevice device, const GrContextOptions& options);

  // Runs the finished procedures still waiting.
  ~GrDirectContext() override;

  GrDirectContext* asDirectContext() override { return this; }

  // Tells the context that GL state it may have cached was changed behind its back. It caches
  // none; it keeps what it was told so that callers can be checked.
  void resetContext(uint32_t state = kAll_GrBackendState);
  int resetCountForTesting() const { return reset_count_; }
  uint32_t lastResetStateForTesting() const { return last_reset_state_; }

  // Drops every texture and the recorded work; later calls do nothing. Finished procedures
  // still waiting run now.
  void abandonContext();
  void releaseResourcesAndAbandonContext();

  // Frees what the context keeps for reuse: over GL, the memory that reads and writes of its
  // textures and framebuffers reuse. The simulated GPU keeps nothing else beyond the textures its
  // clients own.
  void freeGpuResources();
  size_t getResourceCacheLimit() const { return resource_cache_limit_; }
  void setResourceCacheLimit(size_t max_resource_bytes) {
    resource_cache_limit_ = max_resource_bytes;
  }

  // Draws the work recorded on every surface of the context into their textures, then signals
  // the info's simulated semaphores, first making one for each uninitialised entry. kNo, with
  // nothing signalled, once the context is abandoned. The finished procedure runs once the
  // flush is submitted and found complete.
  GrSemaphoresSubmitted flush(const GrFlushInfo& info);
  void flush() { flush(GrFlushInfo()); }
  // Submits what was flushed; with kYes the finished procedures of that work run before it
  // returns. False when the context is abandoned.
  bool submit(GrSyncCpu sync = GrSyncCpu::kNo);
  void flushAndSubmit(GrSyncCpu sync = GrSyncCpu::kNo) {
    flush();
    submit(sync);
  }
  // Runs the finished procedures of submitted work.
  void checkAsyncWorkCompletion();
  // Makes the context's later work wait on `semaphores`. As the simulated GPU draws at flush
  // time in order, a simulated semaphore must have been signalled by an earlier flush; the wait
  // takes its signal. False, waiting on none, when one was not signalled, one is uninitialised,
  // or the context is abandoned. Simulated semaphores are reference counted, so there is
  // nothing to delete after the wait.
  [[nodiscard]] bool wait(int num_semaphores, const GrBackendSemaphore* semaphores,
                          bool delete_semaphores_after_wait = true);

  // A new texture of the context, zeroed or filled with `color`; invalid when the context is
  // abandoned, the format is invalid or the size is not positive or too large.
  GrBackendTexture createBackendTexture(int width, int height, const GrBackendFormat& format,
                                        GrMipmapped mipmapped, GrRenderable renderable,
                                        GrProtected is_protected = GrProtected::kNo);
  GrBackendTexture createBackendTexture(int width, int height, const GrBackendFormat& format,
                                        const SkColor4f& color, GrMipmapped mipmapped,
                                        GrRenderable renderable,
                                        GrProtected is_protected = GrProtected::kNo);
  GrBackendTexture createBackendTexture(int width, int height, SkColorType color_type,
                                        GrMipmapped mipmapped, GrRenderable renderable,
                                        GrProtected is_protected = GrProtected::kNo);
  // This stand-in's own, for a context without GL: a texture over `pixels` (32-bit, platform
  // order), which it shares instead of copying, so that memory already holding a texture's
  // content becomes one at no cost; drawing into the texture changes them. Invalid with GL,
  // once abandoned, or for other pixels or formats.
  GrBackendTexture createBackendTextureOver(const SkBitmap& pixels, const GrBackendFormat& format);
  // Frees a texture made by createBackendTexture; surfaces and images that use it keep its
  // memory until they go. Unknown textures are ignored.
  void deleteBackendTexture(const GrBackendTexture& texture);

  // This stand-in's own: the GL that textures and framebuffers are read from and written to;
  // null for a context without GL entries and once the context is abandoned.
  skia_gpu::GLPixels* glPixels() const;

 private:
  friend class skia_gpu::RenderTarget;

  GrDirectContext(const GrContextOptions& options, sk_sp<const GrGLInterface> gl);

  // A GL texture of the context's GL filled with `color`; invalid when it cannot be made.
  GrBackendTexture CreateGLTexture(int width, int height, const GrBackendFormat& format,
                                   SkColor color, GrMipmapped mipmapped, GrProtected is_protected);
  void AddFlushTarget(skia_gpu::FlushTarget* target);
  void RemoveFlushTarget(skia_gpu::FlushTarget* target);
  // Work whose GPU part is done: `callback` runs when the context next looks for completions.
  void AddCompletedWork(std::function<void()> callback);
  static void RunAll(std::vector<std::function<void()>>& callbacks);

  std::unique_ptr<skia_gpu::GLPixels> gl_pixels_;
  size_t resource_cache_limit_ = 256 * 1024 * 1024;
  int reset_count_ = 0;
  uint32_t last_reset_state_ = 0;
  std::vector<skia_gpu::FlushTarget*> flush_targets_;
  // Callbacks of flushed work, and of submitted work.
  std::vector<std::function<void()>> flushed_;
  std::vector<std::function<void()>> submitted_;
};

#endif  // PLATFORM_SKIA_GR_DIRECT_CONTEXT_H_
