#ifndef PLATFORM_GPU_IPC_SERVICE_GPU_WATCHDOG_THREAD_H_
#define PLATFORM_GPU_IPC_SERVICE_GPU_WATCHDOG_THREAD_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/platform_export.h"

namespace gpu {

// Watches a GPU thread for hangs. Here it keeps what it is told (the thread's state and its
// progress reports) and never ends the process: a hang is left for the tests and the
// browser's own timeouts to find. Thread-safe.
class LOOM_PLATFORM_EXPORT GpuWatchdogThread {
 public:
  // `start_backgrounded`: the GPU process starts in the background.
  static std::unique_ptr<GpuWatchdogThread> Create(bool start_backgrounded,
                                                   const std::string& thread_name);

  GpuWatchdogThread(const GpuWatchdogThread&) = delete;
  GpuWatchdogThread& operator=(const GpuWatchdogThread&) = delete;
  ~GpuWatchdogThread();

  void OnInitComplete() { init_complete_ = true; }
  void OnGpuProcessTearDown() { torn_down_ = true; }
  void OnBackgrounded() { backgrounded_ = true; }
  void OnForegrounded() { backgrounded_ = false; }
  // The watched thread made progress.
  void ReportProgress() { progress_reports_.fetch_add(1, std::memory_order_relaxed); }

  const std::string& thread_name() const { return thread_name_; }
  bool init_complete() const { return init_complete_; }
  bool torn_down() const { return torn_down_; }
  bool backgrounded() const { return backgrounded_; }
  uint64_t progress_reports() const { return progress_reports_; }

 private:
  GpuWatchdogThread(bool start_backgrounded, const std::string& thread_name);

  const std::string thread_name_;
  std::atomic<bool> init_complete_{false};
  std::atomic<bool> torn_down_{false};
  std::atomic<bool> backgrounded_;
  std::atomic<uint64_t> progress_reports_{0};
};

}  // namespace gpu

#endif  // PLATFORM_GPU_IPC_SERVICE_GPU_WATCHDOG_THREAD_H_
