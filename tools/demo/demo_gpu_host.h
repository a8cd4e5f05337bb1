#ifndef TOOLS_DEMO_DEMO_GPU_HOST_H_
#define TOOLS_DEMO_DEMO_GPU_HOST_H_

#include <map>
#include <optional>
#include <string>

#include "loom/privileged/wire/gpu_host.weft.h"
#include "platform/base/sequence_checker.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"
#include "platform/win/windef.h"

namespace loom::demo {

// The browser's GPU host as the demo needs it: it learns the child window that each display
// made in its window, where a Dawn display presents, and ignores every other report. Lives on
// one sequence, where it is made.
class DemoGpuHost : public wire::GpuHost {
 public:
  DemoGpuHost() = default;
  DemoGpuHost(const DemoGpuHost&) = delete;
  DemoGpuHost& operator=(const DemoGpuHost&) = delete;
  ~DemoGpuHost() override;

  // The GPU service's end of a new pipe to this host.
  weft::PendingRemote<wire::GpuHost> BindNewPipe();
  // The child window made last in `window`; null when none was reported.
  HWND ChildWindowOf(HWND window) const;

  // wire::GpuHost:
  void DidCompleteInitialization(gpu::GPUInfo, gpu::GpuFeatureInfo, std::optional<gpu::GPUInfo>,
                                 std::optional<gpu::GpuFeatureInfo>, gfx::GpuExtraInfo) override {}
  void DidFailInitialization() override {}
  void DidCreateContextSuccessfully() override {}
  void DidCreateOffscreenContext(GURL) override {}
  void DidDestroyOffscreenContext(GURL) override {}
  void DidDestroyChannel(int32_t) override {}
  void DidDestroyAllChannels() override {}
  void DidLoseContext(bool, gpu::error::ContextLostReason, GURL) override {}
  void DidChangeGPUInfo(gpu::GPUInfo) override {}
  void DidUpdateOverlayInfo(gpu::OverlayInfo) override {}
  void DidUpdateHDRStatus(bool) override {}
  void DisableGpuCompositing() override {}
  void SendCreatedChildWindow(gpu::SurfaceHandle parent_window,
                              gpu::SurfaceHandle child_window) override;
  void StoreShaderToDisk(int32_t, std::string, wire::ByteString) override {}
  void RecordLogMessage(int32_t, std::string, std::string) override {}

 private:
  weft::Receiver<wire::GpuHost> receiver_{this};
  std::map<HWND, HWND> child_windows_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_GPU_HOST_H_
