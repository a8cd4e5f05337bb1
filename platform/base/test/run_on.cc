#include "platform/base/test/run_on.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/waitable_event.h"

namespace base::test {

bool RunOn(SequencedTaskRunner* runner, OnceClosure task) {
  WaitableEvent done;
  runner->PostTask(FROM_HERE, BindOnce(
                                  [](OnceClosure task, WaitableEvent* done) {
                                    std::move(task).Run();
                                    done->Signal();
                                  },
                                  std::move(task), Unretained(&done)));
  return done.TimedWait(kThreadTimeout);
}

}  // namespace base::test
