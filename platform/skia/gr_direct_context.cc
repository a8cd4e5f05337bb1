/*
 * Runs a GPU context whose textures live either in the proxy's texture store or, when `gl_pixels_`
 * is set, in a real GL. A flush draws the registered targets, queues the finished procedure in
 * `flushed_` and then signals semaphores. submit() moves the queue to `submitted_`, and
 * checkAsyncWorkCompletion() runs it from there. Abandoning sets a flag on the shared proxy, after
 * which flushes, submits, waits and texture creation are refused.
 */
#include "platform/skia/gr_direct_context.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <utility>

#include "platform/skia/gpu/gl_pixels.h"
#include "platform/skia/gpu/texture_store.h"
#include "platform/skia/gr_gl_interface.h"

namespace {

// The largest texture or render target side, as a desktop GPU offers.
constexpr int kMaxRenderTargetSize = 16384;

}  // namespace

GrRecordingContext::GrRecordingContext(sk_sp<GrContextThreadSafeProxy> proxy)
    : proxy_(std::move(proxy)) {}

GrRecordingContext::~GrRecordingContext() = default;

GrDirectContext::GrDirectContext(const GrContextOptions& options,
                                 sk_sp<const GrGLInterface> gl)
    : GrRecordingContext(sk_sp<GrContextThreadSafeProxy>(
          new GrContextThreadSafeProxy(options, kMaxRenderTargetSize))) {
  // An interface can pass validation with no entries filled; such a context has no `gl_pixels_`
  // and keeps its textures in memory.
  if (gl && gl->filledEntryCount() > 0) {
    gl_pixels_ = std::make_unique<skia_gpu::GLPixels>(std::move(gl));
  }
}

GrDirectContext::~GrDirectContext() {
  // Procedures still queued run even if their work was never submitted, as clients may rely on
  // them to release what they passed as context.
  RunAll(flushed_);
  RunAll(submitted_);
  // The proxy may outlive this context and it owns the store, so the textures are dropped here
  // instead of with the last proxy reference.
  proxy_->textures()->Clear();
}

sk_sp<GrDirectContext> GrDirectContext::MakeGL(sk_sp<const GrGLInterface> interface,
                                               const GrContextOptions& options) {
  if (!interface || !interface->validate()) return nullptr;
  return sk_sp<GrDirectContext>(new GrDirectContext(options, std::move(interface)));
}

sk_sp<GrDirectContext> GrDirectContext::MakeDawn(WGPUDevice device,
                                                 const GrContextOptions& options) {
  // The device is tested for null and then not kept; without a GL interface the context works on
  // textures in memory.
  if (!device) return nullptr;
  return sk_sp<GrDirectContext>(new GrDirectContext(options, nullptr));
}

sk_sp<GrDirectContext> GrDirectContext::MakeGL(sk_sp<const GrGLInterface> interface) {
  return MakeGL(std::move(interface), GrContextOptions());
}

void GrDirectContext::resetContext(uint32_t state) {
  ++reset_count_;
  last_reset_state_ = state;
}

void GrDirectContext::abandonContext() {
  if (abandoned()) return;
  // The flag is set before any callback runs, so a callback that flushes again is refused and has
  // its procedure called at once instead of queued on a dead context.
  proxy_->Abandon();
  proxy_->textures()->Clear();
  // The GL objects went with the context.
  if (gl_pixels_) gl_pixels_->Abandon();
  // From here glPixels() returns null, and the methods that branch on `gl_pixels_` take their
  // in-memory path, where the abandoned check or the emptied store stops them.
  gl_pixels_.reset();
  RunAll(flushed_);
  RunAll(submitted_);
}

void GrDirectContext::releaseResourcesAndAbandonContext() { abandonContext(); }

void GrDirectContext::freeGpuResources() {
  if (gl_pixels_) gl_pixels_->DropKeptMemory();
}

GrSemaphoresSubmitted GrDirectContext::flush(const GrFlushInfo& info) {
  if (abandoned()) {
    // A refused flush still calls the procedure, immediately, so that the caller's cleanup happens
    // exactly as often as it flushes.
    if (info.fFinishedProc) info.fFinishedProc(info.fFinishedContext);
    return GrSemaphoresSubmitted::kNo;
  }
  // Drawing comes before signalling, so a context that sees a semaphore signalled can count on the
  // pixels being there.
  for (skia_gpu::FlushTarget* target : flush_targets_) target->Flush();
  if (info.fFinishedProc) {
    flushed_.push_back([proc = info.fFinishedProc, context = info.fFinishedContext] {
      proc(context);
    });
  }
  // A null array is skipped whatever the count says. New semaphores are written into the caller's
  // own array, which is how the caller gets hold of them; Vulkan entries have no simulated
  // semaphore and pass through unchanged.
  for (size_t i = 0; info.fSignalSemaphores && i < info.fNumSemaphores; ++i) {
    GrBackendSemaphore& semaphore = info.fSignalSemaphores[i];
    if (!semaphore.isInitialized()) semaphore.initSimulated(sk_make_sp<GrSimulatedSemaphore>());
    if (GrSimulatedSemaphore* simulated = semaphore.simulatedSemaphore()) simulated->Signal();
  }
  return GrSemaphoresSubmitted::kYes;
}

bool GrDirectContext::wait(int num_semaphores, const GrBackendSemaphore* semaphores,
                           bool /*delete_semaphores_after_wait*/) {
  if (abandoned()) return false;
  // A negative count is treated as zero, and waiting on nothing succeeds.
  const auto* const end = semaphores + std::max(num_semaphores, 0);
  // All entries are checked before any signal is taken. With the first of two signalled and the
  // second not, the wait fails and the first keeps its signal for a later try; taking signals in
  // this pass would lose it.
  const bool all_ready = std::all_of(semaphores, end, [](const GrBackendSemaphore& semaphore) {
    const GrSimulatedSemaphore* simulated = semaphore.simulatedSemaphore();
    return simulated ? simulated->signalled() : semaphore.isInitialized();
  });
  if (!all_ready) return false;
  for (const GrBackendSemaphore* semaphore = semaphores; semaphore != end; ++semaphore) {
    if (GrSimulatedSemaphore* simulated = semaphore->simulatedSemaphore()) simulated->Unsignal();
  }
  return true;
}

bool GrDirectContext::submit(GrSyncCpu sync) {
  if (abandoned()) return false;
  // Newly flushed work goes behind what was submitted earlier, so procedures run in the order of
  // their flushes.
  submitted_.insert(submitted_.end(), flushed_.begin(), flushed_.end());
  flushed_.clear();
  if (sync == GrSyncCpu::kYes) checkAsyncWorkCompletion();
  return true;
}

void GrDirectContext::checkAsyncWorkCompletion() { RunAll(submitted_); }

GrBackendTexture GrDirectContext::createBackendTexture(int width, int height,
                                                       const GrBackendFormat& format,
                                                       GrMipmapped mipmapped,
                                                       GrRenderable /*renderable*/,
                                                       GrProtected is_protected) {
  // Both tests are needed: an external texture format can be known and valid, and a 2D format can
  // be valid with an enum that maps to kUnknown.
  if (abandoned() || format.textureType() != GrTextureType::k2D ||
      format.asGLFormat() == GrGLFormat::kUnknown) {
    return {};
  }
  if (gl_pixels_) {
    return CreateGLTexture(width, height, format, SK_ColorTRANSPARENT, mipmapped, is_protected);
  }
  GrGLuint id = proxy_->textures()->Create(width, height, format, maxRenderTargetSize());
  // The store returns 0 when it makes no texture, for instance for a side above the limit passed
  // to it.
  if (!id) return {};
  GrGLTextureInfo info;
  info.fTarget = GL_TEXTURE_2D;
  info.fID = id;
  info.fFormat = format.asGLFormatEnum();
  info.fProtected = is_protected;
  return GrBackendTexture(width, height, mipmapped, info);
}

GrBackendTexture GrDirectContext::createBackendTextureOver(const SkBitmap& pixels,
                                                           const GrBackendFormat& format) {
  // Refused over GL because there a texture's id has to name an object of that GL, not an entry of
  // the in-memory store.
  if (gl_pixels_ || abandoned() || format.textureType() != GrTextureType::k2D ||
      format.asGLFormat() == GrGLFormat::kUnknown) {
    return {};
  }
  GrGLuint id = proxy_->textures()->Adopt(pixels, format, maxRenderTargetSize());
  if (!id) return {};
  GrGLTextureInfo info;
  info.fTarget = GL_TEXTURE_2D;
  info.fID = id;
  info.fFormat = format.asGLFormatEnum();
  return GrBackendTexture(pixels.width(), pixels.height(), GrMipmapped::kNo, info);
}

GrBackendTexture GrDirectContext::createBackendTexture(int width, int height,
                                                       const GrBackendFormat& format,
                                                       const SkColor4f& color,
                                                       GrMipmapped mipmapped,
                                                       GrRenderable renderable,
                                                       GrProtected is_protected) {
  // Goes straight to the GL helper with the wanted colour; the overload without a colour would
  // upload a transparent fill first.
  if (gl_pixels_ && !abandoned() && format.textureType() == GrTextureType::k2D) {
    return CreateGLTexture(width, height, format, color.toSkColor(), mipmapped, is_protected);
  }
  GrBackendTexture texture =
      createBackendTexture(width, height, format, mipmapped, renderable, is_protected);
  // Fills the stored pixels in place. After a failed creation there is no stored texture to fill,
  // and the invalid one is returned as it is.
  if (sk_sp<skia_gpu::Texture> memory = proxy_->textures()->Find(texture)) {
    memory->pixels.eraseColor(color.toSkColor());
  }
  return texture;
}

GrBackendTexture GrDirectContext::createBackendTexture(int width, int height,
                                                       SkColorType color_type,
                                                       GrMipmapped mipmapped,
                                                       GrRenderable renderable,
                                                       GrProtected is_protected) {
  return createBackendTexture(width, height,
                              proxy_->defaultBackendFormat(color_type, renderable), mipmapped,
                              renderable, is_protected);
}

void GrDirectContext::deleteBackendTexture(const GrBackendTexture& texture) {
  if (gl_pixels_) {
    GrGLTextureInfo info;
    if (texture.getGLTextureInfo(&info)) gl_pixels_->DeleteTexture(info.fID);
    return;
  }
  // Looking the texture up first means that only one the store recognises is removed, so deleting
  // twice does nothing the second time. After abandonment the store is empty and this finds
  // nothing.
  if (sk_sp<skia_gpu::Texture> memory = proxy_->textures()->Find(texture)) {
    GrGLTextureInfo info;
    texture.getGLTextureInfo(&info);
    proxy_->textures()->Remove(info.fID);
  }
}

skia_gpu::GLPixels* GrDirectContext::glPixels() const { return gl_pixels_.get(); }

GrBackendTexture GrDirectContext::CreateGLTexture(int width, int height,
                                                  const GrBackendFormat& format, SkColor color,
                                                  GrMipmapped mipmapped, GrProtected is_protected) {
  // The limit is enforced here since the GL path does not go through the store. It also bounds the
  // fill below: at 16384 by 16384 with four bytes a pixel, the bitmap takes 1 GiB.
  if (width <= 0 || height <= 0 || width > maxRenderTargetSize() ||
      height > maxRenderTargetSize()) {
    return {};
  }
  SkBitmap pixels;
  // The fill is prepared as a 32-bit premultiplied bitmap whatever the texture's format, and is
  // allocated before the GL texture so that running out of memory leaves nothing to undo.
  if (!pixels.tryAllocPixels(SkImageInfo::MakeN32Premul(width, height))) return {};
  pixels.eraseColor(color);
  GrGLTextureInfo info;
  info.fTarget = GL_TEXTURE_2D;
  info.fFormat = format.asGLFormatEnum();
  info.fProtected = is_protected;
  info.fID = gl_pixels_->CreateTexture(width, height, info.fFormat);
  if (!info.fID) return {};
  if (!gl_pixels_->Write({info.fID, info.fFormat, 0, kTopLeft_GrSurfaceOrigin}, pixels.bounds(),
                         pixels, skia_raster::RowOrder::kTopDown)) {
    // The caller gets an invalid texture and so has no id to delete; without this the GL object
    // would leak.
    gl_pixels_->DeleteTexture(info.fID);
    return {};
  }
  return GrBackendTexture(width, height, mipmapped, info);
}

// The pointer is not owned, and each flush calls through it, so a target must be removed before it
// is destroyed.
void GrDirectContext::AddFlushTarget(skia_gpu::FlushTarget* target) {
  flush_targets_.push_back(target);
}

void GrDirectContext::RemoveFlushTarget(skia_gpu::FlushTarget* target) {
  // Removing a target that is not listed changes nothing, and the others keep their drawing order.
  flush_targets_.erase(std::remove(flush_targets_.begin(), flush_targets_.end(), target),
                       flush_targets_.end());
}

void GrDirectContext::AddCompletedWork(std::function<void()> callback) {
  // Skips `flushed_`, so the callback needs no further submit() and runs at the next completion
  // check.
  submitted_.push_back(std::move(callback));
}

void GrDirectContext::RunAll(std::vector<std::function<void()>>& callbacks) {
  // The list is emptied before the first call, so a callback may queue more work without
  // disturbing the loop; what it adds waits for the next run.
  std::vector<std::function<void()>> run = std::exchange(callbacks, {});
  for (const auto& callback : run) callback();
}
