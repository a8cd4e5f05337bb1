/*
 * Drives the debugger through a fake output that stores each document in a ToolEnd the test can
 * read. The fixture starts a stream for every test and stops it afterwards; Complete ends a frame,
 * runs the posted task and returns the document that came of it. The debugger and its sources live
 * as long as the process, so state carries over between tests, and each start brings back a known
 * one: no filters, all sources to be announced. Expected documents are written as JSON text and
 * compared as values.
 */
#include "loom/service/debugger/loom_debugger.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/json/json_reader.h"
#include "platform/base/test/scoped_log_capture.h"
#include "platform/base/test/task_environment.h"

namespace loom {
namespace {

using Source = LoomDebugger::StaticSource;

// The sources of this test binary, registered at start-up in this order.
Source g_root_quad("frame.root.quad", "../../loom/service/display/display", 10, "DrawAndSwap");
// Shares file and function with g_root_quad, so only the anno selector can tell the two apart.
Source g_root_damage("frame.root.damage", "../../loom/service/display/display", 20, "DrawAndSwap");
Source g_surface_log("aggregator.surface.log", "../../loom/service/surfaces/aggregator", 30,
                     "Aggregate");
// Fixes the order of the flags that ActiveFlags returns: quad, damage, surface log.
const Source* const kSources[] = {&g_root_quad, &g_root_damage, &g_surface_log};

// What the tool received, kept by the test while the debugger owns the output.
struct ToolEnd {
  std::vector<base::Value> documents;
  // A test clears this to play a tool that has gone.
  bool connected = true;
};

class RecordingDebugOutput : public LoomDebugOutput {
 public:
  // The ToolEnd is borrowed and has to outlive this output, which the debugger destroys at a stop,
  // at a restart or when it finds the tool gone.
  explicit RecordingDebugOutput(ToolEnd* tool) : tool_(tool) {}

  void LogFrame(base::Value frame_data) override {
    tool_->documents.push_back(std::move(frame_data));
  }
  bool is_connected() const override { return tool_->connected; }

 private:
  ToolEnd* const tool_;
};

base::Value Json(std::string_view text) {
  std::optional<base::Value> value = base::JSONReader::Read(text);
  EXPECT_TRUE(value) << text;
  // Text that does not parse fails the test but still gives an empty value, so the test can run
  // on.
  return value ? std::move(*value) : base::Value();
}

// The call-site protocol.
void RecordRect(const Source& source, const gfx::SizeF& size, const gfx::Vector2dF& pos,
                LoomDebugger::DrawOption option) {
  if (!LoomDebugger::enabled() || !source.active) return;
  LoomDebugger::GetInstance()->Draw(size, pos, &source, option);
}

class LoomDebuggerTest : public ::testing::Test {
 protected:
  // Called from the body, when all members exist: a start needs the current sequence that
  // task_environment_ provides.
  LoomDebuggerTest() { Start(); }
  // Stopping here destroys the output while tool_, which it points to, is still alive.
  ~LoomDebuggerTest() override { debugger_->StopDebugStream(); }

  void Start() {
    // Cleared before the start, because the connection document arrives during that call and is
    // then documents[0].
    tool_.documents.clear();
    tool_.connected = true;
    debugger_->StartDebugStream(std::make_unique<RecordingDebugOutput>(&tool_));
  }

  // Completes a frame and returns the document the tool got for it.
  base::Value Complete(uint64_t counter) {
    const size_t before = tool_.documents.size();
    // The time follows from the counter, so frame 3 carries "1003"; EmptyFrame relies on this and
    // on the 800 by 600 window.
    debugger_->CompleteFrame(counter, gfx::Size(800, 600),
                             base::TimeTicks() + base::Microseconds(1000 + counter));
    // The document is sent from a posted task; without this run it would not have arrived yet.
    task_environment_.RunUntilIdle();
    EXPECT_EQ(tool_.documents.size(), before + 1);
    // The expectation above does not end the test, and back() must not be called on an empty list.
    if (tool_.documents.size() != before + 1) return base::Value();
    return tool_.documents.back().Clone();
  }

  void Filter(std::string_view json) { debugger_->FilterDebugStream(Json(json)); }

  std::vector<bool> ActiveFlags() const {
    std::vector<bool> flags;
    for (const Source* source : kSources) flags.push_back(source->active);
    return flags;
  }

  // Declared first, so it is set up before the other members and torn down after them.
  base::test::TaskEnvironment task_environment_;
  LoomDebugger* const debugger_ = LoomDebugger::GetInstance();
  ToolEnd tool_;
};

// Without the enclosing brackets, so that AllSources can append the late source.
constexpr char kStartUpSources[] = R"(
  {"file": "../../loom/service/display/display", "line": 10, "func": "DrawAndSwap",
   "anno": "frame.root.quad", "index": 0},
  {"file": "../../loom/service/display/display", "line": 20, "func": "DrawAndSwap",
   "anno": "frame.root.damage", "index": 1},
  {"file": "../../loom/service/surfaces/aggregator", "line": 30, "func": "Aggregate",
   "anno": "aggregator.surface.log", "index": 2})";
constexpr char kLateSource[] =
    R"({"file": "late_file", "line": 5, "func": "Late", "anno": "late.source", "index": 3})";
// Set once the test of a source registered while frames flow has registered it; sources live as
// long as the process, so every later start announces it too, whatever order the tests run in.
bool g_late_source_registered = false;

// Every source registered so far, as a start announces them.
std::string AllSources() {
  return std::string("[") + kStartUpSources +
         (g_late_source_registered ? std::string(", ") + kLateSource : std::string()) + "]";
}

// The document of a frame in which nothing was recorded; it must agree with the window size and
// time that Complete passes.
std::string EmptyFrame(int counter, std::string_view new_sources) {
  return R"({"version": 1, "frame": ")" + std::to_string(counter) +
         R"(", "windowx": 800, "windowy": 600, "time": ")" + std::to_string(1000 + counter) +
         R"(", "new_sources": )" + std::string(new_sources) +
         R"(, "drawcalls": [], "logs": [], "text": []})";
}

TEST_F(LoomDebuggerTest, RecordedRunOfFrames) {
  // No task has run yet: the connection document is sent within the start itself.
  ASSERT_EQ(tool_.documents.size(), 1u);
  EXPECT_EQ(tool_.documents[0], Json(R"({"connection": "ok"})"));
  EXPECT_TRUE(LoomDebugger::enabled());

  // Before any filter document every source is off, from the first frame on.
  EXPECT_EQ(Complete(1), Json(EmptyFrame(1, AllSources())));
  EXPECT_EQ(ActiveFlags(), (std::vector<bool>{false, false, false}));

  // "display" occurs in the file of both root sources, and the second filter then turns the damage
  // one off. The aggregator matches neither and stays off.
  Filter(R"({"filters": [{"selector": {"file": "display"}, "active": true},
                         {"selector": {"anno": "damage"}, "active": false}]})");
  // Filters apply at the next completed frame, not on arrival.
  RecordRect(g_root_quad, gfx::SizeF(1, 1), gfx::Vector2dF(), {});
  EXPECT_EQ(Complete(2), Json(EmptyFrame(2, "[]")));
  EXPECT_EQ(ActiveFlags(), (std::vector<bool>{true, false, false}));

  const LoomDebugger::DrawOption option{255, 0, 16, 128};
  // The size is truncated to whole numbers, with negatives raised to 0: -0.5 and 3.9 arrive as 0
  // and 3. The position keeps its fractions.
  RecordRect(g_root_quad, gfx::SizeF(-0.5f, 3.9f), gfx::Vector2dF(1.5f, 2.5f), option);
  // This source is off, so nothing is recorded and no draw index is used up; the text below gets
  // 1.
  RecordRect(g_root_damage, gfx::SizeF(5, 5), gfx::Vector2dF(), option);
  debugger_->DrawTextW(gfx::Point(3, 4), "quad", &g_root_quad, option);
  debugger_->AddLogMessage("drawn", &g_root_quad, {1, 2, 3, 4});
  // Takes draw index 3, after the text (1) and the log line (2), although it is only the second
  // entry in "drawcalls".
  debugger_->Draw(gfx::Size(7, 8), gfx::Vector2dF(0.25f, 0), &g_root_quad, option);
  EXPECT_EQ(Complete(3), Json(R"({
    "version": 1, "frame": "3", "windowx": 800, "windowy": 600, "time": "1003",
    "new_sources": [],
    "drawcalls": [
      {"drawindex": 0, "source_index": 0, "option": {"color": "#ff0010", "alpha": 128},
       "size": [0, 3], "pos": [1.5, 2.5]},
      {"drawindex": 3, "source_index": 0, "option": {"color": "#ff0010", "alpha": 128},
       "size": [7, 8], "pos": [0.25, 0.0]}],
    "logs": [
      {"drawindex": 2, "source_index": 0, "option": {"color": "#010203", "alpha": 4},
       "value": "drawn"}],
    "text": [
      {"drawindex": 1, "source_index": 0, "option": {"color": "#ff0010", "alpha": 128},
       "pos": [3.0, 4.0], "text": "quad"}]})"));

  // Buffers and draw indices start afresh with every frame.
  EXPECT_EQ(Complete(4), Json(EmptyFrame(4, "[]")));
}

TEST_F(LoomDebuggerTest, FilterMatching) {
  struct Case {
    const char* filters;
    std::vector<bool> active;
  };
  // Selectors within one filter must all match: file "display" fits both root sources, but
  // together with anno "quad" only the first is left.
  const Case cases[] = {
      // No selector matches every source.
      {R"({"filters": [{"active": true}]})", {true, true, true}},
      {R"({"filters": []})", {false, false, false}},
      // The later matching filter decides.
      {R"({"filters": [{"active": true}, {"selector": {"func": "Draw"}, "active": false}]})",
       {false, false, true}},
      {R"({"filters": [{"selector": {"file": "display", "anno": "quad"}, "active": true}]})",
       {true, false, false}},
      // Selectors are case-sensitive substrings.
      {R"({"filters": [{"selector": {"anno": "ROOT"}, "active": true}]})", {false, false, false}},
      // A non-string selector skips only its element.
      {R"({"filters": [{"selector": {"anno": 3}, "active": true},
                       {"selector": {"anno": "surface"}, "active": true}]})",
       {false, false, true}},
  };
  for (const Case& c : cases) {
    // Each document replaces the filters of the case before, so the cases do not build on each
    // other.
    Filter(c.filters);
    Complete(1);
    EXPECT_EQ(ActiveFlags(), c.active) << c.filters;
  }
}

TEST_F(LoomDebuggerTest, EnabledFlagOfFilters) {
  // The first filter matches every source and sets enabled to false; the second matches only the
  // damage source and overrides it there.
  Filter(R"({"filters": [{"active": true, "enabled": false},
                         {"selector": {"anno": "damage"}, "active": true, "enabled": "yes"}]})");
  Complete(1);
  EXPECT_FALSE(g_root_quad.enabled);
  // Not a bool: counts as true, and is no error.
  EXPECT_TRUE(g_root_damage.enabled);
}

TEST_F(LoomDebuggerTest, MalformedFilterDocumentsChangeNothing) {
  Filter(R"({"filters": [{"selector": {"anno": "quad"}, "active": true}]})");
  Complete(1);
  const std::vector<bool> before = ActiveFlags();
  // One source on and two off is a state that both a cleared filter list and a wrongly accepted
  // {"active": true} would visibly change.
  ASSERT_EQ(before, (std::vector<bool>{true, false, false}));

  base::Value::List huge_list;
  // Runs up to and including the limit, which gives 1001 elements, one too many.
  for (size_t i = 0; i <= LoomDebugger::kMaxFilters; ++i)
    huge_list.Append(Json(R"({"active": true})"));
  base::Value::Dict huge;
  huge.Set("filters", std::move(huge_list));
  // Far beyond the quoting limit, so an uncut quote would fail the message length check below.
  std::string long_text(100000, 'x');
  base::Value::Dict long_doc;
  long_doc.Set("nofilters", long_text);
  base::Value::Dict nan_doc;
  // JSON has no NaN, so the error has to do without the document's text.
  nan_doc.Set("value", std::nan(""));

  struct Case {
    const char* what;
    base::Value document;
    const char* error;
  };
  Case cases[] = {
      {"none", base::Value(), "Missing filter list in json: "},
      {"a list", Json(R"([{"active": true}])"), "Missing filter list in json: "},
      {"a string", base::Value("filters"), "Missing filter list in json: "},
      {"no list", Json(R"({"filter": []})"), "Missing filter list in json: "},
      {"list not a list", Json(R"({"filters": {"active": true}})"),
       "Missing filter list in json: "},
      {"element not a dictionary", Json(R"({"filters": [{"active": true}, 7]})"),
       "Missing filter props in json: "},
      {"element without active", Json(R"({"filters": [{"active": true}, {"enabled": true},
                                                       {"active": true}]})"),
       "Missing filter props in json: "},
      {"too many filters", base::Value(std::move(huge)), "Too many filters in json: 1001"},
      {"long document", base::Value(std::move(long_doc)), "Missing filter list in json: "},
      {"no JSON form", base::Value(std::move(nan_doc)), "(no JSON form)"},
  };
  for (Case& c : cases) {
    base::test::ScopedLogCapture log;
    debugger_->FilterDebugStream(std::move(c.document));
    // A wrongly accepted document would show only after a completed frame, since filters wait for
    // that.
    Complete(2);
    EXPECT_EQ(ActiveFlags(), before) << c.what;
    EXPECT_TRUE(log.Contains(c.error)) << c.what;
    // The extra 100 leaves room for the words around the quoted text and the dots that mark the
    // cut.
    for (const std::string& message : log.messages())
      EXPECT_LT(message.size(), LoomDebugger::kMaxLoggedDocumentLength + 100) << c.what;
  }

  // Malformed JSON text never becomes a document.
  for (std::string_view text : {"{\"filters\": [", "{\"filters\": [1,]}", "nan", ""})
    EXPECT_FALSE(base::JSONReader::Read(text)) << text;
}

TEST_F(LoomDebuggerTest, HalfReadDocumentKeepsPendingFilters) {
  // Still pending when the next document arrives, as no frame is completed in between.
  Filter(R"({"filters": [{"selector": {"anno": "damage"}, "active": true}]})");
  // Refused at its second element before the pending filters applied.
  Filter(R"({"filters": [{"active": true}, {}]})");
  Complete(1);
  EXPECT_EQ(ActiveFlags(), (std::vector<bool>{false, true, false}));
}

TEST_F(LoomDebuggerTest, DisconnectedToolDropsFramesUntilRestart) {
  Filter(R"({"filters": [{"active": true}]})");
  Complete(1);
  tool_.connected = false;
  const size_t received = tool_.documents.size();
  // Called directly because Complete expects a document to arrive, and here none may.
  debugger_->CompleteFrame(2, gfx::Size(1, 1), base::TimeTicks());
  task_environment_.RunUntilIdle();
  EXPECT_EQ(tool_.documents.size(), received);
  // Losing the tool does not end the stream; only a stop clears the flag.
  EXPECT_TRUE(LoomDebugger::enabled());

  // A restart announces every source again and switches them off until new filters arrive.
  Start();
  EXPECT_EQ(Complete(3), Json(EmptyFrame(3, AllSources())));
  EXPECT_EQ(ActiveFlags(), (std::vector<bool>{false, false, false}));

  // The fixture's destructor stops once more, which finds no output and changes nothing.
  debugger_->StopDebugStream();
  EXPECT_FALSE(LoomDebugger::enabled());
}

TEST_F(LoomDebuggerTest, LateSourceIsAnnouncedOnceWithFiltersApplied) {
  // This frame announces the start-up sources, so the late one is alone in its list later.
  Complete(1);
  Filter(R"({"filters": [{"selector": {"anno": "late"}, "active": true}]})");
  Complete(2);
  // Static because the debugger keeps a pointer to it beyond this test. It registers here, with
  // the "late" filter already in force, and is therefore active without another frame.
  static Source late("late.source", "late_file", 5, "Late");
  g_late_source_registered = true;
  EXPECT_TRUE(late.active);
  // Indices count registrations from 0, and three sources came before.
  EXPECT_EQ(late.index, 3);
  base::Value document = Complete(3);
  EXPECT_EQ(*document.GetDict().FindList("new_sources"),
            Json(std::string("[") + kLateSource + "]").GetList());
  // Once announced, the source is not described again in the same stream.
  EXPECT_TRUE(Complete(4).GetDict().FindList("new_sources")->empty());
}

}  // namespace
}  // namespace loom
