#include "loom/service/display/display_compositor_memory_and_task_controller.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/threading/thread.h"
#include "testing/gpu/thread_task_sequence.h"

namespace loom {
namespace {

class ThreadDependency : public SkiaOutputSurfaceDependency {
 public:
  explicit ThreadDependency(ThreadTaskExecutor* executor) : executor_(executor) {}
  std::unique_ptr<gpu::SingleTaskSequence> CreateSequence() override {
    return executor_->CreateSequence();
  }

 private:
  ThreadTaskExecutor* const executor_;
};

TEST(DisplayCompositorMemoryAndTaskControllerTest, GpuSideIsMadeAndDestroyedOnTheGpuSequence) {
  base::Thread gpu_thread("gpu");
  ASSERT_TRUE(gpu_thread.Start());
  std::vector<std::string> log;
  ThreadTaskExecutor executor(gpu_thread.task_runner(), &log);
  for (const bool skia : {true, false}) {
    SCOPED_TRACE(skia);
    log.clear();
    auto controller =
        skia ? std::make_unique<DisplayCompositorMemoryAndTaskController>(
                   std::make_unique<ThreadDependency>(&executor))
             : std::make_unique<DisplayCompositorMemoryAndTaskController>(&executor, nullptr);
    // The constructor waited for the GPU side.
    EXPECT_NE(controller->controller_on_gpu(), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"gpu task"});
    controller.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"gpu task", "gpu task"}));
  }
  gpu_thread.Stop();
}

}  // namespace
}  // namespace loom
