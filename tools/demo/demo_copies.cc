/*
 * Keeps each callback under a rising id until it is answered or cancelled, while a separate list
 * holds the ids no frame has taken yet.
 */
#include "tools/demo/demo_copies.h"

#include <algorithm>
#include <utility>

namespace loom::demo {

uint64_t PendingCopies::Add(Callback on_copy) {
  const uint64_t id = next_id_++;
  callbacks_.emplace(id, std::move(on_copy));
  unsent_.push_back(id);
  return id;
}

std::vector<uint64_t> PendingCopies::TakeUnsent() { return std::exchange(unsent_, {}); }

void PendingCopies::Cancel(uint64_t id) {
  callbacks_.erase(id);
  std::erase(unsent_, id);
}

void PendingCopies::Answer(uint64_t id, const Image& image) {
  const auto found = callbacks_.find(id);
  if (found == callbacks_.end()) return;
  // Taken out before it runs, so a callback that adds or cancels requests does not disturb this
  // entry.
  const Callback callback = std::move(found->second);
  callbacks_.erase(found);
  if (callback) callback(image);
}

}  // namespace loom::demo
