/*
 * Passes each finished log line to the sinks, then to the handler, then to stderr, and decides
 * which verbose call sites are on. A LogMessage builds its text in a stream and hands it to
 * EmitLogLine from its destructor. The verbose settings sit behind one mutex; a generation counter
 * lets each VlogSite reuse its cached level without taking that lock. The settings and the sink
 * list are allocated once and not freed, so code that logs during static destruction still finds
 * them.
 */
#include "platform/base/logging.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace logging {
namespace {

std::atomic<LogMessageHandlerFunction> g_handler{nullptr};
std::atomic<LogSeverity> g_min_log_level{LOGGING_INFO};

struct VlogSettings {
  std::mutex lock;
  int default_level = 0;
  std::vector<std::pair<std::string, int>> patterns;
};

VlogSettings& GetVlogSettings() {
  static VlogSettings* settings = new VlogSettings;
  return *settings;
}

// Bumped on every change of the verbose settings; call sites compare it with their cache.
std::atomic<std::uint32_t> g_vlog_generation{1};

struct SinkList {
  std::mutex lock;
  std::vector<LogSink*> sinks;
};

SinkList& GetSinkList() {
  static SinkList* list = new SinkList;
  return *list;
}

std::string_view BaseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "dir/display-inl.h" -> "display".
std::string_view ModuleName(std::string_view file) {
  std::string_view name = BaseName(file);
  // Cuts at the first dot, so "a.b.cc" gives "a"; without a dot, find() returns npos and the whole
  // name stays.
  name = name.substr(0, name.find('.'));
  constexpr std::string_view kInlSuffix = "-inl";
  if (name.ends_with(kInlSuffix)) name.remove_suffix(kInlSuffix.size());
  return name;
}

// Glob match with '*' (any run) and '?' (one character).
bool MatchPattern(std::string_view text, std::string_view pattern) {
  // `star` is the position of the latest '*' in the pattern, and `resume` is the text position
  // where the part after that '*' was last tried.
  size_t t = 0, p = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // Lets the latest '*' take one more character and retries what follows it. For "aXbXc"
      // against "a*Xc", the first 'X' fits but 'b' is not 'c', so t goes back to 2 and then to 3,
      // where "Xc" fits.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void NotifyVlogChanged() { g_vlog_generation.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace

void SetLogMessageHandler(LogMessageHandlerFunction handler) {
  g_handler.store(handler, std::memory_order_release);
}

LogMessageHandlerFunction GetLogMessageHandler() {
  return g_handler.load(std::memory_order_acquire);
}

void SetMinLogLevel(LogSeverity level) {
  // Capping the threshold at FATAL keeps ShouldCreateLogMessage(LOGGING_FATAL) true whatever level
  // is passed.
  g_min_log_level.store(std::min(level, LOGGING_FATAL), std::memory_order_relaxed);
}

LogSeverity GetMinLogLevel() { return g_min_log_level.load(std::memory_order_relaxed); }

bool ShouldCreateLogMessage(LogSeverity severity) { return severity >= GetMinLogLevel(); }

void SetVlogLevel(int level) {
  VlogSettings& settings = GetVlogSettings();
  {
    std::lock_guard<std::mutex> hold(settings.lock);
    settings.default_level = level;
  }
  // Must follow the change: a bump made first would let a call site cache the old level under the
  // new generation and keep it.
  NotifyVlogChanged();
}

void SetVlogLevelForFile(std::string_view pattern, int level) {
  VlogSettings& settings = GetVlogSettings();
  {
    std::lock_guard<std::mutex> hold(settings.lock);
    settings.patterns.emplace_back(std::string(pattern), level);
  }
  NotifyVlogChanged();
}

void SetVmodule(std::string_view vmodule) {
  while (!vmodule.empty()) {
    size_t comma = vmodule.find(',');
    std::string_view entry = vmodule.substr(0, comma);
    vmodule = comma == std::string_view::npos ? std::string_view() : vmodule.substr(comma + 1);
    size_t equals = entry.find('=');
    if (equals == 0 || equals == std::string_view::npos) continue;
    std::string_view digits = entry.substr(equals + 1);
    // At most six digits, so std::stoi can neither overflow an int nor throw. Signs are refused
    // too, so a level set here is not negative.
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    SetVlogLevelForFile(entry.substr(0, equals), std::stoi(std::string(digits)));
  }
}

void ResetVlogLevels() {
  VlogSettings& settings = GetVlogSettings();
  {
    std::lock_guard<std::mutex> hold(settings.lock);
    settings.default_level = 0;
    settings.patterns.clear();
  }
  NotifyVlogChanged();
}

int GetVlogLevel(std::string_view file) {
  VlogSettings& settings = GetVlogSettings();
  std::lock_guard<std::mutex> hold(settings.lock);
  std::string_view module = ModuleName(file);
  // Walks from the newest pattern to the oldest, so the last one added that matches wins.
  for (auto it = settings.patterns.rbegin(); it != settings.patterns.rend(); ++it) {
    bool whole_path = it->first.find_first_of("/\\") != std::string::npos;
    if (MatchPattern(whole_path ? file : module, it->first)) return it->second;
  }
  return settings.default_level;
}

void AddLogSink(LogSink* sink) {
  SinkList& list = GetSinkList();
  std::lock_guard<std::mutex> hold(list.lock);
  list.sinks.push_back(sink);
}

void RemoveLogSink(LogSink* sink) {
  SinkList& list = GetSinkList();
  std::lock_guard<std::mutex> hold(list.lock);
  std::erase(list.sinks, sink);
}

namespace internal {

int VlogSite::level() {
  // The generation is read before the level. If the settings change in between, the new level is
  // stored under the old generation and merely computed again on the next call.
  std::uint64_t generation = g_vlog_generation.load(std::memory_order_acquire);
  std::uint64_t cached = cached_.load(std::memory_order_relaxed);
  if ((cached >> 32) == generation) return static_cast<std::int32_t>(cached & 0xffffffffu);
  int level = GetVlogLevel(file_);
  // The cast to 32 unsigned bits keeps a negative level from spreading its sign into the
  // generation half: -1 is stored as 0xffffffff and read back as -1.
  cached_.store((generation << 32) | static_cast<std::uint32_t>(level), std::memory_order_relaxed);
  return level;
}

}  // namespace internal

const char* SeverityName(LogSeverity severity) {
  static constexpr const char* kNames[] = {"INFO", "WARNING", "ERROR", "FATAL"};
  if (severity < 0) return "VERBOSE";
  return kNames[std::min(severity, LOGGING_FATAL)];
}

void EmitLogLine(LogSeverity severity, const char* file, int line, size_t message_start,
                 const std::string& str) {
  {
    SinkList& list = GetSinkList();
    // Held while the sinks run, so RemoveLogSink cannot return while its sink is still being
    // called. The mutex is not recursive: a sink must not log, add or remove sinks from
    // OnLogMessage.
    std::lock_guard<std::mutex> hold(list.lock);
    std::string_view message = std::string_view(str).substr(message_start);
    if (message.ends_with('\n')) message.remove_suffix(1);
    for (LogSink* sink : list.sinks) sink->OnLogMessage(severity, file, line, message);
  }
  LogMessageHandlerFunction handler = GetLogMessageHandler();
  bool handled = handler && handler(severity, file, line, message_start, str);
  // A FATAL line is written even when the handler consumed it, so the reason is on stderr before
  // the abort.
  if (!handled || severity >= LOGGING_FATAL) {
    std::fwrite(str.data(), 1, str.size(), stderr);
    std::fflush(stderr);
  }
  if (severity >= LOGGING_FATAL) std::abort();
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity) {
  stream_ << '[' << SeverityName(severity_);
  // VLOG(3) passes severity -3, so its header begins "[VERBOSE3:".
  if (severity_ < 0) stream_ << -severity_;
  stream_ << ':' << BaseName(file_) << '(' << line_ << ")] ";
  // The stream position after the header is the length of the header, which EmitLogLine uses to
  // split off the message.
  message_start_ = static_cast<size_t>(stream_.tellp());
}

LogMessage::~LogMessage() {
  stream_ << '\n';
  EmitLogLine(severity_, file_, line_, message_start_, stream_.str());
}

}  // namespace logging
