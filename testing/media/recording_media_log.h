/*
 * Appends each log message with its level to a list, in order of arrival, for a test to read back.
 */
#ifndef TESTING_MEDIA_RECORDING_MEDIA_LOG_H_
#define TESTING_MEDIA_RECORDING_MEDIA_LOG_H_

#include <string>
#include <utility>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/media/base/media_log.h"

namespace media {

// Keeps every message, from any thread.
class RecordingMediaLog : public MediaLog {
 public:
  using Entry = std::pair<MediaLogMessageLevel, std::string>;

  void AddMessage(MediaLogMessageLevel level, const std::string& message) override {
    base::AutoLock hold(lock_);
    entries_.emplace_back(level, message);
  }

  // Returns a copy made under the lock; a reference would let the caller read the list while
  // another thread appends to it.
  std::vector<Entry> entries() const {
    base::AutoLock hold(lock_);
    return entries_;
  }

 private:
  mutable base::Lock lock_;
  std::vector<Entry> entries_;
};

}  // namespace media

#endif  // TESTING_MEDIA_RECORDING_MEDIA_LOG_H_
