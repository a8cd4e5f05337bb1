// The browser's request that the service does not serve yet: video capturers. It is logged and
// dropped, so the browser's pipe stays usable.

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

}  // namespace loom
