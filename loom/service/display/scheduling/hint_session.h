#ifndef LOOM_SERVICE_DISPLAY_SCHEDULING_HINT_SESSION_H_
#define LOOM_SERVICE_DISPLAY_SCHEDULING_HINT_SESSION_H_

#include <cstdint>
#include <memory>

#include "platform/base/containers/flat_set.h"
#include "platform/base/time/time.h"

namespace loom {

// A performance-hint session of the platform, told how long each frame took.
class HintSession {
 public:
  virtual ~HintSession() = default;
  virtual void ReportFrameDuration(base::TimeDelta frame_duration) = 0;
};

// Makes hint sessions for the threads that produce a display's frames.
class HintSessionFactory {
 public:
  // No factory on this platform.
  static std::unique_ptr<HintSessionFactory> Create(base::flat_set<int32_t> thread_ids);

  virtual ~HintSessionFactory() = default;
  // Null when the platform refuses a session.
  virtual std::unique_ptr<HintSession> CreateHintSession(base::flat_set<int32_t> thread_ids,
                                                         base::TimeDelta target_duration) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SCHEDULING_HINT_SESSION_H_
