#ifndef PLATFORM_SKIA_GPU_GL_PIXELS_H_
#define PLATFORM_SKIA_GPU_GL_PIXELS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/sequence_checker.h"
#include "platform/skia/gpu/pixel_pool.h"
#include "platform/skia/gpu/texture_store.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_gl_interface.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/raster/row_order.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_ref_cnt.h"

namespace skia_gpu {

// Where a surface's or an image's pixels live in GL: a 2-D texture, or a framebuffer when
// `texture` is 0.
struct GLTarget {
  GrGLuint texture = 0;
  // The texture's sized format, which decides how pixels are handed to it.
  GrGLenum format = 0;
  GrGLuint framebuffer = 0;
  GrSurfaceOrigin origin = kTopLeft_GrSurfaceOrigin;
};

// Moves pixels between memory (premultiplied 32-bit, platform or RGBA order, its rows top-down
// or bottom-up) and the GL objects of one context, through that context's interface. Float colour
// is clamped to 8 bits on its way into memory: brighter than white (HDR) is lost. Every GL state it
// changes it puts back before returning, so the context's owner sees none of it. Used on the thread
// where the context is current.
class GLPixels {
 public:
  explicit GLPixels(sk_sp<const GrGLInterface> gl);
  GLPixels(const GLPixels&) = delete;
  GLPixels& operator=(const GLPixels&) = delete;
  ~GLPixels();

  // Whether Write can fill a texture of the sized or unsized `format`: 8-bit colour, or half
  // floats (sized only), which take 8-bit colour exactly.
  static bool CanWrite(GrGLenum format);

  // Fills `area` of `pixels` (allocated, of the target's size, its rows in memory in `rows`
  // order; `area` within it, rows counted from the image's top) with what the target holds
  // there. False when the target cannot be read; an empty area only checks that.
  [[nodiscard]] bool Read(const GLTarget& target, const SkIRect& area, SkBitmap* pixels,
                          skia_raster::RowOrder rows);
  // Writes `area` of `pixels` (of the target's size, in `rows` order) over the same area of the
  // target. False when the texture's format takes no 8-bit colour or the framebuffer cannot be
  // drawn.
  [[nodiscard]] bool Write(const GLTarget& target, const SkIRect& area, const SkBitmap& pixels,
                           skia_raster::RowOrder rows);
  // A new 2-D texture of the size that Write fills, its format in `format`; 0 when it cannot be
  // made. Sampled linearly without mipmaps.
  [[nodiscard]] GrGLuint CreateTexture(int width, int height, GrGLenum* format);
  // A new texture of `format` (8-bit RGBA, BGRA or RGB), or 0 when that format is not one.
  [[nodiscard]] GrGLuint CreateTexture(int width, int height, GrGLenum format);
  void DeleteTexture(GrGLuint texture);
  // Whether `texture` names a texture of the GL; true when the interface cannot tell.
  bool IsTexture(GrGLuint texture) const;
  // Memory for pixels to read into, in `color_type`'s order (platform or RGBA), reused once the
  // images read into it are gone.
  [[nodiscard]] bool AllocPixels(int width, int height, SkColorType color_type, SkBitmap* pixels) {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    return PixelPool::Alloc(pool_, width, height, color_type, pixels);
  }
  // Frees the memory kept for later reads and writes.
  void DropKeptMemory();
  // Forgets the GL objects without deleting them, as when the context is lost.
  void Abandon();

 private:
  // Reads `area` of the bound read framebuffer, which holds the target's pixels, as floats when
  // its colour is float.
  void ReadBound(const GLTarget& target, const SkIRect& area, bool floats, SkBitmap* pixels,
                 skia_raster::RowOrder rows);
  void FixRows(bool swap, bool turn, uint8_t* first, size_t row_bytes, int width, int rows);
  void ReadFloats(const GLTarget& target, const SkIRect& area, SkBitmap* pixels,
                  skia_raster::RowOrder rows);
  // Makes the band hold as many rows of `row_bytes` as fit its size, at least one; returns how
  // many.
  int BandRows(size_t row_bytes);
  bool WriteFramebuffer(const GLTarget& target, const SkIRect& area, const SkBitmap& pixels,
                        skia_raster::RowOrder rows);
  GrGLuint ScratchFramebuffer(int which);

  const sk_sp<const GrGLInterface> gl_;
  const bool bgra_textures_;
  const bool bgra_reads_;
  // Whether reads can turn the rows over, for bottom-left targets.
  const bool reverse_reads_;
  // Two framebuffers for reading and blitting, and a texture that stages framebuffer writes.
  GrGLuint framebuffers_[2] = {0, 0};
  GrGLuint staging_texture_ = 0;
  int staging_width_ = 0;
  int staging_height_ = 0;
  // Rows on their way between GL and memory that need converting.
  std::vector<uint8_t> band_;
  const sk_sp<PixelPool> pool_ = sk_make_sp<PixelPool>();
  // The sequence that made the context, where it is current.
  SEQUENCE_CHECKER(sequence_checker_);
};

// What memory wrapping a GL texture is for: an image reads the texture now, a surface when it
// is drawn (and writes it back when flushed).
enum class WrapFor { kImage, kSurface };

// Memory of its own for a 2-D texture of `gl`'s context; null when the texture cannot be read.
// An RGBA texture's memory keeps RGBA order, and a surface's memory over a bottom-left texture
// GL's row order, so that GL reads and writes it as a plain copy; the raster draws and samples
// both.
sk_sp<Texture> WrapGLTexture(GLPixels& gl, const GrBackendTexture& backend_texture,
                             GrSurfaceOrigin origin, WrapFor use);

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_GL_PIXELS_H_
