#ifndef PLATFORM_GFX_VSYNC_PROVIDER_H_
#define PLATFORM_GFX_VSYNC_PROVIDER_H_

#include "platform/base/callback.h"
#include "platform/base/time/time.h"

namespace gfx {

// Reports when a display refreshes: a timebase (some past refresh) and the interval.
class VSyncProvider {
 public:
  using UpdateVSyncCallback =
      base::OnceCallback<void(base::TimeTicks timebase, base::TimeDelta interval)>;

  virtual ~VSyncProvider() = default;

  // Runs `callback` once the parameters are known, possibly later and on this sequence.
  virtual void GetVSyncParameters(UpdateVSyncCallback callback) = 0;
  // The parameters at once, when the provider can answer synchronously; false otherwise.
  virtual bool GetVSyncParametersIfAvailable(base::TimeTicks* timebase,
                                             base::TimeDelta* interval) = 0;
  virtual bool SupportGetVSyncParametersIfAvailable() const = 0;
  // Whether the timebase comes from the display's hardware clock.
  virtual bool IsHWClock() const = 0;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_VSYNC_PROVIDER_H_
