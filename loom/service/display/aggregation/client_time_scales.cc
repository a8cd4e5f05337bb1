#include "loom/service/display/aggregation/client_time_scales.h"

#include <algorithm>
#include <limits>

#include "platform/base/numerics/clamped_math.h"

namespace loom {
namespace {

// What a client's drawings before weigh against its new one: about its last four count.
int64_t Decayed(int64_t amount) { return amount - amount / 4; }

}  // namespace

ClientTimeScales::ClientTimeScales() = default;
ClientTimeScales::~ClientTimeScales() = default;

void ClientTimeScales::Report(std::span<const ClientDrawTime> times,
                              std::span<const uint32_t> held) {
  if (times.empty()) return;
  ++reports_;
  for (const ClientDrawTime& time : times) {
    Measured& measured = measured_[time.client];
    const bool was_held = time.client && std::binary_search(held.begin(), held.end(), *time.client);
    // A held client draws nothing: what it drew last stands until it draws again. Drawing done
    // late for what it drew before (nothing priced now) adds to that, undecayed.
    const bool late_for_before = time.priced <= 0 && measured.priced > 0;
    measured.nanoseconds =
        base::ClampAdd(late_for_before ? measured.nanoseconds : Decayed(measured.nanoseconds),
                       std::max<int64_t>(time.nanoseconds, 0));
    if (!late_for_before) {
      measured.priced = base::ClampAdd(Decayed(measured.priced), std::max<int64_t>(time.priced, 0));
    }
    // Held, it shows its last drawing and may draw passes of the next ahead: part of a drawing.
    if ((late_for_before || was_held) && measured.drawn > 0) {
      ClientDrawTime& last = measured.last[(measured.drawn - 1) % kSteadyDrawings];
      last.nanoseconds = base::ClampAdd(last.nanoseconds, std::max<int64_t>(time.nanoseconds, 0));
      last.priced = base::ClampAdd(last.priced, std::max<int64_t>(time.priced, 0));
    } else {
      measured.last[measured.drawn++ % kSteadyDrawings] = time;
    }
    measured.reported = reports_;
  }
  // A client that stopped drawing long ago is gone, or new again.
  base::EraseIf(measured_, [this](const auto& entry) {
    return reports_ - entry.second.reported > kForgottenAfterFrames;
  });
  Rescale();
}

double ClientTimeScales::RateOf(const Measured& measured) {
  return static_cast<double>(measured.nanoseconds) / static_cast<double>(measured.priced);
}

double ClientTimeScales::SteadyExcess(const Measured& measured, double tolerated, double typical) {
  if (measured.drawn < kSteadyDrawings) return 0;
  double least = std::numeric_limits<double>::max();
  for (const ClientDrawTime& drawing : measured.last) {
    const double priced = static_cast<double>(std::max<int64_t>(drawing.priced, 1));
    const double past = static_cast<double>(drawing.nanoseconds) -
                        std::max(priced * tolerated, kAllowedNanosecondsPerDrawing);
    least = std::min(least, std::max(past, 0.0) / (priced * typical));
  }
  return least;
}

void ClientTimeScales::Rescale() {
  // The rates of content drawn enough to tell one, sorted: a client is compared with the
  // typical one of the others, whom a slow machine or build slows too.
  rates_scratch_.clear();
  for (const auto& [client, measured] : measured_) {
    if (measured.priced >= kLeastCompared) rates_scratch_.push_back(RateOf(measured));
  }
  std::sort(rates_scratch_.begin(), rates_scratch_.end());
  for (auto& [client, measured] : measured_) {
    measured.scale = kOne;
    if (!client || measured.priced < kLeastCompared) continue;
    const double rate = RateOf(measured);
    // What a unit of the others' content takes: no less than the weights say.
    double typical = 1.0;
    const size_t others = rates_scratch_.size() - 1;
    if (others > 0) {
      // The lower median of the others: the list without this rate.
      const size_t median = (others - 1) / 2;
      const size_t own =
          static_cast<size_t>(std::lower_bound(rates_scratch_.begin(), rates_scratch_.end(), rate) -
                              rates_scratch_.begin());
      typical = std::max(typical, rates_scratch_[own > median ? median : median + 1]);
    }
    const double tolerated = std::max(kToleratedNanosecondsPerUnit, kTimesTheTypical * typical);
    const double scale =
        std::max(rate / tolerated, 1.0 + SteadyExcess(measured, tolerated, typical)) * kOne;
    measured.scale = static_cast<int64_t>(
        std::clamp(scale, static_cast<double>(kOne), static_cast<double>(kMostScale)));
  }
}

int64_t ClientTimeScales::ScaleOf(uint32_t client) const {
  const auto it = measured_.find(client);
  return it == measured_.end() ? kOne : it->second.scale;
}

int64_t ClientTimeScales::Charge(uint32_t client, int64_t priced) const {
  const int64_t scale = ScaleOf(client);
  if (scale == kOne) return priced;
  const int64_t rest = priced % kOne * scale;
  // Rounded up, so that a client charged a piece at a time is never charged more for the whole:
  // one within the share it claimed stays within it.
  return base::ClampAdd(base::ClampMul(priced / kOne, scale),
                        rest > 0 ? (rest + kOne - 1) / kOne : rest / kOne);
}

}  // namespace loom
