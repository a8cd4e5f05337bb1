#ifndef PLATFORM_GPU_VIDEO_MEMORY_USAGE_STATS_H_
#define PLATFORM_GPU_VIDEO_MEMORY_USAGE_STATS_H_

#include <cstdint>
#include <map>

#include "platform/base/process/process_handle.h"

namespace gpu {

// GPU memory in use, per client process and in total.
struct VideoMemoryUsageStats {
  struct ProcessStats {
    uint64_t video_memory = 0;
    // The process's figure also holds memory it shares with others.
    bool has_duplicates = false;

    friend bool operator==(const ProcessStats&, const ProcessStats&) = default;
  };

  friend bool operator==(const VideoMemoryUsageStats&, const VideoMemoryUsageStats&) = default;

  std::map<base::ProcessId, ProcessStats> process_map;
  uint64_t bytes_allocated = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_VIDEO_MEMORY_USAGE_STATS_H_
