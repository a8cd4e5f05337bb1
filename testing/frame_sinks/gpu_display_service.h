#ifndef TESTING_FRAME_SINKS_GPU_DISPLAY_SERVICE_H_
#define TESTING_FRAME_SINKS_GPU_DISPLAY_SERVICE_H_

#include <functional>
#include <memory>

#include "loom/privileged/wire/gpu_host.weft.h"
#include "loom/service/display_embedder/output_surface_provider_impl.h"
#include "loom/service/display_embedder/server_shared_bitmap_manager.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/gl/gpu_service_impl.h"
#include "platform/base/threading/thread.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "testing/gpu/fake_gpu_channel_manager_delegate.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {

// The service of a GPU process: the GPU service with an IO thread of its own, a GPU thread for
// the GL displays' sequences, and the frame-sink manager whose root sinks draw with GL or Skia as
// their renderer settings say. Lives on the compositor thread, which makes it.
class GpuDisplayService {
 public:
  using ProviderFactory = std::function<std::unique_ptr<OutputSurfaceProviderImpl>(
      GpuServiceImpl*, gpu::CommandBufferTaskExecutor*, gpu::GpuChannelManagerDelegate*)>;

  struct Options {
    // Whether the GPU service runs on a GPU main thread of its own (where Skia displays draw
    // unless the compositor GPU thread is on) or on the compositor thread, a test's, whose clock
    // it then shares.
    bool own_main_thread = true;
    gpu::GpuPreferences preferences;
    bool watchdog = false;
    // The browser's end of the service's host pipe; without one, nobody listens.
    weft::PendingRemote<wire::GpuHost> host;
    // Makes the provider of the displays' output surfaces; without it, the GPU process's own
    // provider, whose software output draws into memory only.
    ProviderFactory make_provider;
  };

  GpuDisplayService();
  explicit GpuDisplayService(Options options);
  GpuDisplayService(const GpuDisplayService&) = delete;
  GpuDisplayService& operator=(const GpuDisplayService&) = delete;
  ~GpuDisplayService();

  FrameSinkManagerImpl& manager() { return *manager_; }
  GpuServiceImpl& gpu_service() { return *gpu_service_; }
  OutputSurfaceProviderImpl& output_surface_provider() { return *output_surface_provider_; }

  // Ends the manager and its displays before the rest goes, for a caller that runs what they
  // posted in between.
  void DestroyManager() { manager_.reset(); }

 private:
  void MakeGpuService(Options& options);

  base::Thread io_thread_{"gpu-io"};
  base::Thread main_thread_{"gpu-main"};
  weft::PendingReceiver<wire::GpuHost> unheard_host_;
  std::unique_ptr<GpuServiceImpl> gpu_service_;
  TestGpuThread gpu_;
  gpu::FakeGpuChannelManagerDelegate delegate_;
  ServerSharedBitmapManager bitmaps_;
  std::unique_ptr<OutputSurfaceProviderImpl> output_surface_provider_;
  std::unique_ptr<FrameSinkManagerImpl> manager_;
};

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_GPU_DISPLAY_SERVICE_H_
