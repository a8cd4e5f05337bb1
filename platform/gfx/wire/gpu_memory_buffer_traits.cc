/*
 * Converts buffer formats, buffer usages and GPU memory buffer handles between memory and the
 * wire. Writing an enum never fails, since unknown values become 0, while reading refuses values
 * out of range. A handle's type is not sent: it is worked out on reading from whether a region
 * came along.
 */
#include "platform/gfx/wire/gpu_memory_buffer_traits.h"

#include <utility>

namespace weft {
namespace {

constexpr int32_t kSwappedUsageA = 9;
constexpr int32_t kSwappedUsageB = 10;

// Exchanges the two usages whose wire and in-memory values differ.
int32_t SwapUsage(int32_t value) {
  // The exchange is its own inverse, so ToWire and FromWire can share it: 9 becomes 10 and a
  // second pass gives 9 again.
  if (value == kSwappedUsageA) return kSwappedUsageB;
  if (value == kSwappedUsageB) return kSwappedUsageA;
  return value;
}

}  // namespace

gfx::wire::BufferFormat EnumTraits<gfx::wire::BufferFormat, gfx::BufferFormat>::ToWire(
    gfx::BufferFormat input) {
  const auto value = static_cast<int32_t>(input);
  const bool known = value >= 1 && value <= static_cast<int32_t>(gfx::BufferFormat::LAST);
  return static_cast<gfx::wire::BufferFormat>(known ? value : 0);
}

bool EnumTraits<gfx::wire::BufferFormat, gfx::BufferFormat>::FromWire(gfx::wire::BufferFormat input,
                                                                      gfx::BufferFormat* output) {
  // The unsigned cast lets one comparison refuse negative values too: -1 becomes 4294967295, far
  // above LAST.
  const auto value = static_cast<uint32_t>(input);
  if (value > static_cast<uint32_t>(gfx::BufferFormat::LAST)) return false;
  *output = static_cast<gfx::BufferFormat>(value);
  return true;
}

gfx::wire::BufferUsage EnumTraits<gfx::wire::BufferUsage, gfx::BufferUsage>::ToWire(
    gfx::BufferUsage input) {
  const auto value = static_cast<int32_t>(input);
  const bool known = value >= 1 && value <= static_cast<int32_t>(gfx::BufferUsage::LAST);
  return static_cast<gfx::wire::BufferUsage>(known ? SwapUsage(value) : 0);
}

bool EnumTraits<gfx::wire::BufferUsage, gfx::BufferUsage>::FromWire(gfx::wire::BufferUsage input,
                                                                    gfx::BufferUsage* output) {
  const auto value = static_cast<uint32_t>(input);
  // The range is checked on the wire value before the swap, and a refused value leaves the output
  // untouched.
  if (value > static_cast<uint32_t>(gfx::BufferUsage::LAST)) return false;
  *output = static_cast<gfx::BufferUsage>(SwapUsage(static_cast<int32_t>(value)));
  return true;
}

bool UnionTraits<gfx::wire::GpuMemoryBufferPlatformHandleDataView, base::UnsafeSharedMemoryRegion>::
    Read(gfx::wire::GpuMemoryBufferPlatformHandleDataView data,
         base::UnsafeSharedMemoryRegion* output) {
  // A tag that matches no case falls through to the refusal below.
  switch (data.tag()) {
    case Tag::kSharedMemoryHandle:
      // A region can be read and still be unusable, so it is also checked for validity.
      return data.ReadSharedMemoryHandle(output) && output->IsValid();
  }
  return false;
}

std::optional<base::UnsafeSharedMemoryRegion>
StructTraits<gfx::wire::GpuMemoryBufferHandleDataView, gfx::GpuMemoryBufferHandle>::platform_handle(
    gfx::GpuMemoryBufferHandle& input) {
  // A shared-memory buffer without a region reaches nothing: it goes as the empty buffer, which
  // the receiver refuses as a wrong buffer rather than as a malformed message.
  if (input.type != gfx::SHARED_MEMORY_BUFFER || !input.region.IsValid()) return std::nullopt;
  return std::move(input.region);
}

bool StructTraits<gfx::wire::GpuMemoryBufferHandleDataView, gfx::GpuMemoryBufferHandle>::Read(
    gfx::wire::GpuMemoryBufferHandleDataView data, gfx::GpuMemoryBufferHandle* output) {
  // Optional because a null platform handle is allowed and means the empty buffer.
  std::optional<base::UnsafeSharedMemoryRegion> region;
  if (!data.ReadId(&output->id) || !data.ReadPlatformHandle(&region)) return false;
  output->offset = data.offset();
  output->stride = data.stride();
  output->type = region ? gfx::SHARED_MEMORY_BUFFER : gfx::EMPTY_BUFFER;
  // Assigned in both cases, so that a region the output held before does not survive the read of
  // an empty buffer.
  output->region = region ? std::move(*region) : base::UnsafeSharedMemoryRegion();
  return true;
}

}  // namespace weft
