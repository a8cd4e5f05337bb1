/*
 * Starts the two GPU threads, builds the service and what depends on it, and reads back what
 * on-screen displays presented. Work that belongs to the GPU main thread is posted there while the
 * caller waits, so results can be written straight into the caller's locals. For the same reason
 * these calls must not come from the GPU main thread itself, which would wait for its own task.
 */
#include "tools/demo/demo_gpu.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/dawn/webgpu.h"
#include "tools/demo/demo_task.h"

namespace loom::demo {

DemoGpu::DemoGpu(gpu::GrContextType skia_backend) {
  // Both threads run before the service is made, since it is handed the IO thread's task runner.
  CHECK(io_thread_.Start());
  CHECK(main_thread_.Start());
  RunOn(main_thread_.task_runner().get(),
        base::BindOnce(&DemoGpu::InitializeOnMain, base::Unretained(this), skia_backend));
  // Reads the service's preferences, scheduler and managers, so it has to follow the
  // initialisation above.
  executor_ = std::make_unique<gpu::CommandBufferTaskExecutor>(
      service_->gpu_preferences(), service_->gpu_feature_info(), service_->sync_point_manager(),
      service_->GetGpuScheduler(), service_->main_runner(), service_->shared_image_manager());
  buffer_contexts_ =
      std::make_unique<GmbVideoFramePoolContextProviderImpl>(service_.get(), buffer_manager_.get());
}

DemoGpu::~DemoGpu() {
  // The contexts and the executor were built from the service and the buffer manager, so they go
  // while both still exist.
  buffer_contexts_.reset();
  executor_.reset();
  RunOn(main_thread_.task_runner().get(),
        base::BindOnce(&DemoGpu::DestroyOnMain, base::Unretained(this)));
  main_thread_.Stop();
  io_thread_.Stop();
}

// The service and the buffer manager live on the GPU main thread, as in the GPU process.
void DemoGpu::InitializeOnMain(gpu::GrContextType skia_backend) {
  gpu::GPUInfo gpu_info;
  gpu_info.in_process_gpu = true;
  gpu::GpuPreferences preferences;
  preferences.gr_context_type = skia_backend;
  service_ = std::make_unique<GpuServiceImpl>(
      gpu_info, nullptr, io_thread_.task_runner(), gpu::GpuFeatureInfo(), preferences, std::nullopt,
      std::nullopt, gfx::GpuExtraInfo(), GpuServiceImpl::ExitCallback());
  host_ = std::make_unique<DemoGpuHost>();
  // The host exists by now because the service takes the remote end of its pipe here.
  service_->InitializeWithHost(host_->BindNewPipe(), gpu::GpuProcessActivityFlags(), nullptr, nullptr,
                               nullptr, nullptr);
  buffer_manager_ = std::make_unique<InProcessGpuMemoryBufferManager>(
      &buffer_factory_, service_->sync_point_manager());
}

Image DemoGpu::ReadVulkanWindow(HWND window) {
  Image image;
  // The display presents on the GPU main thread, where its surface is read.
  RunOn(main_thread_.task_runner().get(),
        base::BindOnce(
            [](GpuServiceImpl* service, HWND window, Image* image) {
              // No provider, or a failed read, gives an empty image, discarding whatever the read
              // had already filled in.
              VulkanContextProvider* vulkan = service->vulkan_context_provider();
              if (!vulkan || !vulkan->GetVulkanImplementation()->ReadWindow(window, &image->size,
                                                                            &image->pixels))
                *image = Image();
            },
            service_.get(), window, &image));
  return image;
}

Image DemoGpu::ReadDawnWindow(HWND window) {
  // The display presents into the child window it made in `window`. The screen may be read on
  // any thread; the provider and the host are the main thread's.
  Image image;
  RunOn(main_thread_.task_runner().get(),
        base::BindOnce(
            [](GpuServiceImpl* service, const DemoGpuHost* host, HWND window, Image* image) {
              DawnContextProvider* dawn = service->dawn_context_provider();
              const HWND child = host->ChildWindowOf(window);
              uint32_t width = 0, height = 0;
              if (!dawn || !child ||
                  !dawn::ReadWindow(dawn->GetDevice(), child, &width, &height, &image->pixels)) {
                *image = Image();
                return;
              }
              // Set only after a successful read, so size and pixels are filled in together.
              image->size = gfx::Size(static_cast<int>(width), static_cast<int>(height));
            },
            service_.get(), host_.get(), window, &image));
  return image;
}

void DemoGpu::DestroyOnMain() {
  // Reverse order of creation: the buffer manager uses the service's sync point manager, and the
  // service reports to the host.
  buffer_manager_.reset();
  service_.reset();
  host_.reset();
}

}  // namespace loom::demo
