/*
 * Exercises the logging macros together with the process-wide settings behind them: minimum level,
 * verbose patterns and handler. Most tests write a line and read it back from the fixture's
 * capture, or from g_handled, which RecordingHandler fills. Because these settings outlive a test,
 * the fixture restores them after each one. The fatal case runs as a death test, since it ends its
 * process.
 */
#include "platform/base/logging.h"

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_log_capture.h"

namespace logging {
namespace {

class LoggingTest : public testing::Test {
 protected:
  ~LoggingTest() override {
    ResetVlogLevels();
    SetMinLogLevel(LOGGING_INFO);
    SetLogMessageHandler(nullptr);
  }

  base::test::ScopedLogCapture capture_;
};

TEST_F(LoggingTest, CapturesSeverityFileLineAndMessage) {
  const int line = __LINE__ + 1;
  LOG(WARNING) << "Ready Timestamp " << 42;
  auto entries = capture_.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].severity, LOGGING_WARNING);
  EXPECT_EQ(entries[0].line, line);
  EXPECT_NE(entries[0].file.find("logging_unittest.cc"), std::string::npos);
  EXPECT_EQ(entries[0].message, "Ready Timestamp 42");
}

TEST_F(LoggingTest, MinLevelDropsLinesWithoutEvaluatingThem) {
  SetMinLogLevel(LOGGING_ERROR);
  int evaluations = 0;
  LOG(WARNING) << ++evaluations;
  EXPECT_FALSE(LOG_IS_ON(WARNING));
  EXPECT_TRUE(LOG_IS_ON(ERROR));
  LOG_IF(ERROR, false) << ++evaluations;
  LOG_IF(ERROR, true) << "kept";
  EXPECT_EQ(evaluations, 0);
  EXPECT_EQ(capture_.messages(), std::vector<std::string>{"kept"});
}

// Both calls in the test below go through this one call site and its static VlogSite, so the
// second call shows that a cached level is dropped when the settings change.
void LogAtVerboseThree() { VLOG(3) << "verbose three"; }

TEST_F(LoggingTest, VerboseLevelsPerFile) {
  int evaluations = 0;
  VLOG(1) << ++evaluations;
  EXPECT_EQ(evaluations, 0);

  SetVlogLevelForFile("logging_unit*", 3);
  EXPECT_TRUE(VLOG_IS_ON(3));
  EXPECT_FALSE(VLOG_IS_ON(4));
  LogAtVerboseThree();

  // The later pattern wins over "logging_unit*", lowering this file from 3 to 2.
  SetVmodule("other=5,logging_unittest=2");
  EXPECT_FALSE(VLOG_IS_ON(3));
  LogAtVerboseThree();

  EXPECT_EQ(GetVlogLevel("a/b/other.cc"), 5);
  EXPECT_EQ(GetVlogLevel("a/b/display.cc"), 0);
  SetVlogLevel(1);
  EXPECT_EQ(GetVlogLevel("a/b/display.cc"), 1);
  // A separator in the pattern makes it match the whole path, and '*' also runs across slashes.
  SetVlogLevelForFile("*/b/*", 7);
  EXPECT_EQ(GetVlogLevel("a/b/display.cc"), 7);
  EXPECT_EQ(capture_.messages(), std::vector<std::string>{"verbose three"});
}

TEST_F(LoggingTest, MalformedVmoduleEntriesAreIgnored) {
  // The first four entries fail in turn: empty pattern, no '=', a level that is not a number, and
  // a level of more than six digits. The last one must still apply.
  SetVmodule("=3,foo,bar=x,baz=12345678901,display=2");
  EXPECT_EQ(GetVlogLevel("display.cc"), 2);
  EXPECT_EQ(GetVlogLevel("bar.cc"), 0);
  EXPECT_EQ(GetVlogLevel("baz.cc"), 0);
}

struct HandledLine {
  int severity = -100;
  std::string header;
  std::string message;
};
HandledLine g_handled;
bool g_consume = false;

bool RecordingHandler(int severity, const char* /*file*/, int /*line*/, size_t message_start,
                      const std::string& str) {
  g_handled = {severity, str.substr(0, message_start), str.substr(message_start)};
  return g_consume;
}

TEST_F(LoggingTest, HandlerSeesHeaderAndMessageSplit) {
  SetLogMessageHandler(&RecordingHandler);
  EXPECT_EQ(GetLogMessageHandler(), &RecordingHandler);
  g_consume = false;
  const int line = __LINE__ + 1;
  LOG(ERROR) << "boom";
  EXPECT_EQ(g_handled.severity, LOGGING_ERROR);
  EXPECT_EQ(g_handled.header, "[ERROR:logging_unittest.cc(" + std::to_string(line) + ")] ");
  EXPECT_EQ(g_handled.message, "boom\n");
}

TEST_F(LoggingTest, HandlerRunsOnOtherThreads) {
  SetLogMessageHandler(&RecordingHandler);
  // A consumed line skips stderr, yet the capture has it. The join makes the handler's write to
  // g_handled visible here before it is read.
  g_consume = true;
  std::thread([] { LOG(INFO) << "from a thread"; }).join();
  EXPECT_EQ(g_handled.message, "from a thread\n");
  EXPECT_TRUE(capture_.Contains("from a thread"));
}

TEST(LoggingDeathTest, FatalEndsTheProcessAfterLogging) {
  // The pattern is matched against the child's stderr, which EmitLogLine writes and flushes before
  // it aborts.
  EXPECT_DEATH(LOG(FATAL) << "the end", R"(\[FATAL:logging_unittest\.cc\([0-9]+\)\] the end)");
}

}  // namespace
}  // namespace logging
