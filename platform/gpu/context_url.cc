/*
 * Writes the text of a URL into a crash key that is allocated on the first call and reused
 * afterwards.
 */
#include "platform/gpu/context_url.h"

#include "platform/base/debug/crash_logging.h"

namespace gpu {

// static
void ContextUrl::SetActiveUrl(const ContextUrl& url) {
  static base::debug::CrashKeyString* const key =
      base::debug::AllocateCrashKeyString("gpu-active-url", base::debug::CrashKeySize::Size256);
  base::debug::SetCrashKeyString(key, url.url().text());
}

}  // namespace gpu
