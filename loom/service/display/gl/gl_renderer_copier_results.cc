/*
 * Hands finished GL readbacks to callers as RGBA bytes, a bitmap or YUV planes. One kind of result
 * keeps four-byte pixels in a transfer buffer and maps it for each read, undoing flipped rows and
 * swapped channels on the way, until AsSkBitmap moves the pixels into a bitmap that later reads
 * use instead. The other kind maps a buffer of ready planes in its constructor and copies rows out
 * of it. Both hold the copier weakly and, if it still lives when they are destroyed, give it back
 * the buffer they hold.
 */
#include "loom/service/display/gl/gl_renderer_copier_results.h"

#include <cstddef>
#include <limits>
#include <utility>

#include "libyuv/planar_functions.h"
#include "loom/service/display/gl/gl_renderer_copier.h"
#include "platform/base/process/memory.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/copy_output/copy_output_util.h"
#include "platform/frame/gpu/gl_yuv_packer.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_image_info.h"

namespace loom {

namespace {

// The binding is shared GL state, so each function here that binds this target puts zero back
// before it returns.
constexpr GLenum kResultTransferTarget = GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR;

}  // namespace

ReadPixelsResult::ReadPixelsResult(Format format, const gfx::Rect& rect,
                                   const gfx::ColorSpace& color_space,
                                   base::WeakPtr<GLRendererCopier> copier,
                                   ContextProvider* context_provider, uint32_t transfer_buffer,
                                   bool flipped_output, bool swap_red_and_blue)
    : CopyOutputResult(format, Destination::kSystemMemory, rect,
                       /*needs_lock_for_bitmap=*/false),
      color_space_(color_space),
      copier_(std::move(copier)),
      context_provider_(context_provider),
      transfer_buffer_(transfer_buffer),
      flipped_output_(flipped_output),
      swap_red_and_blue_(swap_red_and_blue) {}

ReadPixelsResult::~ReadPixelsResult() {
  // A buffer still held means this result stayed on the copier's sequence. The copier takes it
  // back for its next readback of this size, which then skips making its storage anew.
  if (transfer_buffer_ && copier_) {
    // The size is worked out in 64 bits at four bytes a pixel: a 1920 by 1080 result gives back
    // 8,294,400 bytes.
    copier_->RecycleTransferBuffer(std::exchange(transfer_buffer_, 0),
                                   int64_t{rect().width()} * rect().height() * 4);
  }
}

bool ReadPixelsResult::ReadI420Planes(uint8_t* y_out, int y_out_stride, uint8_t* u_out,
                                      int u_out_stride, uint8_t* v_out, int v_out_stride) const {
  // Rounded up, since an odd last column still needs a chroma sample: width 5 gives 2 + 1 = 3.
  // Adding the remainder after halving cannot overflow, as adding 1 before it could.
  const int chroma_width = rect().width() / 2 + rect().width() % 2;
  if (format() != Format::I420_PLANES || y_out_stride < rect().width() ||
      u_out_stride < chroma_width || v_out_stride < chroma_width) {
    return false;
  }
  return ConvertToPlanes(y_out, y_out_stride, u_out, u_out_stride, v_out, v_out_stride, 1);
}

bool ReadPixelsResult::ReadNV12Planes(uint8_t* y_out, int y_out_stride, uint8_t* uv_out,
                                      int uv_out_stride) const {
  const int chroma_width = rect().width() / 2 + rect().width() % 2;
  // Each chroma sample is a U and V pair, so width 5 needs 3 pairs, 6 bytes a row. The product is
  // widened to 64 bits so that doubling cannot overflow.
  if (format() != Format::NV12_PLANES || y_out_stride < rect().width() ||
      uv_out_stride < int64_t{chroma_width} * 2) {
    return false;
  }
  // V starts one byte after U and both advance two bytes at a time, which interleaves them in the
  // one plane.
  return ConvertToPlanes(y_out, y_out_stride, uv_out, uv_out_stride, uv_out + 1, uv_out_stride, 2);
}

bool ReadPixelsResult::ConvertToPlanes(uint8_t* y_out, int y_out_stride, uint8_t* u_out,
                                       int u_out_stride, uint8_t* v_out, int v_out_stride,
                                       int chroma_step) const {
  if (IsEmpty()) return false;
  const int width = rect().width();
  const int height = rect().height();
  if (!transfer_buffer_) {
    // Moved into memory for another sequence: B, G, R, A, the top row first.
    const SkBitmap& bitmap = *cached_bitmap();
    if (bitmap.drawsNothing()) return false;
    copy_output::ConvertToBt709Yuv420(static_cast<const uint8_t*>(bitmap.getPixels()),
                                      static_cast<int>(bitmap.rowBytes()), width, height,
                                      /*rgba=*/false, y_out, y_out_stride, u_out, u_out_stride,
                                      v_out, v_out_stride, chroma_step);
    return true;
  }
  if (!copier_) return false;
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  gl->BindBuffer(kResultTransferTarget, transfer_buffer_);
  const auto* src =
      static_cast<const uint8_t*>(gl->MapBufferTALVENOR(kResultTransferTarget, GL_READ_ONLY));
  if (src) {
    // Rows read flipped are walked from the last up, and R, G, B, A pixels are weighed with
    // red's and blue's coefficients swapped: the mapped bytes are read once, as they are.
    const int row_bytes = width * 4;
    // With 4 rows of 40 bytes, a flipped walk starts at byte 120 and steps by -40, ending on the
    // buffer's first row.
    const uint8_t* first = flipped_output_ ? src + int64_t{height - 1} * row_bytes : src;
    copy_output::ConvertToBt709Yuv420(first, flipped_output_ ? -row_bytes : row_bytes, width,
                                      height, /*rgba=*/swap_red_and_blue_, y_out, y_out_stride,
                                      u_out, u_out_stride, v_out, v_out_stride, chroma_step);
    gl->UnmapBufferTALVENOR(kResultTransferTarget);
  }
  gl->BindBuffer(kResultTransferTarget, 0);
  return src != nullptr;
}

void ReadPixelsResult::DeleteTransferBuffer() const {
  if (!transfer_buffer_) return;
  context_provider_->ContextGL()->DeleteBuffers(1, &transfer_buffer_);
  // Zero sends later reads to the bitmap and keeps the destructor from recycling a buffer that no
  // longer exists.
  transfer_buffer_ = 0;
}

bool ReadPixelsResult::ReadRGBAPlane(uint8_t* dest, int stride) const {
  if (!copier_) return false;
  if (IsEmpty() || !cached_bitmap()->drawsNothing() || !transfer_buffer_) {
    // The pixels already moved into the bitmap, in B, G, R, A order.
    const SkBitmap& bitmap = *cached_bitmap();
    if (bitmap.drawsNothing()) return false;
    // Describing the destination as RGBA makes readPixels reorder the bitmap's bytes, and reading
    // one row at a time lets the caller's stride be wider than a row.
    const SkImageInfo row =
        SkImageInfo::Make(rect().width(), 1, kRGBA_8888_SkColorType, kPremul_SkAlphaType);
    for (int y = 0; y < rect().height(); ++y) {
      if (!bitmap.readPixels(row, dest + int64_t{y} * stride, row.minRowBytes(), 0, y)) {
        return false;
      }
    }
    return true;
  }
  return ReadPlane(dest, stride, /*bgra=*/false);
}

bool ReadPixelsResult::ReadPlane(uint8_t* dest, int stride, bool bgra) const {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  gl->BindBuffer(kResultTransferTarget, transfer_buffer_);
  const auto* src =
      static_cast<const uint8_t*>(gl->MapBufferTALVENOR(kResultTransferTarget, GL_READ_ONLY));
  if (src) {
    const int width = rect().width();
    const int height = rect().height();
    if (flipped_output_) {
      // Writing starts at the destination's last row and moves up. With height 3 and stride 100,
      // dest moves on by 200 bytes and the stride becomes -100.
      dest += int64_t{height - 1} * stride;
      stride = -stride;
    }
    // The buffer is in R, G, B, A order exactly when the swap flag is set.
    if (bgra != swap_red_and_blue_) {
      // The wanted order is the buffer's own here, so rows are copied whole. Otherwise swapping
      // bytes 0 and 2 turns either order into the other, and one loop serves both directions.
      libyuv::CopyPlane(src, width * 4, dest, stride, width * 4, height);
    } else {
      for (int y = 0; y < height; ++y) {
        const uint8_t* in = src + int64_t{y} * width * 4;
        uint8_t* out = dest + int64_t{y} * stride;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
          out[0] = in[2];
          out[1] = in[1];
          out[2] = in[0];
          out[3] = in[3];
        }
      }
    }
    gl->UnmapBufferTALVENOR(kResultTransferTarget);
  }
  gl->BindBuffer(kResultTransferTarget, 0);
  return src != nullptr;
}

gfx::ColorSpace ReadPixelsResult::GetRGBAColorSpace() const { return color_space_; }

const SkBitmap& ReadPixelsResult::AsSkBitmap() const {
  SkBitmap* bitmap = cached_bitmap();
  if (IsEmpty() || !bitmap->drawsNothing() || !copier_ || !transfer_buffer_) return *bitmap;
  const SkImageInfo info =
      SkImageInfo::Make(rect().width(), rect().height(), kBGRA_8888_SkColorType,
                        kPremul_SkAlphaType, color_space_.ToSkColorSpace());
  const size_t row_bytes =
      info.minRowBytes() > size_t(std::numeric_limits<int32_t>::max()) ? 0 : info.minRowBytes();
  SkBitmap pixels;
  if (!pixels.tryAllocPixels(info, row_bytes)) {
    base::TerminateBecauseOutOfMemory(info.computeByteSize(row_bytes));
  }
  // The pixels go into a local bitmap first, so a failed read leaves the cached one empty instead
  // of holding unwritten memory.
  if (ReadPlane(static_cast<uint8_t*>(pixels.getPixels()), int(pixels.rowBytes()),
                /*bgra=*/true)) {
    *bitmap = std::move(pixels);
  }
  // Deleted even when the read failed, so the next call returns at the top without mapping again.
  DeleteTransferBuffer();
  return *bitmap;
}

PlanesResult::PlanesResult(Format format, const gfx::Rect& rect, const gfx::Rect& aligned_rect,
                           base::WeakPtr<GLRendererCopier> copier,
                           ContextProvider* context_provider, uint32_t transfer_buffer)
    : CopyOutputResult(format, Destination::kSystemMemory, rect,
                       /*needs_lock_for_bitmap=*/false),
      aligned_rect_(aligned_rect),
      copier_(std::move(copier)),
      context_provider_(context_provider),
      transfer_buffer_(transfer_buffer) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  gl->BindBuffer(kResultTransferTarget, transfer_buffer_);
  // The buffer is unbound below but stays mapped, so later reads need no GL call. A failed mapping
  // leaves data_ null, and the Read methods then return false.
  data_ = static_cast<const uint8_t*>(gl->MapBufferTALVENOR(kResultTransferTarget, GL_READ_ONLY));
  gl->BindBuffer(kResultTransferTarget, 0);
}

PlanesResult::~PlanesResult() {
  if (!copier_) return;
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  if (data_) {
    // Unmapping comes before recycling, because GL cannot fill the buffer with the next readback
    // while it is still mapped.
    gl->BindBuffer(kResultTransferTarget, transfer_buffer_);
    gl->UnmapBufferTALVENOR(kResultTransferTarget);
    gl->BindBuffer(kResultTransferTarget, 0);
  }
  copier_->RecycleTransferBuffer(transfer_buffer_, GLYUVPacker::PlanesBytes(aligned_rect_));
}

// Checked on each call, because data_ keeps its old pointer after the copier is gone.
const uint8_t* PlanesResult::data() const { return copier_ ? data_ : nullptr; }

void PlanesResult::CopyRows(const uint8_t* src, int src_stride, uint8_t* dest, int dest_stride,
                            int row_bytes, int rows) {
  libyuv::CopyPlane(src, src_stride, dest, dest_stride, row_bytes, rows);
}

bool I420PlanesResult::ReadI420Planes(uint8_t* y_out, int y_out_stride, uint8_t* u_out,
                                      int u_out_stride, uint8_t* v_out, int v_out_stride) const {
  const uint8_t* planes = data();
  if (!planes) return false;
  const int w = aligned_rect_.width();
  // Rows lie aligned_rect_'s width apart, but the result's part alone is copied: 5 bytes out of
  // each 8 for a width of 5 aligned to 8.
  CopyRows(planes, w, y_out, y_out_stride, rect().width(), rect().height());
  GLYUVPacker::SplitPlanarChroma(planes + ChromaOffset(), w, (rect().width() + 1) / 2,
                                 (rect().height() + 1) / 2, u_out, u_out_stride, v_out,
                                 v_out_stride);
  return true;
}

bool NV12PlanesResult::ReadNV12Planes(uint8_t* y_out, int y_out_stride, uint8_t* uv_out,
                                      int uv_out_stride) const {
  const uint8_t* planes = data();
  if (!planes) return false;
  const int w = aligned_rect_.width();
  CopyRows(planes, w, y_out, y_out_stride, rect().width(), rect().height());
  // An odd width is rounded up to whole U and V pairs, so width 5 copies 6 bytes a row. With
  // aligned planes of 8 by 4, these rows start at byte 32.
  CopyRows(planes + ChromaOffset(), w, uv_out, uv_out_stride, ((rect().width() + 1) / 2) * 2,
           (rect().height() + 1) / 2);
  return true;
}

}  // namespace loom
