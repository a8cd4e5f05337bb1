/*
 * Sets up a GL context and its surface in the calling process and keeps the state a client works
 * with: capabilities, shared-image access, transfer buffers, vsync callbacks and the error state.
 * Initialize() takes the surface first, then makes a context on it, reads the capabilities from
 * both, and last adds the shared-image objects if the dependency has a manager. Set-up,
 * destruction, transfer buffers and loss marking are bound to one sequence. Once the context is
 * marked lost, no new transfer buffers are given out.
 */
#include "platform/gpu/ipc/in_process_command_buffer.h"

#include <cstdlib>
#include <utility>

#include "platform/gl/gl_share_group.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/gpu/command_buffer/service/gl_capabilities.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"

namespace gpu {
namespace {

// The size of the pbuffer that stands in for a window until its output surface resizes it.
constexpr gfx::Size kWindowStandInSize(1, 1);

}  // namespace

InProcessCommandBuffer::InProcessCommandBuffer(CommandBufferTaskExecutor* task_executor,
                                               std::string active_url)
    : task_executor_(task_executor), active_url_(std::move(active_url)) {}

InProcessCommandBuffer::~InProcessCommandBuffer() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The shared-image interface waits for its sequence to destroy its images first.
  shared_image_interface_.reset();
  shared_image_representation_factory_.reset();
  // Done in the destructor body because surface_, which the call takes, is still alive here.
  if (context_ && context_->IsCurrent(nullptr)) context_->ReleaseCurrent(surface_.get());
}

ContextResult InProcessCommandBuffer::Initialize(
    base::scoped_refptr<gl::GLSurface> surface, bool is_offscreen, SurfaceHandle window,
    const ContextCreationAttribs& attribs, GpuMemoryBufferManager* /*gpu_memory_buffer_manager*/,
    ImageFactory* /*image_factory*/, GpuChannelManagerDelegate* /*gpu_channel_manager_delegate*/,
    base::scoped_refptr<base::SingleThreadTaskRunner> /*task_runner*/,
    SingleTaskSequence* task_sequence,
    DisplayCompositorMemoryAndTaskControllerOnGpu* gpu_dependency,
    raster::GrShaderCache* /*gr_shader_cache*/, GpuProcessActivityFlags* /*activity_flags*/) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The surface must exist before the context, since MakeContext() creates the context against
  // surface_ and makes it current there.
  ContextResult result = MakeSurface(std::move(surface), is_offscreen, window);
  if (result != ContextResult::kSuccess) return result;
  result = MakeContext(attribs);
  if (result != ContextResult::kSuccess) return result;
  capabilities_ = CollectGLCapabilities(*context_, *surface_);
  if (gpu_dependency) mailbox_manager_ = gpu_dependency->mailbox_manager();
  if (gpu_dependency && gpu_dependency->shared_image_manager()) {
    shared_image_representation_factory_ = std::make_unique<SharedImageRepresentationFactory>(
        gpu_dependency->shared_image_manager(), gpu_dependency->memory_tracker());
    // Without a task sequence the representation factory still exists, but shared_image_interface_
    // stays null.
    if (task_sequence) {
      shared_image_interface_ = std::make_unique<SharedImageInterfaceInProcess>(
          task_sequence, gpu_dependency, &shared_image_interface_helper_);
    }
  }
  return ContextResult::kSuccess;
}

ContextResult InProcessCommandBuffer::MakeSurface(base::scoped_refptr<gl::GLSurface> surface,
                                                  bool is_offscreen, SurfaceHandle window) {
  // A surface passed in is used as it is. Otherwise an offscreen one is made: 1x1 in place of a
  // real window, and of empty size for offscreen use or a null window handle.
  if (!surface) {
    surface = gl::init::CreateOffscreenGLSurface(
        is_offscreen || window == kNullSurfaceHandle ? gfx::Size() : kWindowStandInSize);
  }
  if (!surface) {
    // The result depends on is_offscreen alone, so an on-screen request with a null window handle
    // also ends in a surface failure.
    return is_offscreen ? ContextResult::kFatalFailure : ContextResult::kSurfaceFailure;
  }
  surface_ = std::move(surface);
  return ContextResult::kSuccess;
}

ContextResult InProcessCommandBuffer::MakeContext(const ContextCreationAttribs& /*attribs*/) {
  // The attributes' buffer sizes describe the default framebuffer, which these surfaces do
  // not have: drawing goes to framebuffer objects whose formats the client picks.
  context_ = gl::init::CreateGLContext(base::MakeRefCounted<gl::GLShareGroup>().get(),
                                       surface_.get(), gl::GLContextAttribs());
  // Failing to create the context and failing to make it current end alike: no context is kept and
  // the caller is told a retry may work. On success the context is left current.
  if (!context_ || !context_->MakeCurrent(surface_.get())) {
    context_ = nullptr;
    return ContextResult::kTransientFailure;
  }
  return ContextResult::kSuccess;
}

const GpuFeatureInfo& InProcessCommandBuffer::GetGpuFeatureInfo() const {
  return task_executor_->gpu_feature_info();
}

void InProcessCommandBuffer::SetUpdateVSyncParametersCallback(
    UpdateVSyncParametersCallback callback) {
  update_vsync_parameters_callback_ = std::move(callback);
}

void InProcessCommandBuffer::SetGpuVSyncCallback(UpdateVSyncParametersCallback callback) {
  gpu_vsync_callback_ = std::move(callback);
}

void InProcessCommandBuffer::SetGpuVSyncEnabled(bool enabled) {
  gpu_vsync_enabled_ = enabled;
  if (surface_) surface_->SetGpuVSyncEnabled(enabled);
}

base::ScopedClosureRunner InProcessCommandBuffer::GetCacheBackBufferCb() {
  // The runner holds no closure, so nothing happens when it goes out of scope.
  return base::ScopedClosureRunner();
}

bool InProcessCommandBuffer::TakeMeasureNextDrawLatency() {
  // Reads and clears the flag in one step, so a request is reported to one caller only.
  return std::exchange(measure_next_draw_latency_, false);
}

uint8_t* InProcessCommandBuffer::CreateTransferBuffer(uint32_t size, int32_t* id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  *id = -1;
  // Refused requests return null with the id at -1 and use up no id.
  if (size == 0 || size > kMaxTransferBufferSize || state_.error == error::kLostContext)
    return nullptr;
  *id = next_transfer_buffer_id_++;
  // Zeroed pages that are only touched where written.
  auto& buffer = transfer_buffers_[*id];
  // The map entry owns the memory; the caller's pointer is good until DestroyTransferBuffer() or
  // the destruction of this object.
  buffer.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
  if (!buffer) {
    // The entry was inserted before the allocation, so it has to be taken out again. Its id is not
    // reused, as the counter has already moved on.
    transfer_buffers_.erase(*id);
    *id = -1;
    return nullptr;
  }
  return buffer.get();
}

void InProcessCommandBuffer::DestroyTransferBuffer(int32_t id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // An unknown id, such as the -1 of a failed creation, is ignored.
  transfer_buffers_.erase(id);
}

void InProcessCommandBuffer::MarkContextLost(error::ContextLostReason reason) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The first reason wins: a context marked kGuilty stays so when kGpuChannelLost is reported
  // later.
  if (state_.error == error::kLostContext) return;
  state_.error = error::kLostContext;
  state_.context_lost_reason = reason;
}

}  // namespace gpu
