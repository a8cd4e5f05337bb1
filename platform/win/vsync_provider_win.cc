#include "platform/win/vsync_provider_win.h"

#include <utility>

namespace gl {

VSyncProviderWin::VSyncProviderWin(HWND window) {}

VSyncProviderWin::~VSyncProviderWin() = default;

void VSyncProviderWin::GetVSyncParameters(UpdateVSyncCallback callback) {
  base::TimeTicks timebase;
  base::TimeDelta interval;
  GetVSyncParametersIfAvailable(&timebase, &interval);
  std::move(callback).Run(timebase, interval);
}

bool VSyncProviderWin::GetVSyncParametersIfAvailable(base::TimeTicks* timebase,
                                                     base::TimeDelta* interval) {
  *timebase = base::TimeTicks();
  *interval = kInterval;
  return true;
}

bool VSyncProviderWin::SupportGetVSyncParametersIfAvailable() const { return true; }

bool VSyncProviderWin::IsHWClock() const { return false; }

}  // namespace gl
