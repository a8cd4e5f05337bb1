#ifndef PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_SK_BITMAP_RESULT_H_
#define PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_SK_BITMAP_RESULT_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/skia/sk_bitmap.h"

namespace loom {

// An RGBA result in memory: a bitmap of rect().size(), 32-bit BGRA premultiplied (or opaque),
// returned by AsSkBitmap. A bitmap of another size or layout gives a result whose reads fail.
class LOOM_PLATFORM_EXPORT CopyOutputSkBitmapResult : public CopyOutputResult {
 public:
  // The pixels, whatever `format`, are held as `bitmap`: the planes are read from it.
  CopyOutputSkBitmapResult(const gfx::Rect& rect, SkBitmap bitmap,
                           const gfx::ColorSpace& color_space, Format format = Format::RGBA);
  ~CopyOutputSkBitmapResult() override;

  // Converted to BT.601 limited-range YUV, chroma averaged over 2x2 blocks (the last column
  // and row of an odd size on their own). False when a stride is shorter than its row or the
  // result is empty.
  bool ReadI420Planes(uint8_t* y_out, int y_out_stride, uint8_t* u_out, int u_out_stride,
                      uint8_t* v_out, int v_out_stride) const override;
  bool ReadNV12Planes(uint8_t* y_out, int y_out_stride, uint8_t* uv_out,
                      int uv_out_stride) const override;
  // R, G, B, A premultiplied. A negative stride flips the image: `dest` is then the last row of
  // the caller's buffer, which receives the top row, and each following row goes |stride| bytes
  // before it.
  bool ReadRGBAPlane(uint8_t* dest, int stride) const override;
  gfx::ColorSpace GetRGBAColorSpace() const override;

 private:
  // Whether the bitmap holds rect().size() pixels this result can read.
  bool Readable() const;

  const gfx::ColorSpace color_space_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_SK_BITMAP_RESULT_H_
