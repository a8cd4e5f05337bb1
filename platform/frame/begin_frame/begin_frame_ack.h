#ifndef PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_ACK_H_
#define PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_ACK_H_

#include <cstdint>

#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/begin_frame_id.h"

namespace loom {

// An observer's answer to a begin frame: which frame it answers and whether it produced damage.
struct BeginFrameAck {
  BeginFrameAck() = default;
  BeginFrameAck(uint64_t source_id, uint64_t sequence_number, bool has_damage,
                int64_t trace_id = -1)
      : frame_id(source_id, sequence_number), trace_id(trace_id), has_damage(has_damage) {}
  // Answers `args`, carrying their trace id.
  BeginFrameAck(const BeginFrameArgs& args, bool has_damage)
      : frame_id(args.frame_id), trace_id(args.trace_id), has_damage(has_damage) {}

  // An ack with damage for the first frame of a hand-ticked source, for frames that answer no
  // real begin frame.
  static BeginFrameAck CreateManualAckWithDamage() {
    return BeginFrameAck(BeginFrameArgs::kManualSourceId, BeginFrameArgs::kStartingFrameNumber,
                         true);
  }

  friend bool operator==(const BeginFrameAck&, const BeginFrameAck&) = default;

  BeginFrameId frame_id;
  int64_t trace_id = -1;
  bool has_damage = false;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_ACK_H_
