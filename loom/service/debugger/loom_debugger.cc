/*
 * Gathers what marked call sites record during a frame into one document and sends it to the
 * connected tool. Recording calls fill three buffers; CompleteFrame first brings pending filters
 * into force, then turns the buffers into last_frame_ and posts a task that sends it from the
 * stream's sequence. The start, filter and stop calls hand their changes over under lock_, so new
 * filters reach the registered sources only at the end of a frame. Nothing is sent before a start,
 * which supplies the output and has all sources announced anew.
 */
#include "loom/service/debugger/loom_debugger.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/json/json_writer.h"
#include "platform/base/location.h"
#include "platform/base/logging.h"
#include "platform/base/numerics/safe_conversions.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"

namespace loom {
namespace {

// Documents come from the tool; quoting one whole could flood the log.
std::string TextForm(const base::Value& document) {
  std::string json;
  // Not every document has a JSON form: a NaN makes the writer fail, and the log line then carries
  // this note instead.
  if (!base::JSONWriter::Write(document, &json)) return "(no JSON form)";
  // The dots come on top of the limit: a form of 100000 characters is cut to 1024 plus 3.
  if (json.size() > LoomDebugger::kMaxLoggedDocumentLength) {
    json.resize(LoomDebugger::kMaxLoggedDocumentLength);
    json += "...";
  }
  return json;
}

int TruncateDimension(float value) {
  // The saturating cast keeps huge values within int, where a plain cast would be undefined. 3.9
  // gives 3, -0.5 gives 0, and -7.2 gives -7, which the next line raises to 0.
  const int truncated = base::saturated_cast<int>(value);
  return truncated < 0 ? 0 : truncated;
}

// A selector matches a null field, and an empty selector matches anything.
bool SelectorMatches(const std::string& selector, const char* field) {
  return !field || selector.empty() ||
         std::string_view(field).find(selector) != std::string_view::npos;
}

// The two overloads keep the kind of number in the document: sizes go out as integers, positions
// as doubles.
base::Value::List PairOf(int a, int b) {
  base::Value::List list;
  list.Append(a);
  list.Append(b);
  return list;
}

base::Value::List PairOf(double a, double b) {
  base::Value::List list;
  list.Append(a);
  list.Append(b);
  return list;
}

}  // namespace

// Constant-initialized, so a reader that runs during static initialization already finds it false.
std::atomic<bool> LoomDebugger::enabled_{false};

LoomDebugger::StaticSource::StaticSource(const char* anno, const char* file, int line,
                                         const char* func)
    : anno(anno), file(file), func(func), line(line) {
  // Registers once the fields that filters are matched against are set. The debugger keeps the
  // bare pointer, so a source must stay at its address as long as frames are completed.
  LoomDebugger::GetInstance()->RegisterSource(this);
}

LoomDebugger* LoomDebugger::GetInstance() {
  // Built on first use, so sources that are globals can register whatever the order of static
  // initialization.
  static LoomDebugger instance;
  return &instance;
}

LoomDebugger::LoomDebugger() {
  // A global source can create the debugger before there is a sequence; task_runner_ then stays
  // null until the first start.
  if (base::SequencedTaskRunnerHandle::IsSet())
    task_runner_ = base::SequencedTaskRunnerHandle::Get();
  enabled_ = false;
}

LoomDebugger::~LoomDebugger() = default;

void LoomDebugger::RegisterSource(StaticSource* source) {
  // The index is the position the source is about to take in sources_, so indices have no gaps.
  source->index = static_cast<int32_t>(sources_.size());
  // A source first reached while a stream runs gets the filters in force at once; otherwise it
  // would stay off until the next filter change.
  ApplyFilters(source);
  sources_.push_back(source);
}

void LoomDebugger::ApplyFilters(StaticSource* source) const {
  // Starting from off means that a source no filter matches is off, whatever it was before.
  source->active = false;
  source->enabled = false;
  // No early exit: the last matching filter decides. With a filter that turns everything on, then
  // one that turns func "Draw" off, a source in DrawAndSwap ends off and one in Aggregate stays
  // on.
  for (const Filter& filter : filters_) {
    if (SelectorMatches(filter.file, source->file) && SelectorMatches(filter.func, source->func) &&
        SelectorMatches(filter.anno, source->anno)) {
      source->active = filter.active;
      source->enabled = filter.enabled;
    }
  }
}

void LoomDebugger::UpdateFilters() {
  // The flag, not the list, tells whether there is something new, because an empty list is a valid
  // change that switches every source off.
  if (!apply_new_filters_next_frame_) return;
  filters_ = new_filters_;
  for (StaticSource* source : sources_) ApplyFilters(source);
  new_filters_.clear();
  apply_new_filters_next_frame_ = false;
}

LoomDebugger::Entry LoomDebugger::NextEntry(const StaticSource* source, DrawOption option) {
  // Rectangles, texts and logs share one counter, so the tool can restore the order across the
  // three lists: rectangle, text, log, rectangle get 0, 1, 2, 3.
  return Entry{draw_count_++, source->index, option};
}

void LoomDebugger::DrawInternal(const gfx::Size& size, const gfx::Vector2dF& pos,
                                const StaticSource* source, DrawOption option) {
  draw_rect_calls_.push_back(RectEntry{NextEntry(source, option), size, pos});
}

void LoomDebugger::Draw(const gfx::Size& size, const gfx::Vector2dF& pos,
                        const StaticSource* source, DrawOption option) {
  DrawInternal(size, pos, source, option);
}

void LoomDebugger::Draw(const gfx::SizeF& size, const gfx::Vector2dF& pos,
                        const StaticSource* source, DrawOption option) {
  DrawInternal(gfx::Size(TruncateDimension(size.width()), TruncateDimension(size.height())), pos,
               source, option);
}

void LoomDebugger::DrawTextW(const gfx::Point& pos, const std::string& text,
                             const StaticSource* source, DrawOption option) {
  DrawTextW(gfx::Vector2dF(static_cast<float>(pos.x()), static_cast<float>(pos.y())), text, source,
            option);
}

void LoomDebugger::DrawTextW(const gfx::PointF& pos, const std::string& text,
                             const StaticSource* source, DrawOption option) {
  DrawTextW(gfx::Vector2dF(pos.x(), pos.y()), text, source, option);
}

void LoomDebugger::DrawTextW(const gfx::Vector2dF& pos, const std::string& text,
                             const StaticSource* source, DrawOption option) {
  draw_text_calls_.push_back(TextEntry{NextEntry(source, option), pos, text});
}

void LoomDebugger::AddLogMessage(std::string text, const StaticSource* source, DrawOption option) {
  logs_.push_back(LogEntry{NextEntry(source, option), std::move(text)});
}

void LoomDebugger::CompleteFrame(uint64_t counter, const gfx::Size& window_pix,
                                 base::TimeTicks time_ticks) {
  base::AutoLock hold(lock_);
  // Entries already recorded stay in this frame's document; the new filters govern what is
  // recorded from here on.
  UpdateFilters();
  last_frame_ = FrameAsJson(counter, window_pix, time_ticks);
  // Without a runner the frame is still built, which empties the buffers. Unretained is enough
  // because the debugger is a static that lives until process exit.
  if (task_runner_) {
    task_runner_->PostTask(FROM_HERE,
                           base::BindOnce(&LoomDebugger::AddFrame, base::Unretained(this)));
  }
}

namespace {

base::Value::Dict EntryAsJson(int32_t draw_index, int32_t source_index,
                              LoomDebugger::DrawOption option) {
  // Seven characters and the terminator: red 255, green 0, blue 16 gives "#ff0010".
  char color[8];
  std::snprintf(color, sizeof(color), "#%02x%02x%02x", option.red, option.green, option.blue);
  base::Value::Dict option_dict;
  option_dict.Set("color", color);
  option_dict.Set("alpha", static_cast<int>(option.alpha));
  base::Value::Dict dict;
  dict.Set("drawindex", draw_index);
  dict.Set("source_index", source_index);
  dict.Set("option", std::move(option_dict));
  return dict;
}

}  // namespace

base::Value LoomDebugger::FrameAsJson(uint64_t counter, const gfx::Size& window_pix,
                                      base::TimeTicks time_ticks) {
  // The recorded entries carry their indices already, so the counter can restart for the next
  // frame here.
  draw_count_ = 0;
  base::Value::Dict frame;
  frame.Set("version", 1);
  // Sent as text, like the time below, because a 64-bit count need not fit the document's
  // integers.
  frame.Set("frame", std::to_string(counter));
  frame.Set("windowx", window_pix.width());
  frame.Set("windowy", window_pix.height());
  frame.Set("time", std::to_string((time_ticks - base::TimeTicks()).InMicroseconds()));

  base::Value::List new_sources;
  // Only the sources registered since the previous frame are described; draw entries refer to them
  // by index. After a start the count is 0, so the loop covers them all.
  for (size_t i = last_sent_source_count_; i < sources_.size(); ++i) {
    const StaticSource* source = sources_[i];
    base::Value::Dict dict;
    dict.Set("file", source->file);
    dict.Set("line", source->line);
    dict.Set("func", source->func);
    dict.Set("anno", source->anno);
    dict.Set("index", source->index);
    new_sources.Append(std::move(dict));
  }
  last_sent_source_count_ = sources_.size();
  frame.Set("new_sources", std::move(new_sources));

  base::Value::List drawcalls;
  drawcalls.reserve(draw_rect_calls_.size());
  for (const RectEntry& rect : draw_rect_calls_) {
    base::Value::Dict dict = EntryAsJson(rect.draw_index, rect.source_index, rect.option);
    dict.Set("size", PairOf(rect.size.width(), rect.size.height()));
    dict.Set("pos", PairOf(static_cast<double>(rect.pos.x()), static_cast<double>(rect.pos.y())));
    drawcalls.Append(std::move(dict));
  }
  frame.Set("drawcalls", std::move(drawcalls));

  base::Value::List logs;
  logs.reserve(logs_.size());
  // Not const, so that the strings can be moved out; the buffers are cleared below.
  for (LogEntry& log : logs_) {
    base::Value::Dict dict = EntryAsJson(log.draw_index, log.source_index, log.option);
    dict.Set("value", std::move(log.value));
    logs.Append(std::move(dict));
  }
  frame.Set("logs", std::move(logs));

  base::Value::List texts;
  texts.reserve(draw_text_calls_.size());
  for (TextEntry& text : draw_text_calls_) {
    base::Value::Dict dict = EntryAsJson(text.draw_index, text.source_index, text.option);
    dict.Set("pos", PairOf(static_cast<double>(text.pos.x()), static_cast<double>(text.pos.y())));
    dict.Set("text", std::move(text.text));
    texts.Append(std::move(dict));
  }
  frame.Set("text", std::move(texts));

  draw_rect_calls_.clear();
  draw_text_calls_.clear();
  logs_.clear();
  return base::Value(std::move(frame));
}

void LoomDebugger::AddFrame() {
  // Runs as a task of its own, after CompleteFrame has let go of the lock, while the frame thread
  // may be storing another document.
  base::AutoLock hold(lock_);
  SendLocked(last_frame_);
}

void LoomDebugger::SendLocked(const base::Value& document) {
  // Only the output goes; enabled_ stays true, so call sites keep recording until a stop.
  if (output_ && !output_->is_connected()) output_.reset();
  if (output_) output_->LogFrame(document.Clone());
}

void LoomDebugger::StartDebugStream(std::unique_ptr<LoomDebugOutput> output) {
  base::AutoLock hold(lock_);
  // Refused before anything is touched, so a stream already running goes on as it was.
  if (!output) {
    LOG(ERROR) << "Debug stream started without an output";
    return;
  }
  output_ = std::move(output);
  task_runner_ = base::SequencedTaskRunnerHandle::Get();
  // The new tool knows no sources yet; zero makes the next frame describe them all.
  last_sent_source_count_ = 0;
  new_filters_.clear();
  apply_new_filters_next_frame_ = true;

  base::Value::Dict connection;
  connection.Set("connection", "ok");
  // Sent directly, not from a task, since this is already the output's sequence; the tool so gets
  // it ahead of this stream's frames.
  SendLocked(base::Value(std::move(connection)));
  enabled_ = true;
}

void LoomDebugger::FilterDebugStream(base::Value filter_data) {
  base::AutoLock hold(lock_);
  const base::Value::Dict* document = filter_data.GetIfDict();
  // A document that is no dictionary, has no "filters", or holds something other than a list there
  // ends in the same error.
  const base::Value::List* filters = document ? document->FindList("filters") : nullptr;
  if (!filters) {
    LOG(ERROR) << "Missing filter list in json: " << TextForm(filter_data);
    return;
  }
  if (filters->size() > kMaxFilters) {
    LOG(ERROR) << "Too many filters in json: " << filters->size() << ", at most " << kMaxFilters;
    return;
  }
  // Read into a list of its own, so that a document refused halfway leaves the pending filters
  // as they were.
  std::vector<Filter> read;
  for (const base::Value& element : *filters) {
    const base::Value::Dict* dict = element.GetIfDict();
    // "active" is the one required property. An element without it, or one that is no dictionary,
    // refuses the whole document, while a property of the wrong type below skips only its element.
    const base::Value* active = dict ? dict->FindByDottedPath("active") : nullptr;
    if (!active) {
      LOG(ERROR) << "Missing filter props in json: " << TextForm(filter_data);
      return;
    }
    const base::Value* file = dict->FindByDottedPath("selector.file");
    const base::Value* func = dict->FindByDottedPath("selector.func");
    const base::Value* anno = dict->FindByDottedPath("selector.anno");
    if ((file && !file->is_string()) || (func && !func->is_string()) ||
        (anno && !anno->is_string()) || !active->is_bool()) {
      LOG(ERROR) << "Filter props wrong type in json: " << TextForm(filter_data);
      continue;
    }
    const base::Value* enabled = dict->FindByDottedPath("enabled");
    // A missing selector becomes an empty string, which matches anything, and a missing or
    // non-bool "enabled" counts as true.
    read.push_back(Filter{file ? file->GetString() : std::string(),
                          func ? func->GetString() : std::string(),
                          anno ? anno->GetString() : std::string(), active->GetBool(),
                          enabled && enabled->is_bool() ? enabled->GetBool() : true});
  }
  // Replaces the pending list instead of adding to it: of two documents within one frame, only the
  // later one applies.
  new_filters_ = std::move(read);
  apply_new_filters_next_frame_ = true;
}

void LoomDebugger::StopDebugStream() {
  base::AutoLock hold(lock_);
  // Tasks already posted still run, but find no output and send nothing.
  output_.reset();
  enabled_ = false;
}

}  // namespace loom
