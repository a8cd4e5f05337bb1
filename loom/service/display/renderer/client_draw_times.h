#ifndef LOOM_SERVICE_DISPLAY_RENDERER_CLIENT_DRAW_TIMES_H_
#define LOOM_SERVICE_DISPLAY_RENDERER_CLIENT_DRAW_TIMES_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "loom/service/display/aggregation/client_time_scales.h"
#include "platform/base/check.h"

namespace loom {

// What the renderer's drawing of each client's content took in one frame, and what that content
// is priced at. Drawing is charged to one owner at a time, from one switch to the next; a frame
// has few owners and many switches.
class ClientDrawTimes {
 public:
  using Clock = int64_t (*)();
  explicit ClientDrawTimes(Clock clock);

  void SetClock(Clock clock) { clock_ = clock; }
  void BeginFrame();
  // What is drawn from now on is `owner`'s.
  void Switch(std::optional<uint32_t> owner);
  // Nothing is drawn until the next switch.
  void Stop();
  // Of the owner drawing now.
  void AddPriced(int64_t priced) { priced_ += priced; }
  // Once a frame, after its issuing: the drawing the output did for the frame drawn before this
  // one after that frame was issued (elsewhere, or at its swap), shared among that frame's owners
  // in proportion to the time their issuing took, and charged with this frame's times. A client
  // drawn every other frame is charged its own drawing, not its neighbours'.
  void AddDeferred(int64_t nanoseconds);
  // Once a frame, after AddDeferred: drawing done elsewhere that the output charged to its owners
  // itself.
  void AddOwned(std::span<const ClientDrawTime> owned);
  // From now on, what each owner draws is counted for the pass begun, too.
  void BeginPass();
  // What each owner drew of the pass so far.
  std::span<const ClientDrawTime> PassTimes();
  // What the owner drawing now was priced at this frame so far; only while one draws.
  int64_t OwnersPriced() const {
    DCHECK(running_);
    return times_[entry_].priced + priced_;
  }
  // The owner drawing now; only while one is.
  const std::optional<uint32_t>& owner() const {
    DCHECK(running_);
    return times_[entry_].client;
  }
  bool IsDrawing(const std::optional<uint32_t>& owner) const {
    return running_ && times_[entry_].client == owner;
  }
  std::span<const ClientDrawTime> times() const { return times_; }

 private:
  ClientDrawTime& EntryOf(const std::optional<uint32_t>& owner);
  void Charge();

  Clock clock_;
  std::vector<ClientDrawTime> times_;
  // What each owner's issuing took in the frame drawn before, and scratch for this frame's.
  std::vector<ClientDrawTime> issued_before_;
  std::vector<ClientDrawTime> issued_now_;
  // Of the pass begun last; few owners draw into one.
  std::vector<ClientDrawTime> pass_times_;
  bool running_ = false;
  // The owner's entry while one draws.
  size_t entry_ = 0;
  int64_t since_ = 0;
  int64_t priced_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RENDERER_CLIENT_DRAW_TIMES_H_
