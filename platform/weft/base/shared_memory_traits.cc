#include "platform/weft/base/shared_memory_traits.h"

#include <sys/stat.h>

#include <utility>

#include "platform/base/memory/platform_shared_memory_region.h"
#include "platform/base/memory/scoped_fd.h"
#include "platform/base/unguessable_token.h"

namespace weft {

PlatformHandle StructTraits<weft_base::wire::WritableSharedMemoryRegionDataView,
                            base::WritableSharedMemoryRegion>::
    buffer(base::WritableSharedMemoryRegion& input) {
  base::subtle::PlatformSharedMemoryRegion region =
      base::WritableSharedMemoryRegion::TakeHandleForSerialization(std::move(input));
  return PlatformHandle(region.PassPlatformHandle().release());
}

bool StructTraits<weft_base::wire::WritableSharedMemoryRegionDataView,
                  base::WritableSharedMemoryRegion>::
    Read(weft_base::wire::WritableSharedMemoryRegionDataView data,
         base::WritableSharedMemoryRegion* output) {
  base::ScopedFD fd(data.TakeBuffer().ReleaseFD());
  struct stat info;
  if (!fd.is_valid() || fstat(fd.get(), &info) != 0 || info.st_size <= 0) return false;
  base::subtle::PlatformSharedMemoryRegion region = base::subtle::PlatformSharedMemoryRegion::Take(
      std::move(fd), base::subtle::PlatformSharedMemoryRegion::Mode::kWritable,
      static_cast<size_t>(info.st_size), base::UnguessableToken::Create());
  if (!region.IsValid()) return false;
  *output = base::WritableSharedMemoryRegion::Deserialize(std::move(region));
  return output->IsValid();
}

}  // namespace weft
