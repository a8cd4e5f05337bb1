// The overlay's sprite: the image scaled to one destination size, converted into the frame's
// colour space and premultiplied per frame format, and its blending into frames.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "loom/service/frame_sinks/video_capture/video_capture_overlay.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/gfx/color_transform.h"
#include "platform/skia/sk_image_info.h"
#include "platform/skia/sk_sampling_options.h"

namespace loom {

namespace {

// The destination size is sent by the browser and may reach 32767x32767; larger sprites than
// this are not prepared (and draw nothing) rather than reserving gigabytes per frame.
constexpr int64_t kMaxSpriteArea = int64_t{4096} * 4096;

// A frame in this same colour space needs no conversion, and TransformImage then skips the
// transform.
constexpr gfx::ColorSpace kDefaultSourceColorSpace(gfx::ColorSpace::PrimaryID::kBT709,
                                                   gfx::ColorSpace::TransferID::kLinear,
                                                   gfx::ColorSpace::MatrixID::kRGB,
                                                   gfx::ColorSpace::RangeID::kFull);

template <typename T>
std::unique_ptr<T[]> TryAllocate(int64_t count) {
  // The trailing parentheses zero the elements, which TransformImage relies on when there are no
  // pixels to read. Failure returns null instead of throwing.
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(count)]());
}

uint8_t ToByte(float value) {
  // Adding 0.5 before truncation rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128. NaN and
  // out-of-range values are settled before the cast, because converting them to uint8_t is
  // undefined.
  const float scaled = std::fma(value, 255.f, 0.5f);
  if (std::isnan(scaled) || scaled <= 0.f) return 0;
  if (scaled >= 255.f) return 255;
  return static_cast<uint8_t>(scaled);
}

float Channel(uint32_t word, int shift) {
  return static_cast<float>((word >> shift) & 0xff) / 255.f;
}

// Source-over blending of four floats per sprite pixel (alpha, then red, green and blue already
// multiplied by it) onto unpremultiplied frame words. Half-transparent red over opaque blue has
// e[0] = 0.5 and f = 0.5, so alpha is 1, red and blue are 0.5, and the word becomes 0xff800080.
void BlendArgb(const float* sprite, int sprite_width, const gfx::Point& src, const gfx::Rect& dst,
               media::VideoFrame* frame) {
  const int stride = frame->stride(media::VideoFrame::kARGBPlane);
  uint8_t* plane = frame->GetWritableVisibleData(media::VideoFrame::kARGBPlane);
  for (int i = 0; i < dst.height(); ++i) {
    uint8_t* row = plane + static_cast<ptrdiff_t>(dst.y() + i) * stride;
    // Rows advance by the whole sprite's width, not by dst.width(), since `dst` may be a clipped
    // part.
    const float* entries = sprite + (static_cast<ptrdiff_t>(src.y() + i) * sprite_width + src.x()) * 4;
    for (int j = 0; j < dst.width(); ++j) {
      uint32_t word;
      std::memcpy(&word, row + (dst.x() + j) * 4, sizeof(word));
      const float* e = entries + j * 4;
      const float f = (1.f - e[0]) * Channel(word, 24);
      const float alpha = e[0] + f;
      float red = std::fma(Channel(word, 16), f, e[1]);
      float green = std::fma(Channel(word, 8), f, e[2]);
      float blue = std::fma(Channel(word, 0), f, e[3]);
      // The sums are premultiplied while the frame stores unpremultiplied colour. At alpha 0 both
      // pixels are transparent and there is nothing to divide by.
      if (alpha != 0.f) {
        red /= alpha;
        green /= alpha;
        blue /= alpha;
      }
      word = uint32_t{ToByte(alpha)} << 24 | uint32_t{ToByte(red)} << 16 |
             uint32_t{ToByte(green)} << 8 | ToByte(blue);
      std::memcpy(row + (dst.x() + j) * 4, &word, sizeof(word));
    }
  }
}

// One plane's samples: `step` bytes apart, so that NV12's interleaved U and V are two planes.
struct SamplePlane {
  uint8_t* data;
  int stride;
  int step;
};

// out = in / 255 * scale + offset over `dst` of one plane, with sprite entries from `src`.
void BlendPlane(const float* scale, const float* offset, int sprite_width, const gfx::Point& src,
                const gfx::Rect& dst, const SamplePlane& plane) {
  for (int i = 0; i < dst.height(); ++i) {
    uint8_t* row = plane.data + static_cast<ptrdiff_t>(dst.y() + i) * plane.stride +
                   static_cast<ptrdiff_t>(dst.x()) * plane.step;
    const ptrdiff_t entry = static_cast<ptrdiff_t>(src.y() + i) * sprite_width + src.x();
    for (int j = 0; j < dst.width(); ++j) {
      uint8_t& sample = row[static_cast<ptrdiff_t>(j) * plane.step];
      // With scale 0.5 and offset 0.4, a sample of 100 becomes 50 + 102 = 152.
      sample = ToByte(std::fma(sample / 255.f, scale[entry + j], offset[entry + j]));
    }
  }
}

void BlendYuv420(const float* sprite, const gfx::Size& size, const gfx::Point& src,
                 const gfx::Rect& dst, media::VideoFrame* frame) {
  // The prepared floats lie in five runs: `area` luma scales, `area` luma offsets, then `quarter`
  // each of chroma scales, U offsets and V offsets. A 4x2 sprite has area 8 and quarter 2, so the
  // chroma runs start at 16, 18 and 20.
  const int64_t area = size.GetArea();
  const int64_t quarter = area / 4;
  const int width = size.width();
  BlendPlane(sprite, sprite + area, width, src, dst,
             {frame->GetWritableVisibleData(media::VideoFrame::kYPlane),
              frame->stride(media::VideoFrame::kYPlane), 1});
  // One chroma sample covers 2x2 pixels, so the halving is exact for even coordinates only: 2,2
  // 2x2 becomes the single sample at 1,1.
  const gfx::Rect chroma(dst.x() / 2, dst.y() / 2, dst.width() / 2, dst.height() / 2);
  const gfx::Point chroma_src(src.x() / 2, src.y() / 2);
  const float* block_scale = sprite + 2 * area;
  SamplePlane u_plane, v_plane;
  if (frame->format() == media::PIXEL_FORMAT_NV12) {
    uint8_t* uv = frame->GetWritableVisibleData(media::VideoFrame::kUVPlane);
    const int stride = frame->stride(media::VideoFrame::kUVPlane);
    // U and V alternate byte by byte, so the two share a stride, step by two and start one byte
    // apart.
    u_plane = {uv, stride, 2};
    v_plane = {uv + 1, stride, 2};
  } else {
    u_plane = {frame->GetWritableVisibleData(media::VideoFrame::kUPlane),
               frame->stride(media::VideoFrame::kUPlane), 1};
    v_plane = {frame->GetWritableVisibleData(media::VideoFrame::kVPlane),
               frame->stride(media::VideoFrame::kVPlane), 1};
  }
  BlendPlane(block_scale, block_scale + quarter, width / 2, chroma_src, chroma, u_plane);
  BlendPlane(block_scale, block_scale + 2 * quarter, width / 2, chroma_src, chroma, v_plane);
}

// The two formats differ only in how the frame stores chroma, so one prepared layout serves both.
bool IsYuv420(media::VideoPixelFormat format) {
  return format == media::PIXEL_FORMAT_I420 || format == media::PIXEL_FORMAT_NV12;
}

}  // namespace

// Only keeps its inputs. Preparation waits for the first Blend, since the target colour space
// comes with the frame.
VideoCaptureOverlay::Sprite::Sprite(const SkBitmap& image, const gfx::Size& size,
                                    media::VideoPixelFormat format)
    : image_(image), size_(size), format_(format) {}

VideoCaptureOverlay::Sprite::~Sprite() = default;

void VideoCaptureOverlay::Sprite::Blend(const gfx::Point& src_origin, const gfx::Rect& dst_rect,
                                        media::VideoFrame* frame) {
  TRACE_EVENT2("gpu.capture", "VideoCaptureOverlay::Sprite::Blend", "x", dst_rect.x(), "y",
               dst_rect.y());
  // Prepares on the first call and when the frame's colour space differs from the last one; other
  // calls reuse the floats. After a failed attempt the pointer is null, so the next call tries
  // again. color_space_ is set first because TransformImage reads it.
  if (!transformed_image_ || frame->ColorSpace() != color_space_) {
    color_space_ = frame->ColorSpace();
    TransformImage();
  }
  // Not prepared: its memory could not be had.
  if (!transformed_image_) return;
  if (frame->format() == media::PIXEL_FORMAT_ARGB)
    BlendArgb(transformed_image_.get(), size_.width(), src_origin, dst_rect, frame);
  else if (IsYuv420(frame->format()) && IsYuv420(format_))
    BlendYuv420(transformed_image_.get(), size_, src_origin, dst_rect, frame);
}

// The order matters: scale, split off alpha, convert the unpremultiplied colours, then multiply by
// alpha again. Converting premultiplied colours would distort them, as a transfer function is
// generally not linear.
void VideoCaptureOverlay::Sprite::TransformImage() {
  TRACE_EVENT2("gpu.capture", "VideoCaptureOverlay::Sprite::TransformImage", "width",
               size_.width(), "height", size_.height());
  const int64_t area = int64_t{size_.width()} * size_.height();
  const bool prepared_format = format_ == media::PIXEL_FORMAT_ARGB || IsYuv420(format_);
  // A 32000x18000 sprite has 576,000,000 pixels against a limit of 16,777,216, so it ends here
  // with no prepared image.
  if (!prepared_format || area <= 0 || area > kMaxSpriteArea) {
    transformed_image_ = nullptr;
    return;
  }

  SkBitmap working;
  if (image_.width() == size_.width() && image_.height() == size_.height() &&
      image_.colorType() == kBGRA_8888_SkColorType && image_.alphaType() == kUnpremul_SkAlphaType) {
    working = image_;
  } else {
    // The raster library scales only premultiplied pixels; the split below undoes it.
    const SkImageInfo info =
        SkImageInfo::Make(size_.width(), size_.height(), kBGRA_8888_SkColorType,
                          kPremul_SkAlphaType, image_.refColorSpace());
    const int64_t row_bytes = int64_t{4} * size_.width();
    if (working.tryAllocPixels(info, row_bytes >= (int64_t{1} << 31) ? 0 : row_bytes) &&
        image_.pixmap().scalePixels(working.pixmap(),
                                    SkSamplingOptions(SkFilterMode::kLinear,
                                                      SkMipmapMode::kNearest))) {
      // Keeps the scaled copy, so a later colour space change starts from an image already at the
      // destination size.
      image_ = working;
    } else {
      // With no pixels to read, the zeroed alphas remain and the sprite blends as fully
      // transparent.
      working.reset();
    }
  }

  std::unique_ptr<float[]> alphas = TryAllocate<float>(area);
  std::unique_ptr<gfx::ColorTransform::TriStim[]> colors =
      TryAllocate<gfx::ColorTransform::TriStim>(area);
  // ARGB takes four floats per pixel; in 4:2:0 a 4x2 sprite takes 2 * 8 + 3 * 2 = 22.
  const int64_t floats = format_ == media::PIXEL_FORMAT_ARGB ? area * 4 : 2 * area + 3 * (area / 4);
  std::unique_ptr<float[]> transformed = TryAllocate<float>(floats);
  if (!alphas || !colors || !transformed) {
    transformed_image_ = nullptr;
    return;
  }
  const bool premultiplied = working.alphaType() == kPremul_SkAlphaType;
  if (!working.drawsNothing()) {
    for (int y = 0; y < size_.height(); ++y) {
      for (int x = 0; x < size_.width(); ++x) {
        const uint32_t word = *working.getAddr32(x, y);
        const int64_t index = int64_t{y} * size_.width() + x;
        const float alpha = Channel(word, 24);
        // Premultiplied 0x80400000 has red 64/255 and alpha 128/255, so red becomes 0.5. Alpha 0
        // keeps the factor 1 and avoids a division by zero.
        const float unpremultiply = premultiplied && alpha > 0.f ? 1.f / alpha : 1.f;
        alphas[index] = alpha;
        colors[index] = gfx::ColorTransform::TriStim(Channel(word, 16) * unpremultiply,
                                                     Channel(word, 8) * unpremultiply,
                                                     Channel(word, 0) * unpremultiply);
      }
    }
  }
  // The colour library cannot read a Skia colour space, so images count as linear sRGB.
  const gfx::ColorSpace source = kDefaultSourceColorSpace;
  if (source != color_space_) {
    // Converts in place. For a YUV frame space x, y and z then hold Y, U and V, as the 4:2:0
    // branch below expects.
    gfx::ColorTransform::NewColorTransform(source, color_space_, {})
        ->Transform(colors.get(), static_cast<size_t>(area));
  }
  float* out = transformed.get();
  if (format_ == media::PIXEL_FORMAT_ARGB) {
    for (int64_t i = 0; i < area; ++i) {
      const float a = alphas[i];
      out[i * 4] = a;
      out[i * 4 + 1] = colors[i].x() * a;
      out[i * 4 + 2] = colors[i].y() * a;
      out[i * 4 + 3] = colors[i].z() * a;
    }
  } else {
    for (int64_t i = 0; i < area; ++i) {
      // An opaque pixel gives scale 0 and offset Y, replacing the frame's luma; a transparent one
      // gives scale 1 and offset 0, keeping it.
      out[i] = 1.f - alphas[i];
      out[area + i] = alphas[i] * colors[i].x();
    }
    const int w = size_.width();
    const int64_t quarter = area / 4;
    float* block_scale = out + 2 * area;
    for (int r = 0; r < size_.height() / 2; ++r) {
      for (int c = 0; c < w / 2; ++c) {
        // Chroma is averaged with alpha as the weight, so the colour of transparent pixels has no
        // effect. One opaque pixel with U 0.5 and three transparent ones give scale 0.75 and U
        // offset 0.125.
        float alpha_sum = 0, u_sum = 0, v_sum = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            const int64_t index = int64_t{2 * r + dy} * w + 2 * c + dx;
            alpha_sum += alphas[index];
            u_sum += alphas[index] * colors[index].y();
            v_sum += alphas[index] * colors[index].z();
          }
        }
        const int64_t block = int64_t{r} * (w / 2) + c;
        block_scale[block] = std::fma(alpha_sum, -0.25f, 1.f);
        block_scale[quarter + block] = u_sum * 0.25f;
        block_scale[2 * quarter + block] = v_sum * 0.25f;
      }
    }
  }
  transformed_image_ = std::move(transformed);
}

}  // namespace loom
