#ifndef TESTING_MEDIA_EVENT_LOG_H_
#define TESTING_MEDIA_EVENT_LOG_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/thread_annotations.h"

namespace media {

// What a decoder or its client was told, as text, recorded from any thread in the order it came,
// for a test to wait on.
class EventLog {
 public:
  // `what` names the events in a failure: "client events", "calls".
  explicit EventLog(std::string_view what) : what_(what) {}

  void Record(std::string event);
  // The events once `count` have arrived; a test failure when they do not before a hang's limit.
  // Those missing then read as empty, so that callers may index what they waited for.
  std::vector<std::string> WaitFor(size_t count);
  std::vector<std::string> events() const;
  void Clear();

 private:
  const std::string what_;
  mutable base::Lock lock_;
  std::vector<std::string> events_ GUARDED_BY(lock_);
  // Signalled after each event is recorded, so none is missed between a check and a wait.
  base::WaitableEvent arrived_{base::WaitableEvent::ResetPolicy::kAutomatic};
};

}  // namespace media

#endif  // TESTING_MEDIA_EVENT_LOG_H_
