#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_CLIENT_TIME_SCALES_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_CLIENT_TIME_SCALES_H_

#include <cstdint>
#include <optional>
#include <span>

#include "platform/base/containers/flat_map.h"

namespace loom {

// What drawing one client's content took the output in a frame, and what that content is priced
// at in the units of client_frame_cost.
struct ClientDrawTime {
  // None: the browser's content and the display's own.
  std::optional<uint32_t> client;
  int64_t nanoseconds = 0;
  int64_t priced = 0;
};

// How much dearer a unit of each client's content is to draw than a unit of everything else the
// output draws, measured and carried across frames. A client whose unit takes at least twice as
// long is charged that many times its price, so that a shape the price does not foresee costs
// its client the time it takes, on whatever machine and output; within that, prices stand.
// Against the rest of the display rather than a fixed rate: a slow machine or a busy one slows
// every client alike and charges none.
class ClientTimeScales {
 public:
  // Scales are in sixteenths.
  static constexpr int64_t kOne = 16;
  static constexpr int64_t kLeastScaled = 2 * kOne;
  static constexpr int64_t kMostScale = 64 * kOne;
  // Less than this of a client's drawing, in units, or of the rest, in units or nanoseconds, is
  // too little to compare.
  static constexpr int64_t kLeastCompared = 200'000;
  static constexpr int64_t kLeastBaseline = 20'000;

  ClientTimeScales();
  ClientTimeScales(const ClientTimeScales&) = delete;
  ClientTimeScales& operator=(const ClientTimeScales&) = delete;
  ~ClientTimeScales();

  // What the output took to draw a frame.
  void Report(std::span<const ClientDrawTime> times);
  // In sixteenths; kOne for a client not measured.
  int64_t ScaleOf(uint32_t client) const;
  // What `priced` units of the client's content are charged.
  int64_t Charge(uint32_t client, int64_t priced) const;
  size_t measured_count_for_testing() const { return measured_.size(); }

 private:
  struct Measured {
    int64_t nanoseconds = 0;
    int64_t priced = 0;
    int64_t scale = kOne;
  };
  void Rescale();

  // Each kept decaying, so that what a client drew lately counts most and a gone client goes.
  base::flat_map<std::optional<uint32_t>, Measured> measured_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_CLIENT_TIME_SCALES_H_
