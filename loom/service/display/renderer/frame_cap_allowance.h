#ifndef LOOM_SERVICE_DISPLAY_RENDERER_FRAME_CAP_ALLOWANCE_H_
#define LOOM_SERVICE_DISPLAY_RENDERER_FRAME_CAP_ALLOWANCE_H_

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace loom {

// One frame's allowance of a renderer cap, a number of operations and of pixels, for each
// client whose passes the frame draws, the browser's own (no client) among them. Every client
// has the whole allowance to itself: however much others ask, a page is drawn beside them as it
// is alone, and how often a client that asks much is drawn at all is the aggregator's to decide.
class FrameCapAllowance {
 public:
  using Client = std::optional<uint32_t>;
  struct Amount {
    int64_t operations = 0;
    int64_t pixels = 0;
  };

  FrameCapAllowance();
  FrameCapAllowance(const FrameCapAllowance&) = delete;
  FrameCapAllowance& operator=(const FrameCapAllowance&) = delete;
  ~FrameCapAllowance();

  // Forgets what the last frame spent; `per_client` is what each client may spend this frame.
  void Reset(Amount per_client);
  // Takes `amount` from what `client` may still spend this frame; false, taking nothing, when
  // it does not hold it.
  [[nodiscard]] bool Spend(const Client& client, Amount amount);
  // What Spend took since Reset, all clients together.
  Amount spent() const { return spent_; }

 private:
  Amount per_client_;
  // What each client spent, by client; kept across frames, as this runs every frame.
  std::vector<std::pair<Client, Amount>> spent_by_client_;
  Amount spent_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RENDERER_FRAME_CAP_ALLOWANCE_H_
