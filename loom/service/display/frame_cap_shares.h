#ifndef LOOM_SERVICE_DISPLAY_FRAME_CAP_SHARES_H_
#define LOOM_SERVICE_DISPLAY_FRAME_CAP_SHARES_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "loom/service/display/max_min_shares.h"

namespace loom {

// One frame's allowance of a renderer cap, a number of operations and of pixels, shared among
// the clients whose passes the frame draws. The browser's own passes (no client) are served
// first; then what is left is divided among the clients max-min (max_min_shares.h), as the
// aggregator divides the display's cost capacity. What no share holds goes to whoever asks
// first.
// The division depends only on the demands, never on the order they were added in.
class FrameCapShares {
 public:
  using Client = std::optional<uint32_t>;
  struct Amount {
    int64_t operations = 0;
    int64_t pixels = 0;
  };

  FrameCapShares();
  FrameCapShares(const FrameCapShares&) = delete;
  FrameCapShares& operator=(const FrameCapShares&) = delete;
  ~FrameCapShares();

  // Forgets the last frame's demands and shares; `total` is this frame's allowance.
  void Reset(Amount total);
  // Adds to what `client` may ask for this frame.
  void AddDemand(const Client& client, Amount demand);
  // Shares the allowance among the demands added since Reset.
  void Divide();
  // Takes `amount` from `client`'s share, and what exceeds it from what no share holds; false,
  // taking nothing, when the two together do not hold it.
  [[nodiscard]] bool Spend(const Client& client, Amount amount);
  // What Spend took since Reset.
  Amount spent() const { return spent_; }

 private:
  struct Entry {
    Client client;
    Amount demand;
    Amount share;
  };

  Entry* Find(const Client& client);
  // Gives each entry its share of `total` in the dimension `member`; returns what is left.
  int64_t DivideOne(int64_t total, int64_t Amount::*member);

  Amount total_;
  // By client, the browser first; kept across frames, as this runs every frame.
  std::vector<Entry> entries_;
  // Scratch of DivideOne.
  std::vector<MaxMinClaim> claims_;
  std::vector<MaxMinClaim*> claim_pointers_;
  Amount unshared_;
  Amount spent_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_FRAME_CAP_SHARES_H_
