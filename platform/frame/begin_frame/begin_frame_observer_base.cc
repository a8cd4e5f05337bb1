#include "platform/frame/begin_frame/begin_frame_observer_base.h"

namespace loom {

void BeginFrameObserverBase::OnBeginFrame(const BeginFrameArgs& args) {
  // Args may come from a client or the browser; a malformed frame is dropped, not trusted.
  if (!args.IsValid()) return;
  if (args.animate_only && !wants_animate_only_begin_frames_) return;
  if (args.type == BeginFrameArgs::MISSED && !args.IsNewerThan(last_begin_frame_args_)) return;
  if (OnBeginFrameDerivedImpl(args)) last_begin_frame_args_ = args;
}

}  // namespace loom
