#include "tools/demo/demo_task.h"

#include <atomic>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/threading/thread.h"

namespace loom::demo {
namespace {

// Sets its flag when destroyed, to tell when a task's bound state is gone.
class DemoTaskBoundWitness {
 public:
  explicit DemoTaskBoundWitness(std::atomic<bool>* destroyed) : destroyed_(destroyed) {}
  ~DemoTaskBoundWitness() { *destroyed_ = true; }

 private:
  std::atomic<bool>* destroyed_;
};

// The wait ends when the task has run and its bound state is gone, not at some time: the task
// here runs until another thread, which waits for it to start, lets it finish.
TEST(DemoTaskTest, RunOnWaitsUntilTheTaskHasRunOnTheRunner) {
  base::Thread thread("runner");
  ASSERT_TRUE(thread.Start());
  base::WaitableEvent started;
  base::WaitableEvent release;
  std::thread releaser([&] {
    started.Wait();
    release.Signal();
  });
  std::thread::id ran_on;
  bool finished = false;
  std::atomic<bool> bound_destroyed{false};
  RunOn(thread.task_runner().get(),
        base::BindOnce(
            [](base::WaitableEvent* started, base::WaitableEvent* release, std::thread::id* ran_on,
               bool* finished, DemoTaskBoundWitness*) {
              *ran_on = std::this_thread::get_id();
              started->Signal();
              release->Wait();
              *finished = true;
            },
            &started, &release, &ran_on, &finished,
            base::Owned(std::make_unique<DemoTaskBoundWitness>(&bound_destroyed))));
  EXPECT_TRUE(finished);
  EXPECT_TRUE(bound_destroyed);
  EXPECT_NE(ran_on, std::this_thread::get_id());
  releaser.join();
}

}  // namespace
}  // namespace loom::demo
