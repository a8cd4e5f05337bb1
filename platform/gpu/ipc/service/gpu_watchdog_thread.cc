/*
 * Sets up the watchdog's record from a name and a starting background state; construction starts
 * no thread.
 */
#include "platform/gpu/ipc/service/gpu_watchdog_thread.h"

namespace gpu {

std::unique_ptr<GpuWatchdogThread> GpuWatchdogThread::Create(bool start_backgrounded,
                                                             const std::string& thread_name) {
  // The constructor is private, so std::make_unique could not call it, while this static member
  // can.
  return std::unique_ptr<GpuWatchdogThread>(new GpuWatchdogThread(start_backgrounded, thread_name));
}

GpuWatchdogThread::GpuWatchdogThread(bool start_backgrounded, const std::string& thread_name)
    : thread_name_(thread_name), backgrounded_(start_backgrounded) {}

GpuWatchdogThread::~GpuWatchdogThread() = default;

}  // namespace gpu
