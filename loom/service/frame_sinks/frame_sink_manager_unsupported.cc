// The browser's requests that the service does not serve yet: video capturers, and the
// back-buffer cache, whose buffers belong to displays' root sinks. Each is logged and dropped
// (replies still run), so the browser's pipe stays usable.

#include <utility>

#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "platform/base/logging.h"

namespace loom {

void FrameSinkManagerImpl::LogUnsupported(const char* request) {
  LOG(ERROR) << "FrameSinkManager: " << request << " is not supported yet; dropped";
}

void FrameSinkManagerImpl::CreateVideoCapturer(
    weft::PendingReceiver<wire::FrameSinkVideoCapturer>) {
  LogUnsupported("CreateVideoCapturer");
}

void FrameSinkManagerImpl::CacheBackBuffer(uint32_t, FrameSinkId) {
  LogUnsupported("CacheBackBuffer");
}

void FrameSinkManagerImpl::EvictBackBuffer(uint32_t, EvictBackBufferCallback callback) {
  LogUnsupported("EvictBackBuffer");
  std::move(callback).Run();
}

}  // namespace loom
