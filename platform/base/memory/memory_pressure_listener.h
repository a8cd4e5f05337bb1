#ifndef PLATFORM_BASE_MEMORY_MEMORY_PRESSURE_LISTENER_H_
#define PLATFORM_BASE_MEMORY_MEMORY_PRESSURE_LISTENER_H_

#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"

namespace base {

namespace internal {
class MemoryPressureRegistration;
}  // namespace internal

// Hears the process-wide memory-pressure notifications for as long as it lives. The callback
// runs on the sequence that created the listener: directly when the notification is raised
// there, else posted to it. A listener made where no sequence is current is called on the
// notifying thread.
class LOOM_PLATFORM_EXPORT MemoryPressureListener {
 public:
  enum MemoryPressureLevel {
    MEMORY_PRESSURE_LEVEL_NONE = 0,
    MEMORY_PRESSURE_LEVEL_MODERATE = 1,
    MEMORY_PRESSURE_LEVEL_CRITICAL = 2,
    MEMORY_PRESSURE_LEVEL_MAX = MEMORY_PRESSURE_LEVEL_CRITICAL,
  };
  using MemoryPressureCallback = RepeatingCallback<void(MemoryPressureLevel)>;

  explicit MemoryPressureListener(MemoryPressureCallback callback);
  MemoryPressureListener(const MemoryPressureListener&) = delete;
  MemoryPressureListener& operator=(const MemoryPressureListener&) = delete;
  ~MemoryPressureListener();

  // Tells every live listener about `level`. Callable from any thread.
  static void NotifyMemoryPressure(MemoryPressureLevel level);

 private:
  scoped_refptr<internal::MemoryPressureRegistration> registration_;
};

}  // namespace base

#endif  // PLATFORM_BASE_MEMORY_MEMORY_PRESSURE_LISTENER_H_
