/*
 * Holds a GL context with its surface and share group, and the Skia context used beside it, and
 * turns failures into one permanent loss. MakeCurrent, CheckResetStatus and CheckForGLErrors feed
 * LoseContext, which records the reason, abandons the Skia context, then tells the observers and
 * lastly the callback. After that, calls that check for a lost context return early. With no GL
 * context, being current is only a flag. Calls must come from one sequence.
 */
#include "platform/gpu/command_buffer/service/shared_context_state.h"

#include <algorithm>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/logging.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/service/gl_failure.h"
#include "platform/skia/gr_gl_interface.h"

namespace gpu {
namespace {

// More than the kinds of error GL has.
constexpr int kMaxGLErrorReads = 8;

}  // namespace

// The observer is held weakly: changes reported after it is gone are dropped.
void SharedContextState::MemoryObserverForwarder::OnMemoryAllocatedChange(
    CommandBufferId id, uint64_t old_size, uint64_t new_size,
    GpuPeakMemoryAllocationSource source) {
  if (MemoryTracker::Observer* observer = observer_.get())
    observer->OnMemoryAllocatedChange(id, old_size, new_size, source);
}

// `memory_tracker_` receives the address of `memory_observer_`, so the forwarder must be built
// before the tracker and outlive it.
SharedContextState::SharedContextState(base::scoped_refptr<gl::GLShareGroup> share_group,
                                       base::scoped_refptr<gl::GLSurface> surface,
                                       base::scoped_refptr<gl::GLContext> context,
                                       bool use_virtualized_gl_contexts,
                                       ContextLostCallback context_lost_callback,
                                       GrContextType gr_context_type,
                                       base::WeakPtr<MemoryTracker::Observer> peak_memory_monitor,
                                       bool created_on_compositor_gpu_thread)
    : share_group_(std::move(share_group)),
      surface_(std::move(surface)),
      context_(std::move(context)),
      use_virtualized_gl_contexts_(use_virtualized_gl_contexts),
      context_lost_callback_(std::move(context_lost_callback)),
      gr_context_type_(gr_context_type),
      memory_observer_(std::move(peak_memory_monitor)),
      memory_tracker_(CommandBufferId(), 0, &memory_observer_,
                      GpuPeakMemoryAllocationSource::kSharedContextState),
      created_on_compositor_gpu_thread_(created_on_compositor_gpu_thread) {
  // Lets the state be built on one thread and used on another: the checker binds to the sequence
  // that makes the next checked call.
  DETACH_FROM_SEQUENCE(sequence_checker_);
}

SharedContextState::~SharedContextState() {
  // Abandoning makes Skia drop its objects without GL calls, which matters because the GL context
  // may not be current here.
  if (gr_context_) gr_context_->abandonContext();
  // The GL context goes with the state; it must not stay current on a surface that may go too.
  if (context_ && context_->IsCurrent(nullptr)) context_->ReleaseCurrent(nullptr);
}

// Preferences and feature info are stored only on success. A failed MakeCurrent has already marked
// the context lost, so trying again cannot help.
bool SharedContextState::InitializeGL(const GpuPreferences& gpu_preferences,
                                      base::scoped_refptr<gles2::FeatureInfo> feature_info) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost()) return false;
  if (!MakeCurrent(nullptr, /*needs_gl=*/true)) return false;
  gpu_preferences_ = gpu_preferences;
  feature_info_ = std::move(feature_info);
  return true;
}

// May be called again: an existing Skia context counts as success and is kept.
bool SharedContextState::InitializeGrContext(const GpuPreferences& gpu_preferences,
                                             const GpuDriverBugWorkarounds& workarounds) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost()) return false;
  if (gr_context_) return true;
  // The GPU half is simulated alike for GL, Vulkan and Dawn: the back end only decides where a
  // display presents. Metal has no device here.
  if (gr_context_type_ == GrContextType::kMetal) return false;
  auto interface = sk_make_sp<GrGLInterface>();
  interface->fStandard = kGLES_GrGLStandard;
  gr_context_ = GrDirectContext::MakeGL(std::move(interface));
  return gr_context_ != nullptr;
}

// A null `surface` means the state's own. False is final, since a failed switch loses the context.
bool SharedContextState::MakeCurrent(gl::GLSurface* surface, bool needs_gl) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost()) return false;
  if (!context_) {
    current_without_gl_ = true;
    return true;
  }
  gl::GLSurface* target = surface ? surface : surface_.get();
  if (context_->IsCurrent(target)) return true;
  if (!context_->MakeCurrent(target)) {
    MarkContextLost(error::kMakeCurrentFailed);
    return false;
  }
  return true;
}

// Works after a loss too, so a lost context can still be released.
void SharedContextState::ReleaseCurrent(gl::GLSurface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  current_without_gl_ = false;
  if (context_) context_->ReleaseCurrent(surface);
}

bool SharedContextState::IsCurrent(gl::GLSurface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost()) return false;
  if (!context_) return current_without_gl_;
  return context_->IsCurrent(surface);
}

// True means lost, the reverse of CheckForGLErrors. False may only mean that the status could not
// be asked, because there is no GL context or it is not current.
bool SharedContextState::CheckResetStatus(bool needs_gl) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost()) return true;
  if (!context_ || !context_->IsCurrent(nullptr)) return false;
  switch (glGetGraphicsResetStatus()) {
    case GL_NO_ERROR:
      return false;
    case GL_GUILTY_CONTEXT_RESET:
      LoseContext(error::kGuilty, /*synthetic=*/false);
      return true;
    case GL_INNOCENT_CONTEXT_RESET:
      LoseContext(error::kInnocent, /*synthetic=*/false);
      return true;
    // An unknown reset, or any other status that is not GL_NO_ERROR, also counts as a loss.
    default:
      LoseContext(error::kUnknown, /*synthetic=*/false);
      return true;
  }
}

// `synthetic` tells the callback that the service declared the loss, as opposed to the driver
// reporting a reset.
void SharedContextState::MarkContextLost(error::ContextLostReason reason) {
  LoseContext(reason, /*synthetic=*/true);
}

// Returns whether the context is still usable; one GL error is enough to lose it.
bool SharedContextState::CheckForGLErrors(const char* operation) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost()) return false;
  if (!context_ || !context_->IsCurrent(nullptr)) return true;
  GLenum first = GL_NO_ERROR;
  // GL keeps one flag per kind of error; a driver that lost the context may raise one at every
  // read, so the reads are bounded.
  for (int read = 0; read < kMaxGLErrorReads; ++read) {
    // Reading an error clears its flag, so the loop drains them. With GL_INVALID_ENUM and then
    // GL_OUT_OF_MEMORY pending, three reads report both and leave the first in `first` for the
    // log.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    if (first == GL_NO_ERROR) first = error;
    ReportGLFailure(operation, DescribeGLError(error));
  }
  if (first == GL_NO_ERROR) return true;
  LOG(ERROR) << operation << " failed (" << DescribeGLError(first) << "): the context is lost";
  // The service chose to lose it: nothing says the driver cannot make contexts again.
  MarkContextLost(error::kUnknown);
  return false;
}

// Only the first loss counts. The reason is recorded before anyone is told, so a call made back
// from an observer finds the context already lost.
void SharedContextState::LoseContext(error::ContextLostReason reason, bool synthetic) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost()) return;
  context_lost_reason_ = reason;
  current_without_gl_ = false;
  if (gr_context_) gr_context_->abandonContext();
  // Observers may remove themselves (or others) while told.
  const std::vector<ContextLostObserver*> observers = context_lost_observers_;
  for (ContextLostObserver* observer : observers) {
    // Checks the live list before calling: if A removes B while being told, B is skipped, as it
    // may no longer exist. An observer added meanwhile is not in the copy and is not told.
    if (std::find(context_lost_observers_.begin(), context_lost_observers_.end(), observer) !=
        context_lost_observers_.end()) {
      observer->OnContextLost();
    }
  }
  // Runs last and at most once, as the callback is moved out.
  if (context_lost_callback_) std::move(context_lost_callback_).Run(synthetic, reason);
}

// Keeps a raw pointer, so the observer must remove itself before it dies. Adding it twice has no
// effect, and one added after the loss is never told.
void SharedContextState::AddContextLostObserver(ContextLostObserver* observer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (std::find(context_lost_observers_.begin(), context_lost_observers_.end(), observer) ==
      context_lost_observers_.end()) {
    context_lost_observers_.push_back(observer);
  }
}

void SharedContextState::RemoveContextLostObserver(ContextLostObserver* observer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  std::erase(context_lost_observers_, observer);
}

// Frees at once, within this call. After a loss there is nothing to free, as the Skia context was
// abandoned.
void SharedContextState::ScheduleGrContextCleanup() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (gr_context_ && !context_lost()) gr_context_->freeGpuResources();
}

}  // namespace gpu
