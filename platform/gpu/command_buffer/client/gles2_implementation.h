#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_IMPLEMENTATION_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_IMPLEMENTATION_H_

#include <cstdint>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/trace_event/memory_dump_request_args.h"
#include "platform/base/trace_event/process_memory_dump.h"
#include "platform/gpu/command_buffer/client/gles2_cmd_helper.h"
#include "platform/gpu/command_buffer/client/gpu_control.h"
#include "platform/gpu/command_buffer/client/share_group.h"
#include "platform/gpu/command_buffer/client/transfer_buffer.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "platform/gpu/context_result.h"
#include "platform/gpu/shared_memory_limits.h"

namespace gpu::gles2 {

// The GL client of an in-process command buffer. Its commands run on the GL context that the
// command buffer made current on the client's thread, as they are issued. It watches for the
// context's loss where a client learns of it (flushes, finishes, swaps, sync tokens and
// reset-status queries), records it in the command buffer and tells its owner once.
class LOOM_PLATFORM_EXPORT GLES2Implementation : public GLES2ImplementationEGL {
 public:
  // `helper`, `transfer_buffer` and `gpu_control` must outlive this. Without `share_group`
  // the client makes a group of its own.
  GLES2Implementation(GLES2CmdHelper* helper, base::scoped_refptr<ShareGroup> share_group,
                      TransferBufferInterface* transfer_buffer, bool bind_generates_resource,
                      bool lose_context_when_out_of_memory, bool support_client_side_arrays,
                      GpuControl* gpu_control);
  GLES2Implementation(const GLES2Implementation&) = delete;
  GLES2Implementation& operator=(const GLES2Implementation&) = delete;
  ~GLES2Implementation() override;

  // Sets up the transfer buffer within `limits`; fatal when the helper has no ring buffer.
  [[nodiscard]] ContextResult Initialize(const SharedMemoryLimits& limits);

  // Run once, on this client's thread, when the context is found lost.
  void SetLostContextCallback(base::OnceClosure callback);

  // The transfer buffer, as "gpu/gl/<share group GUID>/transfer_buffer".
  bool OnMemoryDump(const base::trace_event::MemoryDumpArgs& args,
                    base::trace_event::ProcessMemoryDump* pmd);
  uint64_t ShareGroupTracingGUID() const { return share_group_->TracingGUID(); }

  bool bind_generates_resource() const { return bind_generates_resource_; }
  bool lose_context_when_out_of_memory() const { return lose_context_when_out_of_memory_; }

  // GLES2Interface:
  void Finish() override;
  void Flush() override;
  GLenum GetGraphicsResetStatusKHR() override;
  void GenSyncTokenTALVENOR(SyncToken* sync_token) override;
  void GenUnverifiedSyncTokenTALVENOR(SyncToken* sync_token) override;

  // ContextSupport:
  void Swap(uint32_t flags, SwapCompletedCallback swap_completed,
            PresentationCallback presentation) override;
  void SwapWithBounds(const std::vector<gfx::Rect>& rects, uint32_t flags,
                      SwapCompletedCallback swap_completed,
                      PresentationCallback presentation) override;
  void PartialSwapBuffers(const gfx::Rect& sub_buffer, uint32_t flags,
                          SwapCompletedCallback swap_completed,
                          PresentationCallback presentation) override;

 private:
  void CheckForLoss();

  GLES2CmdHelper* const helper_;
  const base::scoped_refptr<ShareGroup> share_group_;
  TransferBufferInterface* const transfer_buffer_;
  const bool bind_generates_resource_;
  const bool lose_context_when_out_of_memory_;
  GpuControl* const gpu_control_;
  base::OnceClosure lost_context_callback_;
  bool lost_ = false;
};

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_IMPLEMENTATION_H_
