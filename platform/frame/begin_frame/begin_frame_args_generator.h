#ifndef PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_ARGS_GENERATOR_H_
#define PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_ARGS_GENERATOR_H_

#include <cstdint>

#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/begin_frame_source.h"

namespace loom {

// Turns the ticks of a clock or of vsync into begin-frame args. The first frame gets sequence
// number 1; each later one advances by the number of whole intervals since the previous frame
// (at least one), so frames skipped between ticks show as gaps in the sequence.
class LOOM_PLATFORM_EXPORT BeginFrameSource::BeginFrameArgsGenerator {
 public:
  BeginFrameArgsGenerator() = default;
  BeginFrameArgsGenerator(const BeginFrameArgsGenerator&) = delete;
  BeginFrameArgsGenerator& operator=(const BeginFrameArgsGenerator&) = delete;

  // NORMAL args for the frame starting at `frame_time`, due at `deadline`, moved earlier by the
  // dynamic offset when one is set.
  BeginFrameArgs GenerateBeginFrameArgs(uint64_t source_id, base::TimeTicks frame_time,
                                        base::TimeTicks deadline, base::TimeDelta interval);

  // Held weakly; null clears it.
  void set_dynamic_begin_frame_deadline_offset_source(
      const DynamicBeginFrameDeadlineOffsetSource* offset_source);

 private:
  uint64_t NextSequenceNumber(base::TimeTicks frame_time, base::TimeDelta interval) const;

  base::WeakPtr<const DynamicBeginFrameDeadlineOffsetSource> offset_source_;
  uint64_t last_sequence_number_ = BeginFrameArgs::kInvalidFrameNumber;
  base::TimeTicks last_frame_time_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_ARGS_GENERATOR_H_
