#ifndef PLATFORM_FRAME_QUADS_SPARE_RENDER_PASSES_H_
#define PLATFORM_FRAME_QUADS_SPARE_RENDER_PASSES_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/frame/quads/compositor_render_pass.h"

namespace loom {

// Client render passes that frames are done with, emptied and kept for the passes of the next
// frames to be read into, from any thread. A client that sends frame after frame of thousands of
// passes would otherwise have each pass, and the storage of its quads and states, allocated on
// the thread that reads its frames and freed on the one that draws them, every frame. What is
// kept is capped, whoever sends what: at most kMostPasses passes, holding at most kMostBytes in
// all. A kept pass keeps its lists' storage and nothing more.
class LOOM_PLATFORM_EXPORT SpareRenderPasses {
 public:
  static constexpr size_t kMostPasses = 10000;
  static constexpr size_t kMostBytes = 16 * 1024 * 1024;

  // The one of the process.
  static SpareRenderPasses& Get();

  SpareRenderPasses();
  SpareRenderPasses(const SpareRenderPasses&) = delete;
  SpareRenderPasses& operator=(const SpareRenderPasses&) = delete;
  ~SpareRenderPasses();

  // A kept pass, emptied to be as a new one; null when none is kept.
  std::unique_ptr<CompositorRenderPass> Take() LOCKS_EXCLUDED(lock_);
  // Keeps what fits of `passes`, with their quads and states as they are, and frees the rest;
  // leaves `passes` empty.
  void Give(std::vector<std::unique_ptr<CompositorRenderPass>>& passes) LOCKS_EXCLUDED(lock_);

  size_t size_for_testing() const LOCKS_EXCLUDED(lock_);
  // What the kept passes hold, as counted against kMostBytes.
  size_t bytes_for_testing() const LOCKS_EXCLUDED(lock_);

 private:
  mutable base::Lock lock_;
  std::vector<std::unique_ptr<CompositorRenderPass>> passes_ GUARDED_BY(lock_);
  size_t bytes_ GUARDED_BY(lock_) = 0;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_SPARE_RENDER_PASSES_H_
