#ifndef PLATFORM_BASE_MEMORY_MEMORY_PRESSURE_MONITOR_H_
#define PLATFORM_BASE_MEMORY_MEMORY_PRESSURE_MONITOR_H_

#include "platform/base/memory/memory_pressure_listener.h"
#include "platform/base/platform_export.h"

namespace base {

// The process's source of the current memory-pressure level, if the embedder installed one:
// constructing a monitor installs it, destroying it removes it. At most one at a time.
class LOOM_PLATFORM_EXPORT MemoryPressureMonitor {
 public:
  using MemoryPressureLevel = MemoryPressureListener::MemoryPressureLevel;

  // The installed monitor, or null.
  static MemoryPressureMonitor* Get();

  MemoryPressureMonitor(const MemoryPressureMonitor&) = delete;
  MemoryPressureMonitor& operator=(const MemoryPressureMonitor&) = delete;
  virtual ~MemoryPressureMonitor();

  virtual MemoryPressureLevel GetCurrentPressureLevel() const = 0;

 protected:
  MemoryPressureMonitor();
};

}  // namespace base

#endif  // PLATFORM_BASE_MEMORY_MEMORY_PRESSURE_MONITOR_H_
