/*
 * Owns a client's command buffer stubs, keyed by route id, and routes requests to them. The
 * channel manager makes the channel, and Init then gives it its pipe. Lookups hand out raw
 * pointers that are good until the stub is destroyed.
 */
#include "platform/gpu/ipc/service/gpu_channel.h"

#include <utility>

namespace gpu {

GpuChannel::GpuChannel(GpuChannelManager* manager, int32_t client_id, uint64_t client_tracing_id,
                       bool is_gpu_host, const base::UnguessableToken& channel_token,
                       base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                       base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner)
    : manager_(manager),
      client_id_(client_id),
      client_tracing_id_(client_tracing_id),
      is_gpu_host_(is_gpu_host),
      channel_token_(channel_token),
      task_runner_(std::move(task_runner)),
      io_task_runner_(std::move(io_task_runner)) {}

GpuChannel::~GpuChannel() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Stubs go before the channel they point to.
  stubs_.clear();
}

void GpuChannel::Init(weft::ScopedMessagePipeHandle channel_handle,
                      base::WaitableEvent* shutdown_event) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  channel_handle_ = std::move(channel_handle);
  shutdown_event_ = shutdown_event;
}

bool GpuChannel::AddCommandBuffer(std::unique_ptr<CommandBufferStub> stub) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const int32_t route_id = stub->route_id();
  // emplace does not replace: if route 5 is taken, the old stub stays, the new one is destroyed
  // and the result is false.
  return stubs_.emplace(route_id, std::move(stub)).second;
}

CommandBufferStub* GpuChannel::LookupCommandBuffer(int32_t route_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = stubs_.find(route_id);
  return it == stubs_.end() ? nullptr : it->second.get();
}

// For an unknown route the node is empty and nothing happens. Otherwise the stub is destroyed with
// the node, at the end of this method.
void GpuChannel::DestroyCommandBuffer(int32_t route_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Out of the map first, so that its observers find the route gone.
  auto node = stubs_.extract(route_id);
}

void GpuChannel::BindCommandBufferMediaReceiver(int32_t route_id,
                                                weft::GenericPendingInProcessReceiver receiver) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CommandBufferStub* stub = LookupCommandBuffer(route_id);
  if (stub && command_buffer_media_binder_)
    command_buffer_media_binder_.Run(stub, std::move(receiver));
}

void GpuChannel::MarkAllContextsLost() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Stubs are marked but stay in the map, so lookups still find them until they are destroyed.
  for (auto& [route_id, stub] : stubs_) stub->MarkContextLost();
}

}  // namespace gpu
