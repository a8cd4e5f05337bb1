#ifndef TESTING_INSTALL_CONSUMER_GPU_H_
#define TESTING_INSTALL_CONSUMER_GPU_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loom/service/display_embedder/output_surface_provider.h"
#include "platform/base/threading/thread.h"
#include "platform/gfx/geometry/size.h"
#include "platform/win/windef.h"

namespace loom {
class GpuServiceImpl;
}

namespace consumer {

class ChildWindowHost;

// The GPU side of an embedder of the installed libraries whose displays draw with Skia over
// Dawn: the GPU main and IO threads, the GPU service preferring Dawn, and the browser's GPU host,
// which learns the child window that each display presents into. Made and destroyed on a thread
// that is neither of its own.
class ConsumerGpu {
 public:
  ConsumerGpu();
  ConsumerGpu(const ConsumerGpu&) = delete;
  ConsumerGpu& operator=(const ConsumerGpu&) = delete;
  ~ConsumerGpu();

  // Gives displays that draw on this GPU; it then lives on the thread that uses it first.
  std::unique_ptr<loom::OutputSurfaceProvider> CreateOutputSurfaceProvider();
  // Whether the service made its Dawn device, and so draws with Dawn, not with GL.
  bool HasDawn();
  // What the Dawn display of `window` presented last; false before its first frame.
  bool ReadDawnWindow(HWND window, gfx::Size* size, std::vector<uint32_t>* pixels);

 private:
  bool RunOnMain(base::OnceClosure task);

  base::Thread io_thread_{"gpu-io"};
  base::Thread main_thread_{"gpu-main"};
  std::unique_ptr<ChildWindowHost> host_;
  std::unique_ptr<loom::GpuServiceImpl> service_;
};

// The file the WebGPU library was loaded from, as the process maps it; empty when it is not
// loaded.
std::string LoadedWebGPULibrary();

}  // namespace consumer

#endif  // TESTING_INSTALL_CONSUMER_GPU_H_
