#ifndef LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_OBSERVER_H_
#define LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_OBSERVER_H_

#include "loom/service/service_export.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/ids/frame_sink_id.h"

namespace loom {

// Hears what happens to the frame sinks of the frame-sink manager, synchronously, on the
// compositor thread. The manager does not own its observers and never deletes one through
// this interface.
class LOOM_SERVICE_EXPORT FrameSinkObserver {
 public:
  virtual void OnRegisteredFrameSinkId(const FrameSinkId&) {}
  virtual void OnInvalidatedFrameSinkId(const FrameSinkId&) {}
  // The flag tells whether the sink is a display's root sink.
  virtual void OnCreatedCompositorFrameSink(const FrameSinkId&, bool) {}
  virtual void OnDestroyedCompositorFrameSink(const FrameSinkId&) {}
  // Arguments: parent, then child.
  virtual void OnRegisteredFrameSinkHierarchy(const FrameSinkId&, const FrameSinkId&) {}
  virtual void OnUnregisteredFrameSinkHierarchy(const FrameSinkId&, const FrameSinkId&) {}
  virtual void OnFrameSinkDidBeginFrame(const FrameSinkId&, const BeginFrameArgs&) {}
  virtual void OnFrameSinkDidFinishFrame(const FrameSinkId&, const BeginFrameArgs&) {}

 protected:
  ~FrameSinkObserver() = default;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_OBSERVER_H_
