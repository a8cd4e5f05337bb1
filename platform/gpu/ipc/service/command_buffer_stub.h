#ifndef PLATFORM_GPU_IPC_SERVICE_COMMAND_BUFFER_STUB_H_
#define PLATFORM_GPU_IPC_SERVICE_COMMAND_BUFFER_STUB_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/gpu/command_buffer/service/decoder_context.h"

namespace gpu {

class GpuChannel;

// One command buffer of a GPU channel, as the service holds it. Lives on the GPU main thread;
// its users may watch for its end.
class LOOM_PLATFORM_EXPORT CommandBufferStub {
 public:
  // Told once, while the stub is still whole, that it is going away.
  class DestructionObserver {
   public:
    virtual void OnWillDestroyStub(bool have_context) = 0;

   protected:
    virtual ~DestructionObserver() = default;
  };

  CommandBufferStub(GpuChannel* channel, int32_t route_id);
  CommandBufferStub(const CommandBufferStub&) = delete;
  CommandBufferStub& operator=(const CommandBufferStub&) = delete;
  ~CommandBufferStub();

  // An observer is listed once; one may remove itself or another while told.
  void AddDestructionObserver(DestructionObserver* observer);
  void RemoveDestructionObserver(DestructionObserver* observer);

  // The context is lost: it is not made current again.
  void MarkContextLost();
  bool context_lost() const { return context_lost_; }

  // The service side of the command buffer's GL context; null for a command buffer without GL.
  void set_decoder_context(std::unique_ptr<DecoderContext> decoder_context);
  DecoderContext* decoder_context() const { return decoder_context_.get(); }

  GpuChannel* channel() const { return channel_; }
  int32_t route_id() const { return route_id_; }
  base::scoped_refptr<base::SingleThreadTaskRunner> task_runner() const;
  base::WeakPtr<CommandBufferStub> AsWeakPtr() { return weak_factory_.GetWeakPtr(); }

 private:
  GpuChannel* const channel_;
  const int32_t route_id_;
  bool context_lost_ = false;
  std::unique_ptr<DecoderContext> decoder_context_;
  std::vector<DestructionObserver*> destruction_observers_;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<CommandBufferStub> weak_factory_{this};
};

}  // namespace gpu

#endif  // PLATFORM_GPU_IPC_SERVICE_COMMAND_BUFFER_STUB_H_
