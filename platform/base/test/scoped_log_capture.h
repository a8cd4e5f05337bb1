#ifndef PLATFORM_BASE_TEST_SCOPED_LOG_CAPTURE_H_
#define PLATFORM_BASE_TEST_SCOPED_LOG_CAPTURE_H_

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/logging.h"

namespace base::test {

// Records every log line emitted, from any thread, while it lives.
class ScopedLogCapture : public logging::LogSink {
 public:
  struct Entry {
    logging::LogSeverity severity;
    std::string file;
    int line;
    std::string message;  // Without header and trailing newline.
  };

  ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  ~ScopedLogCapture();

  std::vector<Entry> entries() const;
  std::vector<std::string> messages() const;
  // Whether any captured message contains `text`.
  bool Contains(std::string_view text) const;
  void Clear();

  // logging::LogSink:
  void OnLogMessage(logging::LogSeverity severity, const char* file, int line,
                    std::string_view message) override;

 private:
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
};

}  // namespace base::test

#endif  // PLATFORM_BASE_TEST_SCOPED_LOG_CAPTURE_H_
