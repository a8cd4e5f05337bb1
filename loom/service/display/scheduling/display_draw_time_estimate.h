#ifndef LOOM_SERVICE_DISPLAY_SCHEDULING_DISPLAY_DRAW_TIME_ESTIMATE_H_
#define LOOM_SERVICE_DISPLAY_SCHEDULING_DISPLAY_DRAW_TIME_ESTIMATE_H_

#include "platform/base/time/time.h"
#include "platform/cc/base/rolling_time_delta_history.h"

namespace loom {

// How long a display needs from its draw to its swap at the given percentile of its recent
// draws, kept between 250 µs and a third of the frame interval; a third of the interval until
// enough draws have been measured.
base::TimeDelta EstimateDisplayDrawTime(const cc::RollingTimeDeltaHistory& draw_time_history,
                                        base::TimeDelta interval, double percentile);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SCHEDULING_DISPLAY_DRAW_TIME_ESTIMATE_H_
