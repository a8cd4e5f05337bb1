/*
 * Pairs a recency-ordered list with a map from each context to its list node, so Use, Remove and
 * TakeOverBound reach an entry without walking the list. The byte total is adjusted whenever an
 * entry is added, resized or removed.
 */
#include "loom/service/display_embedder/converted_copies.h"

namespace loom {

ConvertedCopies::ConvertedCopies(size_t max_bytes) : max_bytes_(max_bytes) {}

ConvertedCopies::~ConvertedCopies() = default;

void ConvertedCopies::Use(ImageContextImpl* context, size_t bytes, uint64_t frame) {
  auto [position, added] = positions_.try_emplace(context);
  if (added) {
    position->second = by_use_.insert(by_use_.end(), Entry{context, bytes, frame});
    bytes_ += bytes;
    return;
  }
  Entry& entry = *position->second;
  bytes_ = bytes_ - entry.bytes + bytes;
  entry.bytes = bytes;
  entry.frame = frame;
  // Relinks the node in place, so the iterator held in positions_ stays valid.
  by_use_.splice(by_use_.end(), by_use_, position->second);
}

void ConvertedCopies::Remove(ImageContextImpl* context) {
  auto position = positions_.find(context);
  if (position == positions_.end()) return;
  bytes_ -= position->second->bytes;
  by_use_.erase(position->second);
  positions_.erase(position);
}

void ConvertedCopies::TakeOverBound(uint64_t frame, std::vector<ImageContextImpl*>* dropped) {
  dropped->clear();
  // With no entries bytes_ is 0, which cannot exceed the bound, so front() is never read on an
  // empty list.
  while (bytes_ > max_bytes_ && by_use_.front().frame != frame) {
    ImageContextImpl* oldest = by_use_.front().context;
    dropped->push_back(oldest);
    Remove(oldest);
  }
}

}  // namespace loom
