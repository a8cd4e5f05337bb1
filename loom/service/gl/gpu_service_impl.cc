/*
 * Creates, connects and tears down the managers that GPU channels and displays share, and relays
 * their events to the host. The constructor settles the display back end; InitializeWithHost then
 * binds the host and builds the managers, so it has to run before any method that reports to the
 * host or reaches the channel manager. The destructor first cuts off outside input, then releases
 * the managers, dependants first. Display contexts are the state shared across threads: a lock and
 * a condition variable let them unregister while LoseAllContexts walks through them.
 */
#include "loom/service/gl/gpu_service_impl.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "loom/service/gl/gpu_log_message_buffer.h"
#include "media/gpu/ipc/service/gpu_video_decode_accelerator.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/logging.h"
#include "platform/base/task/bind_post_task.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/frame/settings/display_features.h"
#include "platform/gl/direct_composition_surface_win.h"
#include "platform/gpu/config/gpu_info_collector.h"
#include "platform/gpu/gpu_features.h"
#include "platform/media/gpu/gpu_video_accelerator_util.h"
#include "platform/media/gpu/gpu_video_encode_accelerator_factory.h"
#include "platform/weft/remote.h"

namespace loom {
namespace {

// Gives the line to the service once there is one, else keeps it for the host. Before and
// after initialisation alike: the buffer's lock keeps the service's callback from being reset
// while a line is given to it. The line is logged as usual either way.
bool GpuLogHandler(int severity, const char* file, int line, size_t message_start,
                   const std::string& str) {
  std::string header;
  std::string message;
  SplitLogLine(str, message_start, &header, &message);
  GpuLogMessageBuffer::Get().Add(severity, std::move(header), std::move(message));
  return false;
}

}  // namespace

GpuServiceImpl::GpuServiceImpl(
    const gpu::GPUInfo& gpu_info, std::unique_ptr<gpu::GpuWatchdogThread> watchdog,
    base::scoped_refptr<base::SingleThreadTaskRunner> io_runner,
    const gpu::GpuFeatureInfo& gpu_feature_info, const gpu::GpuPreferences& gpu_preferences,
    const std::optional<gpu::GPUInfo>& gpu_info_for_hardware_gpu,
    const std::optional<gpu::GpuFeatureInfo>& gpu_feature_info_for_hardware_gpu,
    const gfx::GpuExtraInfo& gpu_extra_info, ExitCallback exit_callback)
    : main_runner_(base::ThreadTaskRunnerHandle::Get()),
      io_runner_(std::move(io_runner)),
      watchdog_(std::move(watchdog)),
      gpu_preferences_(gpu_preferences),
      gpu_info_(gpu_info),
      gpu_feature_info_(gpu_feature_info),
      gpu_driver_bug_workarounds_(gpu_feature_info.enabled_gpu_driver_bug_workarounds),
      gpu_info_for_hardware_gpu_(gpu_info_for_hardware_gpu),
      gpu_feature_info_for_hardware_gpu_(gpu_feature_info_for_hardware_gpu),
      gpu_extra_info_(gpu_extra_info),
      gpu_memory_buffer_factory_(gpu::GpuMemoryBufferFactory::CreateNativeType()),
      exit_callback_(std::move(exit_callback)) {
  // The destructor blocks on tasks posted to the IO runner; if that were this very thread, they
  // would never run and the wait would never end.
  DCHECK(!io_runner_->BelongsToCurrentThread());
  // A Vulkan failure rewrites the type to kGL, so the Dawn test that follows cannot match and Dawn
  // is not tried in its place.
  if (gpu_preferences_.gr_context_type == gpu::GrContextType::kVulkan) InitializeVulkan();
  if (gpu_preferences_.gr_context_type == gpu::GrContextType::kDawn) InitializeDawn();
  // Has to be set before the callback below binds it: a call through a null weak pointer is
  // dropped, so no display change would ever arrive.
  weak_self_ = weak_factory_.GetWeakPtr();
  // Display changes may be told on any thread; the service hears of them on its own while it
  // lives.
  gl::DirectCompositionSurfaceWin::SetOverlayHDRGpuInfoUpdateCallback(base::BindPostTask(
      main_runner_, base::BindRepeating(&GpuServiceImpl::UpdateOverlayAndHDRInfo,
                                        weak_self_)));
}

void GpuServiceImpl::InitializeVulkan() {
  vulkan_implementation_ = gpu::VulkanImplementation::Create();
  if (vulkan_implementation_) {
    // The GPU information goes along only for the two native implementations and a usable vendor
    // id: 0x1234 under kNative passes &gpu_info_, while 0, 0xFFFF or another implementation passes
    // null.
    const bool pass_gpu_info =
        (gpu_preferences_.use_vulkan == gpu::VulkanImplementationName::kNative ||
         gpu_preferences_.use_vulkan == gpu::VulkanImplementationName::kForcedNative) &&
        gpu_info_.gpu.vendor_id != 0 && gpu_info_.gpu.vendor_id != 0xFFFF;
    vulkan_context_provider_ = VulkanInProcessContextProvider::Create(
        vulkan_implementation_.get(),
        static_cast<uint32_t>(gpu_preferences_.vulkan_heap_memory_limit),
        static_cast<uint32_t>(gpu_preferences_.vulkan_sync_cpu_memory_limit),
        pass_gpu_info ? &gpu_info_ : nullptr, base::Seconds(15),
        base::BindRepeating(&GpuServiceImpl::GetDisplayGrContext, base::Unretained(this)));
  }
  // Reached both when there is no implementation and when no provider could be made from one.
  // Clearing the implementation as well means that InitializeWithHost gives the compositor thread
  // a null one, in line with the switch to GL.
  if (!vulkan_context_provider_) {
    LOG(ERROR) << "Vulkan was asked for but cannot be had; displays draw with GL";
    vulkan_implementation_ = nullptr;
    // The contexts and displays made from the preferences draw with GL, into the window's
    // framebuffer.
    gpu_preferences_.gr_context_type = gpu::GrContextType::kGL;
  }
}

void GpuServiceImpl::InitializeDawn() {
  dawn_context_provider_ = DawnContextProvider::Create(
      base::BindRepeating(&GpuServiceImpl::GetDisplayGrContext, base::Unretained(this)));
  if (dawn_context_provider_) return;
  // Static, so shared by all services of the process; exchange returns the old value, so exactly
  // one caller sees false and logs, even when two fail at once.
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true))
    LOG(ERROR) << "Dawn was asked for but cannot be had; displays draw with GL";
  // As without Vulkan: the contexts and displays made from the preferences draw with GL.
  gpu_preferences_.gr_context_type = gpu::GrContextType::kGL;
}

// Given to the Vulkan and Dawn providers as a callback because no context state exists yet when
// they are made. With a compositor GPU thread the context is that thread's; otherwise it comes
// from the channel manager through GetContextState, which must be called on the main thread and
// after InitializeWithHost.
GrDirectContext* GpuServiceImpl::GetDisplayGrContext() {
  base::scoped_refptr<gpu::SharedContextState> state =
      compositor_gpu_thread_ ? compositor_gpu_thread_->GetSharedContextState() : GetContextState();
  return state ? state->gr_context() : nullptr;
}

GpuServiceImpl::~GpuServiceImpl() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  // Set first, so that a context lost during the teardown makes LoseAllContexts and
  // MaybeExitOnContextLost return at once.
  is_exiting_.Set();
  bind_task_tracker_.TryCancelAll();
  // The log buffer's callback holds this object unretained. ResetCallback takes the buffer's lock
  // and so waits out a line that another thread is just sending; a line that comes later is queued
  // and no longer touches the service.
  if (!in_browser_process()) {
    logging::SetLogMessageHandler(nullptr);
    GpuLogMessageBuffer::Get().ResetCallback();
  }
  // The receiver lives on the IO thread and is closed there.
  RunOnIOAndWait(base::BindOnce(&GpuServiceImpl::CloseReceiverOnIO, base::Unretained(this)));
  if (watchdog_) watchdog_->OnGpuProcessTearDown();
  // Reverse order of creation: the compositor thread and the media manager were both built on a
  // raw pointer to the channel manager, so it has to go after them.
  compositor_gpu_thread_ = nullptr;
  media_gpu_channel_manager_ = nullptr;
  gpu_channel_manager_ = nullptr;

  // The factory is used on the IO thread and goes there.
  RunOnIOAndWait(base::BindOnce([](std::unique_ptr<gpu::GpuMemoryBufferFactory>) {},
                                std::move(gpu_memory_buffer_factory_)));

  // The scheduler's sequences wait on the sync-point manager's tokens.
  scheduler_ = nullptr;
  owned_sync_point_manager_ = nullptr;
  owned_shared_image_manager_ = nullptr;
  // An event supplied by the embedder is not signalled here, only one the service made for itself.
  if (owned_shutdown_event_) owned_shutdown_event_->Signal();
}

void GpuServiceImpl::RunOnIOAndWait(base::OnceClosure task) {
  // Lives on this stack frame, which is why the task may hold it unretained: the frame stays until
  // the signal. When PostTask refuses the task nobody would signal, so the wait is skipped.
  base::WaitableEvent done;
  // A task the IO thread no longer takes is destroyed here with what it holds.
  if (io_runner_->PostTask(FROM_HERE, base::BindOnce(
                                          [](base::OnceClosure task, base::WaitableEvent* done) {
                                            std::move(task).Run();
                                            // Signalled after the task has run, not when it
                                            // starts, so the caller may then free whatever the
                                            // task used.
                                            done->Signal();
                                          },
                                          std::move(task), base::Unretained(&done)))) {
    done.Wait();
  }
}

void GpuServiceImpl::InitializeWithHost(
    weft::PendingRemote<wire::GpuHost> pending_gpu_host,
    gpu::GpuProcessActivityFlags activity_flags,
    base::scoped_refptr<gl::GLSurface> default_offscreen_surface,
    gpu::SyncPointManager* sync_point_manager, gpu::SharedImageManager* shared_image_manager,
    base::WaitableEvent* shutdown_event) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  {
    // A temporary remote sends the completion message from this thread. The shared remote is made
    // from the same pipe only afterwards, so nothing sent through gpu_host_ can get ahead of that
    // message.
    weft::Remote<wire::GpuHost> gpu_host(std::move(pending_gpu_host));
    gpu_host->DidCompleteInitialization(gpu_info_, gpu_feature_info_, gpu_info_for_hardware_gpu_,
                                        gpu_feature_info_for_hardware_gpu_, gpu_extra_info_);
    // Every later message leaves from the IO thread, whoever sends it.
    gpu_host_ = weft::SharedRemote<wire::GpuHost>(gpu_host.Unbind(), io_runner_);
  }

  // Needs gpu_host_ bound already, because the flush runs RecordLogMessage for the kept lines
  // right away. Inside the browser process the log handler is left alone.
  if (!in_browser_process()) {
    GpuLogMessageBuffer::Get().SetCallbackAndFlush(base::BindRepeating(
        &GpuServiceImpl::RecordLogMessage, base::Unretained(this)));
    logging::SetLogMessageHandler(&GpuLogHandler);
  }

  // For each of the three objects the raw pointer refers to the embedder's instance or to the
  // owned one, so later code uses the raw pointer without caring who owns it.
  if (!sync_point_manager) {
    owned_sync_point_manager_ = std::make_unique<gpu::SyncPointManager>();
    sync_point_manager = owned_sync_point_manager_.get();
  }
  sync_point_manager_ = sync_point_manager;
  if (!shared_image_manager) {
    // The two flags differ when raw draw is on and DrDc is off: the manager is then thread-safe
    // (true), but the display context is not on another thread (false).
    owned_shared_image_manager_ = std::make_unique<gpu::SharedImageManager>(
        /*thread_safe=*/features::IsDrDcEnabled() || features::IsUsingRawDraw(),
        /*display_context_on_another_thread=*/features::IsDrDcEnabled());
    shared_image_manager = owned_shared_image_manager_.get();
  }
  shared_image_manager_ = shared_image_manager;
  if (!shutdown_event) {
    owned_shutdown_event_ = std::make_unique<base::WaitableEvent>();
    shutdown_event = owned_shutdown_event_.get();
  }
  shutdown_event_ = shutdown_event;

  // Each step takes raw pointers to what was made before it: the scheduler needs the sync-point
  // manager, the channel manager needs the scheduler, and the media manager and compositor thread
  // need the channel manager.
  scheduler_ = std::make_unique<gpu::Scheduler>(sync_point_manager_, gpu_preferences_);
  gpu_channel_manager_ = std::make_unique<gpu::GpuChannelManager>(
      gpu_preferences_, this, watchdog_.get(), main_runner_, io_runner_, scheduler_.get(),
      sync_point_manager_, shared_image_manager_, gpu_memory_buffer_factory_.get(),
      gpu_feature_info_, activity_flags, std::move(default_offscreen_surface));
  media_gpu_channel_manager_ =
      std::make_unique<media::MediaGpuChannelManager>(gpu_channel_manager_.get());
  compositor_gpu_thread_ = CompositorGpuThread::Create(
      gpu_channel_manager_.get(), vulkan_implementation_.get(),
      GetVulkanDeviceQueue(vulkan_context_provider_.get()), watchdog_ != nullptr);
}

void GpuServiceImpl::UpdateGPUInfo() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  const gpu::GpuDriverBugWorkarounds workarounds(
      gpu_feature_info_.enabled_gpu_driver_bug_workarounds);
  gpu_info_.video_decode_accelerator_capabilities =
      media::GpuVideoDecodeAccelerator::GetCapabilities(gpu_preferences_, workarounds);
  gpu_info_.video_encode_accelerator_supported_profiles =
      media::GpuVideoAcceleratorUtil::ConvertMediaToGpuEncodeProfiles(
          media::GpuVideoEncodeAcceleratorFactory::GetSupportedProfiles(gpu_preferences_,
                                                                        workarounds, false));
  // JPEG images are decoded only by the image-decode accelerator, and there is none.
  gpu_info_.jpeg_decode_accelerator_supported = false;
  // Relies on set_start_time having been called: a start at 10.0 s and a call at 10.4 s give 0.4
  // s, while a default start time gives a meaningless span.
  gpu_info_.initialization_time = base::Time::Now() - start_time_;
}

void GpuServiceImpl::UpdateGPUInfoGL() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  // A collection that fails leaves the GL part as it was; the host hears the information anyway.
  (void)gpu::CollectGraphicsInfoGL(&gpu_info_);
  gpu_host_->DidChangeGPUInfo(gpu_info_);
}

void GpuServiceImpl::UpdateOverlayAndHDRInfo() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  // Copied first because the collection overwrites the member in place; without the copy there
  // would be nothing to compare with and no way to send changes only.
  const gpu::OverlayInfo old_overlay_info = gpu_info_.overlay_info;
  gpu::CollectHardwareOverlayInfo(&gpu_info_.overlay_info);
  if (gpu_info_.overlay_info != old_overlay_info) DidUpdateOverlayInfo(gpu_info_.overlay_info);

  // The member starts as false, so the first call tells the host only if HDR is supported; without
  // HDR nothing is sent.
  const bool old_hdr_enabled = hdr_enabled_;
  hdr_enabled_ = gl::DirectCompositionSurfaceWin::IsHDRSupported();
  if (hdr_enabled_ != old_hdr_enabled) DidUpdateHDRStatus(hdr_enabled_);
}

void GpuServiceImpl::InstallPreInitializeLogHandler() {
  // Creates the buffer before the handler can be called, so that the first logged line does not
  // have to construct it.
  GpuLogMessageBuffer::Get();
  logging::SetLogMessageHandler(&GpuLogHandler);
}

void GpuServiceImpl::FlushPreInitializeLogMessages(wire::GpuHost* gpu_host) {
  // Taking the lines empties the buffer, so a later flush cannot send them twice, and the buffer's
  // lock is already released while they are sent.
  for (GpuLogMessageBuffer::Message& message : GpuLogMessageBuffer::Get().TakeMessages()) {
    gpu_host->RecordLogMessage(message.severity, std::move(message.header),
                               std::move(message.message));
  }
}

// Runs with the log buffer's lock held. Logging from here would enter Add again on the same thread
// and deadlock on that lock.
void GpuServiceImpl::RecordLogMessage(int severity, const std::string& header,
                                      const std::string& message) {
  gpu_host_->RecordLogMessage(severity, header, message);
}

void GpuServiceImpl::DisableGpuCompositing() { gpu_host_->DisableGpuCompositing(); }

base::scoped_refptr<gpu::SharedContextState> GpuServiceImpl::GetContextState() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  gpu::ContextResult result;
  return gpu_channel_manager_->GetSharedContextState(&result);
}

gpu::ImageFactory* GpuServiceImpl::gpu_image_factory() {
  return gpu_memory_buffer_factory_ ? gpu_memory_buffer_factory_->AsImageFactory() : nullptr;
}

void GpuServiceImpl::RegisterDisplayContext(gpu::DisplayContext* display_context) {
  base::AutoLock hold(display_contexts_lock_);
  if (std::find(display_contexts_.begin(), display_contexts_.end(), display_context) ==
      display_contexts_.end()) {
    display_contexts_.push_back(display_context);
  }
}

void GpuServiceImpl::UnregisterDisplayContext(gpu::DisplayContext* display_context) {
  base::AutoLock hold(display_contexts_lock_);
  // Erased before any waiting, so LoseAllContexts skips the context if it has not reached it yet;
  // the wait below covers only a call already under way. On the telling thread that wait would
  // never end, since the mark is cleared only after MarkContextLost returns.
  std::erase(display_contexts_, display_context);
  // A context may unregister itself while told; from elsewhere it waits for the telling to end.
  if (telling_thread_ == std::this_thread::get_id()) return;
  while (context_being_told_ == display_context) display_context_told_.Wait(display_contexts_lock_);
}

void GpuServiceImpl::LoseAllContexts() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  if (IsExiting()) return;
  std::vector<gpu::DisplayContext*> contexts;
  {
    // Walks a copy, because contexts may unregister while they are being told and that would
    // invalidate iterators into the member.
    base::AutoLock hold(display_contexts_lock_);
    contexts = display_contexts_;
  }
  for (gpu::DisplayContext* context : contexts) {
    {
      base::AutoLock hold(display_contexts_lock_);
      // Looked up again for each context, comparing pointers without dereferencing them. With A, B
      // and C copied, if telling A unregisters B, B is skipped and C is still told.
      if (std::find(display_contexts_.begin(), display_contexts_.end(), context) ==
          display_contexts_.end()) {
        continue;
      }
      // Marked under the same lock as the lookup, so UnregisterDisplayContext either removes the
      // context before the lookup or sees the mark and waits.
      context_being_told_ = context;
      telling_thread_ = std::this_thread::get_id();
    }
    // Called without the lock, since a context that unregisters itself in response takes that
    // lock.
    context->MarkContextLost();
    {
      base::AutoLock hold(display_contexts_lock_);
      context_being_told_ = nullptr;
      telling_thread_ = std::thread::id();
    }
    display_context_told_.Broadcast();
  }
  gpu_channel_manager_->LoseAllContexts();
}

void GpuServiceImpl::DidCreateContextSuccessfully() { gpu_host_->DidCreateContextSuccessfully(); }

void GpuServiceImpl::DidCreateOffscreenContext(const GURL& active_url) {
  gpu_host_->DidCreateOffscreenContext(active_url);
}

void GpuServiceImpl::DidDestroyChannel(int client_id) {
  media_gpu_channel_manager_->RemoveChannel(client_id);
  gpu_host_->DidDestroyChannel(client_id);
}

void GpuServiceImpl::DidDestroyAllChannels() { gpu_host_->DidDestroyAllChannels(); }

void GpuServiceImpl::DidDestroyOffscreenContext(const GURL& active_url) {
  gpu_host_->DidDestroyOffscreenContext(active_url);
}

void GpuServiceImpl::DidLoseContext(bool offscreen, gpu::error::ContextLostReason reason,
                                    const GURL& active_url) {
  gpu_host_->DidLoseContext(offscreen, reason, active_url);
}

void GpuServiceImpl::StoreShaderToDisk(int client_id, const std::string& key,
                                       const std::string& shader) {
  // Copied by iterator range, so zero bytes inside the shader are kept.
  gpu_host_->StoreShaderToDisk(client_id, key,
                               wire::ByteString{std::vector<uint8_t>(shader.begin(), shader.end())});
}

void GpuServiceImpl::MaybeExitOnContextLost() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  // In the browser process an exit would take the browser down too, so a lost context does not
  // lead to one there.
  if (in_browser_process() || IsExiting() || !exit_callback_) return;
  LOG(ERROR) << "Exiting GPU process because some drivers can't recover from errors. GPU "
                "process will restart shortly.";
  // Set before the callback runs, so that a further lost context reported meanwhile does not ask
  // for a second exit; the callback can run only once.
  is_exiting_.Set();
  std::move(exit_callback_).Run(ExitCode::kGpuProcessExitedForContextLoss);
}

// Set by the destructor and by MaybeExitOnContextLost, so a true result covers both an ordinary
// teardown and an exit after a lost context. The flag is atomic, so no main-thread check is
// needed.
bool GpuServiceImpl::IsExiting() const { return is_exiting_.IsSet(); }

gpu::Scheduler* GpuServiceImpl::GetGpuScheduler() { return scheduler_.get(); }

void GpuServiceImpl::DidUpdateOverlayInfo(const gpu::OverlayInfo& overlay_info) {
  gpu_host_->DidUpdateOverlayInfo(gpu_info_.overlay_info);
}

void GpuServiceImpl::DidUpdateHDRStatus(bool hdr_enabled) {
  gpu_host_->DidUpdateHDRStatus(hdr_enabled);
}

void GpuServiceImpl::SendCreatedChildWindow(gpu::SurfaceHandle parent_window,
                                            gpu::SurfaceHandle child_window) {
  gpu_host_->SendCreatedChildWindow(parent_window, child_window);
}

}  // namespace loom
