#ifndef PLATFORM_BASE_LOGGING_H_
#define PLATFORM_BASE_LOGGING_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/base/dcheck_is_on.h"
#include "platform/base/platform_export.h"

// Logging with severities, per-file verbose levels and a process-wide handler.
//
//   LOG(WARNING) << "text";       LOG_IF(ERROR, cond) << "text";
//   VLOG(3) << "text";            if (VLOG_IS_ON(3)) ...
//   DLOG / DVLOG / DLOG_IF: the same where DCHECK_IS_ON(), nothing (not even the stream) otherwise.
//
// A line reads "[SEVERITY:file(line)] message"; the message starts after the header.
namespace logging {

using LogSeverity = int;
constexpr LogSeverity LOGGING_VERBOSE = -1;
constexpr LogSeverity LOGGING_INFO = 0;
constexpr LogSeverity LOGGING_WARNING = 1;
constexpr LogSeverity LOGGING_ERROR = 2;
constexpr LogSeverity LOGGING_FATAL = 3;
constexpr LogSeverity LOGGING_NUM_SEVERITIES = 4;
#if !LOOM_DCHECK_IS_ON
constexpr LogSeverity LOGGING_DFATAL = LOGGING_ERROR;
#else
constexpr LogSeverity LOGGING_DFATAL = LOGGING_FATAL;
#endif

// Returns true when it consumed the line; false lets it be logged as usual. May run on any
// thread. `message_start` is the offset in `str` where the message follows the header.
using LogMessageHandlerFunction = bool (*)(int severity, const char* file, int line,
                                           size_t message_start, const std::string& str);

// Installs (or, with nullptr, removes) the process-wide handler.
LOOM_PLATFORM_EXPORT void SetLogMessageHandler(LogMessageHandlerFunction handler);
LogMessageHandlerFunction GetLogMessageHandler();

// Lines below this severity are dropped (FATAL is never dropped). Default: INFO.
void SetMinLogLevel(LogSeverity level);
LogSeverity GetMinLogLevel();
LOOM_PLATFORM_EXPORT bool ShouldCreateLogMessage(LogSeverity severity);

// Verbose levels. The default applies to files that no per-file pattern matches. A pattern
// matches the file's base name without extension ("display" or "surface*"); a pattern holding
// a path separator matches the whole path. Later patterns take precedence.
void SetVlogLevel(int level);
void SetVlogLevelForFile(std::string_view pattern, int level);
// "pattern=level,pattern=level"; malformed entries are ignored.
void SetVmodule(std::string_view vmodule);
// Clears every per-file level and sets the default back to 0.
void ResetVlogLevels();
int GetVlogLevel(std::string_view file);

// Observes every emitted line before the handler; for test capture.
class LogSink {
 public:
  virtual void OnLogMessage(LogSeverity severity, const char* file, int line,
                            std::string_view message) = 0;

 protected:
  ~LogSink() = default;
};
void AddLogSink(LogSink* sink);
void RemoveLogSink(LogSink* sink);

namespace internal {

// Caches the verbose level of one call site until the verbose settings change.
class LOOM_PLATFORM_EXPORT VlogSite {
 public:
  explicit VlogSite(const char* file) : file_(file) {}
  int level();

 private:
  const char* const file_;
  // Generation in the high 32 bits, level in the low 32 bits; 0 means "not computed".
  std::atomic<std::uint64_t> cached_{0};
};

}  // namespace internal

// One line being built; emitted (and for FATAL the process ended) on destruction.
class LOOM_PLATFORM_EXPORT LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  std::ostream& stream() { return stream_; }

 private:
  const char* const file_;
  const int line_;
  const LogSeverity severity_;
  size_t message_start_ = 0;
  std::ostringstream stream_;
};

// Gives the streaming expression type void so it fits the ternary of the macros below.
struct LogMessageVoidify {
  void operator&(std::ostream&) {}
};

// Writes and flushes an already-composed line; ends the process for FATAL.
void EmitLogLine(LogSeverity severity, const char* file, int line, size_t message_start,
                 const std::string& str);
const char* SeverityName(LogSeverity severity);

}  // namespace logging

#define LOGGING_LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::logging::LogMessageVoidify() & (stream)
#define LOGGING_EAT_STREAM(stream) true ? (void)0 : ::logging::LogMessageVoidify() & (stream)

#define LOG_IS_ON(severity) (::logging::ShouldCreateLogMessage(::logging::LOGGING_##severity))
#define LOG_STREAM(severity) \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOGGING_##severity).stream()

#define LOG(severity) LOGGING_LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity))
#define LOG_IF(severity, condition) \
  LOGGING_LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity) && (condition))

#define VLOG_IS_ON(verbose_level)                             \
  ([]() -> int {                                              \
    static ::logging::internal::VlogSite vlog_site(__FILE__); \
    return vlog_site.level();                                 \
  }() >= (verbose_level))
#define VLOG_STREAM(verbose_level) \
  ::logging::LogMessage(__FILE__, __LINE__, -(verbose_level)).stream()
#define VLOG(verbose_level) \
  LOGGING_LAZY_STREAM(VLOG_STREAM(verbose_level), VLOG_IS_ON(verbose_level))
#define VLOG_IF(verbose_level, condition) \
  LOGGING_LAZY_STREAM(VLOG_STREAM(verbose_level), VLOG_IS_ON(verbose_level) && (condition))

// Debug checks and logs follow the libraries' build, never the includer's NDEBUG.
#define DCHECK_IS_ON() LOOM_DCHECK_IS_ON
#if !DCHECK_IS_ON()
#define DLOG_IS_ON(severity) 0
#define DLOG(severity) LOGGING_EAT_STREAM(LOG_STREAM(severity))
#define DLOG_IF(severity, condition) LOGGING_EAT_STREAM(LOG_STREAM(severity))
#define DVLOG(verbose_level) LOGGING_EAT_STREAM(VLOG_STREAM(verbose_level))
#define DVLOG_IF(verbose_level, condition) LOGGING_EAT_STREAM(VLOG_STREAM(verbose_level))
#else
#define DLOG_IS_ON(severity) LOG_IS_ON(severity)
#define DLOG(severity) LOG(severity)
#define DLOG_IF(severity, condition) LOG_IF(severity, condition)
#define DVLOG(verbose_level) VLOG(verbose_level)
#define DVLOG_IF(verbose_level, condition) VLOG_IF(verbose_level, condition)
#endif

#endif  // PLATFORM_BASE_LOGGING_H_
