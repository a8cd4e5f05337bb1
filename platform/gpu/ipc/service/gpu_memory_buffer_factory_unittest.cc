/*
 * Checks shared-memory GPU buffers from creation to pixel read-back. The usual path is to create a
 * handle, put known bytes in its region, then pass the handle on to be wrapped as a mappable
 * buffer or as an image of one plane. Layout expectations come from the gfx size, row and offset
 * helpers, while pixel expectations are written out by hand and read through an SkPixmap. Handles
 * spoiled in one respect must give no buffer at all.
 */
#include "platform/gpu/ipc/service/gpu_memory_buffer_factory.h"

#include <cstring>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/gfx/buffer_format_util.h"
#include "platform/gpu/command_buffer/service/shared_image/buffer_plane_pixels.h"
#include "platform/gpu/ipc/common/gpu_memory_buffer_impl.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_pixmap.h"

namespace gpu {
namespace {

constexpr int kClient = 3;

gfx::GpuMemoryBufferId Id(int id) { return gfx::GpuMemoryBufferId(id); }

// The image of `plane` of a new buffer whose memory starts with `bytes`.
base::scoped_refptr<MemoryImage> ImageOfBytes(GpuMemoryBufferFactory& factory,
                                              gfx::GpuMemoryBufferId id, const gfx::Size& size,
                                              gfx::BufferFormat format, gfx::BufferPlane plane,
                                              const std::vector<uint8_t>& bytes) {
  // The id must be unused for kClient in this factory: a taken id yields an empty handle, with no
  // region to map and write. The one size serves as both buffer and framebuffer size.
  gfx::GpuMemoryBufferHandle handle = factory.CreateGpuMemoryBuffer(
      id, size, size, format, gfx::BufferUsage::GPU_READ, kClient, kNullSurfaceHandle);
  {
    // The inner scope unmaps the region before the handle is moved away. The copy starts at the
    // beginning of the region, so `bytes` describes the first plane and must not be longer than
    // the buffer.
    base::WritableSharedMemoryMapping mapping = handle.region.Map();
    std::memcpy(mapping.memory(), bytes.data(), bytes.size());
  }
  return factory.CreateImageForGpuMemoryBuffer(std::move(handle), size, format, plane, kClient,
                                               kNullSurfaceHandle);
}

TEST(GpuMemoryBufferTest, EveryFormatMapsItsPlanesWhereTheLayoutSays) {
  GpuMemoryBufferFactory factory;
  // Both sides are odd so that half-size chroma planes have to round up; an even size would hide a
  // layout that rounds down.
  const gfx::Size size(5, 3);
  // Relies on the format values running without gaps from 0 to LAST. The value also serves as the
  // buffer id, which gives each format its own key in the factory.
  for (int f = 0; f <= static_cast<int>(gfx::BufferFormat::LAST); ++f) {
    const auto format = static_cast<gfx::BufferFormat>(f);
    SCOPED_TRACE(f);
    gfx::GpuMemoryBufferHandle handle = factory.CreateGpuMemoryBuffer(
        Id(f), size, size, format, gfx::BufferUsage::GPU_READ, kClient, kNullSurfaceHandle);
    ASSERT_FALSE(handle.is_null());
    size_t total = 0;
    ASSERT_TRUE(gfx::BufferSizeForBufferFormatChecked(size, format, &total));
    // The region may be larger than the layout needs, so only a lower bound is checked.
    EXPECT_GE(handle.region.GetSize(), total);
    // The callback writes through a pointer to this local, so the buffer has to be destroyed
    // within the same loop pass.
    bool destroyed = false;
    auto buffer = GpuMemoryBufferSupport().CreateGpuMemoryBufferImplFromHandle(
        std::move(handle), size, format, gfx::BufferUsage::GPU_READ,
        base::BindOnce([](bool* destroyed, const SyncToken&) { *destroyed = true; }, &destroyed));
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(buffer->Map());
    // Plane 0 starts the mapping, so the offsets of the other planes are measured from its
    // address.
    auto* base = static_cast<uint8_t*>(buffer->memory(0));
    for (size_t plane = 0; plane < gfx::NumberOfPlanesForLinearBufferFormat(format); ++plane) {
      size_t row = 0;
      // The 5 is the width of `size`. The stride must equal the computed row size exactly, with no
      // extra padding.
      ASSERT_TRUE(gfx::RowSizeForBufferFormatChecked(5, format, plane, &row));
      EXPECT_EQ(buffer->stride(plane), static_cast<int>(row));
      EXPECT_EQ(static_cast<uint8_t*>(buffer->memory(plane)) - base,
                static_cast<ptrdiff_t>(gfx::BufferOffsetForBufferFormat(size, format, plane)));
    }
    // The whole buffer is writable.
    std::memset(base, 0xAB, total);
    buffer->Unmap();
    // The callback has to run during this reset, as the flag is read straight afterwards.
    buffer.reset();
    EXPECT_TRUE(destroyed);
  }
  // Destroying the client-side buffers leaves the factory's own entries in place, so one per
  // format remains until DestroyGpuMemoryBuffer is called.
  EXPECT_EQ(factory.num_buffers(), static_cast<size_t>(gfx::BufferFormat::LAST) + 1);
  factory.DestroyGpuMemoryBuffer(Id(0), kClient);
  // The same id under another client was never created, so this call must change nothing and the
  // count falls by one, not two.
  factory.DestroyGpuMemoryBuffer(Id(0), kClient + 1);
  EXPECT_EQ(factory.num_buffers(), static_cast<size_t>(gfx::BufferFormat::LAST));
}

TEST(GpuMemoryBufferTest, HandlesThatDoNotHoldTheBufferAreRefused) {
  const gfx::Size size(8, 8);
  struct Case {
    const char* name;
    void (*spoil)(gfx::GpuMemoryBufferHandle& handle);
  };
  // An 8x8 RGBA_8888 buffer needs 8 * 4 = 32 bytes a row and 256 in total, so a stride of 4 is too
  // short. The long stride times 8 rows is 2^33, which wraps to 0 in 32 bits, so a size check done
  // in that width would wrongly accept it.
  const Case cases[] = {
      {"offset past the end", [](gfx::GpuMemoryBufferHandle& h) { h.offset = 1u << 30; }},
      {"short stride", [](gfx::GpuMemoryBufferHandle& h) { h.stride = 4; }},
      {"long stride", [](gfx::GpuMemoryBufferHandle& h) { h.stride = 1u << 30; }},
      {"small region",
       [](gfx::GpuMemoryBufferHandle& h) {
         h.region = base::UnsafeSharedMemoryRegion::Create(16);
       }},
      {"no memory", [](gfx::GpuMemoryBufferHandle& h) { h = gfx::GpuMemoryBufferHandle(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::GpuMemoryBufferHandle handle = GpuMemoryBufferImplSharedMemory::CreateGpuMemoryBuffer(
        Id(1), size, gfx::BufferFormat::RGBA_8888, gfx::BufferUsage::GPU_READ);
    // Shows that the handle is good before it is spoiled, so that the refusal below can only come
    // from the change made by the case.
    ASSERT_TRUE(
        GpuMemoryBufferImplSharedMemory::IsHandleValid(handle, size, gfx::BufferFormat::RGBA_8888));
    c.spoil(handle);
    EXPECT_FALSE(GpuMemoryBufferSupport().CreateGpuMemoryBufferImplFromHandle(
        std::move(handle), size, gfx::BufferFormat::RGBA_8888, gfx::BufferUsage::GPU_READ,
        GpuMemoryBufferImpl::DestructionCallback()));
  }
}

TEST(GpuMemoryBufferTest, ImagesOfPlanesSampleAsAGpuWould) {
  GpuMemoryBufferFactory factory;
  const gfx::Size size(2, 2);
  struct Case {
    gfx::BufferFormat format;
    gfx::BufferPlane plane;
    // The first bytes of the plane, and the colour its first pixel shows.
    std::vector<uint8_t> bytes;
    SkColor color;
  };
  // Channels a format lacks read as 0 and a missing alpha as 255, so R_8 and the Y plane show as
  // pure red shades. The fourth RGBX byte is 0 yet the pixel is opaque. For BGR_565 the bytes 00
  // F8 form the little-endian value 0xF800, whose top five bits are all set: full red.
  const Case cases[] = {
      {gfx::BufferFormat::R_8, gfx::BufferPlane::DEFAULT, {0x80}, SkColorSetARGB(255, 0x80, 0, 0)},
      {gfx::BufferFormat::RG_88, gfx::BufferPlane::DEFAULT, {1, 2}, SkColorSetARGB(255, 1, 2, 0)},
      {gfx::BufferFormat::RGBX_8888,
       gfx::BufferPlane::DEFAULT,
       {1, 2, 3, 0},
       SkColorSetRGB(1, 2, 3)},
      {gfx::BufferFormat::BGRA_8888,
       gfx::BufferPlane::DEFAULT,
       {3, 2, 1, 255},
       SkColorSetRGB(1, 2, 3)},
      {gfx::BufferFormat::BGR_565, gfx::BufferPlane::DEFAULT, {0x00, 0xF8}, SK_ColorRED},
      {gfx::BufferFormat::YUV_420_BIPLANAR, gfx::BufferPlane::Y, {9}, SkColorSetARGB(255, 9, 0, 0)},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    base::scoped_refptr<MemoryImage> image =
        ImageOfBytes(factory, Id(++id), size, c.format, c.plane, c.bytes);
    ASSERT_TRUE(image);
    // The image covers the chosen plane, not the whole buffer, so its size is compared with that
    // of the plane.
    EXPECT_EQ(image->GetSize(), PlaneSize(size, c.format, c.plane));
    SkPixmap pixmap;
    // The pixmap only points at the image's pixels, so `image` must stay alive while it is read.
    ASSERT_TRUE(image->pixels()->peekPixels(&pixmap));
    EXPECT_EQ(pixmap.getColor(0, 0), c.color);
  }
  // A plane the format lacks gives no image.
  EXPECT_FALSE(factory.CreateImageForGpuMemoryBuffer(
      factory.CreateGpuMemoryBuffer(Id(100), size, size, gfx::BufferFormat::R_8,
                                    gfx::BufferUsage::GPU_READ, kClient, kNullSurfaceHandle),
      size, gfx::BufferFormat::R_8, gfx::BufferPlane::UV, kClient, kNullSurfaceHandle));
  // Chroma sides are halved rounding up: (5 + 1) / 2 = 3 and (3 + 1) / 2 = 2.
  EXPECT_EQ(PlaneSize(gfx::Size(5, 3), gfx::BufferFormat::YVU_420, gfx::BufferPlane::V),
            gfx::Size(3, 2));
}

// Translucent pixels come out as the client stored them, premultiplied ones included: a
// second application of alpha would darken every translucent client texture.
TEST(GpuMemoryBufferTest, TranslucentPixelsKeepTheirChannels) {
  GpuMemoryBufferFactory factory;
  const gfx::Size size(1, 1);
  struct Case {
    gfx::BufferFormat format;
    std::vector<uint8_t> bytes;
    // The stored pixel in the platform's 32-bit order.
    SkPMColor pixel;
  };
  // BGRA bytes 30 20 10 80 are blue, green, red, alpha, giving 0x80102030 in alpha-first order.
  // The 4444 bytes 18 42 form 0x4218, that is red 4, green 2, blue 1, alpha 8; each nibble n
  // widens to n * 17, so 8 becomes 0x88 and the pixel 0x88442211.
  const Case cases[] = {
      {gfx::BufferFormat::BGRA_8888, {0x30, 0x20, 0x10, 0x80}, 0x80102030},
      {gfx::BufferFormat::RGBA_8888, {0x10, 0x20, 0x30, 0x80}, 0x80102030},
      {gfx::BufferFormat::RGBA_8888, {0x00, 0x00, 0x00, 0x00}, 0x00000000},
      {gfx::BufferFormat::RGBA_4444, {0x18, 0x42}, 0x88442211},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    base::scoped_refptr<MemoryImage> image =
        ImageOfBytes(factory, Id(++id), size, c.format, gfx::BufferPlane::DEFAULT, c.bytes);
    ASSERT_TRUE(image);
    SkPixmap pixmap;
    ASSERT_TRUE(image->pixels()->peekPixels(&pixmap));
    // Reads the stored 32 bits directly, since getColor would divide the alpha back out and so
    // change translucent channels.
    EXPECT_EQ(*pixmap.addr32(0, 0), c.pixel) << std::hex << *pixmap.addr32(0, 0);
  }
}

}  // namespace
}  // namespace gpu
