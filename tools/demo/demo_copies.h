#ifndef TOOLS_DEMO_DEMO_COPIES_H_
#define TOOLS_DEMO_DEMO_COPIES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "tools/demo/demo_image.h"

namespace loom::demo {

// The copies of the display's output asked for and not yet answered. Each result goes to the
// request it answers, and a request given up gets nothing, so a late result never reaches a
// newer request. Lives on the browser thread.
class PendingCopies {
 public:
  using Callback = std::function<void(const Image& image)>;

  // A new request, to go with the next frame; the id names it to its result and to Cancel().
  uint64_t Add(Callback on_copy);
  // Whether a request waits for a frame to go with.
  bool has_unsent() const { return !unsent_.empty(); }
  // The requests that wait for a frame, which now goes with them.
  [[nodiscard]] std::vector<uint64_t> TakeUnsent();
  // Whatever still comes for `id` goes nowhere.
  void Cancel(uint64_t id);
  // Hands `image` to request `id`, once; nothing when it was cancelled or already answered.
  void Answer(uint64_t id, const Image& image);

 private:
  uint64_t next_id_ = 1;
  std::map<uint64_t, Callback> callbacks_;
  std::vector<uint64_t> unsent_;
};

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_COPIES_H_
