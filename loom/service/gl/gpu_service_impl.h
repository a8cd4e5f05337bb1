#ifndef LOOM_SERVICE_GL_GPU_SERVICE_IMPL_H_
#define LOOM_SERVICE_GL_GPU_SERVICE_IMPL_H_

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loom/privileged/wire/gpu_host.weft.h"
#include "loom/privileged/wire/gpu_service.weft.h"
#include "loom/service/display/output/dawn_context_provider.h"
#include "loom/service/display/output/vulkan_in_process_context_provider.h"
#include "loom/service/display_embedder/compositor_gpu_thread.h"
#include "loom/service/gl/exit_code.h"
#include "loom/service/service_export.h"
#include "media/gpu/ipc/service/media_gpu_channel_manager.h"
#include "platform/base/callback.h"
#include "platform/base/containers/observer_list.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/synchronization/atomic_flag.h"
#include "platform/base/synchronization/condition_variable.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/task/cancelable_task_tracker.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/gfx/gpu_extra_info.h"
#include "platform/gl/gl_surface.h"
#include "platform/gpu/command_buffer/service/scheduler.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/gpu_driver_bug_workarounds.h"
#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_info.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/gpu/gpu_process_activity_flags.h"
#include "platform/gpu/ipc/service/display_context.h"
#include "platform/gpu/ipc/service/gpu_channel_manager.h"
#include "platform/gpu/ipc/service/gpu_channel_manager_delegate.h"
#include "platform/gpu/ipc/service/gpu_memory_buffer_factory.h"
#include "platform/gpu/ipc/service/gpu_watchdog_thread.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"
#include "platform/weft/shared_remote.h"

namespace loom {

// The GPU process's service: owns the managers that every channel and display of the process
// share, reports to the browser's GPU host, and decides what a lost context costs. Made, set
// up and destroyed on the GPU main thread; the IO thread must outlive it. Its requests arrive
// on the IO thread; those that need the channel manager move to the main thread, and their
// replies come back to the IO thread.
class LOOM_SERVICE_EXPORT GpuServiceImpl : public gpu::GpuChannelManagerDelegate,
                                           public wire::GpuService {
 public:
  using ExitCallback = base::OnceCallback<void(ExitCode)>;
  using VisibilityChangedCallback = base::RepeatingCallback<void(bool)>;

  GpuServiceImpl(const gpu::GPUInfo& gpu_info, std::unique_ptr<gpu::GpuWatchdogThread> watchdog,
                 base::scoped_refptr<base::SingleThreadTaskRunner> io_runner,
                 const gpu::GpuFeatureInfo& gpu_feature_info,
                 const gpu::GpuPreferences& gpu_preferences,
                 const std::optional<gpu::GPUInfo>& gpu_info_for_hardware_gpu,
                 const std::optional<gpu::GpuFeatureInfo>& gpu_feature_info_for_hardware_gpu,
                 const gfx::GpuExtraInfo& gpu_extra_info, ExitCallback exit_callback);
  GpuServiceImpl(const GpuServiceImpl&) = delete;
  GpuServiceImpl& operator=(const GpuServiceImpl&) = delete;
  ~GpuServiceImpl() override;

  // Once, after construction. The three pointers may be null: the service then owns its own.
  void InitializeWithHost(weft::PendingRemote<wire::GpuHost> pending_gpu_host,
                          gpu::GpuProcessActivityFlags activity_flags,
                          base::scoped_refptr<gl::GLSurface> default_offscreen_surface,
                          gpu::SyncPointManager* sync_point_manager,
                          gpu::SharedImageManager* shared_image_manager,
                          base::WaitableEvent* shutdown_event);

  // Any thread; the receiver is bound on the IO thread. An invalid receiver closes the endpoint.
  void Bind(weft::PendingReceiver<wire::GpuService> pending_receiver);

  // Main thread, before the requests that use them arrive. Either may be null.
  void SetVisibilityChangedCallback(VisibilityChangedCallback callback) {
    visibility_changed_callback_ = std::move(callback);
  }
  void SetWakeUpGpuClosure(base::RepeatingClosure closure) {
    wake_up_closure_ = std::move(closure);
  }

  // Keeps the process's log lines until a service sends them to its host.
  static void InstallPreInitializeLogHandler();
  // Sends the kept lines to `gpu_host`, oldest first, for an embedder without a service.
  static void FlushPreInitializeLogMessages(wire::GpuHost* gpu_host);

  // Refreshes the video and timing parts of the GPU information; the host sees them with the
  // next message that carries it.
  void UpdateGPUInfo();
  // Collects the GL part of the GPU information again and sends the whole to the host.
  void UpdateGPUInfoGL();
  // When the GPU process started; the GPU information's initialisation time counts from it.
  void set_start_time(base::Time start_time) { start_time_ = start_time; }

  // Asks the host to fall back to software compositing. Any thread.
  void DisableGpuCompositing();

  base::scoped_refptr<gpu::SharedContextState> GetContextState();
  // Null when there is no GPU memory buffer factory.
  gpu::ImageFactory* gpu_image_factory();

  const base::scoped_refptr<base::SingleThreadTaskRunner>& main_runner() const {
    return main_runner_;
  }
  gpu::GpuChannelManager* gpu_channel_manager() const { return gpu_channel_manager_.get(); }
  media::MediaGpuChannelManager* media_gpu_channel_manager() const {
    return media_gpu_channel_manager_.get();
  }
  CompositorGpuThread* compositor_gpu_thread() const { return compositor_gpu_thread_.get(); }
  // Null unless the preferences choose that back end and it could be made; used on the GPU
  // main thread, the Dawn one on the display's GPU thread.
  VulkanInProcessContextProvider* vulkan_context_provider() const {
    return vulkan_context_provider_.get();
  }
  DawnContextProvider* dawn_context_provider() const { return dawn_context_provider_.get(); }
  gpu::SyncPointManager* sync_point_manager() const { return sync_point_manager_; }
  gpu::SharedImageManager* shared_image_manager() const { return shared_image_manager_; }
  base::WaitableEvent* shutdown_event() const { return shutdown_event_; }
  const gpu::GpuPreferences& gpu_preferences() const { return gpu_preferences_; }
  const gpu::GPUInfo& gpu_info() const { return gpu_info_; }
  const gpu::GpuFeatureInfo& gpu_feature_info() const { return gpu_feature_info_; }
  const gpu::GpuDriverBugWorkarounds& gpu_driver_bug_workarounds() const {
    return gpu_driver_bug_workarounds_;
  }

  // wire::GpuService:
  void EstablishGpuChannel(int32_t client_id, uint64_t client_tracing_id, bool is_gpu_host,
                           bool cache_shaders_on_disk,
                           EstablishGpuChannelCallback callback) override;
  using wire::GpuService::EstablishGpuChannel;
  void SetChannelClientPid(int32_t client_id, wire::ProcessId client_pid) override;
  void CloseChannel(int32_t client_id) override;
  void RegisterDCOMPSurfaceHandle(weft::PlatformHandle surface_handle,
                                  RegisterDCOMPSurfaceHandleCallback callback) override;
  void UnregisterDCOMPSurfaceHandle(base::UnguessableToken token) override;
  void CreateVideoEncodeAcceleratorProvider(weft::ScopedMessagePipeHandle receiver) override;
  void CreateGpuMemoryBuffer(gfx::GpuMemoryBufferId id, gfx::Size size, gfx::BufferFormat format,
                             gfx::BufferUsage usage, int32_t client_id,
                             gpu::SurfaceHandle surface_handle,
                             CreateGpuMemoryBufferCallback callback) override;
  using wire::GpuService::CreateGpuMemoryBuffer;
  void DestroyGpuMemoryBuffer(gfx::GpuMemoryBufferId id, int32_t client_id,
                              gpu::SyncToken sync_token) override;
  void CopyGpuMemoryBuffer(gfx::GpuMemoryBufferHandle buffer_handle,
                           base::UnsafeSharedMemoryRegion shared_memory,
                           CopyGpuMemoryBufferCallback callback) override;
  void GetVideoMemoryUsageStats(GetVideoMemoryUsageStatsCallback callback) override;
  void StartPeakMemoryMonitor(uint32_t sequence_num) override;
  void GetPeakMemoryUsage(uint32_t sequence_num, GetPeakMemoryUsageCallback callback) override;
  void RequestHDRStatus(RequestHDRStatusCallback callback) override;
  void LoadedShader(int32_t client_id, std::string key, wire::ByteString data) override;
  void WakeUpGpu() override;
  void GpuSwitched(wire::GpuPreference active_gpu_heuristic) override;
  void DisplayAdded() override;
  void DisplayRemoved() override;
  void DisplayMetricsChanged() override;
  void DestroyAllChannels() override;
  void OnBackgroundCleanup() override;
  void OnBackgrounded() override;
  void OnForegrounded() override;
  void OnMemoryPressure(wire::MemoryPressureLevel level) override;
  void GetDawnInfo(GetDawnInfoCallback callback) override;
  void Crash() override;
  void Hang() override;
  void ThrowJavaException() override;

  // gpu::GpuChannelManagerDelegate:
  void RegisterDisplayContext(gpu::DisplayContext* display_context) override;
  void UnregisterDisplayContext(gpu::DisplayContext* display_context) override;
  void LoseAllContexts() override;
  void DidCreateContextSuccessfully() override;
  void DidCreateOffscreenContext(const GURL& active_url) override;
  void DidDestroyChannel(int client_id) override;
  void DidDestroyAllChannels() override;
  void DidDestroyOffscreenContext(const GURL& active_url) override;
  void DidLoseContext(bool offscreen, gpu::error::ContextLostReason reason,
                      const GURL& active_url) override;
  void StoreShaderToDisk(int client_id, const std::string& key,
                         const std::string& shader) override;
  void MaybeExitOnContextLost() override;
  bool IsExiting() const override;
  gpu::Scheduler* GetGpuScheduler() override;
  void DidUpdateOverlayInfo(const gpu::OverlayInfo& overlay_info) override;
  void DidUpdateHDRStatus(bool hdr_enabled) override;
  void SendCreatedChildWindow(gpu::SurfaceHandle parent_window,
                              gpu::SurfaceHandle child_window) override;

 private:
  bool on_main_thread() const { return main_runner_->BelongsToCurrentThread(); }
  // Posts `task` to the main thread, dropped once the service is going.
  void PostToMain(const base::Location& from_here, base::OnceClosure task);
  void EstablishGpuChannelOnMainThread(int32_t client_id, uint64_t client_tracing_id,
                                       bool is_gpu_host, bool cache_shaders_on_disk,
                                       EstablishGpuChannelCallback callback);
  void GetVideoMemoryUsageStatsOnMainThread(GetVideoMemoryUsageStatsCallback callback);
  void StartPeakMemoryMonitorOnMainThread(uint32_t sequence_num);
  void GetPeakMemoryUsageOnMainThread(uint32_t sequence_num, GetPeakMemoryUsageCallback callback);
  void RequestHDRStatusOnMainThread(RequestHDRStatusCallback callback);
  void OnBackgroundedOnMainThread();
  void OnForegroundedOnMainThread();
  void OnVisibilityChanged(bool visible);
  void GetDawnInfoOnMain(GetDawnInfoCallback callback);
  void CloseReceiverOnIO();
  // Destruction only: the IO thread must outlive the service.
  void RunOnIOAndWait(base::OnceClosure task);

  // The Vulkan implementation and context of the main thread, when the preferences ask for
  // Vulkan and the CPU driver answers; else the displays draw with GL.
  void InitializeVulkan();
  // Without a device of the WebGPU layer, displays draw with GL; said once.
  void InitializeDawn();
  // The Skia context of the shared context state of the display's GPU thread.
  GrDirectContext* GetDisplayGrContext();

  // Collects the overlay and HDR support again and tells the host of what changed.
  void UpdateOverlayAndHDRInfo();
  // Any thread.
  void RecordLogMessage(int severity, const std::string& header, const std::string& message);
  bool in_browser_process() const { return gpu_info_.in_process_gpu; }

  const base::scoped_refptr<base::SingleThreadTaskRunner> main_runner_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> io_runner_;
  std::unique_ptr<gpu::GpuWatchdogThread> watchdog_;
  // As given, but for the back end of displays, which is GL when Vulkan cannot be had.
  gpu::GpuPreferences gpu_preferences_;
  gpu::GPUInfo gpu_info_;
  const gpu::GpuFeatureInfo gpu_feature_info_;
  const gpu::GpuDriverBugWorkarounds gpu_driver_bug_workarounds_;
  bool hdr_enabled_ = false;
  const std::optional<gpu::GPUInfo> gpu_info_for_hardware_gpu_;
  const std::optional<gpu::GpuFeatureInfo> gpu_feature_info_for_hardware_gpu_;
  const gfx::GpuExtraInfo gpu_extra_info_;
  std::unique_ptr<gpu::VulkanImplementation> vulkan_implementation_;
  base::scoped_refptr<VulkanInProcessContextProvider> vulkan_context_provider_;
  std::unique_ptr<DawnContextProvider> dawn_context_provider_;
  weft::SharedRemote<wire::GpuHost> gpu_host_;
  std::unique_ptr<gpu::GpuChannelManager> gpu_channel_manager_;
  std::unique_ptr<media::MediaGpuChannelManager> media_gpu_channel_manager_;
  std::unique_ptr<CompositorGpuThread> compositor_gpu_thread_;
  std::unique_ptr<gpu::SyncPointManager> owned_sync_point_manager_;
  std::unique_ptr<gpu::SharedImageManager> owned_shared_image_manager_;
  gpu::SyncPointManager* sync_point_manager_ = nullptr;
  gpu::SharedImageManager* shared_image_manager_ = nullptr;
  std::unique_ptr<gpu::Scheduler> scheduler_;
  std::unique_ptr<gpu::GpuMemoryBufferFactory> gpu_memory_buffer_factory_;
  std::unique_ptr<base::WaitableEvent> owned_shutdown_event_;
  base::WaitableEvent* shutdown_event_ = nullptr;
  ExitCallback exit_callback_;
  base::AtomicFlag is_exiting_;
  // The heuristic of the last switch sent while one posted to the main thread waits there.
  base::Lock gpu_switch_lock_;
  std::optional<wire::GpuPreference> pending_gpu_switch_ GUARDED_BY(gpu_switch_lock_);
  base::Time start_time_;
  base::CancelableTaskTracker bind_task_tracker_;
  weft::Receiver<wire::GpuService> receiver_{this};
  // Registered and unregistered on the display's GPU thread while the main thread may lose them
  // all. A context is told outside the lock; unregistering it from another thread meanwhile
  // waits until it was told, so that it is never told after it went.
  base::Lock display_contexts_lock_;
  base::ConditionVariable display_context_told_;
  std::vector<gpu::DisplayContext*> display_contexts_ GUARDED_BY(display_contexts_lock_);
  gpu::DisplayContext* context_being_told_ GUARDED_BY(display_contexts_lock_) = nullptr;
  std::thread::id telling_thread_ GUARDED_BY(display_contexts_lock_);
  VisibilityChangedCallback visibility_changed_callback_;
  base::RepeatingClosure wake_up_closure_;
  // Made once on the main thread, so that the IO thread can bind tasks to it.
  base::WeakPtr<GpuServiceImpl> weak_self_;
  SEQUENCE_CHECKER(main_sequence_checker_);
  base::WeakPtrFactory<GpuServiceImpl> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_GL_GPU_SERVICE_IMPL_H_
