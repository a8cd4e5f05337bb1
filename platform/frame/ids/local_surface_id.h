#ifndef PLATFORM_FRAME_IDS_LOCAL_SURFACE_ID_H_
#define PLATFORM_FRAME_IDS_LOCAL_SURFACE_ID_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/base/unguessable_token.h"

namespace loom {

constexpr uint32_t kInvalidParentSequenceNumber = 0;
constexpr uint32_t kInitialParentSequenceNumber = 1;
constexpr uint32_t kInvalidChildSequenceNumber = 0;
constexpr uint32_t kInitialChildSequenceNumber = 1;

// One version of a surface within its frame sink. The embedder advances the parent sequence
// number, the submitting client the child one; all versions of one embedding share the embed
// token. The default value (all zero) is invalid.
class LOOM_PLATFORM_EXPORT LocalSurfaceId {
 public:
  constexpr LocalSurfaceId() = default;
  LocalSurfaceId(uint32_t parent_sequence_number, uint32_t child_sequence_number,
                 const base::UnguessableToken& embed_token)
      : parent_sequence_number_(parent_sequence_number),
        child_sequence_number_(child_sequence_number),
        embed_token_(embed_token) {}

  // Both numbers non-zero and the token not empty.
  bool is_valid() const {
    return parent_sequence_number_ != kInvalidParentSequenceNumber &&
           child_sequence_number_ != kInvalidChildSequenceNumber && !embed_token_.is_empty();
  }

  uint32_t parent_sequence_number() const { return parent_sequence_number_; }
  uint32_t child_sequence_number() const { return child_sequence_number_; }
  const base::UnguessableToken& embed_token() const { return embed_token_; }

  // True when both ids share the embed token, neither number went back and at least one grew.
  bool IsNewerThan(const LocalSurfaceId& other) const;
  bool IsSameOrNewerThan(const LocalSurfaceId& other) const;

  size_t hash() const;
  // A 32-bit value, the same in every process and run, so that traces of several processes
  // can be joined.
  uint64_t persistent_hash() const;

  // "LocalSurfaceId(parent, child, TOKEN)".
  std::string ToString() const;

  // By parent number, then child number, then the token's high and low halves.
  friend bool operator==(const LocalSurfaceId&, const LocalSurfaceId&) = default;
  friend auto operator<=>(const LocalSurfaceId&, const LocalSurfaceId&) = default;

 private:
  uint32_t parent_sequence_number_ = kInvalidParentSequenceNumber;
  uint32_t child_sequence_number_ = kInvalidChildSequenceNumber;
  base::UnguessableToken embed_token_;
};

std::ostream& operator<<(std::ostream& out, const LocalSurfaceId& id);

struct LocalSurfaceIdHash {
  size_t operator()(const LocalSurfaceId& id) const { return id.hash(); }
};

}  // namespace loom

template <>
struct std::hash<loom::LocalSurfaceId> : loom::LocalSurfaceIdHash {};

#endif  // PLATFORM_FRAME_IDS_LOCAL_SURFACE_ID_H_
