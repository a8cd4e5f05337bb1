#ifndef TESTING_FRAME_SINKS_GPU_DISPLAY_SERVICE_H_
#define TESTING_FRAME_SINKS_GPU_DISPLAY_SERVICE_H_

#include <memory>

#include "loom/privileged/wire/gpu_host.weft.h"
#include "loom/service/display_embedder/output_surface_provider_impl.h"
#include "loom/service/display_embedder/server_shared_bitmap_manager.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/gl/gpu_service_impl.h"
#include "platform/base/threading/thread.h"
#include "platform/weft/pending_receiver.h"
#include "testing/gpu/fake_gpu_channel_manager_delegate.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {

// The service of a GPU process: the GPU service on GPU main and IO threads of its own, a GPU
// thread for the GL displays' sequences (Skia displays use the GPU main thread), and the
// frame-sink manager whose root sinks draw with GL or Skia (offscreen) as their renderer
// settings say. Lives on the compositor thread, which makes it.
class GpuDisplayService {
 public:
  GpuDisplayService();
  GpuDisplayService(const GpuDisplayService&) = delete;
  GpuDisplayService& operator=(const GpuDisplayService&) = delete;
  ~GpuDisplayService();

  FrameSinkManagerImpl& manager() { return *manager_; }

 private:
  base::Thread io_thread_{"gpu-io"};
  base::Thread main_thread_{"gpu-main"};
  // The browser's end of the service's host pipe: nobody listens.
  weft::PendingReceiver<wire::GpuHost> host_;
  std::unique_ptr<GpuServiceImpl> gpu_service_;
  TestGpuThread gpu_;
  gpu::FakeGpuChannelManagerDelegate delegate_;
  ServerSharedBitmapManager bitmaps_;
  std::unique_ptr<OutputSurfaceProviderImpl> output_surface_provider_;
  std::unique_ptr<FrameSinkManagerImpl> manager_;
};

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_GPU_DISPLAY_SERVICE_H_
