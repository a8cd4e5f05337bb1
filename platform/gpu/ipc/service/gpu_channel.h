#ifndef PLATFORM_GPU_IPC_SERVICE_GPU_CHANNEL_H_
#define PLATFORM_GPU_IPC_SERVICE_GPU_CHANNEL_H_

#include <cstdint>
#include <map>
#include <memory>

#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/process/process_handle.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/unguessable_token.h"
#include "platform/gpu/ipc/service/command_buffer_stub.h"
#include "platform/weft/generic_pending_in_process_receiver.h"
#include "platform/weft/message_pipe_handle.h"

namespace gpu {

class GpuChannelManager;

// The GPU process's end of one client's channel: the pipe to the client and the command
// buffers made over it. Made and destroyed by the channel manager on the GPU main thread.
class LOOM_PLATFORM_EXPORT GpuChannel {
 public:
  // Takes a client's request for a media interface of one of the channel's command buffers.
  using CommandBufferMediaBinder =
      base::RepeatingCallback<void(CommandBufferStub*, weft::GenericPendingInProcessReceiver)>;

  GpuChannel(GpuChannelManager* manager, int32_t client_id, uint64_t client_tracing_id,
             bool is_gpu_host, const base::UnguessableToken& channel_token,
             base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
             base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner);
  GpuChannel(const GpuChannel&) = delete;
  GpuChannel& operator=(const GpuChannel&) = delete;
  ~GpuChannel();

  // Takes the channel's end of the client's pipe. `shutdown_event` is signalled when the
  // process goes down, so that nothing waits on the channel then; it outlives the channel.
  void Init(weft::ScopedMessagePipeHandle channel_handle, base::WaitableEvent* shutdown_event);
  bool is_initialized() const { return channel_handle_.is_valid(); }

  // Adds a command buffer under `route_id`; false when the route is taken.
  [[nodiscard]] bool AddCommandBuffer(std::unique_ptr<CommandBufferStub> stub);
  CommandBufferStub* LookupCommandBuffer(int32_t route_id);
  void DestroyCommandBuffer(int32_t route_id);
  // Hands a client's media interface request for the command buffer `route_id` to the media
  // binder; dropped when there is no such command buffer or no binder.
  void BindCommandBufferMediaReceiver(int32_t route_id,
                                      weft::GenericPendingInProcessReceiver receiver);
  void set_command_buffer_media_binder(CommandBufferMediaBinder binder) {
    command_buffer_media_binder_ = std::move(binder);
  }

  // Loses the context of every command buffer of the channel.
  void MarkAllContextsLost();

  void set_client_pid(base::ProcessId pid) { client_pid_ = pid; }
  base::ProcessId client_pid() const { return client_pid_; }
  int32_t client_id() const { return client_id_; }
  uint64_t client_tracing_id() const { return client_tracing_id_; }
  bool is_gpu_host() const { return is_gpu_host_; }
  const base::UnguessableToken& channel_token() const { return channel_token_; }
  GpuChannelManager* gpu_channel_manager() const { return manager_; }
  base::WaitableEvent* shutdown_event() const { return shutdown_event_; }
  const base::scoped_refptr<base::SingleThreadTaskRunner>& task_runner() const {
    return task_runner_;
  }
  const base::scoped_refptr<base::SingleThreadTaskRunner>& io_task_runner() const {
    return io_task_runner_;
  }

 private:
  GpuChannelManager* const manager_;
  const int32_t client_id_;
  const uint64_t client_tracing_id_;
  const bool is_gpu_host_;
  const base::UnguessableToken channel_token_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner_;
  base::ProcessId client_pid_ = base::kNullProcessId;
  weft::ScopedMessagePipeHandle channel_handle_;
  base::WaitableEvent* shutdown_event_ = nullptr;
  std::map<int32_t, std::unique_ptr<CommandBufferStub>> stubs_;
  CommandBufferMediaBinder command_buffer_media_binder_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_IPC_SERVICE_GPU_CHANNEL_H_
