/*
 * Holds the one installed monitor in an atomic pointer, which construction and destruction swap in
 * and out.
 */
#include "platform/base/memory/memory_pressure_monitor.h"

#include <atomic>

#include "platform/base/check.h"

namespace base {
namespace {

std::atomic<MemoryPressureMonitor*> g_monitor{nullptr};

}  // namespace

MemoryPressureMonitor* MemoryPressureMonitor::Get() {
  return g_monitor.load(std::memory_order_acquire);
}

MemoryPressureMonitor::MemoryPressureMonitor() {
  MemoryPressureMonitor* expected = nullptr;
  // The swap succeeds only from null, so a second monitor fails the CHECK instead of replacing the
  // first.
  CHECK(g_monitor.compare_exchange_strong(expected, this)) << "a monitor is already installed";
}

MemoryPressureMonitor::~MemoryPressureMonitor() {
  MemoryPressureMonitor* expected = this;
  CHECK(g_monitor.compare_exchange_strong(expected, nullptr));
}

}  // namespace base
