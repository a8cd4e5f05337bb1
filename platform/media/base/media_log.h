#ifndef PLATFORM_MEDIA_BASE_MEDIA_LOG_H_
#define PLATFORM_MEDIA_BASE_MEDIA_LOG_H_

#include <string>

#include "platform/base/platform_export.h"

namespace media {

enum class MediaLogMessageLevel {
  kERROR = 0,
  kWARNING = 1,
  kINFO = 2,
  kDEBUG = 3,
};

// Where a media pipeline reports what happens to it. This one writes to the process log at
// verbose level; embedders that show media logs override AddMessage.
class LOOM_PLATFORM_EXPORT MediaLog {
 public:
  MediaLog() = default;
  MediaLog(const MediaLog&) = delete;
  MediaLog& operator=(const MediaLog&) = delete;
  virtual ~MediaLog() = default;

  virtual void AddMessage(MediaLogMessageLevel level, const std::string& message);
};

}  // namespace media

#endif  // PLATFORM_MEDIA_BASE_MEDIA_LOG_H_
