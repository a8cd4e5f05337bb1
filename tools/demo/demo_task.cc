#include "tools/demo/demo_task.h"

#include <memory>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/waitable_event.h"

namespace loom::demo {
namespace {

// Bound into the posted task: the runner destroys it once the task has run, or unrun when it
// drops the task, and either way the waiter hears of it then.
class RunOnHandoff {
 public:
  RunOnHandoff(base::OnceClosure task, bool* ran, base::WaitableEvent* done)
      : task_(std::move(task)), ran_(ran), done_(done) {}
  RunOnHandoff(const RunOnHandoff&) = delete;
  RunOnHandoff& operator=(const RunOnHandoff&) = delete;
  ~RunOnHandoff() {
    // Whatever the task bound goes before the waiter may return.
    task_ = base::OnceClosure();
    done_->Signal();
  }

  void Run() {
    std::move(task_).Run();
    *ran_ = true;
  }

 private:
  base::OnceClosure task_;
  bool* const ran_;
  base::WaitableEvent* const done_;
};

}  // namespace

void RunOn(base::SequencedTaskRunner* runner, base::OnceClosure task) {
  base::WaitableEvent done;
  bool ran = false;
  // Refused, the task is destroyed at once, which signals too.
  runner->PostTask(
      FROM_HERE,
      base::BindOnce([](RunOnHandoff* handoff) { handoff->Run(); },
                     base::Owned(std::make_unique<RunOnHandoff>(std::move(task), &ran, &done))));
  done.Wait();
  CHECK(ran) << "a demo thread stopped before it ran its task";
}

}  // namespace loom::demo
