#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_INTERFACE_IN_PROCESS_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_INTERFACE_IN_PROCESS_H_

#include <cstdint>
#include <memory>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/thread_annotations.h"
#include "platform/gpu/command_buffer/client/shared_image_interface.h"
#include "platform/gpu/command_buffer/service/display_compositor_memory_and_task_controller_on_gpu.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_factory.h"
#include "platform/gpu/command_buffer/service/single_task_sequence.h"
#include "platform/gpu/command_buffer/service/task_end_signal.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/ipc/shared_image_interface_helper.h"

namespace gpu {

// The shared-image interface of a client inside the GPU service process: each call becomes a
// task of the client's GPU sequence, and each creation releases a sync token of the client's
// own stream once the image exists. Called from one client thread; the sequence and the
// managers must outlive it. Its destruction waits for the sequence to destroy the images it
// made.
class LOOM_PLATFORM_EXPORT SharedImageInterfaceInProcess : public SharedImageInterface {
 public:
  // Over the managers of a display's GPU-side controller; `helper` is the command buffer's
  // when one makes the interface for its client, else null.
  SharedImageInterfaceInProcess(SingleTaskSequence* task_sequence,
                                DisplayCompositorMemoryAndTaskControllerOnGpu* display_controller,
                                SharedImageInterfaceHelper* helper = nullptr);
  // Over managers given one by one; `is_for_display_compositor` is false for other users.
  SharedImageInterfaceInProcess(
      SingleTaskSequence* task_sequence, SyncPointManager* sync_point_manager,
      const GpuPreferences& gpu_preferences, const GpuDriverBugWorkarounds& workarounds,
      const GpuFeatureInfo& gpu_feature_info, SharedContextState* context_state,
      MailboxManager* mailbox_manager, SharedImageManager* shared_image_manager,
      ImageFactory* image_factory, MemoryTracker* memory_tracker, bool is_for_display_compositor,
      SharedImageInterfaceHelper* helper);
  SharedImageInterfaceInProcess(const SharedImageInterfaceInProcess&) = delete;
  SharedImageInterfaceInProcess& operator=(const SharedImageInterfaceInProcess&) = delete;
  ~SharedImageInterfaceInProcess() override;

  // A new name at once; the image exists (or its creation failed, leaving the name empty) once
  // the token of GenerateUnverifiedSyncToken taken after this call is released.
  Mailbox CreateSharedImage(loom::ResourceFormat format, const gfx::Size& size,
                            const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin,
                            SkAlphaType alpha_type, uint32_t usage,
                            SurfaceHandle surface_handle) override;
  // A buffer of a kind other than shared memory, or one that does not hold the plane, leaves
  // the name empty.
  Mailbox CreateSharedImage(gfx::GpuMemoryBuffer* gpu_memory_buffer, gfx::BufferPlane plane,
                            const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin,
                            SkAlphaType alpha_type, uint32_t usage) override;
  SyncToken GenerateUnverifiedSyncToken() override;
  void DestroySharedImage(const SyncToken& sync_token, const Mailbox& mailbox) override;

  CommandBufferId command_buffer_id() const { return command_buffer_id_; }
  // Null unless a command buffer made the interface.
  SharedImageInterfaceHelper* helper() const { return helper_; }

 private:
  // Runs `task` on the sequence after `sync_token`, then releases the next count.
  void ScheduleGpuTask(base::OnceClosure task, std::vector<SyncToken> sync_tokens);
  static void DestroyOnGpu(std::unique_ptr<SharedImageFactory> factory,
                           base::scoped_refptr<SyncPointClientState> client_state,
                           TaskEndSignal done);

  SingleTaskSequence* const task_sequence_;
  SharedImageInterfaceHelper* const helper_;
  const CommandBufferId command_buffer_id_;
  const base::scoped_refptr<SyncPointClientState> sync_point_client_state_;
  // Made by the constructor, used and destroyed on the sequence.
  std::unique_ptr<SharedImageFactory> shared_image_factory_;

  base::Lock lock_;
  uint64_t next_fence_sync_release_ GUARDED_BY(lock_) = 1;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_INTERFACE_IN_PROCESS_H_
