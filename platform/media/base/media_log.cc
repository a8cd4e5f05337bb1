/*
 * Logs a media message with its level as a number: kWARNING prints as 1.
 */
#include "platform/media/base/media_log.h"

#include "platform/base/logging.h"

namespace media {

void MediaLog::AddMessage(MediaLogMessageLevel level, const std::string& message) {
  VLOG(1) << "media log (" << static_cast<int>(level) << "): " << message;
}

}  // namespace media
