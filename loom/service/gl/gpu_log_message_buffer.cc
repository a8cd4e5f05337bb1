/*
 * Delivers log lines to a callback when one is installed and queues them when none is. One lock
 * covers both the queue and the callback, so a line is either flushed by SetCallbackAndFlush or
 * given to the callback directly after that flush, and kept lines go out ahead of newer ones.
 */
#include "loom/service/gl/gpu_log_message_buffer.h"

#include <algorithm>
#include <utility>

#include "platform/base/no_destructor.h"

namespace loom {

GpuLogMessageBuffer& GpuLogMessageBuffer::Get() {
  static base::NoDestructor<GpuLogMessageBuffer> buffer;
  return *buffer;
}

void GpuLogMessageBuffer::Add(int severity, std::string header, std::string message) {
  base::AutoLock hold(lock_);
  if (callback_) {
    callback_.Run(severity, header, message);
    return;
  }
  messages_.push_back(Message{severity, std::move(header), std::move(message)});
}

void GpuLogMessageBuffer::SetCallbackAndFlush(LogCallback callback) {
  base::AutoLock hold(lock_);
  callback_ = std::move(callback);
  for (const Message& message : messages_)
    callback_.Run(message.severity, message.header, message.message);
  messages_.clear();
}

void GpuLogMessageBuffer::ResetCallback() {
  base::AutoLock hold(lock_);
  callback_ = LogCallback();
}

std::vector<GpuLogMessageBuffer::Message> GpuLogMessageBuffer::TakeMessages() {
  base::AutoLock hold(lock_);
  return std::exchange(messages_, {});
}

void SplitLogLine(const std::string& str, size_t message_start, std::string* header,
                  std::string* message) {
  // Clamped because substr throws when its start is past the end: a 5-character line split at 9
  // gives a 5-character header and an empty message.
  const size_t split = std::min(message_start, str.size());
  *header = str.substr(0, split);
  *message = str.substr(split);
}

}  // namespace loom
