#ifndef LOOM_SERVICE_FRAME_SINKS_LARGE_FRAME_READING_H_
#define LOOM_SERVICE_FRAME_SINKS_LARGE_FRAME_READING_H_

#include <cstddef>

#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "loom/public/wire/frame_sink_bundle.weft.h"
#include "platform/weft/receiver.h"

namespace loom {

// A client message this large (a frame of some 10,000 quads) is validated and read on a
// sequence of the sink's own, not on the compositor thread: reading a frame of any size would
// otherwise hold up every display for as long as it takes. Smaller ones are read inline, which
// costs less than the hop.
inline constexpr size_t kLargeFrameMessageBytes = size_t{1} << 20;

// Has the large messages of a client's pipe read elsewhere, where the process has a thread
// pool; the calls they make still reach `impl` on this sequence, in their turn.
void ReadLargeFramesElsewhere(weft::Receiver<wire::CompositorFrameSink>& receiver,
                              wire::CompositorFrameSink* impl);
void ReadLargeFramesElsewhere(weft::Receiver<wire::FrameSinkBundle>& receiver,
                              wire::FrameSinkBundle* impl);

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_LARGE_FRAME_READING_H_
