/*
 * Decides which of two versions of an embedding is newer, and hashes and prints the id. Age is a
 * partial order: two ids may differ with neither being newer, unlike operator<=>, which ranks any
 * pair. Both hashes run over the same serialized bytes, so a field left out there would drop out
 * of both.
 */
#include "platform/frame/ids/local_surface_id.h"

#include <array>
#include <span>

#include "platform/base/hash/hash.h"
#include "platform/base/strings/stringprintf.h"

namespace loom {

namespace {

// The id as 24 bytes in a fixed (little-endian) order, independent of the host's layout.
std::array<uint8_t, 24> Serialize(const LocalSurfaceId& id) {
  std::array<uint8_t, 24> bytes{};
  size_t offset = 0;
  auto put = [&](uint64_t value, size_t width) {
    // Lowest byte first: 0x0102 with width 4 becomes 02 01 00 00. The widths passed below must add
    // up to the array's 24 bytes.
    for (size_t i = 0; i < width; ++i) bytes[offset++] = static_cast<uint8_t>(value >> (8 * i));
  };
  put(id.parent_sequence_number(), 4);
  put(id.child_sequence_number(), 4);
  put(id.embed_token().GetHighForSerialization(), 8);
  put(id.embed_token().GetLowForSerialization(), 8);
  return bytes;
}

}  // namespace

bool LocalSurfaceId::IsNewerThan(const LocalSurfaceId& other) const {
  if (embed_token_ != other.embed_token_) return false;
  const bool parent_not_older = parent_sequence_number_ >= other.parent_sequence_number_;
  const bool child_not_older = child_sequence_number_ >= other.child_sequence_number_;
  const bool some_newer = parent_sequence_number_ > other.parent_sequence_number_ ||
                          child_sequence_number_ > other.child_sequence_number_;
  // Comparing (2, 1) with (1, 2) fails on the child number, and the reverse fails on the parent
  // number, so both directions give false.
  return parent_not_older && child_not_older && some_newer;
}

bool LocalSurfaceId::IsSameOrNewerThan(const LocalSurfaceId& other) const {
  // Not the negation of the reverse test: for unrelated ids both directions are false.
  return *this == other || IsNewerThan(other);
}

size_t LocalSurfaceId::hash() const {
  const auto bytes = Serialize(*this);
  return base::FastHash(std::span<const uint8_t>(bytes));
}

uint64_t LocalSurfaceId::persistent_hash() const {
  const auto bytes = Serialize(*this);
  return base::PersistentHash(std::span<const uint8_t>(bytes));
}

std::string LocalSurfaceId::ToString() const {
  return base::StringPrintf("LocalSurfaceId(%u, %u, %s)", parent_sequence_number_,
                            child_sequence_number_, embed_token_.ToString().c_str());
}

std::ostream& operator<<(std::ostream& out, const LocalSurfaceId& id) {
  return out << id.ToString();
}

}  // namespace loom
