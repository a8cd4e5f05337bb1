/*
 * Records the child windows reported over the pipe and looks them up by parent, all on one
 * sequence.
 */
#include "tools/demo/demo_gpu_host.h"

namespace loom::demo {

DemoGpuHost::~DemoGpuHost() { DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_); }

weft::PendingRemote<wire::GpuHost> DemoGpuHost::BindNewPipe() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return receiver_.BindNewPipeAndPassRemote();
}

HWND DemoGpuHost::ChildWindowOf(HWND window) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = child_windows_.find(window);
  return it == child_windows_.end() ? nullptr : it->second;
}

void DemoGpuHost::SendCreatedChildWindow(gpu::SurfaceHandle parent_window,
                                         gpu::SurfaceHandle child_window) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Assignment replaces an earlier child of the same parent, so a lookup gives the latest one.
  child_windows_[reinterpret_cast<HWND>(parent_window)] = reinterpret_cast<HWND>(child_window);
}

}  // namespace loom::demo
