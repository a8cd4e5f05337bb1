#ifndef PLATFORM_BASE_TASK_SEQUENCED_TASK_RUNNER_H_
#define PLATFORM_BASE_TASK_SEQUENCED_TASK_RUNNER_H_

#include <memory>

#include "platform/base/platform_export.h"
#include "platform/base/task/task_runner.h"

namespace base {

// A runner whose tasks run one at a time: immediate tasks in posting order, delayed tasks in
// deadline order and, at equal deadlines, in posting order.
class LOOM_PLATFORM_EXPORT SequencedTaskRunner : public TaskRunner {
 public:
  virtual bool RunsTasksInCurrentSequence() const = 0;

  // Deletes `object` in a task of this runner. If the task never runs the object leaks, since
  // deleting it anywhere else could race with its own sequence.
  template <class T>
  bool DeleteSoon(const Location& from_here, const T* object) {
    return DeleteOrReleaseSoonInternal(from_here, &DeleteObject<T>, object);
  }
  template <class T>
  bool DeleteSoon(const Location& from_here, std::unique_ptr<T> object) {
    return DeleteSoon(from_here, object.release());
  }

 protected:
  ~SequencedTaskRunner() override = default;

 private:
  template <class T>
  static void DeleteObject(const void* object) {
    delete static_cast<const T*>(object);
  }

  bool DeleteOrReleaseSoonInternal(const Location& from_here, void (*deleter)(const void*),
                                   const void* object);
};

}  // namespace base

#endif  // PLATFORM_BASE_TASK_SEQUENCED_TASK_RUNNER_H_
