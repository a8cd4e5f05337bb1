/*
 * Moves the reading of large client messages off the sequence they arrive on. A caller gets the
 * client's shared sequence from For() and passes it with the receiver and implementation to the
 * overload for its interface; both overloads end in one template that installs a capturing reader.
 * The map holds sequences weakly, so the callers' shared pointers decide how long each lives.
 */
#include "loom/service/frame_sinks/large_frame_reading.h"

#include <memory>
#include <utility>

#include "platform/base/task/thread_pool.h"
#include "platform/weft/off_sequence_reader.h"

namespace loom {

namespace {

template <typename Interface, typename Capture>
void ReadElsewhere(weft::Receiver<Interface>& receiver, Interface* impl,
                   const std::shared_ptr<const ClientReadingSequences::Sequence>& sequence) {
  if (!receiver || !sequence) return;
  receiver.ReadLargeRequestsOn(*sequence, kLargeFrameMessageBytes,
                               std::make_shared<weft::CapturingReader<Interface, Capture>>(impl));
}

}  // namespace

ClientReadingSequences::ClientReadingSequences() = default;
ClientReadingSequences::~ClientReadingSequences() = default;

std::shared_ptr<const ClientReadingSequences::Sequence> ClientReadingSequences::For(
    uint32_t client_id) {
  if (!base::ThreadPoolInstance::Get()) return nullptr;
  // Sweeping on each call keeps clients that are gone from piling up, and must come before the
  // reference into the map is taken.
  std::erase_if(sequences_, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<const Sequence>& known = sequences_[client_id];
  // An entry just created is empty, so its lock gives null and a sequence is made.
  if (std::shared_ptr<const Sequence> sequence = known.lock()) return sequence;
  auto sequence = std::make_shared<const Sequence>(base::ThreadPool::CreateSequencedTaskRunner({}));
  known = sequence;
  return sequence;
}

void ReadLargeFramesElsewhere(
    weft::Receiver<wire::CompositorFrameSink>& receiver, wire::CompositorFrameSink* impl,
    const std::shared_ptr<const ClientReadingSequences::Sequence>& sequence) {
  ReadElsewhere<wire::CompositorFrameSink, wire::CompositorFrameSinkCapture>(receiver, impl,
                                                                             sequence);
}

void ReadLargeFramesElsewhere(
    weft::Receiver<wire::FrameSinkBundle>& receiver, wire::FrameSinkBundle* impl,
    const std::shared_ptr<const ClientReadingSequences::Sequence>& sequence) {
  ReadElsewhere<wire::FrameSinkBundle, wire::FrameSinkBundleCapture>(receiver, impl, sequence);
}

}  // namespace loom
