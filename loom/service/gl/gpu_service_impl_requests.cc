// The browser's requests of the GPU service. They arrive on the IO thread; the channel
// manager is reached only from the main thread, and replies made there are posted back to IO.
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "loom/service/gl/gpu_service_impl.h"
#include "media/gpu/ipc/service/weft_video_encode_accelerator_provider.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/logging.h"
#include "platform/base/memory/memory_pressure_listener.h"
#include "platform/base/task/bind_post_task.h"
#include "platform/base/unguessable_token.h"
#include "platform/gl/dcomp_surface_registry.h"
#include "platform/gl/direct_composition_surface_win.h"
#include "platform/gl/gpu_switching_manager.h"
#include "platform/gpu/config/gpu_info_collector.h"
#include "platform/gpu/ipc/service/gpu_channel.h"
#include "platform/gpu/video_memory_usage_stats.h"
#include "platform/weft/message_pipe_handle.h"

namespace loom {
namespace {

// Takes the browser's GPU requests and carries each to the thread that owns the state it needs.
// Bind attaches receiver_ on the IO thread, where requests then arrive. Work on the channel
// manager is posted to the main thread bound to weak_self_, so it is dropped if the service goes
// first. Requests without a reply mostly post themselves and do their work on the second pass,
// when on_main_thread() holds; those answered from the main thread post a separate method and wrap
// the callback in BindPostTask, which sends the answer back through io_runner_. Buffer creation
// and copying, surface registration and the wake-up are handled where they arrive.
wire::VideoMemoryUsageStats ToWire(const gpu::VideoMemoryUsageStats& stats) {
  wire::VideoMemoryUsageStats out;
  for (const auto& [pid, process] : stats.process_map) {
    // The conversion to unsigned keeps the low 32 bits, so a key of -1 would go out as 4294967295.
    out.process_map[static_cast<uint32_t>(pid)] =
        wire::VideoMemoryProcessStats{process.video_memory, process.has_duplicates};
  }
  out.bytes_allocated = stats.bytes_allocated;
  return out;
}

}  // namespace

// Reaches the IO thread in at most one hop: from the main thread through the tracker, from another
// thread straight through io_runner_. The second pass then falls through both checks and does the
// binding.
void GpuServiceImpl::Bind(weft::PendingReceiver<wire::GpuService> pending_receiver) {
  if (on_main_thread()) {
    // The tracker, cancelled by the destructor, is what keeps the unretained service safe.
    bind_task_tracker_.PostTask(
        io_runner_.get(), FROM_HERE,
        base::BindOnce(&GpuServiceImpl::Bind, base::Unretained(this), std::move(pending_receiver)));
    return;
  }
  if (!io_runner_->BelongsToCurrentThread()) {
    // Posted before the destructor's own task that closes the receiver on the IO thread, so
    // it runs while the service stands.
    io_runner_->PostTask(FROM_HERE, base::BindOnce(&GpuServiceImpl::Bind, base::Unretained(this),
                                                   std::move(pending_receiver)));
    return;
  }
  // An invalid receiver is the way to unbind. The reset disconnects the present remote and leaves
  // receiver_ free for a later Bind with a valid one.
  if (!pending_receiver.is_valid()) {
    receiver_.reset();
    return;
  }
  receiver_.Bind(std::move(pending_receiver));
}

// Has to run on the IO thread, since that is where Bind attached the receiver.
void GpuServiceImpl::CloseReceiverOnIO() { receiver_.reset(); }

// Runs nothing inline: even when called on the main thread, the task waits behind those already
// queued. Requests forwarded from the IO thread therefore keep the order in which they came.
void GpuServiceImpl::PostToMain(const base::Location& from_here, base::OnceClosure task) {
  main_runner_->PostTask(from_here, std::move(task));
}

void GpuServiceImpl::EstablishGpuChannel(int32_t client_id, uint64_t client_tracing_id,
                                         bool is_gpu_host, bool cache_shaders_on_disk,
                                         EstablishGpuChannelCallback callback) {
  // Checked before the client id, so while exiting even a bad id gets no reply: the callback is
  // dropped unrun and the closed connection is the answer.
  if (IsExiting()) {
    // The browser sees the connection close and asks nothing more.
    receiver_.reset();
    return;
  }
  // Negative ids are refused on the IO thread without a trip to the main one, so this reply can
  // overtake that of an earlier valid request. 0 is the lowest id accepted.
  if (client_id < 0) {
    std::move(callback).Run(weft::ScopedMessagePipeHandle(), gpu::GPUInfo(),
                            gpu::GpuFeatureInfo());
    return;
  }
  // The wrapped callback lets the main-thread half simply call Run: the reply itself is posted to
  // the IO thread, where the receiver lives.
  PostToMain(FROM_HERE,
             base::BindOnce(&GpuServiceImpl::EstablishGpuChannelOnMainThread, weak_self_,
                            client_id, client_tracing_id, is_gpu_host, cache_shaders_on_disk,
                            base::BindPostTask(io_runner_, std::move(callback))));
}

void GpuServiceImpl::EstablishGpuChannelOnMainThread(int32_t client_id,
                                                     uint64_t client_tracing_id, bool is_gpu_host,
                                                     bool cache_shaders_on_disk,
                                                     EstablishGpuChannelCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  // The same token goes to the GPU channel manager and to the media one below, which ties their
  // two records of this client together.
  const base::UnguessableToken channel_token = base::UnguessableToken::Create();
  gpu::GpuChannel* channel = gpu_channel_manager_->EstablishChannel(
      channel_token, client_id, client_tracing_id, is_gpu_host, cache_shaders_on_disk);
  // A failure to make the channel looks to the browser just like a refused id: an invalid pipe
  // with blank information. The caller has to test the pipe before using the rest.
  if (!channel) {
    std::move(callback).Run(weft::ScopedMessagePipeHandle(), gpu::GPUInfo(),
                            gpu::GpuFeatureInfo());
    return;
  }
  // handle1 stays with the channel and handle0 travels in the reply. The channel is initialised
  // and the media manager told before the reply runs, so the client does not hold its end until
  // both are ready.
  weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
  channel->Init(std::move(pipe.handle1), shutdown_event_);
  media_gpu_channel_manager_->AddChannel(client_id, channel_token);
  std::move(callback).Run(std::move(pipe.handle0), gpu_info_, gpu_feature_info_);
}

// Shares the main thread's queue with EstablishGpuChannel, as CloseChannel does. When the browser
// sends establish, pid and close in that order, the pid finds the channel made and the close comes
// last.
void GpuServiceImpl::SetChannelClientPid(int32_t client_id, wire::ProcessId client_pid) {
  if (!on_main_thread()) {
    PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::SetChannelClientPid, weak_self_,
                                         client_id, client_pid));
    return;
  }
  gpu_channel_manager_->SetChannelClientPid(client_id,
                                            static_cast<base::ProcessId>(client_pid.pid));
}

void GpuServiceImpl::CloseChannel(int32_t client_id) {
  if (!on_main_thread()) {
    PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::CloseChannel, weak_self_, client_id));
    return;
  }
  gpu_channel_manager_->RemoveChannel(client_id);
}

// No compositor here draws DirectComposition surfaces; the handle is closed with the argument
// and the browser still gets the token it waits for.
void GpuServiceImpl::RegisterDCOMPSurfaceHandle(weft::PlatformHandle surface_handle,
                                                RegisterDCOMPSurfaceHandleCallback callback) {
  // ReleaseFD gives up the handle's ownership and ScopedFD takes it over, so the descriptor has
  // one owner on its way into the registry. The reply carries the token that
  // UnregisterDCOMPSurfaceHandle needs later.
  std::move(callback).Run(gl::DCOMPSurfaceRegistry::GetInstance()->RegisterDCOMPSurfaceHandle(
      base::ScopedFD(surface_handle.ReleaseFD())));
}

void GpuServiceImpl::UnregisterDCOMPSurfaceHandle(base::UnguessableToken token) {
  gl::DCOMPSurfaceRegistry::GetInstance()->UnregisterDCOMPSurfaceHandle(token);
}

void GpuServiceImpl::CreateVideoEncodeAcceleratorProvider(weft::ScopedMessagePipeHandle receiver) {
  // The pipe arrives untyped and gets its interface here. After this call the service keeps no
  // reference to the provider.
  media::WeftVideoEncodeAcceleratorProvider::Create(
      weft::PendingReceiver<media::wire::VideoEncodeAcceleratorProvider>(std::move(receiver)),
      gpu_preferences_, gpu_driver_bug_workarounds_);
}

void GpuServiceImpl::CreateGpuMemoryBuffer(gfx::GpuMemoryBufferId id, gfx::Size size,
                                           gfx::BufferFormat format, gfx::BufferUsage usage,
                                           int32_t client_id, gpu::SurfaceHandle surface_handle,
                                           CreateGpuMemoryBufferCallback callback) {
  // Without a factory the request is still answered, with a null handle, so the browser is not
  // left waiting. Otherwise the factory takes over the callback and the duty to reply.
  if (!gpu_memory_buffer_factory_) {
    std::move(callback).Run(gfx::GpuMemoryBufferHandle());
    return;
  }
  gpu_memory_buffer_factory_->CreateGpuMemoryBufferAsync(id, size, format, usage, client_id,
                                                         surface_handle, std::move(callback));
}

// Unlike creation, which calls the factory directly, destruction goes through the channel manager
// with the sync token, and so needs the main thread.
void GpuServiceImpl::DestroyGpuMemoryBuffer(gfx::GpuMemoryBufferId id, int32_t client_id,
                                            gpu::SyncToken sync_token) {
  if (!on_main_thread()) {
    PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::DestroyGpuMemoryBuffer, weak_self_,
                                         id, client_id, sync_token));
    return;
  }
  gpu_channel_manager_->DestroyGpuMemoryBuffer(id, client_id, sync_token);
}

void GpuServiceImpl::CopyGpuMemoryBuffer(gfx::GpuMemoryBufferHandle buffer_handle,
                                         base::UnsafeSharedMemoryRegion shared_memory,
                                         CopyGpuMemoryBufferCallback callback) {
  if (!gpu_memory_buffer_factory_) {
    std::move(callback).Run(false);
    return;
  }
  // The factory's result is the reply itself: a buffer or region it cannot use ends as false, and
  // the connection stays open.
  std::move(callback).Run(gpu_memory_buffer_factory_->FillSharedMemoryRegionWithBufferContents(
      std::move(buffer_handle), std::move(shared_memory)));
}

// If the service is destroyed before the posted task runs, the task is dropped and the callback
// goes unanswered.
void GpuServiceImpl::GetVideoMemoryUsageStats(GetVideoMemoryUsageStatsCallback callback) {
  PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::GetVideoMemoryUsageStatsOnMainThread,
                                       weak_self_,
                                       base::BindPostTask(io_runner_, std::move(callback))));
}

void GpuServiceImpl::GetVideoMemoryUsageStatsOnMainThread(
    GetVideoMemoryUsageStatsCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  gpu::VideoMemoryUsageStats stats;
  gpu_channel_manager_->GetVideoMemoryUsageStats(&stats);
  std::move(callback).Run(ToWire(stats));
}

// The number names one measurement, and GetPeakMemoryUsage has to be sent with the same one. Both
// pass through the main queue, so a start sent first takes effect before the read.
void GpuServiceImpl::StartPeakMemoryMonitor(uint32_t sequence_num) {
  PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::StartPeakMemoryMonitorOnMainThread,
                                       weak_self_, sequence_num));
}

void GpuServiceImpl::StartPeakMemoryMonitorOnMainThread(uint32_t sequence_num) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  gpu_channel_manager_->StartPeakMemoryMonitor(sequence_num);
}

void GpuServiceImpl::GetPeakMemoryUsage(uint32_t sequence_num,
                                        GetPeakMemoryUsageCallback callback) {
  PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::GetPeakMemoryUsageOnMainThread,
                                       weak_self_, sequence_num,
                                       base::BindPostTask(io_runner_, std::move(callback))));
}

void GpuServiceImpl::GetPeakMemoryUsageOnMainThread(uint32_t sequence_num,
                                                    GetPeakMemoryUsageCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  uint64_t peak_memory = 0;
  std::map<wire::GpuPeakMemoryAllocationSource, uint64_t> per_source;
  // The call is evaluated once, before the loop, and also writes the total to peak_memory, so the
  // reply below has both. The cast goes by value: the two enums have to number their sources
  // alike.
  for (const auto& [source, bytes] :
       gpu_channel_manager_->GetPeakMemoryUsage(sequence_num, &peak_memory)) {
    per_source[static_cast<wire::GpuPeakMemoryAllocationSource>(source)] = bytes;
  }
  std::move(callback).Run(peak_memory, std::move(per_source));
}

void GpuServiceImpl::RequestHDRStatus(RequestHDRStatusCallback callback) {
  PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::RequestHDRStatusOnMainThread, weak_self_,
                                       base::BindPostTask(io_runner_, std::move(callback))));
}

void GpuServiceImpl::RequestHDRStatusOnMainThread(RequestHDRStatusCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  // Asked afresh on each request, with hdr_enabled_ keeping the latest answer.
  hdr_enabled_ = gl::DirectCompositionSurfaceWin::IsHDRSupported();
  std::move(callback).Run(hdr_enabled_);
}

void GpuServiceImpl::LoadedShader(int32_t client_id, std::string key, wire::ByteString data) {
  if (!on_main_thread()) {
    PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::LoadedShader, weak_self_, client_id,
                                         std::move(key), std::move(data)));
    return;
  }
  // The iterator pair carries the length, so a zero byte inside the shader data does not cut it
  // short.
  gpu_channel_manager_->PopulateShaderCache(client_id, key,
                                            std::string(data.data.begin(), data.data.end()));
}

void GpuServiceImpl::WakeUpGpu() {
  // Runs on the calling thread, the IO thread for a browser's request, so whatever closure is set
  // must be fit to run there.
  if (wake_up_closure_) wake_up_closure_.Run();
}

void GpuServiceImpl::GpuSwitched(wire::GpuPreference active_gpu_heuristic) {
  if (!on_main_thread()) {
    // Each switch collects the GPU information anew, which makes contexts: switches the main
    // thread has not reached yet are one, however many the browser sends, and the heuristic
    // told is the last one sent.
    {
      base::AutoLock hold(gpu_switch_lock_);
      // Read before the slot is overwritten: a value already there means a task is on its way and
      // will pick up the new one. Of low power, default, high performance sent in a row, the first
      // posts and the other two just replace the value.
      const bool posted = pending_gpu_switch_.has_value();
      pending_gpu_switch_ = active_gpu_heuristic;
      if (posted) return;
    }
    PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::GpuSwitched, weak_self_,
                                         active_gpu_heuristic));
    return;
  }
  {
    base::AutoLock hold(gpu_switch_lock_);
    // Taking the value empties the slot, so a switch arriving from here on posts a task of its
    // own. The value taken replaces the older one bound to the task; a direct call on the main
    // thread with nothing pending keeps its argument.
    if (pending_gpu_switch_) active_gpu_heuristic = *std::exchange(pending_gpu_switch_, {});
  }
  // Reported ahead of the observers and the collection, which are the slow part of a switch.
  if (watchdog_) watchdog_->ReportProgress();
  // The switching manager is one per process. When the service shares the browser's, the
  // notification is left out, but the information below is still updated.
  if (!in_browser_process()) {
    // The wire's values are the GL library's, checked when the message was read.
    ui::GpuSwitchingManager::GetInstance()->NotifyGpuSwitched(
        static_cast<gl::GpuPreference>(active_gpu_heuristic));
  }
  UpdateGPUInfoGL();
}

// Display events are not merged as GPU switches are: one sent is one task and one notification,
// and no GPU information is collected.
void GpuServiceImpl::DisplayAdded() {
  if (!on_main_thread()) {
    PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::DisplayAdded, weak_self_));
    return;
  }
  if (!in_browser_process()) ui::GpuSwitchingManager::GetInstance()->NotifyDisplayAdded();
}

void GpuServiceImpl::DisplayRemoved() {
  if (!on_main_thread()) {
    PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::DisplayRemoved, weak_self_));
    return;
  }
  if (!in_browser_process()) ui::GpuSwitchingManager::GetInstance()->NotifyDisplayRemoved();
}

void GpuServiceImpl::DisplayMetricsChanged() {
  if (!on_main_thread()) {
    PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::DisplayMetricsChanged, weak_self_));
    return;
  }
  if (!in_browser_process()) {
    ui::GpuSwitchingManager::GetInstance()->NotifyDisplayMetricsChanged();
  }
}

// Leaves receiver_ bound, so clients can ask for new channels afterwards.
void GpuServiceImpl::DestroyAllChannels() {
  if (!on_main_thread()) {
    PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::DestroyAllChannels, weak_self_));
    return;
  }
  gpu_channel_manager_->DestroyAllChannels();
}

void GpuServiceImpl::OnBackgroundCleanup() {}

// The watchdog and the compositor thread are told at once on the calling thread, so they hear of
// the change even while the main thread is busy. OnForegrounded works the same way.
void GpuServiceImpl::OnBackgrounded() {
  if (watchdog_) watchdog_->OnBackgrounded();
  if (compositor_gpu_thread_) compositor_gpu_thread_->OnBackgrounded();
  PostToMain(FROM_HERE,
             base::BindOnce(&GpuServiceImpl::OnBackgroundedOnMainThread, weak_self_));
}

void GpuServiceImpl::OnBackgroundedOnMainThread() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  gpu_channel_manager_->OnApplicationBackgrounded();
  OnVisibilityChanged(false);
}

void GpuServiceImpl::OnForegrounded() {
  if (watchdog_) watchdog_->OnForegrounded();
  if (compositor_gpu_thread_) compositor_gpu_thread_->OnForegrounded();
  PostToMain(FROM_HERE,
             base::BindOnce(&GpuServiceImpl::OnForegroundedOnMainThread, weak_self_));
}

// The channel manager is told of backgrounding but not of this; the return reaches the visibility
// callback alone.
void GpuServiceImpl::OnForegroundedOnMainThread() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  OnVisibilityChanged(true);
}

void GpuServiceImpl::OnVisibilityChanged(bool visible) {
  // Without a callback nothing is counted either. With one, and the counter enabled, going to the
  // background and back adds 2 to the count and updates the GPU information twice.
  if (!visibility_changed_callback_) return;
  visibility_changed_callback_.Run(visible);
  if (!gpu_preferences_.enable_gpu_visibility_counter) return;
  ++gpu_info_.visibility_callback_call_count;
  UpdateGPUInfoGL();
}

void GpuServiceImpl::OnMemoryPressure(wire::MemoryPressureLevel level) {
  // Listeners are notified from the thread the request came in on. The cast goes by value, so the
  // wire's levels have to be numbered as the listener's.
  base::MemoryPressureListener::NotifyMemoryPressure(
      static_cast<base::MemoryPressureListener::MemoryPressureLevel>(level));
}

void GpuServiceImpl::GetDawnInfo(GetDawnInfoCallback callback) {
  PostToMain(FROM_HERE, base::BindOnce(&GpuServiceImpl::GetDawnInfoOnMain, weak_self_,
                                       base::BindPostTask(io_runner_, std::move(callback))));
}

void GpuServiceImpl::GetDawnInfoOnMain(GetDawnInfoCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  std::vector<std::string> dawn_info_list;
  // Nothing is kept between requests: the list is collected again for each and moved into the
  // reply.
  gpu::CollectDawnInfo(gpu_preferences_, &dawn_info_list);
  std::move(callback).Run(std::move(dawn_info_list));
}

void GpuServiceImpl::Crash() {
  // Logged first, because abort ends the process without running destructors or sending replies.
  LOG(ERROR) << "GPU process crashing on the browser's request";
  std::abort();
}

void GpuServiceImpl::Hang() {
  // Not bound to weak_self_, so destroying the service does not cancel it. The IO thread goes on
  // taking requests, but those needing the main thread wait behind this task for good. The sleep
  // keeps the loop from using up a processor.
  PostToMain(FROM_HERE, base::BindOnce([] {
               for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
             }));
}

void GpuServiceImpl::ThrowJavaException() {}

}  // namespace loom
