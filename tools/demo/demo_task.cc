#include "tools/demo/demo_task.h"

#include <utility>

#include "platform/base/check.h"
#include "platform/base/test/run_on.h"

namespace loom::demo {

void RunOn(base::SequencedTaskRunner* runner, base::OnceClosure task) {
  CHECK(base::test::RunOn(runner, std::move(task)))
      << "a demo thread did not run its task within " << base::test::kThreadTimeout.InSeconds()
      << " s";
}

}  // namespace loom::demo
