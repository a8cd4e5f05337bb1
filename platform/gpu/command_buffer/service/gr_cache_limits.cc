/*
 * Picks both Skia cache limits from one comparison of physical memory with a threshold, and writes
 * them through pointers that must not be null.
 */
#include "platform/gpu/command_buffer/service/gr_cache_limits.h"

#include <cstdint>

#include "platform/base/system/sys_info.h"

namespace gpu {
namespace {

constexpr uint64_t kLowMemoryThreshold = 4ull * 1024 * 1024 * 1024;
constexpr size_t kMaxResourceCacheBytes = 256 * 1024 * 1024;
constexpr size_t kMaxGlyphCacheTextureBytes = 2048 * 1024 * 4;

}  // namespace

void DetermineGrCacheLimitsFromAvailableMemory(size_t* max_resource_cache_bytes,
                                               size_t* max_glyph_cache_texture_bytes) {
  // Exactly 4 GiB is not low: it gets 256 MiB and 8 MiB, anything less 64 MiB and 2 MiB.
  const bool low_memory = base::SysInfo::AmountOfPhysicalMemory() < kLowMemoryThreshold;
  *max_resource_cache_bytes = kMaxResourceCacheBytes / (low_memory ? 4 : 1);
  *max_glyph_cache_texture_bytes = kMaxGlyphCacheTextureBytes / (low_memory ? 4 : 1);
}

}  // namespace gpu
