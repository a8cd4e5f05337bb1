// The browser's requests about the sinks' surfaces: copies of their output, the dropping of
// pending copies, eviction, and the cache of displays' back buffers.

#include <deque>
#include <utility>
#include <vector>

#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/frame_sinks/root_compositor_frame_sink_impl.h"
#include "loom/service/surfaces/pending_copy_output_request.h"
#include "platform/base/check.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/base/unguessable_token.h"

namespace loom {

void FrameSinkManagerImpl::RequestCopyOfOutput(SurfaceId surface_id, CopyOutputRequestPtr request) {
  TRACE_EVENT0("loom", "FrameSinkManagerImpl::RequestCopyOfOutput");
  CompositorFrameSinkSupport* support = GetFrameSinkForId(surface_id.frame_sink_id());
  // Without a sink the request goes, which answers its requester with an empty result.
  if (!support) return;
  // The default subtree id names the root render pass.
  support->RequestCopyOfOutput(PendingCopyOutputRequest(surface_id.local_surface_id(),
                                                        SubtreeCaptureId(), std::move(request)));
}

void FrameSinkManagerImpl::DiscardPendingCopyOfOutputRequests(BeginFrameSource* source) {
  auto found = begin_frame_sources_.find(source);
  CHECK(found != begin_frame_sources_.end());
  // Every request is taken but one aimed at a surface with both greatest sequence numbers.
  const LocalSurfaceId every_surface(0xFFFFFFFF, 0xFFFFFFFF, base::UnguessableToken());
  std::deque<FrameSinkId> queue = {found->second};
  while (!queue.empty()) {
    const FrameSinkId frame_sink_id = queue.front();
    queue.pop_front();
    // The requests taken go at once, each answered with an empty result.
    if (CompositorFrameSinkSupport* support = GetFrameSinkForId(frame_sink_id))
      support->TakeCopyOutputRequests(every_surface);
    for (const FrameSinkId& child : GetChildrenByParent(frame_sink_id)) queue.push_back(child);
  }
}

void FrameSinkManagerImpl::EvictSurfaces(std::vector<SurfaceId> surface_ids) {
  for (const SurfaceId& surface_id : surface_ids) {
    CompositorFrameSinkSupport* support = GetFrameSinkForId(surface_id.frame_sink_id());
    if (!support) continue;
    support->EvictSurface(surface_id.local_surface_id());
    auto root = root_frame_sinks_.find(surface_id.frame_sink_id());
    if (support->IsRoot() && root != root_frame_sinks_.end())
      root->second->DidEvictSurface(surface_id);
  }
}

void FrameSinkManagerImpl::CacheBackBuffer(uint32_t cache_id, FrameSinkId root_frame_sink_id) {
  auto root = root_frame_sinks_.find(root_frame_sink_id);
  if (root == root_frame_sinks_.end()) return;
  back_buffer_cache_[cache_id] = root->second->GetCacheBackBufferCb();
}

void FrameSinkManagerImpl::EvictBackBuffer(uint32_t cache_id, EvictBackBufferCallback callback) {
  auto cached = back_buffer_cache_.find(cache_id);
  if (cached != back_buffer_cache_.end()) {
    // Out of the cache before its buffer is released.
    base::ScopedClosureRunner evicted = std::move(cached->second);
    back_buffer_cache_.erase(cached);
  }
  std::move(callback).Run();
}

}  // namespace loom
