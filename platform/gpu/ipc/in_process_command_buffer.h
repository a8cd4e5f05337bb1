#ifndef PLATFORM_GPU_IPC_IN_PROCESS_COMMAND_BUFFER_H_
#define PLATFORM_GPU_IPC_IN_PROCESS_COMMAND_BUFFER_H_

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "platform/base/callback.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/time/time.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_surface.h"
#include "platform/gpu/command_buffer/client/gpu_control.h"
#include "platform/gpu/command_buffer/common/command_buffer.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/gpu/command_buffer/service/command_buffer_task_executor.h"
#include "platform/gpu/command_buffer/service/display_compositor_memory_and_task_controller_on_gpu.h"
#include "platform/gpu/command_buffer/service/image_factory.h"
#include "platform/gpu/command_buffer/service/shared_image_interface_in_process.h"
#include "platform/gpu/command_buffer/service/single_task_sequence.h"
#include "platform/gpu/context_creation_attribs.h"
#include "platform/gpu/context_result.h"
#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/ipc/shared_image_interface_helper.h"

namespace gpu {

class GpuChannelManagerDelegate;
class GpuMemoryBufferManager;
class GpuProcessActivityFlags;
class MailboxManager;
class SharedImageRepresentationFactory;
namespace raster {
class GrShaderCache;
}  // namespace raster

// A GPU context inside the GPU service's own process. It owns the GL context and the surface
// its client draws into; the GL client's commands run on that context, made current on the
// client's thread, as they are issued, so the client never waits for a GPU thread. Shared
// images and their interface come from the display's GPU-side controller. Lives on the
// client's thread.
class LOOM_PLATFORM_EXPORT InProcessCommandBuffer : public CommandBuffer, public GpuControl {
 public:
  using SharedImageInterfaceHelper = gpu::SharedImageInterfaceHelper;
  using UpdateVSyncParametersCallback =
      base::RepeatingCallback<void(base::TimeTicks timebase, base::TimeDelta interval)>;

  InProcessCommandBuffer(CommandBufferTaskExecutor* task_executor, std::string active_url);
  InProcessCommandBuffer(const InProcessCommandBuffer&) = delete;
  InProcessCommandBuffer& operator=(const InProcessCommandBuffer&) = delete;
  ~InProcessCommandBuffer() override;

  // Makes the context over `surface`, or without one over a new offscreen surface (a pbuffer
  // standing in for `window` when it is not null). A surface that cannot be made is a surface
  // failure for a window and fatal offscreen; a context that cannot be made or made current is
  // a transient failure. `gpu_dependency` may be null: then no shared images can be used.
  [[nodiscard]] virtual ContextResult Initialize(
      base::scoped_refptr<gl::GLSurface> surface, bool is_offscreen, SurfaceHandle window,
      const ContextCreationAttribs& attribs, GpuMemoryBufferManager* gpu_memory_buffer_manager,
      ImageFactory* image_factory, GpuChannelManagerDelegate* gpu_channel_manager_delegate,
      base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
      SingleTaskSequence* task_sequence,
      DisplayCompositorMemoryAndTaskControllerOnGpu* gpu_dependency,
      raster::GrShaderCache* gr_shader_cache, GpuProcessActivityFlags* activity_flags);

  const std::string& active_url() const { return active_url_; }
  const GpuFeatureInfo& GetGpuFeatureInfo() const;
  // Null without a GPU-side controller that holds shared images.
  SharedImageInterface* GetSharedImageInterface() const { return shared_image_interface_.get(); }

  // Told of the vsync timebase and interval when the GPU side learns them; an offscreen
  // surface of this machine never does.
  void SetUpdateVSyncParametersCallback(UpdateVSyncParametersCallback callback);
  void SetGpuVSyncCallback(UpdateVSyncParametersCallback callback);
  void SetGpuVSyncEnabled(bool enabled);
  // Keeps the surface's back buffer while the runner lives; these surfaces always keep it.
  base::ScopedClosureRunner GetCacheBackBufferCb();
  // The next draw's latency is measured; read back with TakeMeasureNextDrawLatency.
  void SetNeedsMeasureNextDrawLatency() { measure_next_draw_latency_ = true; }
  bool TakeMeasureNextDrawLatency();

  // CommandBuffer:
  State GetLastState() override { return state_; }
  uint8_t* CreateTransferBuffer(uint32_t size, int32_t* id) override;
  void DestroyTransferBuffer(int32_t id) override;

  // GpuControl:
  const Capabilities& GetCapabilities() const override { return capabilities_; }
  // For tests that take away what the driver offers, as a driver-bug workaround would.
  Capabilities& capabilities_for_testing() { return capabilities_; }
  gl::GLContext* GetGLContext() const override { return context_.get(); }
  gl::GLSurface* GetGLSurface() const override { return surface_.get(); }
  SharedImageRepresentationFactory* GetSharedImageRepresentationFactory() const override {
    return shared_image_representation_factory_.get();
  }
  MailboxManager* GetMailboxManager() const override { return mailbox_manager_; }
  SyncPointManager* GetSyncPointManager() const override {
    return task_executor_->sync_point_manager();
  }
  void MarkContextLost(error::ContextLostReason reason) override;

 private:
  ContextResult MakeSurface(base::scoped_refptr<gl::GLSurface> surface, bool is_offscreen,
                            SurfaceHandle window);
  ContextResult MakeContext(const ContextCreationAttribs& attribs);

  CommandBufferTaskExecutor* const task_executor_;
  const std::string active_url_;
  base::scoped_refptr<gl::GLSurface> surface_;
  base::scoped_refptr<gl::GLContext> context_;
  Capabilities capabilities_;
  State state_;
  std::unique_ptr<SharedImageRepresentationFactory> shared_image_representation_factory_;
  MailboxManager* mailbox_manager_ = nullptr;
  // Made before the interface that holds it, and outlives it.
  SharedImageInterfaceHelper shared_image_interface_helper_{this};
  std::unique_ptr<SharedImageInterfaceInProcess> shared_image_interface_;
  struct FreeDeleter {
    void operator()(uint8_t* memory) const { std::free(memory); }
  };
  std::map<int32_t, std::unique_ptr<uint8_t, FreeDeleter>> transfer_buffers_;
  int32_t next_transfer_buffer_id_ = 0;
  UpdateVSyncParametersCallback update_vsync_parameters_callback_;
  UpdateVSyncParametersCallback gpu_vsync_callback_;
  bool gpu_vsync_enabled_ = false;
  bool measure_next_draw_latency_ = false;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_IPC_IN_PROCESS_COMMAND_BUFFER_H_
