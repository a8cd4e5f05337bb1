#ifndef LOOM_SERVICE_SURFACES_PENDING_COPY_OUTPUT_REQUEST_H_
#define LOOM_SERVICE_SURFACES_PENDING_COPY_OUTPUT_REQUEST_H_

#include <memory>
#include <utility>

#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/ids/local_surface_id.h"
#include "platform/frame/ids/subtree_capture_id.h"

namespace loom {

// A copy request that waits in a frame sink until a surface it is meant for is drawn.
// Header-only so that fakes of the frame sink can hand these out without linking the surfaces.
struct PendingCopyOutputRequest {
  PendingCopyOutputRequest(const LocalSurfaceId& local_surface_id,
                           const SubtreeCaptureId& subtree_capture_id,
                           std::unique_ptr<CopyOutputRequest> copy_output_request)
      : local_surface_id(local_surface_id),
        subtree_capture_id(subtree_capture_id),
        copy_output_request(std::move(copy_output_request)) {}
  PendingCopyOutputRequest(PendingCopyOutputRequest&&) = default;
  PendingCopyOutputRequest& operator=(PendingCopyOutputRequest&&) = default;
  ~PendingCopyOutputRequest() = default;

  LocalSurfaceId local_surface_id;
  // The render pass to copy: the root pass when the id is not valid.
  SubtreeCaptureId subtree_capture_id;
  std::unique_ptr<CopyOutputRequest> copy_output_request;
};

}  // namespace loom

#endif  // LOOM_SERVICE_SURFACES_PENDING_COPY_OUTPUT_REQUEST_H_
