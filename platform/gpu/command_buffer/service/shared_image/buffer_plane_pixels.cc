/*
 * Converts one plane of a shared-memory buffer to and from 32-bit ARGB pixels, one sample at a
 * time. LayoutOf settles whether a format has a plane and how its samples are stored; PlaneIndex
 * builds on that answer, and PlaneSize on PlaneIndex. BufferPlaneMemory::Map checks the handle,
 * finds the plane's first byte and row stride, and holds the mapping that Read and Write then walk
 * row by row. Reading narrows each channel to 8 bits, so a write after a read keeps what the plane
 * samples as, though not necessarily its stored bits.
 */
#include "platform/gpu/command_buffer/service/shared_image/buffer_plane_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gfx/buffer_format_util.h"
#include "platform/gpu/ipc/common/gpu_memory_buffer_impl.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_image_info.h"

namespace gpu {

namespace {

// How the bytes of one sample of a plane are read.
enum class SampleLayout {
  kR8,
  kR16,
  kRG88,
  kRG1616,
  kBGR565,
  kRGBA4444,
  kRGBX8888,
  kRGBA8888,
  kBGRX8888,
  kBGRA8888,
  kBGRA1010102,
  kRGBA1010102,
  kRGBAF16,
};

// Copied with memcpy because `p` need not be aligned for a 16-bit load; the value is in the
// machine's byte order.
uint16_t Read16(const uint8_t* p) {
  uint16_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

uint32_t Read32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

// Widens a channel of `bits` bits to 0..255; adding half the divisor rounds to the nearest step.
// For 5 bits, 16 gives (4080 + 15) / 31 = 132, and the largest value, 31, gives exactly 255.
unsigned Scale(unsigned value, unsigned bits) {
  return (value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
}

// Half float to a byte, clamped to 0..1 first: 0x3800 has exponent 14 and mantissa 0, so it is
// 1024 * 2^-11 = 0.5, which rounds to 128.
unsigned HalfToByte(uint16_t half) {
  const int exponent = (half >> 10) & 0x1F;
  const int mantissa = half & 0x3FF;
  float value;
  if (exponent == 0) {
    value = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    // NaN has to be replaced here, since it would pass through the clamp below and has no defined
    // rounding. Infinity counts as full intensity.
    value = mantissa ? 0.0f : 1.0f;
  } else {
    // A normal half has an implied leading one, the 1024 added here; 25 is the exponent bias of 15
    // plus the 10 mantissa bits.
    value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
  }
  // Every negative input, negative infinity included, ends as 0.
  if (half & 0x8000) value = 0.0f;
  return static_cast<unsigned>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Channels the layout lacks read as 0, and a missing alpha as 255. No channel is multiplied or
// divided by alpha.
SkColor ReadSample(const uint8_t* p, SampleLayout layout) {
  switch (layout) {
    case SampleLayout::kR8:
      return SkColorSetARGB(255, p[0], 0, 0);
    case SampleLayout::kR16:
      // Keeps the high byte only; WriteSample repeats the byte in both halves, so this gets back
      // exactly what was written.
      return SkColorSetARGB(255, Read16(p) >> 8, 0, 0);
    case SampleLayout::kRG88:
      return SkColorSetARGB(255, p[0], p[1], 0);
    case SampleLayout::kRG1616:
      return SkColorSetARGB(255, Read16(p) >> 8, Read16(p + 2) >> 8, 0);
    case SampleLayout::kBGR565: {
      const uint16_t v = Read16(p);
      return SkColorSetARGB(255, Scale(v >> 11, 5), Scale((v >> 5) & 0x3F, 6), Scale(v & 0x1F, 5));
    }
    case SampleLayout::kRGBA4444: {
      const uint16_t v = Read16(p);
      return SkColorSetARGB(Scale(v & 0xF, 4), Scale(v >> 12, 4), Scale((v >> 8) & 0xF, 4),
                            Scale((v >> 4) & 0xF, 4));
    }
    case SampleLayout::kRGBX8888:
      return SkColorSetARGB(255, p[0], p[1], p[2]);
    case SampleLayout::kRGBA8888:
      return SkColorSetARGB(p[3], p[0], p[1], p[2]);
    case SampleLayout::kBGRX8888:
      return SkColorSetARGB(255, p[2], p[1], p[0]);
    case SampleLayout::kBGRA8888:
      return SkColorSetARGB(p[3], p[2], p[1], p[0]);
    // Alpha has the top two bits, so it can only read as 0, 85, 170 or 255. Red lies above green
    // and blue at the bottom; the next layout swaps red and blue.
    case SampleLayout::kBGRA1010102: {
      const uint32_t v = Read32(p);
      return SkColorSetARGB(Scale(v >> 30, 2), Scale((v >> 20) & 0x3FF, 10),
                            Scale((v >> 10) & 0x3FF, 10), Scale(v & 0x3FF, 10));
    }
    case SampleLayout::kRGBA1010102: {
      const uint32_t v = Read32(p);
      return SkColorSetARGB(Scale(v >> 30, 2), Scale(v & 0x3FF, 10), Scale((v >> 10) & 0x3FF, 10),
                            Scale((v >> 20) & 0x3FF, 10));
    }
    // Four halves in the order red, green, blue, alpha, two bytes each; alpha comes first here
    // only because SkColorSetARGB takes it first.
    case SampleLayout::kRGBAF16:
      return SkColorSetARGB(HalfToByte(Read16(p + 6)), HalfToByte(Read16(p)),
                            HalfToByte(Read16(p + 2)), HalfToByte(Read16(p + 4)));
  }
  return SK_ColorTRANSPARENT;
}

void Write16(uint8_t* p, unsigned value) {
  const auto bits = static_cast<uint16_t>(value);
  std::memcpy(p, &bits, sizeof(bits));
}

void Write32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, sizeof(value)); }

// `value` of 255 in `bits` bits, to the nearest step.
unsigned Narrow(unsigned value, unsigned bits) {
  // Undoes Scale for fields of up to 8 bits: 132 in 5 bits is (4092 + 127) / 255 = 16 again. A
  // 10-bit field may change, but still reads as the same byte: 513 reads as 128, is written back
  // as 514, and that reads as 128.
  return (value * ((1u << bits) - 1) + 127) / 255;
}

// `byte` of 255 as a half float; every nonzero byte is a normal half.
unsigned ByteToHalf(unsigned byte) {
  // Zero has no leading one to normalize, so the steps below cannot express it.
  if (byte == 0) return 0;
  int exponent = 0;
  // frexp gives a fraction in [0.5, 1), while a half wants [1, 2): hence the doubling here and the
  // exponent less one below. Byte 255 gives 0.5 and exponent 1, so mantissa 0 and biased exponent
  // 15, which is 0x3C00.
  const float fraction = std::frexp(static_cast<float>(byte) / 255.0f, &exponent);
  unsigned mantissa = static_cast<unsigned>(std::lround((fraction * 2 - 1) * 1024));
  unsigned biased = static_cast<unsigned>(exponent - 1 + 15);
  if (mantissa == 1024) {
    mantissa = 0;
    ++biased;
  }
  return biased << 10 | mantissa;
}

// The inverse of ReadSample: what a GPU stores for the sampled `color`.
void WriteSample(SkColor color, SampleLayout layout, uint8_t* p) {
  const unsigned a = SkColorGetA(color);
  const unsigned r = SkColorGetR(color);
  const unsigned g = SkColorGetG(color);
  const unsigned b = SkColorGetB(color);
  switch (layout) {
    case SampleLayout::kR8:
      p[0] = static_cast<uint8_t>(r);
      return;
    case SampleLayout::kR16:
      // Multiplying by 257 puts the byte in both halves, so 0x80 becomes 0x8080 and 255 becomes
      // the full 65535.
      Write16(p, r * 257);
      return;
    case SampleLayout::kRG88:
      p[0] = static_cast<uint8_t>(r);
      p[1] = static_cast<uint8_t>(g);
      return;
    case SampleLayout::kRG1616:
      Write16(p, r * 257);
      Write16(p + 2, g * 257);
      return;
    case SampleLayout::kBGR565:
      Write16(p, Narrow(r, 5) << 11 | Narrow(g, 6) << 5 | Narrow(b, 5));
      return;
    case SampleLayout::kRGBA4444:
      Write16(p, Narrow(r, 4) << 12 | Narrow(g, 4) << 8 | Narrow(b, 4) << 4 | Narrow(a, 4));
      return;
    case SampleLayout::kRGBX8888:
    case SampleLayout::kRGBA8888:
      // On a little-endian machine the low byte comes first in memory, giving red, green, blue,
      // alpha, the order ReadSample takes the bytes in. The X layout stores 255 in the unused byte
      // whatever the color's alpha.
      Write32(p, (layout == SampleLayout::kRGBX8888 ? 255u : a) << 24 | b << 16 | g << 8 | r);
      return;
    case SampleLayout::kBGRX8888:
    case SampleLayout::kBGRA8888:
      Write32(p, (layout == SampleLayout::kBGRX8888 ? 255u : a) << 24 | r << 16 | g << 8 | b);
      return;
    case SampleLayout::kBGRA1010102:
      Write32(p, Narrow(a, 2) << 30 | Narrow(r, 10) << 20 | Narrow(g, 10) << 10 | Narrow(b, 10));
      return;
    case SampleLayout::kRGBA1010102:
      Write32(p, Narrow(a, 2) << 30 | Narrow(b, 10) << 20 | Narrow(g, 10) << 10 | Narrow(r, 10));
      return;
    case SampleLayout::kRGBAF16:
      Write16(p, ByteToHalf(r));
      Write16(p + 2, ByteToHalf(g));
      Write16(p + 4, ByteToHalf(b));
      Write16(p + 6, ByteToHalf(a));
      return;
  }
}

// The layout of the samples of `plane`, when the format has it.
bool LayoutOf(gfx::BufferFormat format, gfx::BufferPlane plane, SampleLayout* layout) {
  using F = gfx::BufferFormat;
  using P = gfx::BufferPlane;
  if (gfx::NumberOfPlanesForLinearBufferFormat(format) == 1) {
    if (plane != P::DEFAULT) return false;
    // Indexed by the format's numeric value, so the entries must follow the order of
    // gfx::BufferFormat, which is not that of SampleLayout: kBGRA8888 comes after the two 1010102
    // layouts here.
    constexpr SampleLayout kLayouts[] = {
        SampleLayout::kR8,          SampleLayout::kR16,         SampleLayout::kRG88,
        SampleLayout::kRG1616,      SampleLayout::kBGR565,      SampleLayout::kRGBA4444,
        SampleLayout::kRGBX8888,    SampleLayout::kRGBA8888,    SampleLayout::kBGRX8888,
        SampleLayout::kBGRA1010102, SampleLayout::kRGBA1010102, SampleLayout::kBGRA8888,
        SampleLayout::kRGBAF16};
    *layout = kLayouts[static_cast<size_t>(format)];
    return true;
  }
  switch (format) {
    case F::YVU_420:
      *layout = SampleLayout::kR8;
      // `layout` has been set even when this returns false, so callers must go by the result.
      return plane == P::Y || plane == P::U || plane == P::V;
    case F::YUV_420_BIPLANAR:
      *layout = plane == P::UV ? SampleLayout::kRG88 : SampleLayout::kR8;
      return plane == P::Y || plane == P::UV;
    case F::P010:
      *layout = plane == P::UV ? SampleLayout::kRG1616 : SampleLayout::kR16;
      return plane == P::Y || plane == P::UV;
    // A multi-planar format not listed above has no planes here: PlaneIndex gives -1, PlaneSize is
    // empty and Map returns null.
    default:
      return false;
  }
}

}  // namespace

// LayoutOf is called only to learn whether the format has the plane; without it, U would get index
// 2 even for a biplanar format.
int PlaneIndex(gfx::BufferFormat format, gfx::BufferPlane plane) {
  SampleLayout layout;
  if (!LayoutOf(format, plane, &layout)) return -1;
  switch (plane) {
    case gfx::BufferPlane::DEFAULT:
    case gfx::BufferPlane::Y:
      return 0;
    case gfx::BufferPlane::UV:
      return 1;
    case gfx::BufferPlane::V:
      // The V plane comes before the U plane.
      return 1;
    case gfx::BufferPlane::U:
      return 2;
  }
  return -1;
}

gfx::Size PlaneSize(const gfx::Size& size, gfx::BufferFormat format, gfx::BufferPlane plane) {
  const int index = PlaneIndex(format, plane);
  if (index < 0) return gfx::Size();
  const int factor =
      static_cast<int>(gfx::SubsamplingFactorForBufferFormat(format, static_cast<size_t>(index)));
  // Rounded up without adding to a side that may be near the largest int.
  const auto rounded_up = [factor](int side) { return side / factor + (side % factor > 0); };
  // With a factor of 2, a 5x3 buffer has a 3x2 plane: the odd last column and row still get a
  // sample.
  return gfx::Size(rounded_up(size.width()), rounded_up(size.height()));
}

// `memory` points at the plane's first sample, not the buffer's. The loops run over the size of
// `out`, so the memory must hold that many rows, `stride` bytes apart.
bool CopyPlaneToN32(const uint8_t* memory, size_t stride, gfx::BufferFormat format,
                    gfx::BufferPlane plane, SkBitmap* out) {
  SampleLayout layout;
  const int index = PlaneIndex(format, plane);
  if (index < 0 || !LayoutOf(format, plane, &layout)) return false;
  const size_t bytes = gfx::BytesPerPixelForBufferFormat(format, static_cast<size_t>(index));
  for (int y = 0; y < out->height(); ++y) {
    // Widened before multiplying, so that the offset into a large plane does not overflow an int.
    const uint8_t* row = memory + static_cast<size_t>(y) * stride;
    auto* dst = static_cast<SkPMColor*>(out->getAddr(0, y));
    for (int x = 0; x < out->width(); ++x)
      // A GPU samples the channels as stored, and the image's alpha type says what they mean.
      dst[x] = static_cast<SkPMColor>(ReadSample(row + static_cast<size_t>(x) * bytes, layout));
  }
  return true;
}

bool ReadBufferPlane(const gfx::GpuMemoryBufferHandle& handle, const gfx::Size& size,
                     gfx::BufferFormat format, gfx::BufferPlane plane, SkBitmap* out) {
  // The mapping lasts only for this call; `out` keeps a copy of the pixels.
  const std::unique_ptr<BufferPlaneMemory> memory =
      BufferPlaneMemory::Map(handle, size, format, plane);
  return memory && memory->Read(out);
}

std::unique_ptr<BufferPlaneMemory> BufferPlaneMemory::Map(const gfx::GpuMemoryBufferHandle& handle,
                                                          const gfx::Size& size,
                                                          gfx::BufferFormat format,
                                                          gfx::BufferPlane plane) {
  const int index = PlaneIndex(format, plane);
  // The handle is checked against the size and format before anything is mapped, because the
  // pointer arithmetic below relies on the region holding the whole buffer.
  if (index < 0 || !GpuMemoryBufferImplSharedMemory::IsHandleValid(handle, size, format))
    return nullptr;
  // The handle carries a single stride, used for plane 0. Later planes take the row size computed
  // from the format, and a failed computation gives null.
  size_t stride = handle.stride;
  if (index > 0 && !gfx::RowSizeForBufferFormatChecked(static_cast<size_t>(size.width()), format,
                                                       static_cast<size_t>(index), &stride)) {
    return nullptr;
  }
  base::WritableSharedMemoryMapping mapping = handle.region.Map();
  if (!mapping.IsValid()) return nullptr;
  // The handle's offset leads to the buffer within the region, and the format's offset to the
  // plane within the buffer.
  uint8_t* memory = static_cast<uint8_t*>(mapping.memory()) + handle.offset +
                    gfx::BufferOffsetForBufferFormat(size, format, static_cast<size_t>(index));
  // Plain new, since make_unique cannot reach the private constructor. `memory` was computed
  // before the mapping is moved from.
  return std::unique_ptr<BufferPlaneMemory>(new BufferPlaneMemory(
      std::move(mapping), memory, stride, format, plane, PlaneSize(size, format, plane)));
}

BufferPlaneMemory::BufferPlaneMemory(base::WritableSharedMemoryMapping mapping, uint8_t* memory,
                                     size_t stride, gfx::BufferFormat format,
                                     gfx::BufferPlane plane, const gfx::Size& plane_size)
    : mapping_(std::move(mapping)),
      memory_(memory),
      stride_(stride),
      format_(format),
      plane_(plane),
      plane_size_(plane_size) {}

BufferPlaneMemory::~BufferPlaneMemory() = default;

bool BufferPlaneMemory::Read(SkBitmap* out) const {
  // A matching bitmap is refilled in place and keeps its own alpha type; a new one is labelled
  // premultiplied, though the values are copied as stored either way.
  const bool reusable = out->colorType() == kN32_SkColorType &&
                        out->width() == plane_size_.width() &&
                        out->height() == plane_size_.height();
  return (reusable || out->tryAllocPixels(SkImageInfo::MakeN32Premul(plane_size_.width(),
                                                                      plane_size_.height()))) &&
         CopyPlaneToN32(memory_, stride_, format_, plane_, out);
}

void BufferPlaneMemory::Write(const SkPixmap& pixels) {
  SampleLayout layout;
  const int index = PlaneIndex(format_, plane_);
  // Pixels of another size or color type are dropped without a signal, leaving the plane
  // untouched. LayoutOf succeeding also means `index` is not -1 when it is used below.
  if (pixels.colorType() != kN32_SkColorType || pixels.width() != plane_size_.width() ||
      pixels.height() != plane_size_.height() || !LayoutOf(format_, plane_, &layout)) {
    return;
  }
  const size_t bytes = gfx::BytesPerPixelForBufferFormat(format_, static_cast<size_t>(index));
  for (int y = 0; y < pixels.height(); ++y) {
    // Only the plane's width is written in each row, so padding up to the stride keeps its bytes.
    uint8_t* row = memory_ + static_cast<size_t>(y) * stride_;
    const uint32_t* src = pixels.addr32(0, y);
    for (int x = 0; x < pixels.width(); ++x)
      WriteSample(static_cast<SkColor>(src[x]), layout, row + static_cast<size_t>(x) * bytes);
  }
}

}  // namespace gpu
