#ifndef PLATFORM_CC_BASE_SCOPED_SUBNORMAL_FLOAT_DISABLER_H_
#define PLATFORM_CC_BASE_SCOPED_SUBNORMAL_FLOAT_DISABLER_H_

#include "platform/base/platform_export.h"

namespace cc {

// Within its scope, subnormal floats are read and produced as zero on this thread: filters
// and rasterisation slow down badly on them and gain nothing visible.
class LOOM_PLATFORM_EXPORT ScopedSubnormalFloatDisabler {
 public:
  ScopedSubnormalFloatDisabler();
  ScopedSubnormalFloatDisabler(const ScopedSubnormalFloatDisabler&) = delete;
  ScopedSubnormalFloatDisabler& operator=(const ScopedSubnormalFloatDisabler&) = delete;
  ~ScopedSubnormalFloatDisabler();

 private:
  // The floating-point control register as it was on entry.
  unsigned int saved_control_ = 0;
};

}  // namespace cc

#endif  // PLATFORM_CC_BASE_SCOPED_SUBNORMAL_FLOAT_DISABLER_H_
