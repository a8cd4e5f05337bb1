/*
 * Describes how swap timings, presentation feedback and GPU fences cross the wire. The first two
 * are plain values: accessors return copies of the fields and Read fills them one by one. A fence
 * is different, because it owns a descriptor that moves from the sender's object to the message
 * and from there to the receiver's object.
 */
#ifndef PLATFORM_GFX_WIRE_PRESENTATION_TRAITS_H_
#define PLATFORM_GFX_WIRE_PRESENTATION_TRAITS_H_

#include <cstdint>

#include "platform/base/memory/scoped_fd.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gfx/swap_result.h"
#include "platform/gfx/wire/presentation.weft-shared.h"
#include "platform/weft/base/time_traits.h"
#include "platform/weft/platform_handle.h"

namespace weft {

template <>
struct StructTraits<gfx::wire::SwapTimingsDataView, gfx::SwapTimings> {
  static base::TimeTicks swap_start(const gfx::SwapTimings& t) { return t.swap_start; }
  static base::TimeTicks swap_end(const gfx::SwapTimings& t) { return t.swap_end; }
  static bool Read(gfx::wire::SwapTimingsDataView data, gfx::SwapTimings* output) {
    // The end is read only if the start could be, so the output is complete only when this returns
    // true.
    return data.ReadSwapStart(&output->swap_start) && data.ReadSwapEnd(&output->swap_end);
  }
};

template <>
struct StructTraits<gfx::wire::PresentationFeedbackDataView, gfx::PresentationFeedback> {
  using Feedback = gfx::PresentationFeedback;
  static base::TimeTicks timestamp(const Feedback& f) { return f.timestamp; }
  static base::TimeDelta interval(const Feedback& f) { return f.interval; }
  static uint32_t flags(const Feedback& f) { return f.flags; }
  static base::TimeTicks available_timestamp(const Feedback& f) { return f.available_timestamp; }
  static base::TimeTicks ready_timestamp(const Feedback& f) { return f.ready_timestamp; }
  static base::TimeTicks latch_timestamp(const Feedback& f) { return f.latch_timestamp; }
  static base::TimeTicks writes_done_timestamp(const Feedback& f) {
    return f.writes_done_timestamp;
  }
  static bool Read(gfx::wire::PresentationFeedbackDataView data, Feedback* output) {
    // Flags are a plain number that cannot fail to read, so they are set even when a later field
    // is refused.
    output->flags = data.flags();
    // Stops at the first time value that fails, which leaves the remaining fields as they were.
    return data.ReadTimestamp(&output->timestamp) && data.ReadInterval(&output->interval) &&
           data.ReadAvailableTimestamp(&output->available_timestamp) &&
           data.ReadReadyTimestamp(&output->ready_timestamp) &&
           data.ReadLatchTimestamp(&output->latch_timestamp) &&
           data.ReadWritesDoneTimestamp(&output->writes_done_timestamp);
  }
};

// The fence's descriptor travels in the handle list.
template <>
struct StructTraits<gfx::wire::GpuFenceHandleDataView, gfx::GpuFenceHandle> {
  // Gives up the descriptor.
  static PlatformHandle owned_handle(gfx::GpuFenceHandle& f) {
    // release() ends the scoped owner's hold on the descriptor. Without it the temporary would
    // close the descriptor at the end of this statement, and the message would carry a dead
    // number.
    return PlatformHandle(f.TakeFd().release());
  }
  // Takes the descriptor out of the message, so the new fence is its only owner and a second read
  // would not get it again.
  static bool Read(gfx::wire::GpuFenceHandleDataView data, gfx::GpuFenceHandle* output) {
    *output = gfx::GpuFenceHandle(base::ScopedFD(data.TakeOwnedHandle().ReleaseFD()));
    // A fence without a descriptor is refused, so a successful read gives a usable owner.
    return !output->is_null();
  }
};

}  // namespace weft

#endif  // PLATFORM_GFX_WIRE_PRESENTATION_TRAITS_H_
