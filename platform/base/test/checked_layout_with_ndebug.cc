// Compiled with NDEBUG whatever the build type, to stand for a consumer of a debug build.
#ifndef NDEBUG
#define NDEBUG
#endif

#include "platform/base/test/checked_layout.h"

namespace base::test {

size_t SizeOfCheckedLayoutWithNdebug() { return sizeof(CheckedLayout); }

bool DcheckIsOnWithNdebug() { return DCHECK_IS_ON(); }

}  // namespace base::test
