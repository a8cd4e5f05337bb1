/*
 * Reports one fixed refresh for any window; the handle is not kept. The callback form is built on
 * the direct one, and both follow a single process-wide flag, so a test that turns it off affects
 * every provider until it is turned on again.
 */
#include "platform/win/vsync_provider_win.h"

#include <atomic>
#include <utility>

namespace gl {
namespace {

// Relaxed access is enough because no other data is published through this flag.
std::atomic<bool> g_parameters_available{true};

}  // namespace

VSyncProviderWin::VSyncProviderWin(HWND window) {}

VSyncProviderWin::~VSyncProviderWin() = default;

void VSyncProviderWin::GetVSyncParameters(UpdateVSyncCallback callback) {
  base::TimeTicks timebase;
  base::TimeDelta interval;
  // The result is not needed: when nothing is available the callback still runs, before this
  // returns, with the default zero values.
  GetVSyncParametersIfAvailable(&timebase, &interval);
  std::move(callback).Run(timebase, interval);
}

bool VSyncProviderWin::GetVSyncParametersIfAvailable(base::TimeTicks* timebase,
                                                     base::TimeDelta* interval) {
  if (!g_parameters_available.load(std::memory_order_relaxed)) return false;
  *timebase = base::TimeTicks();
  *interval = kInterval;
  return true;
}

bool VSyncProviderWin::SupportGetVSyncParametersIfAvailable() const { return true; }

bool VSyncProviderWin::IsHWClock() const { return false; }

// static
void VSyncProviderWin::SetParametersAvailableForTesting(bool available) {
  g_parameters_available.store(available, std::memory_order_relaxed);
}

}  // namespace gl
