#include "testing/frame_sinks/gpu_display_service.h"

#include <optional>
#include <utility>

#include "platform/base/check.h"
#include "platform/weft/pending_remote.h"

namespace loom {

GpuDisplayService::GpuDisplayService() {
  CHECK(io_thread_.Start());
  gpu::GPUInfo gpu_info;
  gpu_info.in_process_gpu = true;
  gpu_service_ = std::make_unique<GpuServiceImpl>(
      gpu_info, nullptr, io_thread_.task_runner(), gpu::GpuFeatureInfo(), gpu::GpuPreferences(),
      std::nullopt, std::nullopt, gfx::GpuExtraInfo(), GpuServiceImpl::ExitCallback());
  weft::PendingRemote<wire::GpuHost> host;
  host_ = host.InitWithNewPipeAndPassReceiver();
  gpu_service_->InitializeWithHost(std::move(host), gpu::GpuProcessActivityFlags(), nullptr,
                                   nullptr, nullptr, nullptr);
  output_surface_provider_ = std::make_unique<OutputSurfaceProviderImpl>(
      gpu_service_.get(), gpu_.executor(), &delegate_, nullptr, nullptr, /*plain_device=*/true);
  manager_ = std::make_unique<FrameSinkManagerImpl>(
      FrameSinkManagerImpl::InitParams(&bitmaps_, output_surface_provider_.get()));
}

GpuDisplayService::~GpuDisplayService() {
  manager_.reset();
  output_surface_provider_.reset();
  gpu_service_.reset();
}

}  // namespace loom
