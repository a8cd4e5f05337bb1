/*
 * Registers itself as a log sink for its lifetime and stores each message it is handed. Logging
 * threads append while the test reads, so `entries_` is accessed under `lock_`.
 */
#include "platform/base/test/scoped_log_capture.h"

namespace base::test {

ScopedLogCapture::ScopedLogCapture() { logging::AddLogSink(this); }

ScopedLogCapture::~ScopedLogCapture() { logging::RemoveLogSink(this); }

// Returns a copy, so the caller can go through it without the lock while logging continues.
std::vector<ScopedLogCapture::Entry> ScopedLogCapture::entries() const {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_;
}

std::vector<std::string> ScopedLogCapture::messages() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> messages;
  messages.reserve(entries_.size());
  for (const Entry& entry : entries_) messages.push_back(entry.message);
  return messages;
}

// The text must lie within a single message; a match across two entries is not found.
bool ScopedLogCapture::Contains(std::string_view text) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const Entry& entry : entries_) {
    if (entry.message.find(text) != std::string::npos) return true;
  }
  return false;
}

void ScopedLogCapture::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  entries_.clear();
}

void ScopedLogCapture::OnLogMessage(logging::LogSeverity severity, const char* file, int line,
                                    std::string_view message) {
  std::lock_guard<std::mutex> hold(lock_);
  entries_.push_back({severity, file, line, std::string(message)});
}

}  // namespace base::test
