/*
 * Adds context-loss tracking to the EGL-backed GL client. The flush, finish, swap and sync-token
 * overrides hand the work to GLES2ImplementationEGL and then call CheckForLoss, which queries the
 * reset status until a loss is found. The first reset seen sets lost_, is recorded through
 * gpu_control_ and runs the owner's callback, all within the call that found it. The transfer
 * buffer is set up in Initialize and reported in OnMemoryDump.
 */
#include "platform/gpu/command_buffer/client/gles2_implementation.h"

#include <string>
#include <utility>

#include "platform/base/trace_event/memory_allocator_dump.h"

namespace gpu::gles2 {
namespace {

// A status other than the two named ones becomes kUnknown. That would include GL_NO_ERROR, so the
// caller must rule it out first.
error::ContextLostReason ReasonOfReset(GLenum status) {
  switch (status) {
    case GL_GUILTY_CONTEXT_RESET:
      return error::kGuilty;
    case GL_INNOCENT_CONTEXT_RESET:
      return error::kInnocent;
    default:
      return error::kUnknown;
  }
}

}  // namespace

// The base class is built before the members, so it takes its GL objects from the gpu_control
// parameter; gpu_control_ is not set yet at that point. The pointer is dereferenced straight away
// and must not be null.
GLES2Implementation::GLES2Implementation(GLES2CmdHelper* helper,
                                         base::scoped_refptr<ShareGroup> share_group,
                                         TransferBufferInterface* transfer_buffer,
                                         bool bind_generates_resource,
                                         bool lose_context_when_out_of_memory,
                                         bool /*support_client_side_arrays*/,
                                         GpuControl* gpu_control)
    : GLES2ImplementationEGL(base::scoped_refptr<gl::GLContext>(gpu_control->GetGLContext()),
                             base::scoped_refptr<gl::GLSurface>(gpu_control->GetGLSurface()),
                             gpu_control->GetSharedImageRepresentationFactory(),
                             gpu_control->GetSyncPointManager()),
      helper_(helper),
      share_group_(share_group ? std::move(share_group) : base::MakeRefCounted<ShareGroup>()),
      transfer_buffer_(transfer_buffer),
      bind_generates_resource_(bind_generates_resource),
      lose_context_when_out_of_memory_(lose_context_when_out_of_memory),
      gpu_control_(gpu_control) {
  SetLegacyMailboxes(gpu_control->GetMailboxManager());
}

GLES2Implementation::~GLES2Implementation() = default;

ContextResult GLES2Implementation::Initialize(const SharedMemoryLimits& limits) {
  // A client over a helper without its ring buffer has no stream to write to.
  if (helper_->ring_buffer_size() == 0) return ContextResult::kFatalFailure;
  // The transfer buffer's result is passed on unchanged, so a refused allocation reaches the
  // caller from here.
  return transfer_buffer_->Initialize(limits.start_transfer_buffer_size,
                                      limits.min_transfer_buffer_size,
                                      limits.max_transfer_buffer_size);
}

// Must be called before a loss is found: once lost_ is set, a callback stored here is not run.
void GLES2Implementation::SetLostContextCallback(base::OnceClosure callback) {
  lost_context_callback_ = std::move(callback);
}

bool GLES2Implementation::OnMemoryDump(const base::trace_event::MemoryDumpArgs& /*args*/,
                                       base::trace_event::ProcessMemoryDump* pmd) {
  // Having no buffer counts as a successful dump with nothing to report.
  if (!transfer_buffer_->HaveBuffer()) return true;
  base::trace_event::MemoryAllocatorDump* dump = pmd->CreateAllocatorDump(
      "gpu/gl/" + std::to_string(ShareGroupTracingGUID()) + "/transfer_buffer");
  if (dump) {
    dump->AddScalar(base::trace_event::MemoryAllocatorDump::kNameSize,
                    base::trace_event::MemoryAllocatorDump::kUnitsBytes,
                    transfer_buffer_->GetSize());
  }
  return true;
}

void GLES2Implementation::Finish() {
  // The base call comes first so that a reset arising during it is seen before this returns. The
  // lost-context callback may therefore run inside this call.
  GLES2ImplementationEGL::Finish();
  CheckForLoss();
}

void GLES2Implementation::Flush() {
  GLES2ImplementationEGL::Flush();
  CheckForLoss();
}

// A display's frame reaches the GPU at its swap, and work that others wait for at its sync
// token: the client learns there, as at a flush, whether the context still stands.
void GLES2Implementation::GenSyncTokenTALVENOR(SyncToken* sync_token) {
  GLES2ImplementationEGL::GenSyncTokenTALVENOR(sync_token);
  CheckForLoss();
}

void GLES2Implementation::GenUnverifiedSyncTokenTALVENOR(SyncToken* sync_token) {
  GLES2ImplementationEGL::GenUnverifiedSyncTokenTALVENOR(sync_token);
  CheckForLoss();
}

void GLES2Implementation::Swap(uint32_t flags, SwapCompletedCallback swap_completed,
                               PresentationCallback presentation) {
  GLES2ImplementationEGL::Swap(flags, std::move(swap_completed), std::move(presentation));
  CheckForLoss();
}

void GLES2Implementation::SwapWithBounds(const std::vector<gfx::Rect>& rects, uint32_t flags,
                                         SwapCompletedCallback swap_completed,
                                         PresentationCallback presentation) {
  GLES2ImplementationEGL::SwapWithBounds(rects, flags, std::move(swap_completed),
                                         std::move(presentation));
  CheckForLoss();
}

void GLES2Implementation::PartialSwapBuffers(const gfx::Rect& sub_buffer, uint32_t flags,
                                             SwapCompletedCallback swap_completed,
                                             PresentationCallback presentation) {
  GLES2ImplementationEGL::PartialSwapBuffers(sub_buffer, flags, std::move(swap_completed),
                                             std::move(presentation));
  CheckForLoss();
}

// Callers get the base's status on each call, even after the loss was reported. If the first query
// gives GL_GUILTY_CONTEXT_RESET, kGuilty is recorded and the callback runs; a second such query
// only returns the status.
GLenum GLES2Implementation::GetGraphicsResetStatusKHR() {
  const GLenum status = GLES2ImplementationEGL::GetGraphicsResetStatusKHR();
  if (status != GL_NO_ERROR && !lost_) {
    // Set before the callback runs, so that a flush or status query made from inside it does not
    // report the loss again.
    lost_ = true;
    // Recorded ahead of the callback, so an owner that looks at the command buffer's state from
    // there already finds it lost.
    gpu_control_->MarkContextLost(ReasonOfReset(status));
    if (lost_context_callback_) std::move(lost_context_callback_).Run();
  }
  return status;
}

void GLES2Implementation::CheckForLoss() {
  // Once the loss is known, later flushes and swaps skip the status query.
  if (!lost_) GetGraphicsResetStatusKHR();
}

}  // namespace gpu::gles2
