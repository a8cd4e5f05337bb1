/*
 * Checks how service textures are described to Skia and deleted, and how cleanup tasks chained
 * onto a flush run after the flush's own finished procedure. The fixture gives each test a new
 * context state with its own Skia context. The flush tests record what ran in a local vector,
 * whose order and contents are the result. The last test needs no Skia context, so it stands
 * outside the fixture.
 */
#include "platform/gpu/command_buffer/service/skia_utils.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/vulkan/vulkan_device_queue.h"

namespace gpu {
namespace {

constexpr uint32_t kTexture2D = 0x0DE1;
constexpr uint32_t kTextureRectangle = 0x84F5;
constexpr uint32_t kTextureCubeMap = 0x8513;
// GetGrBackendTexture ignores its format argument, so the value chosen here has no effect on the
// results.
constexpr auto kImageFormat = static_cast<loom::ResourceFormat>(0);

class SkiaUtilsTest : public testing::Test {
 protected:
  // Member initializers run before this body, so context_state_ is already built here. EXPECT is
  // used because ASSERT returns from its function, which a constructor does not allow.
  SkiaUtilsTest() {
    EXPECT_TRUE(context_state_->InitializeGrContext(GpuPreferences(), GpuDriverBugWorkarounds()));
  }

  GrDirectContext* gr_context() { return context_state_->gr_context(); }

  base::scoped_refptr<SharedContextState> context_state_ = base::MakeRefCounted<SharedContextState>(
      nullptr, nullptr, nullptr, false, SharedContextState::ContextLostCallback(),
      GrContextType::kGL, nullptr, false);
};

// Each rejected row differs from the accepted 2D row in one respect (target, name or width), so a
// failure points at one check.
TEST_F(SkiaUtilsTest, GLTexturesThatSkiaCanSample) {
  struct Case {
    const char* name;
    uint32_t target;
    gfx::Size size;
    uint32_t service_id;
    bool valid;
  };
  const Case kCases[] = {
      {"2D", kTexture2D, gfx::Size(4, 3), 9, true},
      {"rectangle", kTextureRectangle, gfx::Size(4, 3), 9, true},
      {"cube map", kTextureCubeMap, gfx::Size(4, 3), 9, false},
      {"no name", kTexture2D, gfx::Size(4, 3), 0, false},
      {"empty", kTexture2D, gfx::Size(0, 3), 9, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts out invalid for each row, so the isValid check below also shows that a refused call
    // left the result alone.
    GrBackendTexture texture;
    EXPECT_EQ(GetGrBackendTexture(nullptr, c.target, c.size, c.service_id, kImageFormat,
                                  gr_context()->threadSafeProxy().get(), &texture),
              c.valid);
    EXPECT_EQ(texture.isValid(), c.valid);
    if (!c.valid) continue;
    GrGLTextureInfo info;
    ASSERT_TRUE(texture.getGLTextureInfo(&info));
    EXPECT_EQ(info.fTarget, c.target);
    EXPECT_EQ(info.fID, c.service_id);
    EXPECT_EQ(texture.width(), c.size.width());
    EXPECT_EQ(texture.height(), c.size.height());
  }
}

TEST_F(SkiaUtilsTest, AbandonedContextDescribesNoTexture) {
  // Taken before the context is abandoned and kept by its own reference. The other arguments match
  // the accepted 2D row, so only the abandoned context can cause the refusal.
  sk_sp<GrContextThreadSafeProxy> proxy = gr_context()->threadSafeProxy();
  gr_context()->abandonContext();
  GrBackendTexture texture;
  EXPECT_FALSE(GetGrBackendTexture(nullptr, kTexture2D, gfx::Size(4, 3), 9, kImageFormat,
                                   proxy.get(), &texture));
}

TEST_F(SkiaUtilsTest, DeletedTextureIsForgotten) {
  GrBackendTexture texture = gr_context()->createBackendTexture(
      4, 3, GrBackendFormat::MakeGL(0x8058, kTexture2D), GrMipmapped::kNo, GrRenderable::kYes);
  // Without this, a texture that was never made would pass the final check, being invalid already.
  ASSERT_TRUE(texture.isValid());
  DeleteGrBackendTexture(context_state_.get(), &texture);
  EXPECT_FALSE(texture.isValid());
}

// Each call wraps the procedure already in info, so the newest record is entered first but runs
// its task last: second's record calls first's, which calls the original, giving finished, first,
// second.
TEST_F(SkiaUtilsTest, CleanupTasksRunAfterTheFlushsOwnProcedureOnceItsWorkIsDone) {
  std::vector<std::string> ran;
  GrFlushInfo info;
  info.fFinishedProc = [](GrGpuFinishedContext context) {
    static_cast<std::vector<std::string>*>(context)->push_back("finished");
  };
  info.fFinishedContext = &ran;
  AddCleanupTaskForSkiaFlush(
      base::BindOnce([](std::vector<std::string>* ran) { ran->push_back("first"); }, &ran), &info);
  AddCleanupTaskForSkiaFlush(
      base::BindOnce([](std::vector<std::string>* ran) { ran->push_back("second"); }, &ran), &info);
  gr_context()->flush(info);
  gr_context()->submit(GrSyncCpu::kYes);
  EXPECT_EQ(ran, (std::vector<std::string>{"finished", "first", "second"}));
}

TEST_F(SkiaUtilsTest, VulkanCleanupKeepsEveryFinishedTaskToOneRunAfterTheWork) {
  VulkanDeviceQueue device_queue;
  for (VulkanDeviceQueue* queue : {static_cast<VulkanDeviceQueue*>(nullptr), &device_queue}) {
    SCOPED_TRACE(queue ? "Vulkan" : "no Vulkan");
    std::vector<std::string> ran;
    GrFlushInfo info;
    info.fFinishedProc = [](GrGpuFinishedContext context) {
      static_cast<std::vector<std::string>*>(context)->push_back("finished");
    };
    info.fFinishedContext = &ran;
    // Called both before and after the ordinary cleanup task is added, to show that neither order
    // loses or repeats a procedure.
    AddVulkanCleanupTaskForSkiaFlush(queue, &info);
    AddCleanupTaskForSkiaFlush(
        base::BindOnce([](std::vector<std::string>* ran) { ran->push_back("task"); }, &ran),
        &info);
    AddVulkanCleanupTaskForSkiaFlush(queue, &info);
    EXPECT_EQ(info.fNumSemaphores, 0u);
    EXPECT_EQ(gr_context()->flush(info), GrSemaphoresSubmitted::kYes);
    // Neither the flush nor a submit without a CPU wait may run the procedures; they run when
    // completion is polled.
    EXPECT_TRUE(ran.empty());
    gr_context()->submit(GrSyncCpu::kNo);
    EXPECT_TRUE(ran.empty());
    gr_context()->checkAsyncWorkCompletion();
    // The second poll would add entries again if a finished procedure could run twice.
    gr_context()->checkAsyncWorkCompletion();
    EXPECT_EQ(ran, (std::vector<std::string>{"finished", "task"}));
  }
}

TEST(SkiaUtilsVulkanTest, SubmitsNeverWaitOnTheCpu) {
  // Skia submits nothing to the device queue, so a CPU wait would free nothing.
  VulkanDeviceQueue device_queue;
  EXPECT_FALSE(ShouldVulkanSyncCpuForSkiaSubmit(nullptr));
  EXPECT_FALSE(ShouldVulkanSyncCpuForSkiaSubmit(&device_queue));
}

}  // namespace
}  // namespace gpu
