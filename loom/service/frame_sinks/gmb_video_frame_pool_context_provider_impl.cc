#include "loom/service/frame_sinks/gmb_video_frame_pool_context_provider_impl.h"

#include <utility>

#include "loom/service/gl/gpu_service_impl.h"
#include "loom/service/gl/in_process_gpu_memory_buffer_manager.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/task/bind_post_task.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/gpu/command_buffer/service/scheduler_sequence.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image_interface_in_process.h"
#include "platform/gpu/command_buffer/service/task_end_signal.h"
#include "platform/gpu/ipc/service/gpu_channel_manager.h"
#include "platform/gpu/scoped_allow_schedule_gpu_task.h"

namespace loom {
namespace {

// A context's hold on the shared context state as one of its loss observers. It goes on the GPU
// main thread, in the teardown task or with it where the scheduler drops it as if there.
class ContextLostRegistration {
 public:
  ContextLostRegistration(base::scoped_refptr<gpu::SharedContextState> state,
                          gpu::SharedContextState::ContextLostObserver* observer)
      : state_(std::move(state)), observer_(observer) {
    state_->AddContextLostObserver(observer_);
  }
  ContextLostRegistration(const ContextLostRegistration&) = delete;
  ContextLostRegistration& operator=(const ContextLostRegistration&) = delete;
  ~ContextLostRegistration() { state_->RemoveContextLostObserver(observer_); }

  gpu::SharedContextState* state() const { return state_.get(); }

 private:
  const base::scoped_refptr<gpu::SharedContextState> state_;
  gpu::SharedContextState::ContextLostObserver* const observer_;
};

// What the teardown task carries: the registration goes before the owner's wait ends, whether
// the task runs or is dropped unrun.
struct Teardown {
  gpu::TaskEndSignal torn_down;
  std::unique_ptr<ContextLostRegistration> registration;
};

// A pool's context: buffers from the in-process manager, plane images made on a sequence of
// the GPU main thread, and the shared context's loss told to the owner's sequence. One whose
// initialisation the scheduler dropped unrun (the GPU main thread went) could not be made: it
// allocates nothing, so its pool makes no frames.
class GmbVideoFramePoolContext : public media::RenderableGpuMemoryBufferVideoFramePool::Context,
                                 public gpu::SharedContextState::ContextLostObserver {
 public:
  GmbVideoFramePoolContext(GpuServiceImpl* gpu_service,
                           InProcessGpuMemoryBufferManager* gpu_memory_buffer_manager,
                           base::OnceClosure context_lost_callback)
      : gpu_service_(gpu_service),
        gpu_memory_buffer_manager_(gpu_memory_buffer_manager),
        task_sequence_(std::make_unique<gpu::SchedulerSequence>(
            gpu_service->GetGpuScheduler(), gpu_service->main_runner(),
            /*target_thread_is_shared=*/true)) {
    if (context_lost_callback) {
      context_lost_callback_ = base::BindPostTask(
          base::SequencedTaskRunnerHandle::Get(), std::move(context_lost_callback),
          base::Location("GmbVideoFramePoolContext", __FILE__, __LINE__));
    }
    [[maybe_unused]] gpu::ScopedAllowScheduleGpuTask allow_schedule_gpu_task;
    base::WaitableEvent initialized;
    task_sequence_->ScheduleTask(
        base::BindOnce(&GmbVideoFramePoolContext::InitializeOnGpu, base::Unretained(this),
                       gpu::TaskEndSignal(&initialized)),
        {});
    initialized.Wait();
  }

  GmbVideoFramePoolContext(const GmbVideoFramePoolContext&) = delete;
  GmbVideoFramePoolContext& operator=(const GmbVideoFramePoolContext&) = delete;

  ~GmbVideoFramePoolContext() override {
    [[maybe_unused]] gpu::ScopedAllowScheduleGpuTask allow_schedule_gpu_task;
    // Its destruction waits for the sequence to drop the images it made.
    shared_image_interface_.reset();
    base::WaitableEvent torn_down;
    task_sequence_->ScheduleTask(
        base::BindOnce([](Teardown) {},
                       Teardown{gpu::TaskEndSignal(&torn_down), std::move(registration_)}),
        {});
    torn_down.Wait();
    task_sequence_.reset();
  }

  // media::RenderableGpuMemoryBufferVideoFramePool::Context:
  std::unique_ptr<gfx::GpuMemoryBuffer> CreateGpuMemoryBuffer(const gfx::Size& size,
                                                              gfx::BufferFormat format,
                                                              gfx::BufferUsage usage) override {
    if (!shared_image_interface_) return nullptr;
    return gpu_memory_buffer_manager_->CreateGpuMemoryBuffer(size, format, usage, nullptr,
                                                             nullptr);
  }
  void CreateSharedImage(gfx::GpuMemoryBuffer* buffer, gfx::BufferPlane plane,
                         const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin,
                         SkAlphaType alpha_type, uint32_t usage, gpu::Mailbox& mailbox,
                         gpu::SyncToken& sync_token) override {
    if (!shared_image_interface_) return;
    mailbox = shared_image_interface_->CreateSharedImage(buffer, plane, color_space,
                                                         surface_origin, alpha_type, usage);
    sync_token = shared_image_interface_->GenerateUnverifiedSyncToken();
  }
  void DestroySharedImage(const gpu::SyncToken& sync_token, const gpu::Mailbox& mailbox) override {
    if (!shared_image_interface_) return;
    shared_image_interface_->DestroySharedImage(sync_token, mailbox);
  }

  // gpu::SharedContextState::ContextLostObserver, on the GPU main thread:
  void OnContextLost() override {
    if (context_lost_callback_)
      std::move(context_lost_callback_).Run();
  }

 private:
  void InitializeOnGpu(gpu::TaskEndSignal initialized) {
    base::scoped_refptr<gpu::SharedContextState> state = gpu_service_->GetContextState();
    // Without a shared context there is no loss to hear of; images still live in memory.
    if (state) registration_ = std::make_unique<ContextLostRegistration>(std::move(state), this);
    gpu::SharedContextState* const context_state = registration_ ? registration_->state() : nullptr;
    shared_image_interface_ = std::make_unique<gpu::SharedImageInterfaceInProcess>(
        task_sequence_.get(), gpu_service_->sync_point_manager(), gpu_service_->gpu_preferences(),
        gpu_service_->gpu_driver_bug_workarounds(), gpu_service_->gpu_feature_info(), context_state,
        gpu_service_->gpu_channel_manager()->mailbox_manager(),
        gpu_service_->shared_image_manager(), gpu_service_->gpu_image_factory(),
        context_state ? context_state->memory_tracker() : nullptr,
        /*is_for_display_compositor=*/false, /*helper=*/nullptr);
    initialized.Signal();
  }

  GpuServiceImpl* const gpu_service_;
  InProcessGpuMemoryBufferManager* const gpu_memory_buffer_manager_;
  base::OnceClosure context_lost_callback_;
  std::unique_ptr<gpu::SchedulerSequence> task_sequence_;
  // Made and let go on the GPU main thread.
  std::unique_ptr<ContextLostRegistration> registration_;
  std::unique_ptr<gpu::SharedImageInterfaceInProcess> shared_image_interface_;
};

}  // namespace

GmbVideoFramePoolContextProviderImpl::GmbVideoFramePoolContextProviderImpl(
    GpuServiceImpl* gpu_service, InProcessGpuMemoryBufferManager* gpu_memory_buffer_manager)
    : gpu_service_(gpu_service), gpu_memory_buffer_manager_(gpu_memory_buffer_manager) {}

GmbVideoFramePoolContextProviderImpl::~GmbVideoFramePoolContextProviderImpl() = default;

std::unique_ptr<media::RenderableGpuMemoryBufferVideoFramePool::Context>
GmbVideoFramePoolContextProviderImpl::CreateContext(base::OnceClosure context_lost_once_callback) {
  return std::make_unique<GmbVideoFramePoolContext>(gpu_service_, gpu_memory_buffer_manager_,
                                                    std::move(context_lost_once_callback));
}

}  // namespace loom
