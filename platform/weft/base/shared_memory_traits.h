#ifndef PLATFORM_WEFT_BASE_SHARED_MEMORY_TRAITS_H_
#define PLATFORM_WEFT_BASE_SHARED_MEMORY_TRAITS_H_

#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/memory/writable_shared_memory_region.h"
#include "platform/weft/base/shared_memory.weft-shared.h"
#include "platform/weft/platform_handle.h"

namespace weft {

// Only the descriptor travels: the reader takes the region's size from the memory itself
// (sealed against shrinking) and gives the region a fresh id. Descriptors that are not sealed
// writable shared memory are refused.
template <>
struct StructTraits<weft_base::wire::WritableSharedMemoryRegionDataView,
                    base::WritableSharedMemoryRegion> {
  // Gives up the region.
  static PlatformHandle buffer(base::WritableSharedMemoryRegion& input);
  static bool Read(weft_base::wire::WritableSharedMemoryRegionDataView data,
                   base::WritableSharedMemoryRegion* output);
};

// The same for read-only regions: descriptors that are not sealed read-only shared memory are
// refused.
template <>
struct StructTraits<weft_base::wire::ReadOnlySharedMemoryRegionDataView,
                    base::ReadOnlySharedMemoryRegion> {
  // Gives up the region.
  static PlatformHandle buffer(base::ReadOnlySharedMemoryRegion& input);
  static bool Read(weft_base::wire::ReadOnlySharedMemoryRegionDataView data,
                   base::ReadOnlySharedMemoryRegion* output);
};

// The same for unsafe regions: descriptors that are not sealed writable shared memory are refused.
template <>
struct StructTraits<weft_base::wire::UnsafeSharedMemoryRegionDataView,
                    base::UnsafeSharedMemoryRegion> {
  // Gives up the region.
  static PlatformHandle buffer(base::UnsafeSharedMemoryRegion& input);
  static bool Read(weft_base::wire::UnsafeSharedMemoryRegionDataView data,
                   base::UnsafeSharedMemoryRegion* output);
};

namespace internal {

// An invalid unsafe region is written as a null pointer, which reads back as an invalid region.
template <>
struct Serializer<weft_base::wire::UnsafeSharedMemoryRegionDataView,
                  base::UnsafeSharedMemoryRegion> {
  using Data = weft_base::wire::internal::UnsafeSharedMemoryRegion_Data;
  static void Serialize(base::UnsafeSharedMemoryRegion& input, MessageFragment<Data>& fragment);
  static bool Deserialize(Data* input, base::UnsafeSharedMemoryRegion* output, Message* message);
};

}  // namespace internal
}  // namespace weft

#endif  // PLATFORM_WEFT_BASE_SHARED_MEMORY_TRAITS_H_
