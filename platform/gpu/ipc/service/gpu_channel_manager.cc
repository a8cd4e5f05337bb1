/*
 * Owns the channels of the GPU process's clients, keyed by client id, and the state they share:
 * one shared GL context, a bounded shader cache and the memory totals. Its methods run on one
 * sequence; the callbacks it gives out for context loss and memory changes post back to that
 * sequence. Channels leave the map before they are destroyed one by one or all together, and the
 * delegate hears of it afterwards. A lost shared context is rebuilt at the next request for it.
 */
#include "platform/gpu/ipc/service/gpu_channel_manager.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/logging.h"
#include "platform/base/task/bind_post_task.h"
#include "platform/gl/gl_share_group.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/gpu/command_buffer/service/feature_info.h"
#include "platform/gpu/command_buffer/service/gl_context_attribs.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/context_creation_attribs.h"
#include "platform/gpu/ipc/service/gpu_channel_manager_delegate.h"
#include "platform/gpu/ipc/service/gpu_memory_buffer_factory.h"

namespace gpu {
namespace {

// What the browser may put in the shader cache; more is dropped.
constexpr size_t kMaxShaderCacheBytes = 16 * 1024 * 1024;

}  // namespace

// Replaces old_size by new_size in the source's count and in the total. With a source at 100 in a
// total of 300, a change from 40 to 90 gives 150 and 350. Had old_size been a stray 500, 100 would
// be freed, giving 90 and 290.
void GpuChannelManager::PeakMemoryMonitor::OnMemoryAllocatedChange(
    CommandBufferId id, uint64_t old_size, uint64_t new_size,
    GpuPeakMemoryAllocationSource source) {
  // A source not seen before starts at 0, so its first report frees nothing, whatever old_size
  // says.
  uint64_t& by_source = current_by_source_[source];
  // A tracker never frees more than it counted; a stray report must not wrap the totals.
  const uint64_t freed = std::min({old_size, by_source, total_});
  by_source = by_source - freed + new_size;
  total_ = total_ - freed + new_size;
  for (auto& [sequence_num, watch] : watches_) {
    // The breakdown is copied only at a new high, so it shows the moment the total peaked and not
    // each source's own maximum.
    if (total_ <= watch.peak) continue;
    watch.peak = total_;
    watch.by_source = current_by_source_;
  }
}

void GpuChannelManager::PeakMemoryMonitor::Start(uint32_t sequence_num) {
  // Starts from what is allocated now, so the peak is right even if nothing changes before Stop.
  // Starting the same number again discards its earlier watch.
  watches_[sequence_num] = Watch{total_, current_by_source_};
}

GpuChannelManager::PeakMemoryBySource GpuChannelManager::PeakMemoryMonitor::Stop(
    uint32_t sequence_num, uint64_t* out_peak_memory) {
  // Extracting ends the watch as it is read: a second Stop for the same number gives 0 and an
  // empty map, as an unknown number does.
  auto node = watches_.extract(sequence_num);
  if (node.empty()) {
    *out_peak_memory = 0;
    return {};
  }
  *out_peak_memory = node.mapped().peak;
  return std::move(node.mapped().by_source);
}

GpuChannelManager::GpuChannelManager(
    const GpuPreferences& gpu_preferences, GpuChannelManagerDelegate* delegate,
    GpuWatchdogThread* watchdog, base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
    base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner, Scheduler* scheduler,
    SyncPointManager* sync_point_manager, SharedImageManager* shared_image_manager,
    GpuMemoryBufferFactory* gpu_memory_buffer_factory, const GpuFeatureInfo& gpu_feature_info,
    GpuProcessActivityFlags activity_flags,
    base::scoped_refptr<gl::GLSurface> default_offscreen_surface)
    : gpu_preferences_(gpu_preferences),
      gpu_feature_info_(gpu_feature_info),
      gpu_driver_bug_workarounds_(gpu_feature_info.enabled_gpu_driver_bug_workarounds),
      delegate_(delegate),
      watchdog_(watchdog),
      task_runner_(std::move(task_runner)),
      io_task_runner_(std::move(io_task_runner)),
      scheduler_(scheduler),
      sync_point_manager_(sync_point_manager),
      shared_image_manager_(shared_image_manager),
      gpu_memory_buffer_factory_(gpu_memory_buffer_factory),
      activity_flags_(activity_flags),
      default_offscreen_surface_(std::move(default_offscreen_surface)) {
  // The buffer factory and the default offscreen surface are not required here; the code that uses
  // them tests for null.
  DCHECK(delegate_);
  DCHECK(task_runner_);
  DCHECK(io_task_runner_);
  DCHECK(scheduler_);
  DCHECK(sync_point_manager_);
  DCHECK(shared_image_manager_);
  // Callbacks bind copies of this pointer, so a task still queued when the manager goes is dropped
  // instead of reaching a dead object.
  weak_this_ = weak_factory_.GetWeakPtr();
}

GpuChannelManager::~GpuChannelManager() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Channels go first: their stubs may still use the shared state.
  channels_.clear();
  if (shared_context_state_) {
    // Others may hold references, so dropping this one need not destroy the state; releasing first
    // keeps its context from staying current on this thread.
    shared_context_state_->ReleaseCurrent(nullptr);
    shared_context_state_ = nullptr;
  }
}

GpuChannel* GpuChannelManager::EstablishChannel(const base::UnguessableToken& channel_token,
                                                int client_id, uint64_t client_tracing_id,
                                                bool is_gpu_host, bool cache_shaders_on_disk) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // A client has at most one channel: a second request under the same id is refused and leaves the
  // first channel alone.
  if (delegate_->IsExiting() || channels_.contains(client_id)) return nullptr;
  auto channel = std::make_unique<GpuChannel>(this, client_id, client_tracing_id, is_gpu_host,
                                              channel_token, task_runner_, io_task_runner_);
  // Taken before the move empties `channel`. The map owns the object, so the caller's pointer is
  // good until the channel is removed.
  GpuChannel* result = channel.get();
  channels_.emplace(client_id, std::move(channel));
  return result;
}

GpuChannel* GpuChannelManager::LookupChannel(int32_t client_id) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = channels_.find(client_id);
  return it == channels_.end() ? nullptr : it->second.get();
}

void GpuChannelManager::RemoveChannel(int client_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // While the channel is being destroyed, a lookup already finds it gone. The delegate is told
  // after the destruction, and not at all for an unknown id.
  auto node = channels_.extract(client_id);
  if (node.empty()) return;
  node.mapped().reset();
  delegate_->DidDestroyChannel(client_id);
}

void GpuChannelManager::DestroyAllChannels() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Out of the map before they go, so that nothing finds a channel being destroyed.
  std::map<int32_t, std::unique_ptr<GpuChannel>> channels = std::move(channels_);
  // A moved-from map is valid but its contents are unspecified, so it is emptied explicitly.
  channels_.clear();
  // Destroys the channels before the delegate is told; it is told even when there were none.
  channels.clear();
  delegate_->DidDestroyAllChannels();
}

void GpuChannelManager::SetChannelClientPid(int client_id, base::ProcessId client_pid) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // A pid for a channel that is already gone is ignored.
  if (GpuChannel* channel = LookupChannel(client_id)) channel->set_client_pid(client_pid);
}

void GpuChannelManager::DestroyGpuMemoryBuffer(gfx::GpuMemoryBufferId id, int client_id,
                                               const SyncToken& sync_token) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto destroy = [this, id, client_id] {
    return base::BindOnce(&GpuChannelManager::DestroyGpuMemoryBufferNow,
                          weak_this_, id, client_id);
  };
  // True means that the callback will run once the token is released, so the buffer outlives the
  // work the token stands for. False means there is nothing to wait for, and the buffer is
  // destroyed at once.
  if (sync_point_manager_->WaitNonThreadSafe(sync_token, SequenceId(),
                                             std::numeric_limits<uint32_t>::max(), task_runner_,
                                             destroy())) {
    return;
  }
  DestroyGpuMemoryBufferNow(id, client_id);
}

void GpuChannelManager::DestroyGpuMemoryBufferNow(gfx::GpuMemoryBufferId id, int client_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (gpu_memory_buffer_factory_) gpu_memory_buffer_factory_->DestroyGpuMemoryBuffer(id, client_id);
}

void GpuChannelManager::GetVideoMemoryUsageStats(VideoMemoryUsageStats* stats) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The memory is counted for the process as a whole; each client shares it.
  stats->process_map.clear();
  stats->bytes_allocated = peak_memory_monitor_.total();
  // With 100 bytes in total and two clients, both entries say 100, so adding them up would count
  // the memory twice; has_duplicates says so. Channels with the same pid share one entry,
  // including those whose pid is not set yet.
  for (const auto& [client_id, channel] : channels_) {
    VideoMemoryUsageStats::ProcessStats& process = stats->process_map[channel->client_pid()];
    process.video_memory = stats->bytes_allocated;
    process.has_duplicates = true;
  }
}

void GpuChannelManager::StartPeakMemoryMonitor(uint32_t sequence_num) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  peak_memory_monitor_.Start(sequence_num);
}

// Reading a peak also ends its watch, so each started number can be read once.
GpuChannelManager::PeakMemoryBySource GpuChannelManager::GetPeakMemoryUsage(
    uint32_t sequence_num, uint64_t* out_peak_memory) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return peak_memory_monitor_.Stop(sequence_num, out_peak_memory);
}

void GpuChannelManager::PopulateShaderCache(int32_t client_id, const std::string& key,
                                            const std::string& program) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The first program under a key stays; a repeat neither replaces it nor counts again.
  if (shader_cache_.contains(key)) return;
  // Keys count as well as programs, and nothing is evicted to make room. The limit is 16,777,216
  // bytes: with 16,777,000 held, an entry of 216 still fits and one of 217 is dropped.
  if (shader_cache_bytes_ + key.size() + program.size() > kMaxShaderCacheBytes) return;
  shader_cache_bytes_ += key.size() + program.size();
  shader_cache_.emplace(key, program);
}

void GpuChannelManager::OnApplicationBackgrounded() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Going to the background does not create a shared context just to clean it up.
  if (shared_context_state_) shared_context_state_->ScheduleGrContextCleanup();
}

// Marks every context lost at once but leaves destroying the channels to a posted task, so a
// channel whose own code led here is not destroyed beneath that call.
void GpuChannelManager::LoseAllContexts() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (auto& [client_id, channel] : channels_) channel->MarkAllContextsLost();
  // The lost state is kept for now; GetSharedContextState sees the loss and replaces it.
  if (shared_context_state_) shared_context_state_->MarkContextLost(error::kUnknown);
  // The channels' clients hear of the loss when their channels close.
  task_runner_->PostTask(FROM_HERE, base::BindOnce(&GpuChannelManager::DestroyAllChannels,
                                                   weak_this_));
}

// Returns the live shared state, or builds a new one step by step. The transient failure set
// before the first step stands for each early return except the Skia one, which sets a fatal
// failure instead.
base::scoped_refptr<SharedContextState> GpuChannelManager::GetSharedContextState(
    ContextResult* result) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (shared_context_state_ && !shared_context_state_->context_lost()) {
    *result = ContextResult::kSuccess;
    return shared_context_state_;
  }
  // Dropped before the rebuild, so a failed attempt leaves null and the next call starts over.
  shared_context_state_ = nullptr;
  *result = ContextResult::kTransientFailure;
  auto share_group = base::MakeRefCounted<gl::GLShareGroup>();
  // Copies the reference, so the default surface is still at hand if a later loss calls for
  // another state.
  base::scoped_refptr<gl::GLSurface> surface = default_offscreen_surface_;
  if (!surface) surface = gl::init::CreateOffscreenGLSurface(gfx::Size());
  if (!surface) {
    LOG(ERROR) << "Failed to create offscreen surface for shared context";
    return nullptr;
  }
  // Passthrough attributes need both the preference and support for that decoder; the preference
  // alone is not enough.
  base::scoped_refptr<gl::GLContext> context = gl::init::CreateGLContext(
      share_group.get(), surface.get(),
      gles2::GenerateGLContextAttribs(
          ContextCreationAttribs(),
          gpu_preferences_.use_passthrough_cmd_decoder &&
              gles2::PassthroughCommandDecoderSupported()));
  if (!context) {
    LOG(ERROR) << "Failed to create shared context";
    return nullptr;
  }
  // The share group and surface are moved only now, because making the context needed both.
  auto state = base::MakeRefCounted<SharedContextState>(
      std::move(share_group), std::move(surface), std::move(context),
      /*use_virtualized_gl_contexts=*/false, GetContextLostCallback(),
      gpu_preferences_.gr_context_type, memory_observer_factory_.GetWeakPtr(),
      /*created_on_compositor_gpu_thread=*/false);
  if (!state->InitializeGL(gpu_preferences_,
                           base::MakeRefCounted<gles2::FeatureInfo>(gpu_driver_bug_workarounds_,
                                                                    gpu_feature_info_))) {
    LOG(ERROR) << "Failed to initialize GL for shared context";
    return nullptr;
  }
  // Comes after InitializeGL, as the Skia context is set up on a working GL context.
  if (!state->InitializeGrContext(gpu_preferences_, gpu_driver_bug_workarounds_)) {
    LOG(ERROR) << "Failed to initialize the Skia context of the shared context";
    *result = ContextResult::kFatalFailure;
    return nullptr;
  }
  *result = ContextResult::kSuccess;
  // Stored only when every step has worked, so the early return at the top cannot hand out a
  // half-built state.
  shared_context_state_ = std::move(state);
  return shared_context_state_;
}

SharedContextState::ContextLostCallback GpuChannelManager::GetContextLostCallback() {
  // States of other GPU threads are lost on their own thread; the manager hears on its own.
  return base::BindPostTask(
      task_runner_, base::BindOnce(&GpuChannelManager::OnContextLost, weak_this_));
}

void GpuChannelManager::OnContextLost(bool synthetic_loss, error::ContextLostReason reason) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Reported as offscreen and with an empty URL, whichever state was lost. The delegate hears this
  // first, since the policy call below may end the process.
  delegate_->DidLoseContext(/*offscreen=*/true, reason, GURL());
  // A loss the GPU reported (not one the service chose) may have left the driver unable to
  // make contexts again; the process's policy decides whether to start afresh.
  if (!synthetic_loss) delegate_->MaybeExitOnContextLost();
}

// Repeating, because a tracker reports many changes where a state is lost once. Reports from any
// thread become tasks on the manager's own, so the monitor needs no lock; a total may lag behind
// an allocation until its task runs.
GpuChannelManager::OnMemoryAllocatedChangeCallback
GpuChannelManager::GetOnMemoryAllocatedChangeCallback() {
  return base::BindPostTask(
      task_runner_, base::BindRepeating(&GpuChannelManager::OnMemoryAllocatedChange, weak_this_));
}

void GpuChannelManager::OnMemoryAllocatedChange(CommandBufferId id, uint64_t old_size,
                                                uint64_t new_size,
                                                GpuPeakMemoryAllocationSource source) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  peak_memory_monitor_.OnMemoryAllocatedChange(id, old_size, new_size, source);
}

}  // namespace gpu
