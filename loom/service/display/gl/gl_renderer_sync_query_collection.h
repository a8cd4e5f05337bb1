#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SYNC_QUERY_COLLECTION_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SYNC_QUERY_COLLECTION_H_

#include <memory>

#include "loom/service/display/resources/read_lock_fence.h"
#include "platform/base/containers/circular_deque.h"
#include "platform/base/memory/scoped_refptr.h"

namespace gpu::gles2 {
class GLES2Interface;
}

namespace loom {

class SyncQuery;

// Hands out one read-lock fence per drawn frame, backed by a GL commands-completed query that
// is polled rather than waited on. Completed queries are reused; at most 16 frames' queries are
// left pending before the compositor blocks on the oldest one.
class SyncQueryCollection {
 public:
  explicit SyncQueryCollection(gpu::gles2::GLES2Interface* gl);
  SyncQueryCollection(SyncQueryCollection&&);
  SyncQueryCollection& operator=(SyncQueryCollection&&);
  ~SyncQueryCollection();

  // The fence of the frame about to be drawn.
  base::scoped_refptr<ReadLockFence> StartNewFrame();
  // Ends the query of the frame started last and queues it.
  void EndCurrentFrame();

 private:
  base::circular_deque<std::unique_ptr<SyncQuery>> pending_queries_;
  base::circular_deque<std::unique_ptr<SyncQuery>> available_queries_;
  std::unique_ptr<SyncQuery> current_sync_query_;
  gpu::gles2::GLES2Interface* gl_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SYNC_QUERY_COLLECTION_H_
