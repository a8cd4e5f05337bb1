#ifndef PLATFORM_GPU_IPC_SERVICE_GPU_CHANNEL_MANAGER_H_
#define PLATFORM_GPU_IPC_SERVICE_GPU_CHANNEL_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/base/callback.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/process/process_handle.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/unguessable_token.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gl/gl_surface.h"
#include "platform/gpu/command_buffer/service/mailbox_manager.h"
#include "platform/gpu/command_buffer/service/memory_tracking.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/context_result.h"
#include "platform/gpu/gpu_driver_bug_workarounds.h"
#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_peak_memory.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/gpu/gpu_process_activity_flags.h"
#include "platform/gpu/ipc/service/gpu_channel.h"
#include "platform/gpu/sync_token.h"
#include "platform/gpu/video_memory_usage_stats.h"

namespace gpu {

class GpuChannelManagerDelegate;
class GpuMemoryBufferFactory;
class GpuWatchdogThread;
class Scheduler;
class SharedImageManager;
class SyncPointManager;

// The GPU process's channels, one per client, and what they share: the managers, the shared
// context state of the GPU main thread, the shader cache and the peak-memory monitors. Lives on
// the GPU main thread; reports to its delegate.
class LOOM_PLATFORM_EXPORT GpuChannelManager {
 public:
  using OnMemoryAllocatedChangeCallback = base::RepeatingCallback<void(
      CommandBufferId, uint64_t, uint64_t, GpuPeakMemoryAllocationSource)>;
  // A peak's bytes per allocation source.
  using PeakMemoryBySource = base::flat_map<GpuPeakMemoryAllocationSource, uint64_t>;

  // Every pointer but the watchdog and the factory must be non-null and outlive the manager.
  GpuChannelManager(const GpuPreferences& gpu_preferences, GpuChannelManagerDelegate* delegate,
                    GpuWatchdogThread* watchdog,
                    base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                    base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner,
                    Scheduler* scheduler, SyncPointManager* sync_point_manager,
                    SharedImageManager* shared_image_manager,
                    GpuMemoryBufferFactory* gpu_memory_buffer_factory,
                    const GpuFeatureInfo& gpu_feature_info,
                    GpuProcessActivityFlags activity_flags,
                    base::scoped_refptr<gl::GLSurface> default_offscreen_surface);
  GpuChannelManager(const GpuChannelManager&) = delete;
  GpuChannelManager& operator=(const GpuChannelManager&) = delete;
  ~GpuChannelManager();

  // A new channel for the client; null when the client has one already or the process is
  // exiting. The channel still needs its pipe (GpuChannel::Init).
  GpuChannel* EstablishChannel(const base::UnguessableToken& channel_token, int client_id,
                               uint64_t client_tracing_id, bool is_gpu_host,
                               bool cache_shaders_on_disk);
  GpuChannel* LookupChannel(int32_t client_id) const;
  // Destroys the client's channel, then tells the delegate. Unknown clients are ignored.
  void RemoveChannel(int client_id);
  void DestroyAllChannels();
  void SetChannelClientPid(int client_id, base::ProcessId client_pid);

  // Destroys the buffer once `sync_token` is released (at once when there is nothing to wait
  // for).
  void DestroyGpuMemoryBuffer(gfx::GpuMemoryBufferId id, int client_id,
                              const SyncToken& sync_token);
  void GetVideoMemoryUsageStats(VideoMemoryUsageStats* stats) const;
  // Starts watching the peak of the process's GPU memory under `sequence_num`.
  void StartPeakMemoryMonitor(uint32_t sequence_num);
  // Ends that watch: the peak's total in `out_peak_memory`, and its bytes by source.
  PeakMemoryBySource GetPeakMemoryUsage(uint32_t sequence_num, uint64_t* out_peak_memory);

  // Stores a shader the browser kept on disk for the client. Bounded: a full cache takes no
  // more.
  void PopulateShaderCache(int32_t client_id, const std::string& key, const std::string& program);
  size_t shader_cache_size() const { return shader_cache_.size(); }

  // Lets go of what can be made again while the application is in the background.
  void OnApplicationBackgrounded();
  // Loses every channel's contexts and the shared context state; the channels go after.
  void LoseAllContexts();

  // The GPU main thread's shared context state, made (again, after a loss) when needed. Null
  // with `result` set when the GL layer cannot give a context.
  base::scoped_refptr<SharedContextState> GetSharedContextState(ContextResult* result);
  // What a shared context state runs when it is lost, on any thread; the manager hears of it on
  // its own.
  SharedContextState::ContextLostCallback GetContextLostCallback();
  // Counts a change of GPU memory of any thread's command buffer or context state; the count
  // is kept on the GPU main thread.
  OnMemoryAllocatedChangeCallback GetOnMemoryAllocatedChangeCallback();

  const GpuPreferences& gpu_preferences() const { return gpu_preferences_; }
  const GpuFeatureInfo& gpu_feature_info() const { return gpu_feature_info_; }
  const GpuDriverBugWorkarounds& gpu_driver_bug_workarounds() const {
    return gpu_driver_bug_workarounds_;
  }
  GpuChannelManagerDelegate* delegate() const { return delegate_; }
  GpuWatchdogThread* watchdog() const { return watchdog_; }
  Scheduler* scheduler() const { return scheduler_; }
  SyncPointManager* sync_point_manager() const { return sync_point_manager_; }
  SharedImageManager* shared_image_manager() const { return shared_image_manager_; }
  MailboxManager* mailbox_manager() { return &mailbox_manager_; }
  GpuMemoryBufferFactory* gpu_memory_buffer_factory() const { return gpu_memory_buffer_factory_; }
  const GpuProcessActivityFlags& activity_flags() const { return activity_flags_; }
  gl::GLSurface* default_offscreen_surface() const { return default_offscreen_surface_.get(); }
  size_t num_channels() const { return channels_.size(); }

 private:
  // Follows the process's GPU memory by source, and the peaks of the running watches.
  class PeakMemoryMonitor : public MemoryTracker::Observer {
   public:
    void OnMemoryAllocatedChange(CommandBufferId id, uint64_t old_size, uint64_t new_size,
                                 GpuPeakMemoryAllocationSource source) override;
    void Start(uint32_t sequence_num);
    PeakMemoryBySource Stop(uint32_t sequence_num, uint64_t* out_peak_memory);
    uint64_t total() const { return total_; }

   private:
    struct Watch {
      uint64_t peak = 0;
      PeakMemoryBySource by_source;
    };
    uint64_t total_ = 0;
    PeakMemoryBySource current_by_source_;
    std::map<uint32_t, Watch> watches_;
  };

  void OnContextLost(bool synthetic_loss, error::ContextLostReason reason);
  void DestroyGpuMemoryBufferNow(gfx::GpuMemoryBufferId id, int client_id);
  void OnMemoryAllocatedChange(CommandBufferId id, uint64_t old_size, uint64_t new_size,
                               GpuPeakMemoryAllocationSource source);

  const GpuPreferences gpu_preferences_;
  const GpuFeatureInfo gpu_feature_info_;
  const GpuDriverBugWorkarounds gpu_driver_bug_workarounds_;
  GpuChannelManagerDelegate* const delegate_;
  GpuWatchdogThread* const watchdog_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner_;
  Scheduler* const scheduler_;
  SyncPointManager* const sync_point_manager_;
  SharedImageManager* const shared_image_manager_;
  GpuMemoryBufferFactory* const gpu_memory_buffer_factory_;
  const GpuProcessActivityFlags activity_flags_;
  const base::scoped_refptr<gl::GLSurface> default_offscreen_surface_;
  MailboxManager mailbox_manager_;
  std::map<int32_t, std::unique_ptr<GpuChannel>> channels_;
  std::map<std::string, std::string> shader_cache_;
  size_t shader_cache_bytes_ = 0;
  PeakMemoryMonitor peak_memory_monitor_;
  base::scoped_refptr<SharedContextState> shared_context_state_;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<MemoryTracker::Observer> memory_observer_factory_{&peak_memory_monitor_};
  // Made once, so that other threads can bind callbacks to the manager by copying it.
  base::WeakPtr<GpuChannelManager> weak_this_;
  base::WeakPtrFactory<GpuChannelManager> weak_factory_{this};
};

}  // namespace gpu

#endif  // PLATFORM_GPU_IPC_SERVICE_GPU_CHANNEL_MANAGER_H_
