#ifndef LOOM_SERVICE_FRAME_SINKS_GPU_VSYNC_BEGIN_FRAME_SOURCE_H_
#define LOOM_SERVICE_FRAME_SINKS_GPU_VSYNC_BEGIN_FRAME_SOURCE_H_

#include <cstdint>

#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/begin_frame_args_generator.h"
#include "platform/frame/begin_frame/external_begin_frame_source.h"

namespace loom {

class OutputSurface;

// Begin frames on the GPU's vsync signal as the display's output surface reports it, or on every
// other vsync when the display prefers a frame interval of about two vsyncs. Compositor thread
// only.
class GpuVSyncBeginFrameSource : public ExternalBeginFrameSource,
                                 public ExternalBeginFrameSourceClient {
 public:
  // `output_surface` must outlive this source.
  GpuVSyncBeginFrameSource(uint32_t restart_id, OutputSurface* output_surface);
  GpuVSyncBeginFrameSource(const GpuVSyncBeginFrameSource&) = delete;
  GpuVSyncBeginFrameSource& operator=(const GpuVSyncBeginFrameSource&) = delete;
  ~GpuVSyncBeginFrameSource() override;

  // BeginFrameSource:
  void SetDynamicBeginFrameDeadlineOffsetSource(
      DynamicBeginFrameDeadlineOffsetSource* offset_source) override;
  void SetPreferredInterval(base::TimeDelta interval) override;

  // ExternalBeginFrameSource:
  BeginFrameArgs GetMissedBeginFrameArgs(BeginFrameObserver* obs) override;

  // ExternalBeginFrameSourceClient:
  void OnNeedsBeginFrames(bool needs_begin_frames) override;

 private:
  void OnGpuVSync(base::TimeTicks vsync_time, base::TimeDelta vsync_interval);

  OutputSurface* const output_surface_;
  BeginFrameArgsGenerator args_generator_;
  bool run_at_half_refresh_rate_ = false;
  bool skip_next_vsync_ = false;
  base::TimeDelta vsync_interval_ = BeginFrameArgs::DefaultInterval();
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_GPU_VSYNC_BEGIN_FRAME_SOURCE_H_
