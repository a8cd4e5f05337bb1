/*
 * Gives a test fixture, by inheritance, a factory for shared images and a way to open them for
 * writing. Both work on the display's own shared image manager, so an image made here can be found
 * by its mailbox from the display's side. A fixture calls OpenSharedImages before it makes images
 * and CloseSharedImages once whatever uses them is gone.
 */
#ifndef TESTING_DISPLAY_EMBEDDER_DISPLAY_SHARED_IMAGES_H_
#define TESTING_DISPLAY_EMBEDDER_DISPLAY_SHARED_IMAGES_H_

#include <memory>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_factory.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_gl_texture.h"
#include "testing/display_embedder/display_gl_context.h"

namespace loom {

// Shared images a test or benchmark makes, kept where the display's context opens them: the
// factory that makes them, and representations to write them through.
class DisplaySharedImages {
 protected:
  // The display must outlive both objects, as they are given its manager by raw pointer.
  void OpenSharedImages(DisplayGLContext* display) {
    factory_ = std::make_unique<gpu::SharedImageFactory>(
        gpu::GpuPreferences(), gpu::GpuDriverBugWorkarounds(), gpu::GpuFeatureInfo(),
        context_state_.get(), &mailbox_manager_, display->shared_image_manager(), nullptr,
        &memory_tracker_, true, true);
    representations_ = std::make_unique<gpu::SharedImageRepresentationFactory>(
        display->shared_image_manager(), &memory_tracker_);
  }
  // Afterwards both pointers are null until OpenSharedImages runs again.
  void CloseSharedImages() {
    representations_.reset();
    factory_.reset();
  }

  base::scoped_refptr<gpu::SharedContextState> context_state_ =
      base::MakeRefCounted<gpu::SharedContextState>(nullptr, nullptr, nullptr, false,
                                                    gpu::SharedContextState::ContextLostCallback(),
                                                    gpu::GrContextType::kGL, nullptr, false);
  gpu::MemoryTracker memory_tracker_{gpu::CommandBufferId::FromUnsafeValue(1), 1, nullptr};
  gpu::MailboxManager mailbox_manager_;
  // Declared after the context state, memory tracker and mailbox manager, whose raw pointers it is
  // given, so that it is destroyed before them even if CloseSharedImages was not called.
  std::unique_ptr<gpu::SharedImageFactory> factory_;
  std::unique_ptr<gpu::SharedImageRepresentationFactory> representations_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_EMBEDDER_DISPLAY_SHARED_IMAGES_H_
