/*
 * Turns the output surface's vsync callbacks into begin frames, and acts as its own client so that
 * the base class's need for frames switches the vsync signal on and off. Each callback either
 * issues a frame or, at half rate, uses up a skip left by the one before. The preferred interval
 * picks the rate, and late observers get a frame worked out from the last args and the clock.
 */
#include "loom/service/frame_sinks/gpu_vsync_begin_frame_source.h"

#include "loom/service/display/output/output_surface.h"
#include "platform/base/bind.h"
#include "platform/base/trace_event/trace_event.h"

namespace loom {
namespace {

// Below twice the vsync interval by this much, a preferred interval still means full rate.
constexpr base::TimeDelta kHalfRateMargin = base::Microseconds(500);

}  // namespace

GpuVSyncBeginFrameSource::GpuVSyncBeginFrameSource(uint32_t restart_id,
                                                   OutputSurface* output_surface)
    : ExternalBeginFrameSource(this, restart_id), output_surface_(output_surface) {
  // The output surface belongs to the display, which dies before this source.
  output_surface_->SetGpuVSyncCallback(
      base::BindRepeating(&GpuVSyncBeginFrameSource::OnGpuVSync, base::Unretained(this)));
}

GpuVSyncBeginFrameSource::~GpuVSyncBeginFrameSource() = default;

void GpuVSyncBeginFrameSource::SetDynamicBeginFrameDeadlineOffsetSource(
    DynamicBeginFrameDeadlineOffsetSource* offset_source) {
  args_generator_.set_dynamic_begin_frame_deadline_offset_source(offset_source);
}

void GpuVSyncBeginFrameSource::SetPreferredInterval(base::TimeDelta interval) {
  // With vsyncs of 16,666 µs the bound is 33,332 - 500 = 32,832 µs, which an interval must exceed
  // for half rate.
  const bool half = vsync_interval_ * 2 - kHalfRateMargin < interval;
  if (half == run_at_half_refresh_rate_) return;
  TRACE_EVENT1("gpu", "GpuVSyncBeginFrameSource::SetPreferredInterval", "run_at_half_refresh_rate",
               half);
  run_at_half_refresh_rate_ = half;
  // A skip left from half rate would otherwise swallow the first vsync at the new rate.
  skip_next_vsync_ = false;
}

BeginFrameArgs GpuVSyncBeginFrameSource::GetMissedBeginFrameArgs(BeginFrameObserver* obs) {
  const base::TimeTicks now = base::TimeTicks::Now();
  base::TimeTicks frame_time = now;
  base::TimeDelta interval = BeginFrameArgs::DefaultInterval();
  bool make_args = true;
  if (!last_begin_frame_args_.interval.is_negative()) {
    interval = last_begin_frame_args_.interval;
    // With the last frame at 0 and now at 41,665 µs, the next tick is 49,998 and the frame starts
    // at 33,332.
    frame_time = now.SnappedToNextTick(last_begin_frame_args_.frame_time, interval) - interval;
    // Within the last frame's own interval the stored args stay, so late observers share one frame
    // id.
    make_args = frame_time > last_begin_frame_args_.frame_time;
  }
  if (make_args) {
    last_begin_frame_args_ = args_generator_.GenerateBeginFrameArgs(
        source_id(), frame_time, frame_time + interval, interval);
  }
  return ExternalBeginFrameSource::GetMissedBeginFrameArgs(obs);
}

void GpuVSyncBeginFrameSource::OnNeedsBeginFrames(bool needs_begin_frames) {
  skip_next_vsync_ = false;
  output_surface_->SetGpuVSyncEnabled(needs_begin_frames);
}

void GpuVSyncBeginFrameSource::OnGpuVSync(base::TimeTicks vsync_time,
                                          base::TimeDelta vsync_interval) {
  // Kept even for a skipped vsync, as the next rate decision compares against it.
  vsync_interval_ = vsync_interval;
  if (skip_next_vsync_) {
    TRACE_EVENT_INSTANT0("gpu", "GpuVSyncBeginFrameSource::OnGpuVSync - skip_vsync",
                         TRACE_EVENT_SCOPE_THREAD);
    skip_next_vsync_ = false;
    return;
  }
  base::TimeDelta interval = vsync_interval;
  if (run_at_half_refresh_rate_) {
    skip_next_vsync_ = true;
    interval = vsync_interval * 2;
  }
  OnBeginFrame(args_generator_.GenerateBeginFrameArgs(source_id(), vsync_time,
                                                      vsync_time + interval, interval));
}

}  // namespace loom
