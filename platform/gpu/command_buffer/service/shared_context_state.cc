#include "platform/gpu/command_buffer/service/shared_context_state.h"

#include <algorithm>
#include <utility>

#include "platform/base/check.h"
#include "platform/skia/gr_gl_interface.h"

namespace gpu {

SharedContextState::SharedContextState(ContextLostCallback context_lost_callback,
                                       GrContextType gr_context_type,
                                       MemoryTracker::Observer* peak_memory_monitor,
                                       bool created_on_compositor_gpu_thread)
    : context_lost_callback_(std::move(context_lost_callback)),
      gr_context_type_(gr_context_type),
      memory_tracker_(CommandBufferId(), 0, peak_memory_monitor,
                      GpuPeakMemoryAllocationSource::kSharedContextState),
      created_on_compositor_gpu_thread_(created_on_compositor_gpu_thread) {
  DETACH_FROM_SEQUENCE(sequence_checker_);
}

SharedContextState::~SharedContextState() {
  if (gr_context_) gr_context_->abandonContext();
}

bool SharedContextState::InitializeGL(const GpuPreferences& gpu_preferences,
                                      const GpuFeatureInfo& gpu_feature_info) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost()) return false;
  gpu_preferences_ = gpu_preferences;
  gpu_feature_info_ = gpu_feature_info;
  return true;
}

bool SharedContextState::InitializeGrContext(const GpuPreferences& gpu_preferences,
                                             const GpuDriverBugWorkarounds& workarounds) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost()) return false;
  if (gr_context_) return true;
  // Only the GL backend is simulated; the other context types have no device here.
  if (gr_context_type_ != GrContextType::kGL) return false;
  auto interface = sk_make_sp<GrGLInterface>();
  interface->fStandard = kGLES_GrGLStandard;
  gr_context_ = GrDirectContext::MakeGL(std::move(interface));
  return gr_context_ != nullptr;
}

bool SharedContextState::MakeCurrent(gl::GLSurface* surface, bool needs_gl) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost()) return false;
  current_ = true;
  return true;
}

void SharedContextState::ReleaseCurrent(gl::GLSurface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  current_ = false;
}

bool SharedContextState::IsCurrent(gl::GLSurface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return current_ && !context_lost();
}

bool SharedContextState::CheckResetStatus(bool needs_gl) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return context_lost();
}

void SharedContextState::MarkContextLost(error::ContextLostReason reason) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (context_lost()) return;
  context_lost_reason_ = reason;
  current_ = false;
  if (gr_context_) gr_context_->abandonContext();
  // Observers may remove themselves (or others) while told.
  const std::vector<ContextLostObserver*> observers = context_lost_observers_;
  for (ContextLostObserver* observer : observers) {
    if (std::find(context_lost_observers_.begin(), context_lost_observers_.end(), observer) !=
        context_lost_observers_.end()) {
      observer->OnContextLost();
    }
  }
  if (context_lost_callback_) std::move(context_lost_callback_).Run(/*synthetic=*/true, reason);
}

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

void SharedContextState::ScheduleGrContextCleanup() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (gr_context_ && !context_lost()) gr_context_->freeGpuResources();
}

}  // namespace gpu
