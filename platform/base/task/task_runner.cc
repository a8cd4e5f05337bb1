#include "platform/base/task/task_runner.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"

namespace base {
namespace {

// Carries a task and its reply across the two sequences. Whichever copy is destroyed holding
// the reply sends it home first, so that the reply (and what it owns) dies on its sequence.
class PostTaskAndReplyRelay {
 public:
  PostTaskAndReplyRelay(const Location& from_here, OnceClosure task, OnceClosure reply,
                        scoped_refptr<SequencedTaskRunner> reply_task_runner)
      : from_here_(from_here),
        task_(std::move(task)),
        reply_(std::move(reply)),
        reply_task_runner_(std::move(reply_task_runner)) {}
  PostTaskAndReplyRelay(PostTaskAndReplyRelay&&) = default;
  PostTaskAndReplyRelay& operator=(PostTaskAndReplyRelay&&) = delete;

  ~PostTaskAndReplyRelay() {
    if (!reply_ || reply_task_runner_->RunsTasksInCurrentSequence()) return;
    // If the reply's sequence is gone nothing of it runs any more, so it may die here.
    reply_task_runner_->PostTask(from_here_, BindOnce([](OnceClosure) {}, std::move(reply_)));
  }

  static void RunTaskAndPostReply(PostTaskAndReplyRelay relay) {
    std::move(relay.task_).Run();
    scoped_refptr<SequencedTaskRunner> reply_task_runner = relay.reply_task_runner_;
    const Location from_here = relay.from_here_;
    reply_task_runner->PostTask(from_here, BindOnce(&RunReply, std::move(relay)));
  }

 private:
  static void RunReply(PostTaskAndReplyRelay relay) { std::move(relay.reply_).Run(); }

  const Location from_here_;
  OnceClosure task_;
  OnceClosure reply_;
  const scoped_refptr<SequencedTaskRunner> reply_task_runner_;
};

}  // namespace

bool TaskRunner::PostTaskAndReply(const Location& from_here, OnceClosure task, OnceClosure reply) {
  return PostTask(from_here,
                  BindOnce(&PostTaskAndReplyRelay::RunTaskAndPostReply,
                           PostTaskAndReplyRelay(from_here, std::move(task), std::move(reply),
                                                 SequencedTaskRunnerHandle::Get())));
}

}  // namespace base
