#ifndef PLATFORM_POWER_SCHEDULER_POWER_MODE_H_
#define PLATFORM_POWER_SCHEDULER_POWER_MODE_H_

namespace power_scheduler {

// What a voter says the process is busy with. The values are shared with the arbiter outside
// this process and must not change.
enum class PowerMode {
  kVideoPlayback = 7,
  kAnimation = 11,
};

}  // namespace power_scheduler

#endif  // PLATFORM_POWER_SCHEDULER_POWER_MODE_H_
