#ifndef TOOLS_DEMO_CLIENT_PROGRESS_H_
#define TOOLS_DEMO_CLIENT_PROGRESS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/time/time.h"

namespace loom::demo {

// How far each client has come, told by the client on its own thread whenever it may have
// moved, so that a thread waiting for all of them sleeps until the last one arrives instead of
// asking each in turn (which wakes every client thread while the display draws).
class ClientProgress {
 public:
  enum class Stage { kHoldingLastFrame, kDone };

  explicit ClientProgress(int clients);
  ClientProgress(const ClientProgress&) = delete;
  ClientProgress& operator=(const ClientProgress&) = delete;
  ~ClientProgress();

  // Client `client` (0 to clients - 1) is, or is not, at each stage now. On any thread.
  void Report(int client, bool holding_last_frame, bool done);
  // Waits until every client is at `stage` at once, or until `give_up`; true when they were.
  [[nodiscard]] bool WaitForAll(Stage stage, base::TimeTicks give_up);

 private:
  static constexpr size_t kStages = 2;

  bool AllAt(Stage stage);

  const int clients_;
  base::Lock lock_;
  // One bit a stage for each client, and how many clients are at each stage.
  std::vector<uint8_t> stages_ GUARDED_BY(lock_);
  std::array<int, kStages> at_stage_ GUARDED_BY(lock_){};
  // Signalled whenever the last client reaches a stage.
  base::WaitableEvent all_arrived_{base::WaitableEvent::ResetPolicy::kAutomatic};
};

}  // namespace loom::demo

#endif  // TOOLS_DEMO_CLIENT_PROGRESS_H_
