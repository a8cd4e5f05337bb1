/*
 * Holds a GPU service on its own main thread and lets callers on other threads use it by posting a
 * task there and waiting for the answer. The constructor starts the threads, then makes the
 * service and its host on the main thread; the destructor takes both down in the same place. When
 * the service reports the child window made inside a display's window, the host keeps the pair,
 * and ReadDawnWindow looks it up to read the pixels back. CreateOutputSurfaceProvider is the one
 * ConsumerGpu member that works directly on the caller's thread.
 */
#include "consumer_gpu.h"

#include <fstream>
#include <map>
#include <optional>
#include <utility>

#include "loom/privileged/wire/gpu_host.weft.h"
#include "loom/service/display/output/dawn_context_provider.h"
#include "loom/service/display_embedder/output_surface_provider_impl.h"
#include "loom/service/gl/gpu_service_impl.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/time/time.h"
#include "platform/dawn/webgpu.h"
#include "platform/weft/receiver.h"

namespace consumer {
namespace {

// The tests' limit for waiting on another thread: only a hang reaches it.
constexpr base::TimeDelta kTimeout = base::Seconds(90);

}  // namespace

// The browser's GPU host: it keeps the child window each display made in its window, where a
// Dawn display presents, and ignores every other report. GPU main thread only.
class ChildWindowHost : public loom::wire::GpuHost {
 public:
  weft::PendingRemote<loom::wire::GpuHost> BindNewPipe() {
    return receiver_.BindNewPipeAndPassRemote();
  }
  // Null until a child was reported for `window`; ReadDawnWindow turns that into false.
  HWND ChildWindowOf(HWND window) const {
    auto it = child_windows_.find(window);
    return it == child_windows_.end() ? nullptr : it->second;
  }

  // loom::wire::GpuHost:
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
  // Keyed by the parent, so a second report for the same window replaces the first.
  void SendCreatedChildWindow(gpu::SurfaceHandle parent, gpu::SurfaceHandle child) override {
    child_windows_[reinterpret_cast<HWND>(parent)] = reinterpret_cast<HWND>(child);
  }
  void StoreShaderToDisk(int32_t, std::string, loom::wire::ByteString) override {}
  void RecordLogMessage(int32_t, std::string, std::string) override {}

 private:
  weft::Receiver<loom::wire::GpuHost> receiver_{this};
  std::map<HWND, HWND> child_windows_;
};

ConsumerGpu::ConsumerGpu() {
  // Both threads run before the task is posted: the main thread has to run it, and the service is
  // given the IO thread's task runner.
  io_thread_.Start();
  main_thread_.Start();
  RunOnMain(base::BindOnce(
      [](ConsumerGpu* self) {
        gpu::GPUInfo gpu_info;
        gpu_info.in_process_gpu = true;
        gpu::GpuPreferences preferences;
        preferences.gr_context_type = gpu::GrContextType::kDawn;
        self->service_ = std::make_unique<loom::GpuServiceImpl>(
            gpu_info, nullptr, self->io_thread_.task_runner(), gpu::GpuFeatureInfo(), preferences,
            std::nullopt, std::nullopt, gfx::GpuExtraInfo(), loom::GpuServiceImpl::ExitCallback());
        // Made before InitializeWithHost, which takes the remote end of this host's pipe.
        self->host_ = std::make_unique<ChildWindowHost>();
        self->service_->InitializeWithHost(self->host_->BindNewPipe(),
                                           gpu::GpuProcessActivityFlags(), nullptr, nullptr,
                                           nullptr, nullptr);
      },
      this));
}

ConsumerGpu::~ConsumerGpu() {
  // The service and host are destroyed on the thread that made them, so this has to come before
  // the threads stop. The service goes first, as it holds the pipe to the host.
  RunOnMain(base::BindOnce(
      [](ConsumerGpu* self) {
        self->service_.reset();
        self->host_.reset();
      },
      this));
  main_thread_.Stop();
  io_thread_.Stop();
}

// The provider gets a bare pointer to the service, which stays owned here, so this object must
// outlive it.
std::unique_ptr<loom::OutputSurfaceProvider> ConsumerGpu::CreateOutputSurfaceProvider() {
  // Displays drawing with Skia need no command-buffer executor, buffer manager or image factory.
  return std::make_unique<loom::OutputSurfaceProviderImpl>(
      service_.get(), nullptr, service_.get(), nullptr, nullptr, /*plain_device=*/false);
}

bool ConsumerGpu::HasDawn() {
  bool has_dawn = false;
  RunOnMain(base::BindOnce(
      [](loom::GpuServiceImpl* service, bool* has_dawn) {
        *has_dawn = service->dawn_context_provider() &&
                    service->gpu_preferences().gr_context_type == gpu::GrContextType::kDawn;
      },
      service_.get(), &has_dawn));
  return has_dawn;
}

// Writes `*size` only on success, while `pixels` goes straight to dawn::ReadWindow.
bool ConsumerGpu::ReadDawnWindow(HWND window, gfx::Size* size, std::vector<uint32_t>* pixels) {
  bool read = false;
  RunOnMain(base::BindOnce(
      [](loom::GpuServiceImpl* service, const ChildWindowHost* host, HWND window, gfx::Size* size,
         std::vector<uint32_t>* pixels, bool* read) {
        loom::DawnContextProvider* dawn = service->dawn_context_provider();
        const HWND child = host->ChildWindowOf(window);
        uint32_t width = 0, height = 0;
        // Tested left to right, so the device is asked for only when there is both a provider and
        // a child window.
        if (!dawn || !child ||
            !dawn::ReadWindow(dawn->GetDevice(), child, &width, &height, pixels)) {
          return;
        }
        *size = gfx::Size(static_cast<int>(width), static_cast<int>(height));
        *read = true;
      },
      service_.get(), host_.get(), window, size, pixels, &read));
  return read;
}

// Must not be called on the main thread: the wait would block the very thread that has to run the
// task, until kTimeout ends it.
bool ConsumerGpu::RunOnMain(base::OnceClosure task) {
  base::WaitableEvent done;
  main_thread_.task_runner()->PostTask(FROM_HERE,
                                       base::BindOnce(
                                           [](base::OnceClosure task, base::WaitableEvent* done) {
                                             std::move(task).Run();
                                             // Signalled after the task has run, so true means
                                             // that its results are in place.
                                             done->Signal();
                                           },
                                           std::move(task), base::Unretained(&done)));
  return done.TimedWait(kTimeout);
}

std::string LoadedWebGPULibrary() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const size_t path = line.find('/');
    // The slash in the suffix makes the whole file name match: "/usr/lib/libwebgpu_wrapper.so" is
    // found, "/usr/lib/my_libwebgpu_wrapper.so" is not. The first matching mapping is enough.
    if (path != std::string::npos && line.ends_with("/libwebgpu_wrapper.so"))
      return line.substr(path);
  }
  return std::string();
}

}  // namespace consumer
