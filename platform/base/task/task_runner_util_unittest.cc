/*
 * Checks where a reply ends up, run or unrun. One case uses mock time and follows a move-only
 * result from the worker's task into the reply on the calling sequence. The other drops the task
 * unrun on a real thread: a forwarding runner makes it due far too late, stopping the thread
 * destroys it, and a probe bound into the reply reports which thread it died on.
 */
#include "platform/base/task/task_runner_util.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace base {
namespace {

TEST(PostTaskAndReplyWithResultTest, ReplyGetsTheResultOnTheCallingSequence) {
  test::TaskEnvironment env{test::TaskEnvironment::TimeSource::MOCK_TIME};
  scoped_refptr<TestMockTimeTaskRunner> worker = env.CreateMockTimeSequence();
  std::string reply_value;
  bool reply_on_main = false;
  EXPECT_TRUE(PostTaskAndReplyWithResult(
      worker.get(), FROM_HERE,
      BindOnce(
          [](TestMockTimeTaskRunner* worker) {
            EXPECT_TRUE(worker->RunsTasksInCurrentSequence());
            // A move-only result: it has to be moved out of its slot into the reply, since a copy
            // would not compile.
            return std::make_unique<std::string>("node");
          },
          worker.get()),
      BindOnce(
          [](std::string* value, bool* on_main, std::unique_ptr<std::string> result) {
            *on_main = ThreadTaskRunnerHandle::Get()->RunsTasksInCurrentSequence();
            *value = *result;
          },
          &reply_value, &reply_on_main)));
  env.RunUntilIdle();
  EXPECT_EQ(reply_value, "node");
  EXPECT_TRUE(reply_on_main);
}

// Signals whether it died on the main thread.
class ReplyProbe {
 public:
  ReplyProbe(scoped_refptr<SingleThreadTaskRunner> main, bool* died_on_main)
      : main_(std::move(main)), died_on_main_(died_on_main) {}
  ~ReplyProbe() { *died_on_main_ = main_->BelongsToCurrentThread(); }

 private:
  scoped_refptr<SingleThreadTaskRunner> main_;
  bool* died_on_main_;
};

// Delays every task by an hour, so that stopping the thread drops them there.
class PostponingTaskRunner : public TaskRunner {
 public:
  explicit PostponingTaskRunner(scoped_refptr<SingleThreadTaskRunner> target)
      : target_(std::move(target)) {}
  bool PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta) override {
    // Ignores the caller's delay but returns the target's answer, so the post counts as accepted
    // although the task will not come due during the test.
    return target_->PostDelayedTask(from_here, std::move(task), Seconds(3600));
  }

 private:
  ~PostponingTaskRunner() override = default;

  scoped_refptr<SingleThreadTaskRunner> target_;
};

TEST(PostTaskAndReplyWithResultTest, DroppedTaskSendsTheReplyHomeToBeDestroyed) {
  test::TaskEnvironment env;
  Thread thread("Dropper");
  ASSERT_TRUE(thread.Start());
  bool died_on_main = false;
  auto probe = std::make_unique<ReplyProbe>(env.GetMainThreadTaskRunner(), &died_on_main);
  auto postponing = MakeRefCounted<PostponingTaskRunner>(thread.task_runner());
  EXPECT_TRUE(PostTaskAndReplyWithResult(
      postponing.get(), FROM_HERE, BindOnce([] { return 1; }),
      BindOnce([](std::unique_ptr<ReplyProbe>, int) { ADD_FAILURE() << "must not run"; },
               std::move(probe))));
  // Destroys the waiting task on its own thread, where the relay finds itself off the reply's
  // sequence and posts the reply to the main thread instead of letting it die there.
  thread.Stop();
  // The reply now waits in a task of the main thread.
  EXPECT_FALSE(died_on_main);
  env.RunUntilIdle();
  EXPECT_TRUE(died_on_main);
}

}  // namespace
}  // namespace base
