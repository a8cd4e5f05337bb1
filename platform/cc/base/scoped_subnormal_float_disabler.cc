#include "platform/cc/base/scoped_subnormal_float_disabler.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace cc {

#if defined(__x86_64__)

namespace {
// Flush-to-zero for results and denormals-are-zero for inputs.
constexpr unsigned int kFlushToZero = 0x8000;
constexpr unsigned int kDenormalsAreZero = 0x0040;
}  // namespace

ScopedSubnormalFloatDisabler::ScopedSubnormalFloatDisabler() : saved_control_(_mm_getcsr()) {
  _mm_setcsr(saved_control_ | kFlushToZero | kDenormalsAreZero);
}

ScopedSubnormalFloatDisabler::~ScopedSubnormalFloatDisabler() { _mm_setcsr(saved_control_); }

#else

// Other architectures keep subnormals; the scope only costs speed there.
ScopedSubnormalFloatDisabler::ScopedSubnormalFloatDisabler() = default;
ScopedSubnormalFloatDisabler::~ScopedSubnormalFloatDisabler() = default;

#endif

}  // namespace cc
