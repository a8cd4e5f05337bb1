#ifndef TOOLS_DEMO_CLIENT_PROGRESS_H_
#define TOOLS_DEMO_CLIENT_PROGRESS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/time/default_tick_clock.h"
#include "platform/base/time/tick_clock.h"
#include "platform/base/time/time.h"

namespace loom::demo {

// How far each client has come, told by the client on its own thread whenever it may have
// moved, so that a thread waiting for all of them sleeps until the last one arrives instead of
// asking each in turn (which wakes every client thread while the display draws).
class ClientProgress {
 public:
  enum class Stage { kHoldingLastFrame, kDone };

  explicit ClientProgress(int clients,
                          const base::TickClock* clock = base::DefaultTickClock::GetInstance());
  ClientProgress(const ClientProgress&) = delete;
  ClientProgress& operator=(const ClientProgress&) = delete;
  ~ClientProgress();

  // Client `client` (0 to clients - 1) is, or is not, at each stage now, and has had `answers`
  // from the service so far (acknowledgements, presentation feedback, resources back). On any
  // thread.
  void Report(int client, int answers, bool holding_last_frame, bool done);
  // Waits until every client is at `stage` at once; true when they were. Gives up once no client
  // has had a new answer for `patience`: a run whose frames are slow goes on while they come.
  [[nodiscard]] bool WaitForAll(Stage stage, base::TimeDelta patience);
  // When a wait begun at `began` gives up unless some client has a new answer before then.
  base::TimeTicks GiveUpTime(base::TimeTicks began, base::TimeDelta patience);

 private:
  static constexpr size_t kStages = 2;

  bool AllAt(Stage stage);

  const int clients_;
  const base::TickClock* const clock_;
  base::Lock lock_;
  // One bit a stage for each client, and how many clients are at each stage.
  std::vector<uint8_t> stages_ GUARDED_BY(lock_);
  std::vector<int> answers_ GUARDED_BY(lock_);
  // When a client last had a new answer.
  base::TimeTicks last_answer_ GUARDED_BY(lock_);
  std::array<int, kStages> at_stage_ GUARDED_BY(lock_){};
  // Signalled whenever the last client reaches a stage.
  base::WaitableEvent all_arrived_{base::WaitableEvent::ResetPolicy::kAutomatic};
};

}  // namespace loom::demo

#endif  // TOOLS_DEMO_CLIENT_PROGRESS_H_
