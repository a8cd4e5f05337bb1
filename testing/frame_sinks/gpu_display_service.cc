#include "testing/frame_sinks/gpu_display_service.h"

#include <optional>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/weft/pending_remote.h"
#include "testing/frame_sinks/thread_test_util.h"

namespace loom {

GpuDisplayService::GpuDisplayService() {
  CHECK(io_thread_.Start());
  CHECK(main_thread_.Start());
  // The GPU service is made and destroyed on its main thread.
  CHECK(test::RunOn(main_thread_.task_runner().get(),
                    base::BindOnce(
                        [](GpuDisplayService* service) {
                          gpu::GPUInfo gpu_info;
                          gpu_info.in_process_gpu = true;
                          service->gpu_service_ = std::make_unique<GpuServiceImpl>(
                              gpu_info, nullptr, service->io_thread_.task_runner(),
                              gpu::GpuFeatureInfo(), gpu::GpuPreferences(), std::nullopt,
                              std::nullopt, gfx::GpuExtraInfo(), GpuServiceImpl::ExitCallback());
                          weft::PendingRemote<wire::GpuHost> host;
                          service->host_ = host.InitWithNewPipeAndPassReceiver();
                          service->gpu_service_->InitializeWithHost(
                              std::move(host), gpu::GpuProcessActivityFlags(), nullptr, nullptr,
                              nullptr, nullptr);
                        },
                        this)));
  output_surface_provider_ = std::make_unique<OutputSurfaceProviderImpl>(
      gpu_service_.get(), gpu_.executor(), &delegate_, nullptr, nullptr, /*plain_device=*/true);
  manager_ = std::make_unique<FrameSinkManagerImpl>(
      FrameSinkManagerImpl::InitParams(&bitmaps_, output_surface_provider_.get()));
}

GpuDisplayService::~GpuDisplayService() {
  manager_.reset();
  output_surface_provider_.reset();
  CHECK(test::RunOn(main_thread_.task_runner().get(),
                    base::BindOnce([](std::unique_ptr<GpuServiceImpl> service) {},
                                   std::move(gpu_service_))));
  main_thread_.Stop();
}

}  // namespace loom
