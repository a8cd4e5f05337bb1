#ifndef PLATFORM_SKIA_SK_SURFACE_H_
#define PLATFORM_SKIA_SK_SURFACE_H_

#include <cstddef>
#include <memory>

#include "platform/base/platform_export.h"
#include "platform/skia/gr_backend_render_target.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_info.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_surface_characterization.h"
#include "platform/skia/sk_surface_props.h"
#include "platform/skia/sk_yuva_info.h"

class GrDirectContext;
class GrRecordingContext;
class SkDeferredDisplayList;

namespace skia_gpu {
class RenderTarget;
}  // namespace skia_gpu
namespace skia_raster {
class PlaneRecycler;
enum class RowOrder;
}  // namespace skia_raster

// Whether a GPU surface's memory counts against the context's cache budget.
enum class SkBudgeted : bool { kNo = false, kYes = true };

// Pixels with a canvas that draws into them: raster memory drawn at once, or a texture of a GPU
// context whose canvas records and whose work is drawn when the context or the surface is
// flushed.
class LOOM_PLATFORM_EXPORT SkSurface : public SkRefCnt {
 public:
  // What the flush prepares the surface for.
  enum class BackendSurfaceAccess { kNoAccess, kPresent };
  using ReleaseContext = void*;
  using TextureReleaseProc = void (*)(ReleaseContext);
  using ReadPixelsContext = void*;
  using ReadPixelsCallback = void (*)(ReadPixelsContext context,
                                      std::unique_ptr<const SkImage::AsyncReadResult> result);

  // A surface over new zeroed memory: 32-bit BGRA, premultiplied or opaque. Null when the info
  // is not one of those, is empty, or the memory cannot be had. `row_bytes` 0 means the
  // minimum.
  static sk_sp<SkSurface> MakeRaster(const SkImageInfo& info, size_t row_bytes,
                                     const SkSurfaceProps* props);
  static sk_sp<SkSurface> MakeRaster(const SkImageInfo& info, const SkSurfaceProps* props = nullptr) {
    return MakeRaster(info, 0, props);
  }
  static sk_sp<SkSurface> MakeRasterN32Premul(int width, int height,
                                              const SkSurfaceProps* props = nullptr) {
    return MakeRaster(SkImageInfo::MakeN32Premul(width, height), props);
  }

  // A surface over a texture of the context. Null when the context is not a live direct
  // context, the texture is not one of its own, or the colour type does not fit its format.
  // The release procedure runs when the surface is gone (also when it is refused). Over a
  // context with GL the texture is a 2-D GL texture of 8-bit RGBA, BGRA or RGB: drawing starts
  // from its pixels, and each flush writes what was drawn back into it.
  static sk_sp<SkSurface> MakeFromBackendTexture(GrRecordingContext* context,
                                                 const GrBackendTexture& backend_texture,
                                                 GrSurfaceOrigin origin, int sample_count,
                                                 SkColorType color_type,
                                                 sk_sp<SkColorSpace> color_space,
                                                 const SkSurfaceProps* props,
                                                 TextureReleaseProc release_proc = nullptr,
                                                 ReleaseContext release_context = nullptr);
  // A surface for a render target outside the context. A GL framebuffer of a context with GL
  // is drawn into as a texture of that GL is (MakeFromBackendTexture). Otherwise the simulated
  // GPU cannot draw into outside memory, so the surface draws into a new texture of the context
  // of the target's size; its owner copies the pixels out where the target's stand-in takes
  // them. Null when the context is not a live direct context, the target is invalid or cannot
  // be read, or the colour type cannot be rendered.
  static sk_sp<SkSurface> MakeFromBackendRenderTarget(GrRecordingContext* context,
                                                      const GrBackendRenderTarget& render_target,
                                                      GrSurfaceOrigin origin,
                                                      SkColorType color_type,
                                                      sk_sp<SkColorSpace> color_space,
                                                      const SkSurfaceProps* props);
  // A surface over a new texture of the context; null as above or when the size is refused.
  static sk_sp<SkSurface> MakeRenderTarget(GrRecordingContext* context, SkBudgeted budgeted,
                                           const SkImageInfo& info, int sample_count,
                                           GrSurfaceOrigin origin, const SkSurfaceProps* props,
                                           bool should_create_with_mips = false);
  // A surface that display lists recorded for `characterization` can be drawn onto.
  static sk_sp<SkSurface> MakeRenderTarget(GrRecordingContext* context,
                                           const SkSurfaceCharacterization& characterization,
                                           SkBudgeted budgeted);

  ~SkSurface() override;

  int width() const { return bitmap_.width(); }
  int height() const { return bitmap_.height(); }
  SkImageInfo imageInfo() const;
  const SkSurfaceProps& props() const { return props_; }

  SkCanvas* getCanvas();

  // Queues the list's work at (x, y) after what the canvas recorded so far. False on a raster
  // surface and for a list recorded for another kind of surface or context.
  bool draw(sk_sp<const SkDeferredDisplayList> display_list, int x = 0, int y = 0);
  // Draws this surface's recorded work into its texture; what the flush info asks is handled
  // as the context's flush does. Raster surfaces have nothing to flush.
  GrSemaphoresSubmitted flush(BackendSurfaceAccess access, const GrFlushInfo& info);
  // The same, then leaves the surface's Vulkan render target in `new_state`.
  GrSemaphoresSubmitted flush(const GrFlushInfo& info,
                              const GrBackendSurfaceMutableState* new_state);
  // Makes the surface's later work wait on `semaphores`, as its context's wait does. False on a
  // raster surface, which has no GPU work to hold back.
  [[nodiscard]] bool wait(int num_semaphores, const GrBackendSemaphore* semaphores,
                          bool delete_semaphores_after_wait = true);
  // The outside target the surface was made for; null for other surfaces.
  GrBackendRenderTarget* backendRenderTarget() {
    return backend_render_target_.isValid() ? &backend_render_target_ : nullptr;
  }
  // Flushes the surface's context and submits the work.
  void flushAndSubmit(bool sync_cpu = false);

  // Reads `src_rect`, rescaled to the size of `info` as the mode says and converted to its
  // layout, as one plane. The rescale works on the stored values whatever the gamma asked. The
  // callback gets null when the rectangle is empty or leaves the surface, or the layout cannot
  // be written. A raster surface answers at once; a GPU surface when its context next finds
  // work complete (checkAsyncWorkCompletion, a synchronous submit, or when it goes).
  void asyncRescaleAndReadPixels(const SkImageInfo& info, const SkIRect& src_rect,
                                 SkImage::RescaleGamma rescale_gamma,
                                 SkImage::RescaleMode rescale_mode, ReadPixelsCallback callback,
                                 ReadPixelsContext context);
  // The same as Y, U and V planes of 4:2:0 video of `dst_size`, in the matrix and range of
  // `yuv_color_space`; the pixels are taken as already in `dst_color_space`.
  void asyncRescaleAndReadPixelsYUV420(SkYUVColorSpace yuv_color_space,
                                       sk_sp<SkColorSpace> dst_color_space,
                                       const SkIRect& src_rect, const SkISize& dst_size,
                                       SkImage::RescaleGamma rescale_gamma,
                                       SkImage::RescaleMode rescale_mode,
                                       ReadPixelsCallback callback, ReadPixelsContext context);
  // An image of the pixels as they are now; later drawing does not change it. A GPU surface of
  // a context with GL gives an image whose backend texture is a GL texture of those pixels.
  sk_sp<SkImage> makeImageSnapshot();
  // The same for `bounds` ∩ the surface; null when that is empty.
  sk_sp<SkImage> makeImageSnapshot(const SkIRect& bounds);
  // Draws the current pixels into `canvas` with their top-left corner at (x, y).
  void draw(SkCanvas* canvas, float x, float y, const SkSamplingOptions& sampling,
            const SkPaint* paint);
  void draw(SkCanvas* canvas, float x, float y, const SkPaint* paint = nullptr) {
    draw(canvas, x, y, SkSamplingOptions(), paint);
  }

  // For a target whose alpha is kept but never shown (RGBX emulated over RGBA): while set,
  // snapshots, draws of the surface and asynchronous reads see every pixel opaque, as a read
  // of real RGBX would. Drawing still keeps alpha.
  void setReadsOpaque(bool reads_opaque) { reads_opaque_ = reads_opaque; }

  // Raster surfaces only: a GPU surface's pixels are not addressable.
  bool peekPixels(SkPixmap* pixmap);
  // The pixels in place after drawing what is recorded, so that a reader of the whole frame
  // needs no copy; valid until the surface is drawn into again. False when the memory's rows
  // are not top-down, which only a copy (readPixels) turns the right way up.
  [[nodiscard]] bool peekCurrentPixels(SkPixmap* pixmap);
  // Reads after drawing what is recorded.
  [[nodiscard]] bool readPixels(const SkPixmap& dst, int src_x, int src_y);

 private:
  SkSurface(const SkBitmap& bitmap, const SkSurfaceProps& props);
  static sk_sp<SkSurface> MakeOverGLFramebuffer(GrDirectContext* direct,
                                                const GrBackendRenderTarget& render_target,
                                                const GrGLFramebufferInfo& framebuffer,
                                                GrSurfaceOrigin origin, SkColorType color_type,
                                                sk_sp<SkColorSpace> color_space,
                                                const SkSurfaceProps* props);
  explicit SkSurface(std::unique_ptr<skia_gpu::RenderTarget> render_target);

  // Draws what a GPU surface has recorded, so that its pixels in `area` are current.
  void ExecutePending(const SkIRect& area);
  // The order of the memory's rows: bottom-up over a bottom-left GL texture or framebuffer.
  skia_raster::RowOrder rows() const;
  // The current pixels of `area` ∩ bounds the right way up: the surface's own where its memory
  // is top-down, otherwise an immutable copy. False when that is empty or memory runs out.
  [[nodiscard]] bool CurrentPixels(const SkIRect& area, SkBitmap* pixels);
  // The current pixels of `src_rect` rescaled to `size`; empty when that cannot be done.
  SkBitmap RescaledPixels(const SkIRect& src_rect, SkISize size, SkImage::RescaleMode mode);
  void Answer(ReadPixelsCallback callback, ReadPixelsContext context,
              std::unique_ptr<const SkImage::AsyncReadResult> result);
  // Where the planes of this surface's asynchronous reads come from and go back to.
  const std::shared_ptr<skia_raster::PlaneRecycler>& Recycler();

  SkBitmap bitmap_;
  SkSurfaceProps props_;
  std::unique_ptr<SkCanvas> canvas_;
  std::unique_ptr<skia_gpu::RenderTarget> render_target_;
  GrBackendRenderTarget backend_render_target_;
  bool reads_opaque_ = false;
  std::shared_ptr<skia_raster::PlaneRecycler> plane_recycler_;
};

#endif  // PLATFORM_SKIA_SK_SURFACE_H_
