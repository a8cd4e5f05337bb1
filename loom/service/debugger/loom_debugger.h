#ifndef LOOM_SERVICE_DEBUGGER_LOOM_DEBUGGER_H_
#define LOOM_SERVICE_DEBUGGER_LOOM_DEBUGGER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loom/service/debugger/loom_debug_output.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/time/time.h"
#include "platform/base/values.h"
#include "platform/gfx/geometry/point.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/geometry/size_f.h"
#include "platform/gfx/geometry/vector2d_f.h"

namespace loom {

// Streams what marked call sites of the service record (rectangles, texts, log lines) to a
// connected debug tool, one JSON-shaped frame document per drawn frame; the tool's filter
// documents choose which call sites record.
//
// A call site: (1) reads enabled(); if false, does nothing; (2) obtains its function-local
// StaticSource; (3) if the source is not active, does nothing; (4) formats its payload and calls
// Draw, DrawTextW or AddLogMessage. Recording and registration run on the thread that completes
// the frames; the stream controls run on one sequence, where the frame documents are sent.
class LoomDebugger {
 public:
  // One marked call site; created once and never destroyed.
  struct StaticSource {
    StaticSource(const char* anno, const char* file, int line, const char* func);

    const char* anno;
    const char* file;
    const char* func;
    int32_t line;
    // Registration order, assigned by the debugger.
    int32_t index = 0;
    bool active = false;
    bool enabled = false;
  };

  struct DrawOption {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
  };

  // Filters with more elements are refused whole.
  static constexpr size_t kMaxFilters = 1000;
  // Documents quoted in error logs are cut to this many characters.
  static constexpr size_t kMaxLoggedDocumentLength = 1024;

  LoomDebugger(const LoomDebugger&) = delete;
  LoomDebugger& operator=(const LoomDebugger&) = delete;

  static LoomDebugger* GetInstance();

  // True while a stream is started.
  static bool enabled() { return enabled_.load(); }

  void Draw(const gfx::Size& size, const gfx::Vector2dF& pos, const StaticSource* source,
            DrawOption option);
  // Each dimension truncated toward zero; negative and NaN become 0.
  void Draw(const gfx::SizeF& size, const gfx::Vector2dF& pos, const StaticSource* source,
            DrawOption option);
  void DrawTextW(const gfx::Point& pos, const std::string& text, const StaticSource* source,
                 DrawOption option);
  void DrawTextW(const gfx::PointF& pos, const std::string& text, const StaticSource* source,
                 DrawOption option);
  void DrawTextW(const gfx::Vector2dF& pos, const std::string& text, const StaticSource* source,
                 DrawOption option);
  void AddLogMessage(std::string text, const StaticSource* source, DrawOption option);

  // Ends the current frame: builds its document and sends it from a posted task.
  void CompleteFrame(uint64_t counter, const gfx::Size& window_pix, base::TimeTicks time_ticks);

  // Connects a tool on the current sequence, from which the frame documents are then sent (the
  // output is used only there), and sends it the connection document. Every source is switched
  // off at the next completed frame, until a filter document arrives.
  void StartDebugStream(std::unique_ptr<LoomDebugOutput> output);
  // Takes a filter document; it applies at the next completed frame. A malformed document is
  // logged at error level and changes nothing.
  void FilterDebugStream(base::Value filter_data);
  void StopDebugStream();

 private:
  struct Filter {
    std::string file;
    std::string func;
    std::string anno;
    bool active = false;
    bool enabled = false;
  };

  struct Entry {
    int32_t draw_index;
    int32_t source_index;
    DrawOption option;
  };
  struct RectEntry : Entry {
    gfx::Size size;
    gfx::Vector2dF pos;
  };
  struct TextEntry : Entry {
    gfx::Vector2dF pos;
    std::string text;
  };
  struct LogEntry : Entry {
    std::string value;
  };

  LoomDebugger();
  ~LoomDebugger();

  void RegisterSource(StaticSource* source);
  void ApplyFilters(StaticSource* source) const;
  void UpdateFilters() EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void DrawInternal(const gfx::Size& size, const gfx::Vector2dF& pos, const StaticSource* source,
                    DrawOption option);
  Entry NextEntry(const StaticSource* source, DrawOption option);
  base::Value FrameAsJson(uint64_t counter, const gfx::Size& window_pix,
                          base::TimeTicks time_ticks) EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void AddFrame();
  // Sends a copy of `document` while the tool is connected; forgets a tool that has gone.
  void SendLocked(const base::Value& document) EXCLUSIVE_LOCKS_REQUIRED(lock_);

  // What the stream's sequence and the frame-completing thread share.
  base::Lock lock_;
  std::unique_ptr<LoomDebugOutput> output_ GUARDED_BY(lock_);
  // The creating sequence's, then that of the latest start.
  base::scoped_refptr<base::SequencedTaskRunner> task_runner_ GUARDED_BY(lock_);
  std::vector<Filter> new_filters_ GUARDED_BY(lock_);
  bool apply_new_filters_next_frame_ GUARDED_BY(lock_) = false;
  base::Value last_frame_ GUARDED_BY(lock_);
  size_t last_sent_source_count_ GUARDED_BY(lock_) = 0;

  // The rest is the frame-completing thread's alone.
  std::vector<Filter> filters_;
  int32_t draw_count_ = 0;
  std::vector<RectEntry> draw_rect_calls_;
  std::vector<TextEntry> draw_text_calls_;
  std::vector<LogEntry> logs_;
  std::vector<StaticSource*> sources_;

  static std::atomic<bool> enabled_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DEBUGGER_LOOM_DEBUGGER_H_
