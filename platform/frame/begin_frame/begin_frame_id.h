#ifndef PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_ID_H_
#define PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_ID_H_

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>

namespace loom {

// Names one begin frame: the source that issued it and its position in that source's sequence.
// Sequence numbers start at kStartingFrameNumber; 0 marks an id that names no frame.
struct BeginFrameId {
  static constexpr uint64_t kInvalidFrameNumber = 0;
  static constexpr uint64_t kStartingFrameNumber = 1;

  constexpr BeginFrameId() = default;
  constexpr BeginFrameId(uint64_t source_id, uint64_t sequence_number)
      : source_id(source_id), sequence_number(sequence_number) {}

  constexpr bool IsSequenceValid() const { return sequence_number >= kStartingFrameNumber; }
  // Whether this frame comes later than `previous` in the same source's sequence.
  constexpr bool IsNextInSequenceTo(const BeginFrameId& previous) const {
    return source_id == previous.source_id && sequence_number > previous.sequence_number;
  }

  // "BeginFrameId(source_id, sequence_number)".
  std::string ToString() const;

  // By source id, then sequence number.
  friend constexpr bool operator==(const BeginFrameId&, const BeginFrameId&) = default;
  friend constexpr auto operator<=>(const BeginFrameId&, const BeginFrameId&) = default;

  uint64_t source_id = 0;
  uint64_t sequence_number = kInvalidFrameNumber;
};

std::ostream& operator<<(std::ostream& out, const BeginFrameId& id);

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_ID_H_
