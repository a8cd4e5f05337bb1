#ifndef PLATFORM_GPU_SCOPED_ALLOW_SCHEDULE_GPU_TASK_H_
#define PLATFORM_GPU_SCOPED_ALLOW_SCHEDULE_GPU_TASK_H_

namespace gpu {

// Marks a scope in which the current thread may post GPU work and block on it. Nothing here
// forbids that outside such scopes, so the scope only documents the intent at the call site.
class ScopedAllowScheduleGpuTask {
 public:
  ScopedAllowScheduleGpuTask() = default;
  ScopedAllowScheduleGpuTask(const ScopedAllowScheduleGpuTask&) = delete;
  ScopedAllowScheduleGpuTask& operator=(const ScopedAllowScheduleGpuTask&) = delete;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_SCOPED_ALLOW_SCHEDULE_GPU_TASK_H_
