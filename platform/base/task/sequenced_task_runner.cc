#include "platform/base/task/sequenced_task_runner.h"

#include "platform/base/bind.h"

namespace base {
namespace {

// Owns nothing: an unrun deletion leaks on purpose (see DeleteSoon).
void RunDeleter(void (*deleter)(const void*), const void* object) { deleter(object); }

}  // namespace

bool SequencedTaskRunner::DeleteOrReleaseSoonInternal(const Location& from_here,
                                                      void (*deleter)(const void*),
                                                      const void* object) {
  if (!object) return false;
  return PostTask(from_here, BindOnce(&RunDeleter, deleter, object));
}

}  // namespace base
