/*
 * Holds the frame's out-of-line special members and a scan of its passes for copy requests.
 */
#include "platform/frame/frame/compositor_frame.h"

#include <algorithm>

namespace loom {

CompositorFrame::CompositorFrame() = default;
CompositorFrame::CompositorFrame(CompositorFrame&& other) = default;
CompositorFrame& CompositorFrame::operator=(CompositorFrame&& other) = default;
CompositorFrame::~CompositorFrame() = default;

bool CompositorFrame::HasCopyOutputRequests() const {
  // Stops at the first match; an empty list gives false. List entries must be non-null.
  return std::any_of(render_pass_list.begin(), render_pass_list.end(),
                     [](const auto& pass) { return !pass->copy_requests.empty(); });
}

}  // namespace loom
