#ifndef TESTING_GPU_SHARED_IMAGE_STORE_TEST_H_
#define TESTING_GPU_SHARED_IMAGE_STORE_TEST_H_

#include "gtest/gtest.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_factory.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"

namespace gpu {

// A shared-image store on a GL-typed context state: the manager, its trackers, a factory and the
// representation factory, for tests that make images and read them back.
class SharedImageStoreTest : public testing::Test {
 protected:
  base::scoped_refptr<SharedContextState> context_state_ = base::MakeRefCounted<SharedContextState>(
      nullptr, nullptr, nullptr, false, SharedContextState::ContextLostCallback(),
      GrContextType::kGL, nullptr, false);
  SharedImageManager manager_;
  MemoryTracker memory_tracker_{CommandBufferId::FromUnsafeValue(1), 1, nullptr};
  MailboxManager mailbox_manager_;
  SharedImageFactory factory_{GpuPreferences(),
                              GpuDriverBugWorkarounds(),
                              GpuFeatureInfo(),
                              context_state_.get(),
                              &mailbox_manager_,
                              &manager_,
                              nullptr,
                              &memory_tracker_,
                              true,
                              true};
  SharedImageRepresentationFactory representations_{&manager_, &memory_tracker_};
};

}  // namespace gpu

#endif  // TESTING_GPU_SHARED_IMAGE_STORE_TEST_H_
