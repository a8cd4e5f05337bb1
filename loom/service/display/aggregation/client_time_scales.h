#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_CLIENT_TIME_SCALES_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_CLIENT_TIME_SCALES_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// The entry of `client` in a short list, added when missing.
inline ClientDrawTime& EntryOfClient(std::vector<ClientDrawTime>& times,
                                     const std::optional<uint32_t>& client) {
  auto it = std::find_if(times.begin(), times.end(),
                         [&](const ClientDrawTime& time) { return time.client == client; });
  return it != times.end() ? *it : times.emplace_back(ClientDrawTime{.client = client});
}

// Shares `nanoseconds` among `owners` as their own nanoseconds weigh (evenly where those are all
// nothing), calling `charge(owner, share)` for each.
template <typename Charge>
void ShareNanoseconds(std::span<const ClientDrawTime> owners, int64_t nanoseconds,
                      Charge&& charge) {
  if (owners.empty() || nanoseconds <= 0) return;
  double weighed = 0;
  for (const ClientDrawTime& owner : owners)
    weighed += static_cast<double>(std::max<int64_t>(owner.nanoseconds, 0));
  for (const ClientDrawTime& owner : owners) {
    const double part =
        weighed > 0 ? static_cast<double>(std::max<int64_t>(owner.nanoseconds, 0)) / weighed
                    : 1.0 / static_cast<double>(owners.size());
    charge(owner.client, static_cast<int64_t>(part * static_cast<double>(nanoseconds)));
  }
}

// What a unit of each client's content takes the output to draw, measured and carried across
// frames. Units are priced as nanoseconds of the output's time, by weights fitted on a faster
// machine than many: honest pages take up to about kToleratedNanosecondsPerUnit a unit (the
// example's clients on GL on two CPUs, 1.3 to 4.1), and a debug build or a busy machine slows
// every client alike. A client whose unit takes longer than both that and kTimesTheTypical times
// the display's typical other content (the median rate of the others, the browser's included; a
// wall clock on a busy machine varies that much), because its shapes are ones the price does not
// foresee, is charged its price as many times over as its unit takes longer; one within is
// charged its price, which also bounds what a frame never measured may cost. A client each of
// whose last kSteadyDrawings drawings also took longer than kAllowedNanosecondsPerDrawing, so
// long that the others' frames wait for it, is charged at least its price and all the time past
// both that its least slow drawing of them took, in units of the typical content's time: far
// beyond them, its real time (the frames in which it is held count with the drawing before). One
// slow drawing, the first with its programs to make or one preempted, does not make it, and below
// the allowance a small client's fixed costs, which no price follows and a debug build
// multiplies, never make a client look slow. Holding honest clients of an overloaded display in
// turn would cost each a pass of its own and slow the display further.
class ClientTimeScales {
 public:
  // Scales are in sixteenths.
  static constexpr int64_t kOne = 16;
  static constexpr int64_t kMostScale = 64 * kOne;
  static constexpr double kToleratedNanosecondsPerUnit = 4.0;
  static constexpr double kTimesTheTypical = 3.0;
  // Half a frame at 60 Hz.
  static constexpr double kAllowedNanosecondsPerDrawing = 8'000'000;
  static constexpr size_t kSteadyDrawings = 4;
  // Less than this of a client's drawing, in units over the frames counted, is too little to
  // tell a rate by: fixed costs that no price follows fill it.
  static constexpr int64_t kLeastCompared = 200'000;
  // Frames drawn without a client before what it drew is forgotten: ten seconds at 60 Hz.
  static constexpr uint64_t kForgottenAfterFrames = 600;

  ClientTimeScales();
  ClientTimeScales(const ClientTimeScales&) = delete;
  ClientTimeScales& operator=(const ClientTimeScales&) = delete;
  ~ClientTimeScales();

  // What the output took to draw a frame, in which the `held` clients (sorted) were shown as
  // they were last drawn.
  void Report(std::span<const ClientDrawTime> times, std::span<const uint32_t> held = {});
  // In sixteenths; kOne for a client not measured.
  int64_t ScaleOf(uint32_t client) const;
  // What `priced` units of the client's content are charged.
  int64_t Charge(uint32_t client, int64_t priced) const;
  // How many frames were reported: the scales change only with a report.
  uint64_t reports() const { return reports_; }
  size_t measured_count_for_testing() const { return measured_.size(); }

 private:
  struct Measured {
    int64_t nanoseconds = 0;
    int64_t priced = 0;
    int64_t scale = kOne;
    uint64_t reported = 0;
    // The last drawings, each whole: a ring, `drawn` of them told in all.
    std::array<ClientDrawTime, kSteadyDrawings> last{};
    uint64_t drawn = 0;
  };
  static double RateOf(const Measured& measured);
  // The charge past the allowance that the least slow of its last drawings tells, over its price.
  static double SteadyExcess(const Measured& measured, double tolerated, double typical);
  void Rescale();

  // Each decaying as its client draws, so that what it drew lately counts most.
  base::flat_map<std::optional<uint32_t>, Measured> measured_;
  std::vector<double> rates_scratch_;
  uint64_t reports_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_CLIENT_TIME_SCALES_H_
