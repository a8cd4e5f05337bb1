/*
 * Starts a separate GPU thread, gives it a watchdog and, on demand, a GL and Skia context, and
 * takes them down again. Create runs on the caller's thread and blocks until Init has run on the
 * new one; the flag Init leaves behind decides whether the caller gets the object or null.
 * Contexts are not part of that start: GetSharedContextState builds them at the first request,
 * keeps them, and replaces them once they are lost. The Vulkan provider reaches the same state
 * through GetGrContext.
 */
#include "loom/service/display_embedder/compositor_gpu_thread.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/logging.h"
#include "platform/gl/gl_share_group.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/gpu/command_buffer/service/feature_info.h"
#include "platform/gpu/command_buffer/service/gl_context_attribs.h"
#include "platform/gpu/context_creation_attribs.h"
#include "platform/gpu/gpu_features.h"

namespace loom {

namespace {

// The thread's own queue object on the main device and queue: Vulkan work from both threads
// meets on one queue, whose submissions the function table serialises.
std::unique_ptr<gpu::VulkanDeviceQueue> MakeCompositorThreadDeviceQueue(
    const gpu::VulkanDeviceQueue& main_queue) {
  auto device_queue = std::make_unique<gpu::VulkanDeviceQueue>(main_queue.GetVulkanInstance());
  (void)device_queue->InitializeForCompositorGpuThread(
      main_queue.GetVulkanPhysicalDevice(), main_queue.GetVulkanDevice(),
      main_queue.GetVulkanQueue(), main_queue.GetVulkanQueueIndex(),
      main_queue.enabled_extensions(), main_queue.enabled_device_features_2());
  return device_queue;
}

}  // namespace

std::unique_ptr<CompositorGpuThread> CompositorGpuThread::Create(
    gpu::GpuChannelManager* channel_manager, gpu::VulkanImplementation* vulkan_implementation,
    gpu::VulkanDeviceQueue* device_queue, bool enable_watchdog) {
  if (!features::IsDrDcEnabled()) return nullptr;
  std::unique_ptr<CompositorGpuThread> thread(
      new CompositorGpuThread(channel_manager, enable_watchdog));
  // Set before the thread starts, so work on the thread finds the provider already in place. The
  // bound callback ends in GetSharedContextState and so may be run on the new thread only.
  if (vulkan_implementation && device_queue) {
    // The thread owns the provider, so the provider may call back into it.
    thread->vulkan_context_provider_ = VulkanInProcessContextProvider::CreateForCompositorGpuThread(
        vulkan_implementation, MakeCompositorThreadDeviceQueue(*device_queue),
        static_cast<uint32_t>(channel_manager->gpu_preferences().vulkan_sync_cpu_memory_limit),
        base::Seconds(15),
        base::BindRepeating(&CompositorGpuThread::GetGrContext, base::Unretained(thread.get())));
  }
  // On failure the unique_ptr destroys the object here, and the destructor joins a thread that did
  // start.
  if (!thread->Initialize()) return nullptr;
  return thread;
}

CompositorGpuThread::CompositorGpuThread(gpu::GpuChannelManager* channel_manager,
                                         bool enable_watchdog)
    : base::Thread("CompositorGpuThread"),
      channel_manager_(channel_manager),
      enable_watchdog_(enable_watchdog) {}

// Stop has to be called from this destructor: by the time the base class's runs, CleanUp no longer
// resolves to this class and the members it uses are gone.
CompositorGpuThread::~CompositorGpuThread() { Stop(); }

bool CompositorGpuThread::Initialize() {
  base::Thread::Options options;
  if (base::FeatureList::IsEnabled(features::kGpuUseDisplayThreadPriority))
    options.priority = base::ThreadPriority::kDisplay;
  // The wait ends after Init has returned on the new thread, which is why the plain bool can be
  // read below without a lock.
  if (!StartWithOptions(options) || !WaitUntilThreadStarted()) return false;
  return init_succeeded_;
}

void CompositorGpuThread::Init() {
  if (enable_watchdog_) {
    watchdog_ = gpu::GpuWatchdogThread::Create(
        channel_manager_->gpu_preferences().watchdog_starts_backgrounded, "GpuWatchdog_Compositor");
  }
  // Leaving here keeps init_succeeded_ false, which makes Initialize and then Create fail,
  // although the thread itself is running.
  if (!watchdog_) return;
  watchdog_->OnInitComplete();
  init_succeeded_ = true;
}

void CompositorGpuThread::CleanUp() {
  // The thread may have started without a watchdog, and is then stopped at once.
  if (watchdog_) watchdog_->OnGpuProcessTearDown();
  // The weak pointers are made and used on this thread, so they are invalidated here and not left
  // to the destructor, which runs on another one.
  weak_factory_.InvalidateWeakPtrs();
  if (shared_context_state_) {
    shared_context_state_->ReleaseCurrent(nullptr);
    shared_context_state_ = nullptr;
  }
  watchdog_ = nullptr;
}

base::scoped_refptr<gpu::SharedContextState> CompositorGpuThread::GetSharedContextState() {
  DCHECK(task_runner()->BelongsToCurrentThread());
  if (shared_context_state_ && !shared_context_state_->context_lost()) return shared_context_state_;
  // Dropped before rebuilding, so that a failure below leaves the cache empty and the next call
  // starts afresh. Callers that still hold the lost state keep it alive through their own
  // references.
  shared_context_state_ = nullptr;

  auto share_group = base::MakeRefCounted<gl::GLShareGroup>();
  base::scoped_refptr<gl::GLSurface> surface = gl::init::CreateOffscreenGLSurface(gfx::Size());
  const gpu::GpuPreferences& preferences = channel_manager_->gpu_preferences();
  gl::GLContextAttribs attribs = gpu::gles2::GenerateGLContextAttribs(
      gpu::ContextCreationAttribs(),
      preferences.use_passthrough_cmd_decoder && gpu::gles2::PassthroughCommandDecoderSupported());
  // The display compositor's GPU work needs ES 3.1 at least.
  attribs.client_minor_es_version = 1;
  // A missing surface gives a null context too, so the one check below covers both failures.
  base::scoped_refptr<gl::GLContext> context =
      surface ? gl::init::CreateGLContext(share_group.get(), surface.get(), attribs) : nullptr;
  if (!context) {
    LOG(ERROR) << "Failed to create shared context";
    return nullptr;
  }
  // GL calls act on the context current on the calling thread, so this has to come before
  // InitializeGL.
  if (!context->MakeCurrent(surface.get())) {
    LOG(ERROR) << "Failed to make context current";
    return nullptr;
  }
  auto state = base::MakeRefCounted<gpu::SharedContextState>(
      std::move(share_group), std::move(surface), std::move(context),
      /*use_virtualized_gl_contexts=*/false, channel_manager_->GetContextLostCallback(),
      preferences.gr_context_type, weak_factory_.GetWeakPtr(),
      /*created_on_compositor_gpu_thread=*/true);
  if (!state->InitializeGL(preferences, base::MakeRefCounted<gpu::gles2::FeatureInfo>(
                                            channel_manager_->gpu_driver_bug_workarounds(),
                                            channel_manager_->gpu_feature_info()))) {
    LOG(ERROR) << "Failed to initialize GL for SharedContextState";
    return nullptr;
  }
  // Unlike the failures above, this one does not end the call: the state is still cached and
  // returned, so a non-null state alone does not promise a Skia context.
  if (!state->InitializeGrContext(preferences, channel_manager_->gpu_driver_bug_workarounds()))
    LOG(ERROR) << "Failed to Initialize GrContext for SharedContextState";
  shared_context_state_ = std::move(state);
  return shared_context_state_;
}

// May build the whole state as a side effect. The local reference ends with the call; the returned
// raw pointer relies on the one cached in shared_context_state_.
GrDirectContext* CompositorGpuThread::GetGrContext() {
  base::scoped_refptr<gpu::SharedContextState> state = GetSharedContextState();
  return state ? state->gr_context() : nullptr;
}

void CompositorGpuThread::OnBackgrounded() {
  if (watchdog_) watchdog_->OnBackgrounded();
}

void CompositorGpuThread::OnForegrounded() {
  if (watchdog_) watchdog_->OnForegrounded();
}

void CompositorGpuThread::OnMemoryAllocatedChange(gpu::CommandBufferId id, uint64_t old_size,
                                                  uint64_t new_size,
                                                  gpu::GpuPeakMemoryAllocationSource source) {
  // Runs on whichever thread reports the change, with the sizes passed on as given.
  channel_manager_->GetOnMemoryAllocatedChangeCallback().Run(id, old_size, new_size, source);
}

}  // namespace loom
