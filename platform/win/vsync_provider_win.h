#ifndef PLATFORM_WIN_VSYNC_PROVIDER_WIN_H_
#define PLATFORM_WIN_VSYNC_PROVIDER_WIN_H_

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/gfx/vsync_provider.h"
#include "platform/win/windef.h"

namespace gl {

// The refresh of the display a window is on: the window system's 60 Hz with a timebase at zero.
class LOOM_PLATFORM_EXPORT VSyncProviderWin : public gfx::VSyncProvider {
 public:
  static constexpr base::TimeDelta kInterval = base::Microseconds(16666);

  explicit VSyncProviderWin(HWND window);
  ~VSyncProviderWin() override;

  void GetVSyncParameters(UpdateVSyncCallback callback) override;
  bool GetVSyncParametersIfAvailable(base::TimeTicks* timebase, base::TimeDelta* interval) override;
  bool SupportGetVSyncParametersIfAvailable() const override;
  bool IsHWClock() const override;

  // Whether the window system tells the refresh at all, process-wide; true until a test says
  // otherwise.
  static void SetParametersAvailableForTesting(bool available);
};

}  // namespace gl

#endif  // PLATFORM_WIN_VSYNC_PROVIDER_WIN_H_
