#ifndef LOOM_SERVICE_FRAME_SINKS_VSYNC_PARAMETER_LISTENER_H_
#define LOOM_SERVICE_FRAME_SINKS_VSYNC_PARAMETER_LISTENER_H_

#include "loom/privileged/wire/vsync_parameter_observer.weft.h"
#include "platform/base/time/time.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/remote.h"

namespace loom {

// Relays a display's vsync parameters to one browser-side observer, leaving out updates whose
// timebase differs from the last one sent only by jitter. Compositor thread only.
class VSyncParameterListener {
 public:
  // Timebases closer than this to the last one sent, on the same interval, are jitter.
  static constexpr base::TimeDelta kMaxTimebaseSkew = base::Microseconds(25);

  explicit VSyncParameterListener(weft::PendingRemote<wire::VSyncParameterObserver> observer);
  VSyncParameterListener(const VSyncParameterListener&) = delete;
  VSyncParameterListener& operator=(const VSyncParameterListener&) = delete;
  ~VSyncParameterListener();

  void OnVSyncParametersUpdated(base::TimeTicks timebase, base::TimeDelta interval);

 private:
  bool ShouldSendUpdate(base::TimeTicks timebase, base::TimeDelta interval);

  weft::Remote<wire::VSyncParameterObserver> observer_;
  base::TimeDelta sent_interval_;
  // The timebase of the last update sent, taken modulo its interval.
  base::TimeTicks sent_phase_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_VSYNC_PARAMETER_LISTENER_H_
