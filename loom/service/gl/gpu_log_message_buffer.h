#ifndef LOOM_SERVICE_GL_GPU_LOG_MESSAGE_BUFFER_H_
#define LOOM_SERVICE_GL_GPU_LOG_MESSAGE_BUFFER_H_

#include <string>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/no_destructor.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"

namespace loom {

// The GPU process's log lines until its service can send them to the browser, and the way to
// the service afterwards. Process-wide, made on first use and never destroyed; any thread.
class GpuLogMessageBuffer {
 public:
  using LogCallback =
      base::RepeatingCallback<void(int severity, const std::string& header,
                                   const std::string& message)>;
  struct Message {
    int severity;
    std::string header;
    std::string message;
  };

  static GpuLogMessageBuffer& Get();

  GpuLogMessageBuffer(const GpuLogMessageBuffer&) = delete;
  GpuLogMessageBuffer& operator=(const GpuLogMessageBuffer&) = delete;

  // Runs the callback with the line under the lock, so that the callback cannot be reset while
  // it runs; without a callback the line is kept. The callback must not log.
  void Add(int severity, std::string header, std::string message);
  // Installs the callback and runs it for every kept line, oldest first, under the lock.
  void SetCallbackAndFlush(LogCallback callback);
  // Returns once no line is being given to the callback.
  void ResetCallback();
  // Takes the kept lines, oldest first.
  std::vector<Message> TakeMessages();

 private:
  friend class base::NoDestructor<GpuLogMessageBuffer>;

  GpuLogMessageBuffer() = default;
  ~GpuLogMessageBuffer() = default;

  base::Lock lock_;
  std::vector<Message> messages_ GUARDED_BY(lock_);
  LogCallback callback_ GUARDED_BY(lock_);
};

// Splits a log line at `message_start` into its header and message.
void SplitLogLine(const std::string& str, size_t message_start, std::string* header,
                  std::string* message);

}  // namespace loom

#endif  // LOOM_SERVICE_GL_GPU_LOG_MESSAGE_BUFFER_H_
