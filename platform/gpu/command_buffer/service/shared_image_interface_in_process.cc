/*
 * Turns a client's shared-image calls into tasks on a GPU task sequence, where one factory creates
 * and destroys the images. Mailboxes are made on the calling side and returned at once, before the
 * image exists. Each scheduled call takes the next number of a release count and releases it after
 * its work, so a sync token taken later covers all the calls before it. The destructor hands the
 * factory to a last task and blocks until that task is done with it.
 */
#include "platform/gpu/command_buffer/service/shared_image_interface_in_process.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"

namespace gpu {

// Takes every manager from the controller, which is read only during construction and not kept
// itself.
SharedImageInterfaceInProcess::SharedImageInterfaceInProcess(
    SingleTaskSequence* task_sequence,
    DisplayCompositorMemoryAndTaskControllerOnGpu* display_controller,
    SharedImageInterfaceHelper* helper)
    : SharedImageInterfaceInProcess(
          task_sequence, display_controller->sync_point_manager(),
          display_controller->gpu_preferences(), display_controller->workarounds(),
          display_controller->gpu_feature_info(), display_controller->shared_context_state(),
          display_controller->mailbox_manager(), display_controller->shared_image_manager(),
          display_controller->image_factory(), display_controller->memory_tracker(),
          /*is_for_display_compositor=*/true, helper) {}

// Members are initialized in their declaration order, which matters here: the command buffer id
// must be set before the sync point client state is created with it. The factory is built on the
// calling thread; later use of it is on the sequence.
SharedImageInterfaceInProcess::SharedImageInterfaceInProcess(
    SingleTaskSequence* task_sequence, SyncPointManager* sync_point_manager,
    const GpuPreferences& gpu_preferences, const GpuDriverBugWorkarounds& workarounds,
    const GpuFeatureInfo& gpu_feature_info, SharedContextState* context_state,
    MailboxManager* mailbox_manager, SharedImageManager* shared_image_manager,
    ImageFactory* image_factory, MemoryTracker* memory_tracker, bool is_for_display_compositor,
    SharedImageInterfaceHelper* helper)
    : task_sequence_(task_sequence),
      helper_(helper),
      command_buffer_id_(NextInProcessCommandBufferId()),
      sync_point_client_state_(sync_point_manager->CreateSyncPointClientState(
          CommandBufferNamespace::kInProcess, command_buffer_id_, task_sequence->GetSequenceId())),
      shared_image_factory_(std::make_unique<SharedImageFactory>(
          gpu_preferences, workarounds, gpu_feature_info, context_state, mailbox_manager,
          shared_image_manager, image_factory, memory_tracker,
          /*enable_wrapped_sk_image=*/true, is_for_display_compositor)) {}

// Queued behind the tasks scheduled earlier, which hold plain pointers to the factory and the
// client state, so these stay alive until those tasks have run. It bypasses ScheduleGpuTask
// because the client state is destroyed in this task and has no further count to release. Waiting
// also keeps the event, a local variable, alive until it is signalled.
SharedImageInterfaceInProcess::~SharedImageInterfaceInProcess() {
  base::WaitableEvent done;
  task_sequence_->ScheduleTask(
      base::BindOnce(&SharedImageInterfaceInProcess::DestroyOnGpu,
                     std::move(shared_image_factory_), sync_point_client_state_,
                     TaskEndSignal(&done)),
      {});
  // Dropped unrun, the task takes the factory with it wherever it goes.
  done.Wait();
}

Mailbox SharedImageInterfaceInProcess::CreateSharedImage(loom::ResourceFormat format,
                                                         const gfx::Size& size,
                                                         const gfx::ColorSpace& color_space,
                                                         GrSurfaceOrigin surface_origin,
                                                         SkAlphaType alpha_type, uint32_t usage,
                                                         SurfaceHandle surface_handle) {
  const Mailbox mailbox = Mailbox::GenerateForSharedImage();
  // The arguments are bound by value, as the call returns before the task runs. The factory takes
  // the surface handle before the usage, the reverse of this method's order.
  ScheduleGpuTask(base::BindOnce(
                      [](SharedImageFactory* factory, const Mailbox& mailbox,
                         loom::ResourceFormat format, const gfx::Size& size,
                         const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin,
                         SkAlphaType alpha_type, uint32_t usage, SurfaceHandle surface_handle) {
                        // A refused creation leaves the name empty: its users find no image.
                        [[maybe_unused]] const bool created = factory->CreateSharedImage(
                            mailbox, format, size, color_space, surface_origin, alpha_type,
                            surface_handle, usage);
                      },
                      shared_image_factory_.get(), mailbox, format, size, color_space,
                      surface_origin, alpha_type, usage, surface_handle),
                  {});
  return mailbox;
}

Mailbox SharedImageInterfaceInProcess::CreateSharedImage(gfx::GpuMemoryBuffer* gpu_memory_buffer,
                                                         gfx::BufferPlane plane,
                                                         const gfx::ColorSpace& color_space,
                                                         GrSurfaceOrigin surface_origin,
                                                         SkAlphaType alpha_type, uint32_t usage) {
  const Mailbox mailbox = Mailbox::GenerateForSharedImage();
  // The handle is cloned and the size and format are read now, so the task does not touch the
  // caller's buffer, which may be gone by the time it runs.
  ScheduleGpuTask(
      base::BindOnce(
          [](SharedImageFactory* factory, const Mailbox& mailbox, gfx::GpuMemoryBufferHandle handle,
             const gfx::Size& size, gfx::BufferFormat format, gfx::BufferPlane plane,
             const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin,
             SkAlphaType alpha_type, uint32_t usage) {
            // The handle is moved on, since the task runs once and has no further use for it.
            [[maybe_unused]] const bool created = factory->CreateSharedImage(
                mailbox, /*client_id=*/0, std::move(handle), format, plane, kNullSurfaceHandle,
                size, color_space, surface_origin, alpha_type, usage);
          },
          shared_image_factory_.get(), mailbox, gpu_memory_buffer->CloneHandle(),
          gpu_memory_buffer->GetSize(), gpu_memory_buffer->GetFormat(), plane, color_space,
          surface_origin, alpha_type, usage),
      {});
  return mailbox;
}

SyncToken SharedImageInterfaceInProcess::GenerateUnverifiedSyncToken() {
  base::AutoLock hold(lock_);
  // The count holds the next number to hand out, so the last one handed out is one less. After two
  // calls it is 3 and the token names release 2; before any call it is 1 and the token names
  // release 0. Destroy calls advance the count too.
  return SyncToken(CommandBufferNamespace::kInProcess, command_buffer_id_,
                   next_fence_sync_release_ - 1);
}

void SharedImageInterfaceInProcess::DestroySharedImage(const SyncToken& sync_token,
                                                       const Mailbox& mailbox) {
  // The task waits for the caller's token, so work that releases it, such as a last use of the
  // image elsewhere, comes before the destruction.
  ScheduleGpuTask(base::BindOnce(
                      [](SharedImageFactory* factory, const Mailbox& mailbox) {
                        // Only images of this client go; other names are ignored.
                        [[maybe_unused]] const bool destroyed =
                            factory->DestroySharedImage(mailbox);
                      },
                      shared_image_factory_.get(), mailbox),
                  {sync_token});
}

void SharedImageInterfaceInProcess::ScheduleGpuTask(base::OnceClosure task,
                                                    std::vector<SyncToken> sync_tokens) {
  // Held over both taking the number and queuing the task. Otherwise two callers could take 5 and
  // 6 but queue 6 first, and its release would come before the work of 5 was done.
  base::AutoLock hold(lock_);
  const uint64_t release = next_fence_sync_release_++;
  task_sequence_->ScheduleTask(
      base::BindOnce(
          [](base::OnceClosure task, SyncPointClientState* state, uint64_t release) {
            // The work runs before the release, so whoever waits on the token finds its result.
            // The release follows even when the factory refused, so a failed creation does not
            // leave waiters stuck.
            std::move(task).Run();
            if (state) state->ReleaseFenceSync(release);
          },
          std::move(task), sync_point_client_state_.get(), release),
      std::move(sync_tokens));
}

// static
void SharedImageInterfaceInProcess::DestroyOnGpu(
    std::unique_ptr<SharedImageFactory> factory,
    base::scoped_refptr<SyncPointClientState> client_state, TaskEndSignal done) {
  // The factory goes first, here on the sequence where it was used, and the client state after it.
  // The signal comes last because it lets the waiting destructor return; being static, this
  // function touches no member of the interface.
  factory.reset();
  if (client_state) client_state->Destroy();
  done.Signal();
}

}  // namespace gpu
