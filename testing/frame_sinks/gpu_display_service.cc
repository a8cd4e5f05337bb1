/*
 * Builds a GPU service, then an output-surface provider over it, then a frame-sink manager over
 * the provider, and takes them down in reverse. The service is made and destroyed either on its
 * own main thread or on the caller's. Each layer holds raw pointers to the one below, which is why
 * the order matters.
 */
#include "testing/frame_sinks/gpu_display_service.h"

#include <optional>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "testing/frame_sinks/thread_test_util.h"

namespace loom {

GpuDisplayService::GpuDisplayService() : GpuDisplayService(Options()) {}

GpuDisplayService::GpuDisplayService(Options options) {
  CHECK(io_thread_.Start());
  if (options.own_main_thread) {
    // The task gets raw pointers to this object and to a local, and the service is used right
    // below, so it must have finished by the time RunOn returns.
    CHECK(main_thread_.Start());
    // The GPU service is made and destroyed on its main thread.
    CHECK(test::RunOn(
        main_thread_.task_runner().get(),
        base::BindOnce([](GpuDisplayService* service,
                          Options* options) { service->MakeGpuService(*options); },
                       this, &options)));
  } else {
    MakeGpuService(options);
  }
  output_surface_provider_ =
      options.make_provider
          ? options.make_provider(gpu_service_.get(), gpu_.executor(), &delegate_)
          : std::make_unique<OutputSurfaceProviderImpl>(gpu_service_.get(), gpu_.executor(),
                                                        &delegate_, nullptr, nullptr,
                                                        /*plain_device=*/true);
  manager_ = std::make_unique<FrameSinkManagerImpl>(
      FrameSinkManagerImpl::InitParams(&bitmaps_, output_surface_provider_.get()));
}

GpuDisplayService::~GpuDisplayService() {
  manager_.reset();
  output_surface_provider_.reset();
  // The thread runs only if the options asked for it, so this tells which thread made the service.
  if (!main_thread_.IsRunning()) {
    gpu_service_.reset();
    return;
  }
  // The callback owns the service, which therefore dies on the main thread; the thread can stop
  // only after that.
  CHECK(test::RunOn(main_thread_.task_runner().get(),
                    base::BindOnce([](std::unique_ptr<GpuServiceImpl> service) {},
                                   std::move(gpu_service_))));
  main_thread_.Stop();
}

void GpuDisplayService::MakeGpuService(Options& options) {
  gpu::GPUInfo gpu_info;
  gpu_info.in_process_gpu = true;
  gpu_service_ = std::make_unique<GpuServiceImpl>(
      gpu_info, options.watchdog ? gpu::GpuWatchdogThread::Create(false, "GpuWatchdog") : nullptr,
      io_thread_.task_runner(), gpu::GpuFeatureInfo(), options.preferences, std::nullopt,
      std::nullopt, gfx::GpuExtraInfo(), GpuServiceImpl::ExitCallback());
  weft::PendingRemote<wire::GpuHost> host = std::move(options.host);
  // Keeping the receiver holds the pipe's other end open although nobody reads it.
  if (!host) unheard_host_ = host.InitWithNewPipeAndPassReceiver();
  gpu_service_->InitializeWithHost(std::move(host), gpu::GpuProcessActivityFlags(), nullptr,
                                   nullptr, nullptr, nullptr);
}

}  // namespace loom
