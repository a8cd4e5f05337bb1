#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_COPIER_RESULTS_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_COPIER_RESULTS_H_

#include <cstdint>

#include "platform/base/memory/weak_ptr.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"

namespace loom {

class ContextProvider;
class GLRendererCopier;

// An RGBA bitmap still in the copier's transfer buffer, read on first use. `swap_red_and_blue`
// says that the buffer holds R, G, B, A bytes (else B, G, R, A); `flipped_output` that its
// first row is the image's last. Readable only while the copier lives, unless its pixels were
// moved into memory (AsSkBitmap) first. As an I420_PLANES or NV12_PLANES result, its pixels
// (BT.709 colours) are converted into the caller's planes straight from the mapped buffer.
class ReadPixelsResult : public CopyOutputResult {
 public:
  ReadPixelsResult(Format format, const gfx::Rect& rect, const gfx::ColorSpace& color_space,
                   base::WeakPtr<GLRendererCopier> copier, ContextProvider* context_provider,
                   uint32_t transfer_buffer, bool flipped_output, bool swap_red_and_blue);
  ~ReadPixelsResult() override;

  bool ReadI420Planes(uint8_t* y_out, int y_out_stride, uint8_t* u_out, int u_out_stride,
                      uint8_t* v_out, int v_out_stride) const override;
  bool ReadNV12Planes(uint8_t* y_out, int y_out_stride, uint8_t* uv_out,
                      int uv_out_stride) const override;
  bool ReadRGBAPlane(uint8_t* dest, int stride) const override;
  gfx::ColorSpace GetRGBAColorSpace() const override;
  const SkBitmap& AsSkBitmap() const override;

 private:
  // Copies the buffer into `dest`, in B, G, R, A byte order when `bgra`, else R, G, B, A.
  bool ReadPlane(uint8_t* dest, int stride, bool bgra) const;
  // Converts the pixels into luma at `y_out` and chroma samples `chroma_step` bytes apart at
  // `u_out` and `v_out`, from the buffer or, once they moved into memory, from the bitmap.
  bool ConvertToPlanes(uint8_t* y_out, int y_out_stride, uint8_t* u_out, int u_out_stride,
                       uint8_t* v_out, int v_out_stride, int chroma_step) const;
  void DeleteTransferBuffer() const;

  const gfx::ColorSpace color_space_;
  const base::WeakPtr<GLRendererCopier> copier_;
  ContextProvider* const context_provider_;
  mutable uint32_t transfer_buffer_;
  const bool flipped_output_;
  const bool swap_red_and_blue_;
};

// YUV planes in the copier's transfer buffer, mapped for the result's lifetime and handed back
// to the copier for the next copy. The buffer holds the planes of `aligned_rect` (laid out as
// the GL YUV converters read them back), which starts at the result's origin; the result is the
// part of them under its rect.
class PlanesResult : public CopyOutputResult {
 public:
  PlanesResult(Format format, const gfx::Rect& rect, const gfx::Rect& aligned_rect,
               base::WeakPtr<GLRendererCopier> copier, ContextProvider* context_provider,
               uint32_t transfer_buffer);
  ~PlanesResult() override;

 protected:
  // The mapped bytes; null when the copier is gone or the mapping failed.
  const uint8_t* data() const;
  // Copies `rows` rows of `row_bytes` from `offset` (rows `src_stride` apart) into `dest`.
  static void CopyRows(const uint8_t* src, int src_stride, uint8_t* dest, int dest_stride,
                       int row_bytes, int rows);

  // Where the chroma rows start, after the luma.
  int64_t ChromaOffset() const {
    return int64_t{aligned_rect_.width()} * aligned_rect_.height();
  }

  const gfx::Rect aligned_rect_;

 private:
  const base::WeakPtr<GLRendererCopier> copier_;
  ContextProvider* const context_provider_;
  uint32_t transfer_buffer_;
  const uint8_t* data_ = nullptr;
};

class I420PlanesResult : public PlanesResult {
 public:
  using PlanesResult::PlanesResult;
  bool ReadI420Planes(uint8_t* y_out, int y_out_stride, uint8_t* u_out, int u_out_stride,
                      uint8_t* v_out, int v_out_stride) const override;
};

class NV12PlanesResult : public PlanesResult {
 public:
  using PlanesResult::PlanesResult;
  bool ReadNV12Planes(uint8_t* y_out, int y_out_stride, uint8_t* uv_out,
                      int uv_out_stride) const override;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_COPIER_RESULTS_H_
