/*
 * Builds a display's GL stack in the constructor from the bottom up: command buffer, command
 * helper, transfer buffer, GL client, then cache controller. The first step to fail ends the
 * build, and its result is kept for callers to read before they use the context. The Skia context
 * comes later, on the first request, and draws through the same GL client. When that client
 * reports a loss, observers hear of it, Skia is cut off from GL, and the reason is recorded. Vsync
 * and latency requests go directly to the command buffer.
 */
#include "loom/service/display_embedder/loom_process_context_provider.h"

#include <cstdint>
#include <utility>

#include "gpu/skia_bindings/gles2_implementation_with_skia_reset.h"
#include "gpu/skia_bindings/grcontext_for_gles2_interface.h"
#include "loom/service/display/display_compositor_memory_and_task_controller.h"
#include "platform/base/bind.h"
#include "platform/base/metrics/histogram_functions.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/base/trace_event/memory_dump_manager.h"
#include "platform/frame/context/context_lost_reason.h"
#include "platform/gpu/command_buffer/service/gpu_task_scheduler_helper.h"
#include "platform/gpu/command_buffer/service/gr_cache_limits.h"
#include "platform/gpu/command_buffer/service/gr_memory_dump.h"

namespace loom {
namespace {

constexpr char kActiveUrl[] = "lumiva://gpu/LoomProcessContextProvider::InitializeContext";
constexpr char kContextLostHistogram[] = "GPU.ContextLost.DisplayCompositor";
constexpr char kDumpProviderName[] = "LoomProcessContextProvider";

gpu::ContextCreationAttribs AttributesFor(const RendererSettings& renderer_settings) {
  gpu::ContextCreationAttribs attributes;
  // The alpha size is 8 or -1, never 0. So GetCopyTextureInternalFormat gives GL_RGBA for 8 and
  // GL_RGB for -1, and UseRGB565PixelFormat, which wants exactly 0, is false for both.
  attributes.alpha_size = renderer_settings.requires_alpha_channel ? 8 : -1;
  attributes.depth_size = 0;
  attributes.stencil_size = 0;
  attributes.samples = 0;
  attributes.sample_buffers = 0;
  attributes.fail_if_major_perf_caveat = false;
  // This flag and the next reach the service side within the attributes and the GL client as
  // separate arguments in InitializeContext. Both sides must be given the same values, so change
  // them here and not at either call.
  attributes.bind_generates_resource = false;
  attributes.lose_context_when_out_of_memory = true;
  return attributes;
}

// The factory behind the public constructor. The protected constructor takes another in its place,
// so the rest of the start-up is the same whichever command buffer is used.
std::unique_ptr<gpu::InProcessCommandBuffer> MakeCommandBuffer(
    gpu::CommandBufferTaskExecutor* task_executor, std::string active_url) {
  return std::make_unique<gpu::InProcessCommandBuffer>(task_executor, std::move(active_url));
}

}  // namespace

LoomProcessContextProvider::LoomProcessContextProvider(
    gpu::CommandBufferTaskExecutor* task_executor, HWND window,
    gpu::GpuMemoryBufferManager* gpu_memory_buffer_manager, gpu::ImageFactory* image_factory,
    gpu::GpuChannelManagerDelegate* gpu_channel_manager_delegate,
    DisplayCompositorMemoryAndTaskController* gpu_dependency,
    const RendererSettings& renderer_settings)
    : LoomProcessContextProvider(task_executor, window, gpu_memory_buffer_manager, image_factory,
                                 gpu_channel_manager_delegate, gpu_dependency, renderer_settings,
                                 base::BindOnce(&MakeCommandBuffer)) {}

LoomProcessContextProvider::LoomProcessContextProvider(
    gpu::CommandBufferTaskExecutor* task_executor, HWND window,
    gpu::GpuMemoryBufferManager* gpu_memory_buffer_manager, gpu::ImageFactory* image_factory,
    gpu::GpuChannelManagerDelegate* gpu_channel_manager_delegate,
    DisplayCompositorMemoryAndTaskController* gpu_dependency,
    const RendererSettings& renderer_settings, CommandBufferFactory factory)
    : attributes_(AttributesFor(renderer_settings)) {
  // A failure does not stop construction: the object exists, and its result is what
  // BindToCurrentThread returns.
  context_result_ = InitializeContext(
      std::move(factory), task_executor, window, gpu_memory_buffer_manager, image_factory,
      gpu_channel_manager_delegate, gpu_dependency, gpu::SharedMemoryLimits());
  if (context_result_ != gpu::ContextResult::kSuccess) {
    // A failed start is counted in the same histogram as a later loss. The early return leaves the
    // lost-context callback unset and the dump provider unregistered, and the destructor relies on
    // the latter.
    base::UmaHistogramEnumeration(kContextLostHistogram, ContextLostReason::kContextInitFailed);
    return;
  }
  // The GL client is owned here, so the callback never outlives this provider.
  gles2_implementation_->SetLostContextCallback(
      base::BindOnce(&LoomProcessContextProvider::OnContextLost, base::Unretained(this)));
  // Naming this thread's task runner makes the dumps arrive on the sequence that OnMemoryDump
  // checks for.
  base::trace_event::MemoryDumpManager::GetInstance()->RegisterDumpProvider(
      this, kDumpProviderName, base::ThreadTaskRunnerHandle::Get());
}

// Returns at the first step that fails and leaves the parts made so far in place. A non-null GL
// client is therefore no proof of success, since its own Initialize may have failed;
// `context_result_` is. The cache controller is made after the last step that can fail, so it
// exists only when the start succeeded.
gpu::ContextResult LoomProcessContextProvider::InitializeContext(
    CommandBufferFactory factory, gpu::CommandBufferTaskExecutor* task_executor, HWND window,
    gpu::GpuMemoryBufferManager* gpu_memory_buffer_manager, gpu::ImageFactory* image_factory,
    gpu::GpuChannelManagerDelegate* gpu_channel_manager_delegate,
    DisplayCompositorMemoryAndTaskController* gpu_dependency,
    const gpu::SharedMemoryLimits& limits) {
  // The GPU sequence dropped the task that makes its side: as good as a lost context.
  if (!gpu_dependency->controller_on_gpu()) return gpu::ContextResult::kTransientFailure;
  gpu_task_scheduler_ = gpu_dependency->gpu_task_scheduler();
  command_buffer_ = std::move(factory).Run(task_executor, kActiveUrl);
  // The window itself serves as the surface handle. A null window gives the null handle, which
  // also turns on the offscreen argument of Initialize below.
  const auto surface_handle = reinterpret_cast<gpu::SurfaceHandle>(window);
  // Work is scheduled on the display's own GPU sequence, while the current thread's task runner
  // serves the client side.
  gpu::ContextResult result = command_buffer_->Initialize(
      nullptr, surface_handle == gpu::kNullSurfaceHandle, surface_handle, attributes_,
      gpu_memory_buffer_manager, image_factory, gpu_channel_manager_delegate,
      base::ThreadTaskRunnerHandle::Get(), gpu_task_scheduler_->GetTaskSequence(),
      gpu_dependency->controller_on_gpu(), nullptr, nullptr);
  if (result != gpu::ContextResult::kSuccess) return result;

  // The helper keeps a raw pointer to the command buffer, so it can be made only after that buffer
  // has been initialized and must be destroyed before it.
  gles2_helper_ = std::make_unique<gpu::gles2::GLES2CmdHelper>(command_buffer_.get());
  result = gles2_helper_->Initialize(limits.command_buffer_size);
  if (result != gpu::ContextResult::kSuccess) return result;
  // The command stream runs as it is issued, so the sequence needs no helper of its own to
  // flush.
  transfer_buffer_ = std::make_unique<gpu::TransferBuffer>(gles2_helper_.get());
  // The client works through raw pointers to the helper, the transfer buffer and the command
  // buffer. The header declares it after all three, so it is destroyed before them; keep that
  // order when adding or moving fields.
  gles2_implementation_ = std::make_unique<skia_bindings::GLES2ImplementationWithSkiaReset>(
      gles2_helper_.get(), nullptr, transfer_buffer_.get(), attributes_.bind_generates_resource,
      attributes_.lose_context_when_out_of_memory, /*support_client_side_arrays=*/false,
      command_buffer_.get());
  result = gles2_implementation_->Initialize(limits);
  if (result != gpu::ContextResult::kSuccess) return result;

  cache_controller_ = std::make_unique<ContextCacheController>(gles2_implementation_.get(),
                                                               base::ThreadTaskRunnerHandle::Get());
  gles2_implementation_->TraceBeginTALVENOR("LoomCompositor", "DisplayCompositor");
  return gpu::ContextResult::kSuccess;
}

LoomProcessContextProvider::~LoomProcessContextProvider() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Mirrors the constructor, which registers the dump provider only after a successful start.
  if (context_result_ == gpu::ContextResult::kSuccess)
    base::trace_event::MemoryDumpManager::GetInstance()->UnregisterDumpProvider(this);
  // A provider whose start failed early has no cache controller.
  if (cache_controller_) cache_controller_->SetGrContext(nullptr);
  // Observers still registered at this point are dropped without being called.
  observers_.Clear();
}

void LoomProcessContextProvider::AddObserver(ContextLostObserver* observer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  observers_.AddObserver(observer);
}

void LoomProcessContextProvider::RemoveObserver(ContextLostObserver* observer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  observers_.RemoveObserver(observer);
}

// The same GL client serves as both the context support and the GL interface. It is null if the
// start failed before the client was made.
gpu::ContextSupport* LoomProcessContextProvider::ContextSupport() {
  return gles2_implementation_.get();
}

gpu::gles2::GLES2Interface* LoomProcessContextProvider::ContextGL() {
  return gles2_implementation_.get();
}

GrDirectContext* LoomProcessContextProvider::GrContext() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Made once and then kept. A lost context abandons the Skia context but does not clear the
  // pointer, so later calls return the same abandoned one and never build a replacement.
  if (gr_context_) return gr_context_->gr_context();
  // A provider that failed to start has no GL client to draw through.
  if (context_result_ != gpu::ContextResult::kSuccess) return nullptr;
  // Both sizes are outputs, filled in by the call below from the memory available.
  size_t max_resource_cache_bytes = 0;
  size_t max_glyph_cache_texture_bytes = 0;
  gpu::DetermineGrCacheLimitsFromAvailableMemory(&max_resource_cache_bytes,
                                                 &max_glyph_cache_texture_bytes);
  gr_context_ = std::make_unique<skia_bindings::GrContextForGLES2Interface>(
      ContextGL(), ContextSupport(), ContextCapabilities(), max_resource_cache_bytes,
      max_glyph_cache_texture_bytes, /*support_bilerp_from_glyph_atlas=*/false);
  // The controller holds this as a raw pointer. `gr_context_` is declared after the controller and
  // so is destroyed first, which is why the destructor sets the controller's pointer to null
  // beforehand.
  cache_controller_->SetGrContext(gr_context_->gr_context());
  return gr_context_->gr_context();
}

// This and the other calls that go through `command_buffer_` need a provider that got as far as
// making one. It is null when the GPU dependency had no controller on its GPU sequence.
gpu::SharedImageInterface* LoomProcessContextProvider::SharedImageInterface() {
  return command_buffer_->GetSharedImageInterface();
}

const gpu::Capabilities& LoomProcessContextProvider::ContextCapabilities() const {
  return command_buffer_->GetCapabilities();
}

const gpu::GpuFeatureInfo& LoomProcessContextProvider::GetGpuFeatureInfo() const {
  return command_buffer_->GetGpuFeatureInfo();
}

void LoomProcessContextProvider::SetUpdateVSyncParametersCallback(
    gpu::InProcessCommandBuffer::UpdateVSyncParametersCallback callback) {
  command_buffer_->SetUpdateVSyncParametersCallback(std::move(callback));
}

void LoomProcessContextProvider::SetGpuVSyncCallback(
    gpu::InProcessCommandBuffer::UpdateVSyncParametersCallback callback) {
  command_buffer_->SetGpuVSyncCallback(std::move(callback));
}

void LoomProcessContextProvider::SetGpuVSyncEnabled(bool enabled) {
  command_buffer_->SetGpuVSyncEnabled(enabled);
}

bool LoomProcessContextProvider::UseRGB565PixelFormat() const {
  return attributes_.alpha_size == 0 && attributes_.red_size == 5 && attributes_.green_size == 6 &&
         attributes_.blue_size == 5;
}

uint32_t LoomProcessContextProvider::GetCopyTextureInternalFormat() const {
  return attributes_.alpha_size > 0 ? GL_RGBA : GL_RGB;
}

base::ScopedClosureRunner LoomProcessContextProvider::GetCacheBackBufferCb() {
  return command_buffer_->GetCacheBackBufferCb();
}

void LoomProcessContextProvider::SetNeedsMeasureNextDrawLatency() {
  command_buffer_->SetNeedsMeasureNextDrawLatency();
}

// Runs when the GL client reports the loss, and only for a provider that started, since the
// callback is set after success. The steps after the observers still use members, so the extra
// reference has to last until the end of the method.
void LoomProcessContextProvider::OnContextLost() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // An observer may drop the last other reference to this provider.
  base::scoped_refptr<LoomProcessContextProvider> keep_alive(this);
  for (ContextLostObserver& observer : observers_) observer.OnContextLost();
  // Abandoning makes Skia drop its GL objects without issuing GL calls, which a lost context could
  // not carry out. A provider whose Skia context was never requested has nothing to abandon.
  if (gr_context_) gr_context_->AbandonOnContextLoss();
  // The error alone does not tell why the context went, so the error and the loss reason are
  // combined into one histogram value.
  const gpu::CommandBuffer::State state = command_buffer_->GetLastState();
  base::UmaHistogramEnumeration(kContextLostHistogram,
                                GetContextLostReason(state.error, state.context_lost_reason));
}

bool LoomProcessContextProvider::OnMemoryDump(const base::trace_event::MemoryDumpArgs& args,
                                              base::trace_event::ProcessMemoryDump* pmd) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Background dumps stop at Skia's summary and leave out the GL client and the command helper.
  // Without a Skia context they add nothing, yet still report success.
  if (args.level_of_detail == base::trace_event::MemoryDumpLevelOfDetail::kBackground) {
    if (gr_context_) gpu::raster::DumpBackgroundGrMemoryStatistics(gr_context_->gr_context(), pmd);
    return true;
  }
  // Neither pointer needs a null check, because registration follows a successful start and the
  // destructor unregisters before the members go.
  gles2_implementation_->OnMemoryDump(args, pmd);
  gles2_helper_->OnMemoryDump(args, pmd);
  if (gr_context_) {
    // The share group's tracing id lets Skia's entries be matched with those of the GL client that
    // owns the same textures and buffers.
    gpu::raster::DumpGrMemoryStatistics(gr_context_->gr_context(), pmd,
                                        gles2_implementation_->ShareGroupTracingGUID());
  }
  return true;
}

}  // namespace loom
