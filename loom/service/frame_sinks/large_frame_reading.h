#ifndef LOOM_SERVICE_FRAME_SINKS_LARGE_FRAME_READING_H_
#define LOOM_SERVICE_FRAME_SINKS_LARGE_FRAME_READING_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "loom/public/wire/frame_sink_bundle.weft.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/weft/receiver.h"

namespace loom {

// A client message this large (a frame of some 10,000 quads) is validated and read on a
// sequence of the sink's own, not on the compositor thread: reading a frame of any size would
// otherwise hold up every display for as long as it takes. Smaller ones are read inline, which
// costs less than the hop.
inline constexpr size_t kLargeFrameMessageBytes = size_t{1} << 20;

// The pool sequence on which one client's large messages are read, shared by all its sinks
// and bundles: a client's frames are read one at a time, so that a client with many sinks takes
// at most one of the pool's threads.
class ClientReadingSequences {
 public:
  using Sequence = base::scoped_refptr<base::SequencedTaskRunner>;

  ClientReadingSequences();
  ClientReadingSequences(const ClientReadingSequences&) = delete;
  ClientReadingSequences& operator=(const ClientReadingSequences&) = delete;
  ~ClientReadingSequences();

  // The client's sequence, made on first use; it lasts while a holder keeps it. Null where the
  // process has no thread pool: messages are then read where they arrive.
  [[nodiscard]] std::shared_ptr<const Sequence> For(uint32_t client_id);

 private:
  std::map<uint32_t, std::weak_ptr<const Sequence>> sequences_;
};

// Has the large messages of a client's pipe read on `sequence` (null: where they arrive); the
// calls they make still reach `impl` on this sequence, in their turn.
void ReadLargeFramesElsewhere(weft::Receiver<wire::CompositorFrameSink>& receiver,
                              wire::CompositorFrameSink* impl,
                              const std::shared_ptr<const ClientReadingSequences::Sequence>& sequence);
void ReadLargeFramesElsewhere(weft::Receiver<wire::FrameSinkBundle>& receiver,
                              wire::FrameSinkBundle* impl,
                              const std::shared_ptr<const ClientReadingSequences::Sequence>& sequence);

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_LARGE_FRAME_READING_H_
