/*
 * Replays recorded Skia display lists on the GPU sequence, into shared images for render passes
 * and into an output device for the frame, then presents the result. Set-up picks one device for
 * GL, Vulkan or Dawn. Paints open read access to the images they use and leave it open; a swap
 * submits the work, and its continuation closes that access, presents the frame and drops the
 * lists. Losing the context is permanent: after the first loss, paints and swaps return early.
 * Swap results, presentation feedback and the loss itself are posted to the client thread.
 */
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "loom/service/display/renderer/skia_helper.h"
#include "loom/service/display_embedder/skia_output_device_dawn.h"
#include "loom/service/display_embedder/skia_output_device_gl.h"
#include "loom/service/display_embedder/skia_output_device_offscreen.h"
#include "loom/service/display_embedder/skia_output_device_vulkan.h"
#include "loom/service/display_embedder/skia_output_device_webview.h"
#include "platform/base/bind.h"
#include "platform/base/debug/crash_logging.h"
#include "platform/base/logging.h"
#include "platform/base/metrics/histogram.h"
#include "platform/base/time/monotonic_nanoseconds.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/settings/features.h"
#include "platform/gl/gl_surface_format.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_skia.h"
#include "platform/gpu/command_buffer/service/skia_utils.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_surface.h"
#include "platform/url/gurl.h"

namespace loom {
namespace {

constexpr char kGpuContextLostHistogram[] = "GPU.ContextLost.DisplayCompositor";
constexpr char kMakeCurrentUrl[] = "lumiva://gpu/SkiaOutputSurfaceImplOnGpu::MakeCurrent";
constexpr char kFlushFailedCrashKey[] = "sk_flush_failed";

// A rectangle of a surface of `height` in the other vertical origin. The height is kept,
// clamped so that the rectangle stays within the integer range.
gfx::Rect FlipToBottomLeft(const gfx::Rect& rect, int height) {
  // The sums are done in 64 bits because y plus height of two valid ints may not fit in 32.
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // The old bottom edge becomes the new y. With a height of 600, a rectangle at y 0 of height 100
  // goes to 600 - (0 + 100) = 500.
  const int64_t y = std::clamp(int64_t{height} - (int64_t{rect.y()} + rect.height()), kMin, kMax);
  // The height is cut just when y plus height would pass the largest int: with y at that limit
  // minus 5, a height of 20 becomes 5. For a negative y the bound exceeds any int height, so
  // nothing is cut.
  const int64_t max_height = std::max<int64_t>(0, kMax - y);
  return gfx::Rect(rect.x(), static_cast<int>(y), rect.width(),
                   static_cast<int>(std::min<int64_t>(rect.height(), max_height)));
}

// The wall time of one replay (the device draws on threads of its own, which this one waits
// for): charged to its owners where there are any and a place to charge them, else added to the
// unowned counter, if there is one. Swaps are left out: they may wait for the screen.
class ScopedDrawTime {
 public:
  // With no owners, owned_ is null and the time goes to the counter. The clock is not read when
  // there is nowhere to put the result. start_ reads the member owned_, so it must stay declared
  // after it.
  ScopedDrawTime(std::atomic<int64_t>* counter, OwnedDrawTimes* owned,
                 const std::vector<ClientDrawTime>& owners, int64_t (*clock)())
      : counter_(counter),
        owned_(owners.empty() ? nullptr : owned),
        owners_(owners),
        clock_(clock),
        start_(counter || owned_ ? clock() : 0) {}
  ScopedDrawTime(const ScopedDrawTime&) = delete;
  ScopedDrawTime& operator=(const ScopedDrawTime&) = delete;
  // Runs on each way out of a paint, so early returns are charged as well. The time is booked
  // once: when it goes to the owners, the counter stays as it was.
  ~ScopedDrawTime() {
    if (!counter_ && !owned_) return;
    const int64_t took = clock_() - start_;
    if (owned_)
      owned_->Add(owners_, took);
    else
      counter_->fetch_add(took, std::memory_order_relaxed);
  }

 private:
  std::atomic<int64_t>* const counter_;
  OwnedDrawTimes* const owned_;
  // A reference, not a copy: the list must outlive this object. In the paint methods it is a
  // by-value parameter, which lasts longer than the locals.
  const std::vector<ClientDrawTime>& owners_;
  int64_t (*const clock_)();
  const int64_t start_;
};

}  // namespace

// Holds references of its own because the owner's destructor clears its context and surface in its
// body, while this guard is destroyed with the members afterwards.
SkiaOutputSurfaceImplOnGpu::ReleaseCurrentGuard::ReleaseCurrentGuard(
    base::scoped_refptr<gl::GLSurface> gl_surface,
    base::scoped_refptr<gpu::SharedContextState> context_state)
    : gl_surface_(std::move(gl_surface)), context_state_(std::move(context_state)) {}

SkiaOutputSurfaceImplOnGpu::ReleaseCurrentGuard::~ReleaseCurrentGuard() {
  // The destructor's make-current binds no surface of its own, so whatever the context is
  // current on is released; the surface is only kept alive until then.
  if (context_state_) context_state_->ReleaseCurrent(nullptr);
}

SkiaOutputSurfaceImplOnGpu::DisplayContext::DisplayContext(SkiaOutputSurfaceDependency* deps,
                                                           SkiaOutputSurfaceImplOnGpu* owner)
    : deps_(deps), owner_(owner) {
  // Passes a raw pointer, which the destructor withdraws again, so the dependency object has to
  // outlive this one.
  deps_->RegisterDisplayContext(this);
}

SkiaOutputSurfaceImplOnGpu::DisplayContext::~DisplayContext() {
  deps_->UnregisterDisplayContext(this);
}

// A loss noticed through the display context takes the same path as one found here, so it is
// reported once whichever side sees it first.
void SkiaOutputSurfaceImplOnGpu::DisplayContext::MarkContextLost() {
  owner_->MarkContextLost(ContextLostReason::kSkiaContextLost);
}

// Returns null if there is no shared context, if it cannot be made current, or if Initialize()
// fails. In the last case the half-built object is destroyed here, so the destructor must cope
// with members that were not set.
std::unique_ptr<SkiaOutputSurfaceImplOnGpu> SkiaOutputSurfaceImplOnGpu::Create(
    SkiaOutputSurfaceDependency* deps, const RendererSettings& renderer_settings,
    gpu::SequenceId sequence_id,
    gpu::DisplayCompositorMemoryAndTaskControllerOnGpu* shared_gpu_deps,
    DidSwapBufferCompleteCallback did_swap_buffer_complete_callback,
    BufferPresentedCallback buffer_presented_callback, ContextLostCallback context_lost_callback,
    gpu::GpuVSyncCallback gpu_vsync_callback) {
  TRACE_EVENT0("loom", "SkiaOutputSurfaceImplOnGpu::Create");
  base::scoped_refptr<gpu::SharedContextState> context_state = deps->GetSharedContextState();
  if (!context_state) return nullptr;
  // No surface exists yet, so the context is made current without one.
  if (!context_state->MakeCurrent(nullptr, /*needs_gl=*/true)) {
    LOG(ERROR) << "Failed to make current during initialization.";
    return nullptr;
  }
  context_state->set_need_context_state_reset(true);
  auto impl_on_gpu = std::make_unique<SkiaOutputSurfaceImplOnGpu>(
      deps, base::scoped_refptr<gpu::gles2::FeatureInfo>(context_state->feature_info()),
      renderer_settings, sequence_id, shared_gpu_deps, std::move(did_swap_buffer_complete_callback),
      std::move(buffer_presented_callback), std::move(context_lost_callback),
      std::move(gpu_vsync_callback));
  if (!impl_on_gpu->Initialize()) return nullptr;
  return impl_on_gpu;
}

SkiaOutputSurfaceImplOnGpu::SkiaOutputSurfaceImplOnGpu(
    SkiaOutputSurfaceDependency* deps, base::scoped_refptr<gpu::gles2::FeatureInfo> feature_info,
    const RendererSettings& renderer_settings, gpu::SequenceId sequence_id,
    gpu::DisplayCompositorMemoryAndTaskControllerOnGpu* shared_gpu_deps,
    DidSwapBufferCompleteCallback did_swap_buffer_complete_callback,
    BufferPresentedCallback buffer_presented_callback, ContextLostCallback context_lost_callback,
    gpu::GpuVSyncCallback gpu_vsync_callback)
    : dependency_(deps),
      shared_gpu_deps_(shared_gpu_deps),
      feature_info_(std::move(feature_info)),
      sync_point_client_state_(deps->GetSyncPointManager()->CreateSyncPointClientState(
          gpu::CommandBufferNamespace::kInProcess, shared_gpu_deps->command_buffer_id(),
          sequence_id)),
      shared_image_representation_factory_(std::make_unique<gpu::SharedImageRepresentationFactory>(
          deps->GetSharedImageManager(), shared_gpu_deps->memory_tracker())),
      shared_image_factory_(std::make_unique<gpu::SharedImageFactory>(
          deps->GetGpuPreferences(), deps->GetGpuDriverBugWorkarounds(), deps->GetGpuFeatureInfo(),
          deps->GetSharedContextState().get(), deps->GetMailboxManager(),
          deps->GetSharedImageManager(), deps->GetGpuImageFactory(),
          shared_gpu_deps->memory_tracker(), /*enable_wrapped_sk_image=*/true,
          /*is_for_display_compositor=*/true)),
      vulkan_context_provider_(deps->GetVulkanContextProvider()),
      renderer_settings_(renderer_settings),
      did_swap_buffer_complete_callback_(std::move(did_swap_buffer_complete_callback)),
      buffer_presented_callback_(std::move(buffer_presented_callback)),
      context_lost_callback_(std::move(context_lost_callback)),
      gpu_vsync_callback_(std::move(gpu_vsync_callback)),
      gpu_preferences_(deps->GetGpuPreferences()),
      display_context_(std::make_unique<DisplayContext>(deps, this)) {
  // Must be set before Initialize(), which binds this pointer into the device's swap callback and
  // hands it to the on-screen GL surface.
  weak_ptr_ = weak_ptr_factory_.GetWeakPtr();
}

// Tears down in a fixed order: what needs a current context goes first, then the callbacks are cut
// off, and the context and surface references are dropped last.
SkiaOutputSurfaceImplOnGpu::~SkiaOutputSurfaceImplOnGpu() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Done before the rest, so that a loss during the teardown does not come back through
  // OnContextLost().
  if (context_state_) context_state_->RemoveContextLostObserver(this);
  // The context is null when Initialize() failed early, and MakeCurrent() does not check for that.
  // If making it current fails, the teardown goes on without the guard and without the final
  // flush.
  const bool current = context_state_ && MakeCurrent(/*need_framebuffer=*/false);
  if (current) release_current_guard_.emplace(gl_surface_, context_state_);
  RunHeldCopyReleaseCallbacks();
  output_surface_plane_.reset();
  // A frame's paint ends on the device it was begun on, so it must go before the device.
  scoped_output_device_paint_.reset();
  output_device_.reset();
  shared_image_factory_.reset();
  // Pushes out the GPU work that the releases above may have queued. kNo means that the CPU does
  // not wait for it to finish.
  if (current && context_state_->gr_context()) {
    context_state_->gr_context()->flush(GrFlushInfo());
    static_cast<void>(context_state_->gr_context()->submit(GrSyncCpu::kNo));
  }
  if (sync_point_client_state_) sync_point_client_state_->Destroy();
  readback_results_.DetachAll();
  // From here on, swap and presentation callbacks still held elsewhere do nothing, because they
  // are bound to a weak pointer.
  weak_ptr_factory_.InvalidateWeakPtrs();
  weak_ptr_ = nullptr;
  display_context_.reset();
  // If the context was made current above, the guard still holds a reference, so it can release it
  // after this body ends.
  context_state_ = nullptr;
  gl_surface_ = nullptr;
}

// Null before Initialize() has taken the context, or if that context has no Skia context.
sk_sp<GrContextThreadSafeProxy> SkiaOutputSurfaceImplOnGpu::GetGrContextThreadSafeProxy() {
  GrDirectContext* gr_context = context_state_ ? context_state_->gr_context() : nullptr;
  return gr_context ? gr_context->threadSafeProxy() : nullptr;
}

// Chooses the backend and creates the device. False means that the object is unusable and must be
// destroyed, as Create() does.
bool SkiaOutputSurfaceImplOnGpu::Initialize() {
  // Both the provider and the preference are needed. If Vulkan is preferred but has no provider,
  // this is false, the Dawn test fails on the preference too, and GL is set up instead.
  const bool is_using_vulkan = vulkan_context_provider_ &&
                               gpu_preferences_.gr_context_type == gpu::GrContextType::kVulkan;
  TRACE_EVENT1("loom", "SkiaOutputSurfaceImplOnGpu::Initialize", "is_using_vulkan",
               is_using_vulkan);
  context_state_ = dependency_->GetSharedContextState();
  if (!context_state_ || !context_state_->gr_context()) return false;
  const bool is_using_dawn = !is_using_vulkan && dependency_->GetDawnContextProvider() &&
                             gpu_preferences_.gr_context_type == gpu::GrContextType::kDawn;
  if (!is_using_vulkan && !is_using_dawn) {
    if (!InitializeForGL()) return false;
  } else if (dependency_->IsOffscreen()) {
    output_device_ = MakeOffscreenDevice(gfx::SurfaceOrigin::kBottomLeft);
  } else if (is_using_vulkan) {
    // Returns nothing: a failure shows as a missing device, which the check below turns into
    // false. The same goes for a disabled Vulkan surface.
    InitializeForVulkan();
  } else {
    InitializeForDawn();
  }
  // A GL surface that is surfaceless gets no device. Without a device nothing could be drawn or
  // presented, so the caller must fall back to another output.
  if (!output_device_) return false;
  // The device's own GL work may have lost the context (a GL error, a failed make-current).
  if (context_state_->context_lost()) return false;
  max_resource_cache_bytes_ = context_state_->gr_context()->getResourceCacheLimit();
  // Added last, so a loss during set-up is caught by the check above and not by OnContextLost().
  context_state_->AddContextLostObserver(this);
  return true;
}

// Creates the GL surface and, unless it is surfaceless, the device that draws to it. True means
// that the GL steps worked, not that there is a device.
bool SkiaOutputSurfaceImplOnGpu::InitializeForGL() {
  gl::GLSurfaceFormat format;
  // RGB565 has no alpha bits, so it is out of the question when the output needs an alpha channel.
  if (PreferRGB565ResourcesForDisplay() && !renderer_settings_.requires_alpha_channel)
    format.SetRGB565();
  if (dependency_->IsOffscreen()) {
    gl_surface_ = dependency_->CreateGLSurface(nullptr, format);
    if (!gl_surface_) return false;
    output_device_ = MakeOffscreenDevice(gfx::SurfaceOrigin::kTopLeft);
    return true;
  }
  gl_surface_ = dependency_->CreateGLSurface(weak_ptr_, format);
  if (!gl_surface_) return false;
  // The window's own framebuffer has to be bound before a device is built on the surface. On
  // failure the context is dropped too, so the destructor skips its GL work.
  if (!MakeCurrent(/*need_framebuffer=*/true)) {
    gl_surface_ = nullptr;
    context_state_ = nullptr;
    LOG(ERROR) << "Failed to make current during initialization.";
    return false;
  }
  if (gl_surface_->IsSurfaceless()) return true;
  if (dependency_->NeedsSupportForExternalStencil()) {
    output_device_ = std::make_unique<SkiaOutputDeviceWebView>(
        context_state_.get(), gl_surface_, shared_gpu_deps_->memory_tracker(),
        GetDidSwapBuffersCompleteCallback());
  } else {
    output_device_ = std::make_unique<SkiaOutputDeviceGL>(
        dependency_->GetMailboxManager(), shared_image_representation_factory_.get(),
        context_state_.get(), gl_surface_, feature_info_, shared_gpu_deps_->memory_tracker(),
        GetDidSwapBuffersCompleteCallback());
  }
  return true;
}

void SkiaOutputSurfaceImplOnGpu::InitializeForVulkan() {
  if (gpu_preferences_.disable_vulkan_surface) return;
  const gpu::SurfaceHandle window = dependency_->GetSurfaceHandle();
  std::unique_ptr<SkiaOutputDeviceVulkan> device = SkiaOutputDeviceVulkan::Create(
      vulkan_context_provider_, reinterpret_cast<HWND>(window),
      shared_gpu_deps_->memory_tracker(), GetDidSwapBuffersCompleteCallback());
  if (!device) return;
  // The child window is optional here. If the device made one, the dependency is told, together
  // with the parent it belongs to.
  if (std::optional<HWND> child = device->GetChildWindow()) {
    dependency_->DidCreateAcceleratedSurfaceChildWindow(
        window, reinterpret_cast<gpu::SurfaceHandle>(*child));
  }
  output_device_ = std::move(device);
}

void SkiaOutputSurfaceImplOnGpu::InitializeForDawn() {
  const gpu::SurfaceHandle window = dependency_->GetSurfaceHandle();
  auto device = std::make_unique<SkiaOutputDeviceDawn>(
      dependency_->GetDawnContextProvider(), reinterpret_cast<HWND>(window),
      gfx::SurfaceOrigin::kTopLeft, shared_gpu_deps_->memory_tracker(),
      GetDidSwapBuffersCompleteCallback());
  dependency_->DidCreateAcceleratedSurfaceChildWindow(
      window, reinterpret_cast<gpu::SurfaceHandle>(device->GetChildWindow()));
  output_device_ = std::move(device);
}

// Serves offscreen output of all three backends as well as the test hook below; callers differ
// just in the vertical origin they ask for. Needs context_state_ to be set.
std::unique_ptr<SkiaOutputDevice> SkiaOutputSurfaceImplOnGpu::MakeOffscreenDevice(
    gfx::SurfaceOrigin origin) {
  return std::make_unique<SkiaOutputDeviceOffscreen>(
      context_state_, origin, renderer_settings_.requires_alpha_channel,
      shared_gpu_deps_->memory_tracker(), GetDidSwapBuffersCompleteCallback());
}

SkiaOutputDevice::SwapCompleteCallback
SkiaOutputSurfaceImplOnGpu::GetDidSwapBuffersCompleteCallback() {
  // Repeating, because one device reports many swaps through it. The weak pointer turns a late
  // report into a no-op once this object is gone.
  return base::BindRepeating(&SkiaOutputSurfaceImplOnGpu::OnDeviceSwapComplete, weak_ptr_);
}

// Runs when the device has finished a swap. Whatever the result, the client hears of it; some
// results also change the state kept here.
void SkiaOutputSurfaceImplOnGpu::OnDeviceSwapComplete(gpu::SwapBuffersCompleteParams params,
                                                      const gfx::Size& pixel_size,
                                                      gfx::GpuFenceHandle release_fence) {
  // The buffers are to be recreated, so their old content cannot be built upon. PresentFrame()
  // holds back partial frames until one covers the whole surface.
  if (params.swap_response.result == gfx::SwapResult::NAK_RECREATE_BUFFERS)
    waiting_for_full_damage_ = true;
  // A failed swap is not by itself a lost context. It counts as one if the context is no longer
  // current or fails the reset check; otherwise the failure is just passed on to the client.
  if (params.swap_response.result == gfx::SwapResult::FAILED &&
      (!context_state_->IsCurrent(nullptr) || !context_state_->CheckResetStatus(false))) {
    MarkContextLost(ContextLostReason::kSwapFailed);
  }
  // The callback is passed without a move because the next swap needs it again. A loss found above
  // has already been posted, so the client gets that news first.
  dependency_->PostTaskToClientThread(base::BindOnce(
      did_swap_buffer_complete_callback_, std::move(params), pixel_size, std::move(release_fence)));
}

// Makes the shared context current, with the window's framebuffer if that is asked for and exists.
// A failure is recorded as a context loss before false is returned, so callers need not report it.
// context_state_ must not be null.
bool SkiaOutputSurfaceImplOnGpu::MakeCurrent(bool need_framebuffer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The window's framebuffer exists just for GL with a surface that is not surfaceless.
  // EnsureBackbuffer(), for instance, asks for it on any backend, but with Vulkan this comes out
  // false and no surface or GL is requested.
  const bool need_fbo0 = need_framebuffer && context_state_->GrContextIsGL() && gl_surface_ &&
                         !gl_surface_->IsSurfaceless();
  gl::GLSurface* surface = need_fbo0 ? gl_surface_.get() : nullptr;
  if (!context_state_->MakeCurrent(surface, /*needs_gl=*/need_fbo0)) {
    LOG(ERROR) << "Failed to make current.";
    // The context state records why its own make-current failed; without a record the
    // reason is unknown.
    const gpu::error::ContextLostReason reason =
        context_state_->context_lost_reason().value_or(gpu::error::kUnknown);
    dependency_->DidLoseContext(reason, GURL(kMakeCurrentUrl));
    MarkContextLost(GetContextLostReason(gpu::error::kLostContext, reason));
    return false;
  }
  // The context is current without this surface, which therefore has not heard of it from the call
  // above and is told separately.
  if (gl_surface_ && !need_fbo0)
    static_cast<void>(gl_surface_->OnMakeCurrent(context_state_->context()));
  context_state_->set_need_context_state_reset(true);
  return true;
}

// The single place where a loss is recorded. The first reason wins and later calls do nothing, so
// callers may report a loss without checking for an earlier one.
void SkiaOutputSurfaceImplOnGpu::MarkContextLost(ContextLostReason reason) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost_) return;
  // Set before the calls below: if marking the shared context leads back here through
  // OnContextLost(), that inner call returns at once.
  context_lost_ = true;
  // Twenty buckets from 1 to 19 give each reason below 19 a bucket of its own. Values of 19 and
  // more would share the last one, so the limits must grow with the reasons.
  base::LinearHistogram::FactoryGet(kGpuContextLostHistogram, 1, 19, 20,
                                    base::HistogramBase::kUmaTargetedHistogramFlag)
      ->Add(static_cast<int>(reason));
  readback_results_.DetachAll();
  if (context_state_) context_state_->MarkContextLost(gpu::error::kUnknown);
  // Moved away, since the client is told of the loss once.
  if (context_lost_callback_)
    dependency_->PostTaskToClientThread(std::move(context_lost_callback_));
}

void SkiaOutputSurfaceImplOnGpu::ReleaseFenceSync(uint64_t release) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  sync_point_client_state_->ReleaseFenceSync(release);
}

void SkiaOutputSurfaceImplOnGpu::Reshape(const gfx::Size& size, double device_scale_factor,
                                         const gfx::ColorSpace& color_space,
                                         gfx::BufferFormat format,
                                         gfx::OverlayTransform transform) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "SkiaOutputSurfaceImplOnGpu::Reshape");
  // After a loss the size is not recorded either, and the device is left alone.
  if (context_lost_) return;
  // Kept for PresentFrame(), which compares damage with it and flips rectangles by its height.
  size_ = size;
  color_space_ = color_space;
  if (!output_device_->Reshape(size, device_scale_factor, color_space, format, transform))
    MarkContextLost(ContextLostReason::kReshapeFailed);
}

// Collects the images read by all paints since the last submit. Their access can end only after
// the submit, long after the paint that opened it has returned.
SkiaOutputSurfaceImplOnGpu::PromiseImageAccessSet::PromiseImageAccessSet(
    SkiaOutputSurfaceImplOnGpu* owner)
    : owner_(owner) {}

SkiaOutputSurfaceImplOnGpu::PromiseImageAccessSet::~PromiseImageAccessSet() = default;

// Records the images and opens read access to them. May be called several times before one
// EndAccess(), once for each paint of the frame.
void SkiaOutputSurfaceImplOnGpu::PromiseImageAccessSet::BeginAccess(
    const std::vector<ImageContextImpl*>& image_contexts,
    std::vector<GrBackendSemaphore>* begin_semaphores,
    std::vector<GrBackendSemaphore>* end_semaphores) {
  // Saves reallocations, on the assumption of about one semaphore per image. The extra place
  // leaves room for one from the device, which FinishPaintCurrentFrame() appends.
  if (!owner_->context_state_->GrContextIsGL()) {
    begin_semaphores->reserve(begin_semaphores->size() + image_contexts.size());
    end_semaphores->reserve(end_semaphores->size() + image_contexts.size() + 1);
  }
  for (ImageContextImpl* context : image_contexts) {
    // Keeps the set sorted and free of duplicates. If one pass reads images 1 and 2 and the next
    // reads 2 and 3, the set holds 1, 2, 3: image 2 has BeginReadAccess() called twice but
    // EndReadAccess() once.
    auto it = std::lower_bound(image_contexts_.begin(), image_contexts_.end(), context);
    if (it == image_contexts_.end() || *it != context) image_contexts_.insert(it, context);
  }
  owner_->BeginAccessImages(image_contexts, begin_semaphores, end_semaphores);
}

// To be called once the work that reads the images is submitted; ending earlier would let them be
// written while that work still has to read them. Clearing the set makes a second call harmless.
void SkiaOutputSurfaceImplOnGpu::PromiseImageAccessSet::EndAccess() {
  owner_->EndAccessImages(image_contexts_);
  image_contexts_.clear();
}

// Opens the images in one pass and makes converted copies in a second, because a copy may need a
// plane that comes later in the list.
void SkiaOutputSurfaceImplOnGpu::BeginAccessImages(
    const std::vector<ImageContextImpl*>& image_contexts,
    std::vector<GrBackendSemaphore>* begin_semaphores,
    std::vector<GrBackendSemaphore>* end_semaphores) {
  TRACE_EVENT0("loom", "SkiaOutputSurfaceImplOnGpu::BeginAccessImages");
  const bool is_gl = gpu_preferences_.gr_context_type == gpu::GrContextType::kGL;
  for (ImageContextImpl* context : image_contexts) {
    context->BeginReadAccess(context_state_.get(), shared_image_representation_factory_.get(),
                             dependency_->GetMailboxManager(), begin_semaphores, end_semaphores);
    // Another reader may have changed the texture's parameters; Skia must set them again.
    if (is_gl && context->maybe_concurrent_reads() && context->promise_image_texture()) {
      // The handle is a copy, but in Skia it shares the record of GL parameters with the original,
      // so the mark made on the copy takes effect.
      GrBackendTexture texture = context->promise_image_texture()->backendTexture();
      texture.glTextureParametersModified();
    }
  }
  // A video frame's copy reads all of its planes: made once every one is read.
  frame_contexts_.assign(image_contexts.begin(), image_contexts.end());
  // Sorts a copy, leaving the caller's order alone. Despite the name, the vector holds the images
  // of the current paint, as it is refilled on each call.
  std::sort(frame_contexts_.begin(), frame_contexts_.end());
  for (ImageContextImpl* context : image_contexts) {
    if (context->UpdateConvertedCopy(context_state_.get(), frame_contexts_))
      ++converted_copies_made_;
  }
}

void SkiaOutputSurfaceImplOnGpu::EndAccessImages(
    const std::vector<ImageContextImpl*>& image_contexts) {
  TRACE_EVENT0("loom", "SkiaOutputSurfaceImplOnGpu::EndAccessImages");
  for (ImageContextImpl* context : image_contexts) context->EndReadAccess();
}

// Leaves the message in crash reports and in the log. The context is not marked lost, so drawing
// goes on. The key is allocated once and later failures overwrite its value.
void SkiaOutputSurfaceImplOnGpu::ReportFlushFailure(const char* message) {
  static base::debug::CrashKeyString* const crash_key =
      base::debug::AllocateCrashKeyString(kFlushFailedCrashKey, base::debug::CrashKeySize::Size64);
  base::debug::SetCrashKeyString(crash_key, message);
  LOG(ERROR) << message;
}

// Draws the frame into the output device and flushes it without presenting. The paint stays open
// in scoped_output_device_paint_ until FinishSwapAfterSubmit() closes it, so a swap has to follow.
// A null list counts as a lost context.
void SkiaOutputSurfaceImplOnGpu::FinishPaintCurrentFrame(
    sk_sp<SkDeferredDisplayList> display_list, sk_sp<SkDeferredDisplayList> overdraw_display_list,
    std::vector<ImageContextImpl*> image_contexts, std::vector<gpu::SyncToken>,
    base::OnceClosure on_finished, std::optional<gfx::Rect> draw_rectangle,
    bool allocate_frame_buffer, std::vector<ClientDrawTime> owners) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "SkiaOutputSurfaceImplOnGpu::FinishPaintCurrentFrame");
  // Created before the first check, so it covers the method to its end, failures included.
  const ScopedDrawTime draw_time(draw_time_counter_, owned_draw_times_, owners, draw_clock_);
  if (context_lost_) return;
  if (!display_list) {
    MarkContextLost(ContextLostReason::kSkiaContextLost);
    return;
  }
  // The rectangle has to be set before the paint begins. Without one, the device keeps its own
  // choice.
  if (draw_rectangle && !output_device_->SetDrawRectangle(*draw_rectangle)) {
    MarkContextLost(ContextLostReason::kSetDrawRectangleFailed);
    return;
  }
  scoped_output_device_paint_ = output_device_->BeginScopedPaint(allocate_frame_buffer);
  if (!scoped_output_device_paint_) {
    MarkContextLost(ContextLostReason::kBeginPaintFailed);
    return;
  }
  dependency_->ScheduleGrContextCleanup();
  std::vector<GrBackendSemaphore> begin_semaphores;
  std::vector<GrBackendSemaphore> end_semaphores;
  promise_image_access_set_.BeginAccess(image_contexts, &begin_semaphores, &end_semaphores);
  // A failed wait is logged and the frame is drawn regardless. The semaphores are not deleted
  // after the wait, so they still belong to whoever supplied them.
  if (!begin_semaphores.empty() &&
      !scoped_output_device_paint_->Wait(begin_semaphores, /*delete_semaphores_after_wait=*/false))
    LOG(ERROR) << "The frame cannot wait until the images it reads are written.";
  // Draw() is given the other reference. This one keeps the list, and what it refers to, alive
  // until the swap is done.
  display_lists_to_release_after_swap_.push_back(display_list);
  if (!scoped_output_device_paint_->Draw(std::move(display_list))) {
    MarkContextLost(ContextLostReason::kSkiaContextLost);
    return;
  }
  if (overdraw_display_list) DrawOverdrawFeedback(std::move(overdraw_display_list));
  // Joined with those of the images so that a single flush signals them all: three from images and
  // one from the device make four.
  const std::vector<GrBackendSemaphore>& device_end_semaphores =
      scoped_output_device_paint_->end_semaphores();
  end_semaphores.insert(end_semaphores.end(), device_end_semaphores.begin(),
                        device_end_semaphores.end());
  // Worked out before the flush, because end_semaphores is moved into it.
  const bool had_semaphores = !end_semaphores.empty() || !begin_semaphores.empty();
  // A result of kNo is an error only if there were semaphores to handle; with none, it is not
  // reported.
  if (scoped_output_device_paint_->Flush(vulkan_context_provider_, std::move(end_semaphores),
                                        std::move(on_finished)) == GrSemaphoresSubmitted::kNo &&
      had_semaphores) {
    ReportFlushFailure("output_sk_surface()->flush() failed.");
  }
}

// Draws the overdraw list into a target of its own, then paints that over the frame through a
// filter that turns counts into colours. Must run between the frame's draw and its flush, or the
// overlay would miss that flush.
void SkiaOutputSurfaceImplOnGpu::DrawOverdrawFeedback(
    sk_sp<SkDeferredDisplayList> overdraw_display_list) {
  // Made from the list's own characterization, as Skia refuses to replay a list on a surface that
  // does not match it.
  sk_sp<SkSurface> counts =
      SkSurface::MakeRenderTarget(context_state_->gr_context(),
                                  overdraw_display_list->characterization(), SkBudgeted::kNo);
  // Feedback is a debugging aid: a frame without it is still the frame.
  if (!counts || !counts->draw(overdraw_display_list)) return;
  display_lists_to_release_after_swap_.push_back(std::move(overdraw_display_list));
  SkPaint paint;
  paint.setColorFilter(SkiaHelper::MakeOverdrawColorFilter());
  scoped_output_device_paint_->GetCanvas()->drawImage(counts->makeImageSnapshot().get(), 0, 0,
                                                      SkSamplingOptions(), &paint);
}

// Draws one render pass into the shared image named by the mailbox. Unlike the frame, its write
// access ends when this method returns, while read access to its source images stays open until
// the swap.
void SkiaOutputSurfaceImplOnGpu::FinishPaintRenderPass(
    const gpu::Mailbox& mailbox, sk_sp<SkDeferredDisplayList> display_list,
    std::vector<ImageContextImpl*> image_contexts, std::vector<gpu::SyncToken>,
    base::OnceClosure on_finished, std::vector<ClientDrawTime> owners) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "SkiaOutputSurfaceImplOnGpu::FinishPaintRenderPass");
  const ScopedDrawTime draw_time(draw_time_counter_, owned_draw_times_, owners, draw_clock_);
  if (context_lost_) return;
  if (!display_list) {
    MarkContextLost(ContextLostReason::kSkiaContextLost);
    return;
  }
  std::unique_ptr<gpu::SharedImageRepresentationSkia> representation =
      shared_image_representation_factory_->ProduceSkia(mailbox, context_state_);
  std::vector<GrBackendSemaphore> begin_semaphores;
  std::vector<GrBackendSemaphore> end_semaphores;
  // Declared after the representation and so destroyed before it: the access has to end while the
  // object that gave it still exists.
  std::unique_ptr<gpu::SharedImageRepresentationSkia::ScopedWriteAccess> write_access;
  if (representation) {
    // Sample count and surface properties come from the list, so that the surface fits it.
    // Uncleared access is allowed because this draw is what may give the image its first content.
    write_access = representation->BeginScopedWriteAccess(
        display_list->characterization().sampleCount(),
        display_list->characterization().surfaceProps(), &begin_semaphores, &end_semaphores,
        gpu::SharedImageRepresentationSkia::AllowUnclearedAccess::kYes);
  }
  // Covers both failures: no representation for the mailbox, and no write access to it.
  if (!write_access) {
    MarkContextLost(ContextLostReason::kSkiaContextLost);
    return;
  }
  // Appends to the same vectors as the write access did, so one wait and one flush serve the
  // target and its sources.
  promise_image_access_set_.BeginAccess(image_contexts, &begin_semaphores, &end_semaphores);
  const bool had_semaphores = !end_semaphores.empty() || !begin_semaphores.empty();
  SkSurface* surface = write_access->surface();
  WaitForBeginSemaphores(surface, begin_semaphores, /*delete_semaphores_after_wait=*/false);
  display_lists_to_release_after_swap_.push_back(display_list);
  if (!surface->draw(std::move(display_list))) {
    MarkContextLost(ContextLostReason::kSkiaContextLost);
    return;
  }
  // Marked only after a successful draw; a failed one returns above and leaves the image marked as
  // it was.
  representation->SetCleared();
  GrFlushInfo flush_info;
  flush_info.fNumSemaphores = end_semaphores.size();
  // Points into the vector, which must not change until the flush has read it.
  flush_info.fSignalSemaphores = end_semaphores.data();
  // Both cleanup helpers store their work in flush_info, so they have to come before the flush.
  gpu::AddVulkanCleanupTaskForSkiaFlush(GetVulkanDeviceQueue(vulkan_context_provider_),
                                        &flush_info);
  if (on_finished) gpu::AddCleanupTaskForSkiaFlush(std::move(on_finished), &flush_info);
  // Flushes without submitting. The submit normally comes with the swap, through the device.
  if (surface->flush(SkSurface::BackendSurfaceAccess::kNoAccess, flush_info) ==
          GrSemaphoresSubmitted::kNo &&
      had_semaphores) {
    ReportFlushFailure("offscreen.surface()->flush() failed.");
    return;
  }
  // Where the driver calls for it, the pass is submitted at once and the CPU waits for it to
  // finish.
  if (gpu::ShouldVulkanSyncCpuForSkiaSubmit(GetVulkanDeviceQueue(vulkan_context_provider_)))
    static_cast<void>(context_state_->gr_context()->submit(GrSyncCpu::kYes));
}

void SkiaOutputSurfaceImplOnGpu::ScheduleOverlays(std::vector<DCLayerOverlay> overlays,
                                                  std::vector<ImageContextImpl*>,
                                                  base::OnceClosure on_finished) {
  output_device_->ScheduleOverlays(std::move(overlays));
  // The work queued before the overlays has run. The closure passes the renderer's read-lock
  // fence, without which the frame's locked resources would never go back to their clients,
  // so it runs even after a loss.
  if (on_finished) std::move(on_finished).Run();
}

void SkiaOutputSurfaceImplOnGpu::ScheduleOutputSurfaceAsOverlay(
    const OverlayProcessorInterface::OutputSurfaceOverlayPlane& output_surface_plane) {
  // Held for the next swap, which fills in the damage, hands it to the device and then clears it.
  // A second call before that replaces the first.
  output_surface_plane_ = output_surface_plane;
}

void SkiaOutputSurfaceImplOnGpu::SwapBuffers(OutputSurfaceFrame frame, bool release_one_buffer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "SkiaOutputSurfaceImplOnGpu::SwapBuffers");
  // Happens even after a loss, because the check for that is in SubmitAndSwap().
  if (release_one_buffer) output_device_->ReleaseOneFrameBuffer();
  SubmitAndSwap(std::move(frame));
}

// A frame that is not shown still has to be submitted: its paints opened images and kept lists
// that only the continuation lets go.
void SkiaOutputSurfaceImplOnGpu::SwapBuffersSkipped() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  SubmitAndSwap(std::nullopt);
}

// Submits the queued work and continues in FinishSwapAfterSubmit(). No frame means submitting
// without presenting.
void SkiaOutputSurfaceImplOnGpu::SubmitAndSwap(std::optional<OutputSurfaceFrame> frame) {
  if (context_lost_) return;
  const bool sync_cpu =
      gpu::ShouldVulkanSyncCpuForSkiaSubmit(GetVulkanDeviceQueue(vulkan_context_provider_));
  // Bound to the weak pointer, so the continuation is dropped if this object is destroyed before
  // the device runs it.
  output_device_->Submit(sync_cpu,
                         base::BindOnce(&SkiaOutputSurfaceImplOnGpu::FinishSwapAfterSubmit,
                                        weak_ptr_, std::move(frame)));
}

void SkiaOutputSurfaceImplOnGpu::FinishSwapAfterSubmit(std::optional<OutputSurfaceFrame> frame) {
  // The frame is submitted: its images may be written again, by the next frame's paints too.
  promise_image_access_set_.EndAccess();
  // Ends the paint of the frame before PresentFrame() asks the device to swap.
  scoped_output_device_paint_.reset();
  // Runs the finished closures of the paints' flushes whose work is done, among them the
  // renderer's read-lock fences: without this the frame's resources never go back to their
  // clients unless a readback happens to poll.
  if (GrDirectContext* gr_context = context_state_->gr_context())
    gr_context->checkAsyncWorkCompletion();
  if (frame) PresentFrame(std::move(*frame));
  // Cleared after a skipped swap too, so that an old plane is not shown with a later frame.
  output_surface_plane_.reset();
  // Drops the lists of render passes, frame and overdraw alike.
  display_lists_to_release_after_swap_.clear();
  context_state_->UpdateSkiaOwnedMemorySize();
}

// Chooses how the device shows the frame, from the damage rectangle and what the device can do.
// The frame is taken by value since its rectangle may be rewritten here.
void SkiaOutputSurfaceImplOnGpu::PresentFrame(OutputSurfaceFrame frame) {
  const OutputSurface::Capabilities& capabilities = output_device_->capabilities();
  const bool post_sub_buffer = capabilities.supports_post_sub_buffer;
  // On an 800x600 surface that can show partial frames, damage of 100x100 is skipped and the flag
  // stays set; damage of 800x600 passes, as does a frame without a rectangle, and clears it.
  if (waiting_for_full_damage_) {
    // Only a frame that redraws the whole surface may be shown.
    if (frame.partial_swap_rect && post_sub_buffer && frame.partial_swap_rect->size() != size_) {
      output_device_->SwapBuffersSkipped(GetPresentationCallback(), std::move(frame));
      return;
    }
    waiting_for_full_damage_ = false;
  }
  // The incoming rectangle counts from the top. It is flipped just for devices that can use it and
  // count from the bottom, and after the size test above, which does not depend on the origin.
  if (frame.partial_swap_rect && post_sub_buffer &&
      capabilities.output_surface_origin == gfx::SurfaceOrigin::kBottomLeft) {
    frame.partial_swap_rect = FlipToBottomLeft(*frame.partial_swap_rect, size_.height());
  }
  // The plane shows what this frame changed, in the same origin as the buffer.
  if (output_surface_plane_) output_surface_plane_->damage_rect = frame.partial_swap_rect;
  // Called without a plane as well; the device then receives an empty optional.
  output_device_->SchedulePrimaryPlane(output_surface_plane_);
  // No rectangle means a full swap. With one, the device must support partial swaps or committing
  // overlay planes, as no other branch presents the frame.
  if (!frame.partial_swap_rect) {
    output_device_->SwapBuffers(GetPresentationCallback(), std::move(frame));
  } else if (post_sub_buffer) {
    // Copied first because the same call moves the frame, and the device must not read the
    // rectangle from a frame that is already moved from.
    const gfx::Rect rect = *frame.partial_swap_rect;
    output_device_->PostSubBuffer(rect, GetPresentationCallback(), std::move(frame));
  } else if (capabilities.supports_commit_overlay_planes) {
    output_device_->CommitOverlayPlanes(GetPresentationCallback(), std::move(frame));
  }
}

SkiaOutputDevice::PresentationCallback SkiaOutputSurfaceImplOnGpu::GetPresentationCallback() {
  return base::BindOnce(&SkiaOutputSurfaceImplOnGpu::OnBufferPresented, weak_ptr_);
}

void SkiaOutputSurfaceImplOnGpu::OnBufferPresented(const gfx::PresentationFeedback& feedback) {
  // Passed without a move, since later frames report through the same callback.
  dependency_->PostTaskToClientThread(base::BindOnce(buffer_presented_callback_, feedback));
}

void SkiaOutputSurfaceImplOnGpu::SetEnableDCLayers(bool enable) {
  if (!context_lost_) output_device_->SetEnableDCLayers(enable);
}

void SkiaOutputSurfaceImplOnGpu::SetGpuVSyncEnabled(bool enabled) {
  output_device_->SetGpuVSyncEnabled(enabled);
}

void SkiaOutputSurfaceImplOnGpu::SetFrameRate(float frame_rate) {
  // Without a GL surface, as with Vulkan and Dawn, the request has no effect.
  if (gl_surface_) gl_surface_->SetFrameRate(frame_rate);
}

void SkiaOutputSurfaceImplOnGpu::AllocateFrameBuffers(int count) {
  // The result can be ignored: a failure has already been recorded as a loss, and a second report
  // from the allocation below would change nothing.
  static_cast<void>(MakeCurrent(/*need_framebuffer=*/false));
  if (!output_device_->AllocateFrameBuffers(count))
    MarkContextLost(ContextLostReason::kAllocateFrameBuffersFailed);
}

void SkiaOutputSurfaceImplOnGpu::ReleaseFrameBuffers(int count) {
  static_cast<void>(MakeCurrent(/*need_framebuffer=*/false));
  // A count of zero or less releases nothing.
  for (int i = 0; i < count; ++i) output_device_->ReleaseOneFrameBuffer();
}

void SkiaOutputSurfaceImplOnGpu::PreserveChildSurfaceControls() {
  if (gl_surface_) gl_surface_->PreserveChildSurfaceControls();
}

void SkiaOutputSurfaceImplOnGpu::EnsureBackbuffer() {
  // Asks for the window's framebuffer because the call below acts on the surface's own buffer.
  static_cast<void>(MakeCurrent(/*need_framebuffer=*/true));
  output_device_->EnsureBackbuffer();
}

void SkiaOutputSurfaceImplOnGpu::DiscardBackbuffer() {
  static_cast<void>(MakeCurrent(/*need_framebuffer=*/true));
  output_device_->DiscardBackbuffer();
}

void SkiaOutputSurfaceImplOnGpu::SetConversion(ImageContextImpl* context,
                                               sk_sp<SkColorFilter> conversion, SkBitmap pixels,
                                               const ImageContextImpl::ConvertedSource& source) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  context->SetConversion(std::move(conversion), std::move(pixels), source);
}

// A null filter with an empty bitmap and a default source clears the conversion of an image. The
// pointers are not owned, so this has to run before ReleaseImageContexts() destroys the images.
void SkiaOutputSurfaceImplOnGpu::DropConvertedCopies(std::vector<ImageContextImpl*> contexts) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (ImageContextImpl* context : contexts)
    context->SetConversion(nullptr, SkBitmap(), ImageContextImpl::ConvertedSource());
}

// Takes ownership and destroys the images on this sequence. After a loss they are told first, so
// that they know of it when their destructors run.
void SkiaOutputSurfaceImplOnGpu::ReleaseImageContexts(
    std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> image_contexts) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost_) {
    for (const auto& image_context : image_contexts) image_context->OnContextLost();
  }
  image_contexts.clear();
}

// Replaces the device by an offscreen one. Just the surface origin is taken from the given
// capabilities.
void SkiaOutputSurfaceImplOnGpu::SetCapabilitiesForTesting(
    const OutputSurface::Capabilities& capabilities) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  output_device_.reset();
  output_device_ = MakeOffscreenDevice(capabilities.output_surface_origin);
}

void SkiaOutputSurfaceImplOnGpu::SetOutputDeviceForTesting(MakeDeviceCallback make_device) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The old device goes before the new one is made, so the two do not exist side by side.
  output_device_.reset();
  output_device_ = std::move(make_device).Run(GetDidSwapBuffersCompleteCallback());
}

void SkiaOutputSurfaceImplOnGpu::RecordDrawTimings(base::TimeTicks post_time) {
  output_device_->RecordDrawTimings(post_time, base::TimeTicks::Now());
}

void SkiaOutputSurfaceImplOnGpu::RecordTaskReadyTime(base::TimeTicks task_ready) {
  output_device_->RecordTaskReadyTime(task_ready);
}

void SkiaOutputSurfaceImplOnGpu::DidCreateAcceleratedSurfaceChildWindow(
    gpu::SurfaceHandle parent_window, gpu::SurfaceHandle child_window) {
  dependency_->DidCreateAcceleratedSurfaceChildWindow(parent_window, child_window);
}

// Empty because swap results arrive through OnDeviceSwapComplete(), which is bound into the device
// when it is made.
void SkiaOutputSurfaceImplOnGpu::DidSwapBuffersComplete(gpu::SwapBuffersCompleteParams,
                                                        gfx::GpuFenceHandle) {}

const gpu::gles2::FeatureInfo* SkiaOutputSurfaceImplOnGpu::GetFeatureInfo() const {
  return feature_info_.get();
}

const gpu::GpuPreferences& SkiaOutputSurfaceImplOnGpu::GetGpuPreferences() const {
  return gpu_preferences_;
}

// Empty for the same reason: feedback comes through the callback from GetPresentationCallback(),
// given with each presented or skipped frame.
void SkiaOutputSurfaceImplOnGpu::BufferPresented(const gfx::PresentationFeedback&) {}

gpu::GpuVSyncCallback SkiaOutputSurfaceImplOnGpu::GetGpuVSyncCallback() {
  return gpu_vsync_callback_;
}

base::TimeDelta SkiaOutputSurfaceImplOnGpu::GetGpuBlockedTimeSinceLastSwap() {
  return dependency_->GetGpuBlockedTimeSinceLastSwap();
}

// Called by the shared context, which this object observes from the end of Initialize() until its
// destruction. If the loss was first found here, it is already recorded and this changes nothing.
void SkiaOutputSurfaceImplOnGpu::OnContextLost() {
  MarkContextLost(ContextLostReason::kSkiaContextLost);
}

}  // namespace loom
