#ifndef PLATFORM_GPU_CONTEXT_URL_H_
#define PLATFORM_GPU_CONTEXT_URL_H_

#include <utility>

#include "platform/base/platform_export.h"
#include "platform/url/gurl.h"

namespace gpu {

// The page or component that GPU work is done for.
class LOOM_PLATFORM_EXPORT ContextUrl {
 public:
  explicit ContextUrl(GURL url) : url_(std::move(url)) {}

  const GURL& url() const { return url_; }

  // Names `url` in the crash key "gpu-active-url" until another is set, so that a crash
  // report says whose GPU work was running. Thread-safe.
  static void SetActiveUrl(const ContextUrl& url);

 private:
  GURL url_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_CONTEXT_URL_H_
