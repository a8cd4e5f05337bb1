/*
 * Declares how GPU memory buffer handles, their ids and the buffer enums cross the wire. A handle
 * is written through its accessors, and its region leaves through platform_handle as an optional
 * value that the union traits describe with their single tag. Reading goes the other way: the
 * struct's Read takes the optional region and sets the handle's type from it.
 */
#ifndef PLATFORM_GFX_WIRE_GPU_MEMORY_BUFFER_TRAITS_H_
#define PLATFORM_GFX_WIRE_GPU_MEMORY_BUFFER_TRAITS_H_

#include <cstdint>
#include <optional>

#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/generic_shared_memory_id.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gfx/wire/gpu_memory_buffer.weft-shared.h"
#include "platform/weft/base/shared_memory_traits.h"

namespace weft {

// Formats 1 to 15 are written as themselves, anything else as 0.
template <>
struct EnumTraits<gfx::wire::BufferFormat, gfx::BufferFormat> {
  static gfx::wire::BufferFormat ToWire(gfx::BufferFormat input);
  // Returns false and leaves the output alone for a value outside 0 to LAST, unlike ToWire, which
  // turns such values into 0.
  static bool FromWire(gfx::wire::BufferFormat input, gfx::BufferFormat* output);
};

// The wire exchanges the values 9 and 10; anything outside 0 to 10 is written as 0.
template <>
struct EnumTraits<gfx::wire::BufferUsage, gfx::BufferUsage> {
  static gfx::wire::BufferUsage ToWire(gfx::BufferUsage input);
  static bool FromWire(gfx::wire::BufferUsage input, gfx::BufferUsage* output);
};

// The id is a plain number for which any value is accepted, negative ones included, so Read cannot
// fail.
template <>
struct StructTraits<gfx::wire::GenericSharedMemoryIdDataView, gfx::GenericSharedMemoryId> {
  static int32_t id(const gfx::GenericSharedMemoryId& input) { return input.id; }
  static bool Read(gfx::wire::GenericSharedMemoryIdDataView data,
                   gfx::GenericSharedMemoryId* output) {
    output->id = data.id();
    return true;
  }
};

template <>
struct UnionTraits<gfx::wire::GpuMemoryBufferPlatformHandleDataView,
                   base::UnsafeSharedMemoryRegion> {
  using Tag = gfx::wire::GpuMemoryBufferPlatformHandleDataView::Tag;
  // The region itself is not looked at, because there is just one kind of platform handle.
  static Tag GetTag(const base::UnsafeSharedMemoryRegion&) { return Tag::kSharedMemoryHandle; }
  // Hands out a mutable reference so that the region can be moved out of it.
  static base::UnsafeSharedMemoryRegion& shared_memory_handle(
      base::UnsafeSharedMemoryRegion& input) {
    return input;
  }
  // Refuses an unknown tag and a region that is not valid once read.
  static bool Read(gfx::wire::GpuMemoryBufferPlatformHandleDataView data,
                   base::UnsafeSharedMemoryRegion* output);
};

// Writing gives up the handle's region. A handle that names memory must name a region this
// end can use.
template <>
struct StructTraits<gfx::wire::GpuMemoryBufferHandleDataView, gfx::GpuMemoryBufferHandle> {
  static const gfx::GenericSharedMemoryId& id(const gfx::GpuMemoryBufferHandle& input) {
    return input.id;
  }
  static uint32_t offset(const gfx::GpuMemoryBufferHandle& input) { return input.offset; }
  static uint32_t stride(const gfx::GpuMemoryBufferHandle& input) { return input.stride; }
  // Takes a mutable handle because it moves the region out, so call it once per handle. Returns
  // nullopt, and takes nothing, unless the type is SHARED_MEMORY_BUFFER and the region is valid.
  static std::optional<base::UnsafeSharedMemoryRegion> platform_handle(
      gfx::GpuMemoryBufferHandle& input);
  // On failure the id may already have been overwritten; the other fields change only on success.
  static bool Read(gfx::wire::GpuMemoryBufferHandleDataView data,
                   gfx::GpuMemoryBufferHandle* output);
};

}  // namespace weft

#endif  // PLATFORM_GFX_WIRE_GPU_MEMORY_BUFFER_TRAITS_H_
