#include "loom/service/display/aggregation/client_time_scales.h"

#include <algorithm>

#include "platform/base/numerics/clamped_math.h"

namespace loom {
namespace {

// What the frames before weigh against the new one: about the last eight frames count. Rounded
// so that what is left of a client goes to nothing.
int64_t Decayed(int64_t amount) { return amount - (amount + 7) / 8; }

}  // namespace

ClientTimeScales::ClientTimeScales() = default;
ClientTimeScales::~ClientTimeScales() = default;

void ClientTimeScales::Report(std::span<const ClientDrawTime> times) {
  if (times.empty()) return;
  for (auto& [client, measured] : measured_) {
    measured.nanoseconds = Decayed(measured.nanoseconds);
    measured.priced = Decayed(measured.priced);
  }
  for (const ClientDrawTime& time : times) {
    Measured& measured = measured_[time.client];
    measured.nanoseconds =
        base::ClampAdd(measured.nanoseconds, std::max<int64_t>(time.nanoseconds, 0));
    measured.priced = base::ClampAdd(measured.priced, std::max<int64_t>(time.priced, 0));
  }
  // Decayed to nothing: a client that stopped drawing.
  base::EraseIf(measured_, [](const auto& entry) {
    return entry.second.nanoseconds == 0 && entry.second.priced == 0;
  });
  Rescale();
}

void ClientTimeScales::Rescale() {
  int64_t all_nanoseconds = 0;
  int64_t all_priced = 0;
  for (const auto& [client, measured] : measured_) {
    all_nanoseconds = base::ClampAdd(all_nanoseconds, measured.nanoseconds);
    all_priced = base::ClampAdd(all_priced, measured.priced);
  }
  for (auto& [client, measured] : measured_) {
    measured.scale = kOne;
    const int64_t other_nanoseconds = all_nanoseconds - measured.nanoseconds;
    const int64_t other_priced = all_priced - measured.priced;
    // What little the others drew tells their rate high, with the fixed costs in it: it can
    // only charge the client less.
    if (!client || measured.priced < kLeastCompared || other_priced < kLeastBaseline ||
        other_nanoseconds < kLeastBaseline) {
      continue;
    }
    const double ratio = (static_cast<double>(measured.nanoseconds) / measured.priced) /
                         (static_cast<double>(other_nanoseconds) / other_priced);
    const double scale = ratio * kOne;
    if (scale >= kLeastScaled) {
      measured.scale = static_cast<int64_t>(std::min(scale, static_cast<double>(kMostScale)));
    }
  }
}

int64_t ClientTimeScales::ScaleOf(uint32_t client) const {
  const auto it = measured_.find(client);
  return it == measured_.end() ? kOne : it->second.scale;
}

int64_t ClientTimeScales::Charge(uint32_t client, int64_t priced) const {
  const int64_t scale = ScaleOf(client);
  if (scale == kOne) return priced;
  return base::ClampMul(priced / kOne, scale) + priced % kOne * scale / kOne;
}

}  // namespace loom
