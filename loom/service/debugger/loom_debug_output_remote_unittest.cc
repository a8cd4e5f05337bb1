/*
 * Runs the debugger's stream through a real pipe instead of a fake output, with a receiver in the
 * test standing for the tool's end. Starting the stream and completing a frame each send one
 * document, which arrives once the task environment has run. Closing the receiver then shows that
 * later frames go nowhere.
 */
#include "loom/service/debugger/loom_debug_output_remote.h"

#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/privileged/wire/debug_output.weft.h"
#include "loom/service/debugger/loom_debugger.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/receiver.h"

namespace loom {
namespace {

// The browser's end of the stream: what arrived over the pipe.
class RecordingTool : public wire::LoomDebugOutput {
 public:
  void LogFrame(base::Value frame_data) override { documents.push_back(std::move(frame_data)); }

  std::vector<base::Value> documents;
};

TEST(LoomDebugOutputRemoteTest, TheDebugStreamReachesTheToolOverItsPipe) {
  base::test::TaskEnvironment task_environment;
  RecordingTool tool;
  // Held by pointer so that the test can destroy it midway, which closes the pipe.
  auto receiver = std::make_unique<weft::Receiver<wire::LoomDebugOutput>>(&tool);
  LoomDebugger* debugger = LoomDebugger::GetInstance();
  debugger->StartDebugStream(
      std::make_unique<LoomDebugOutputRemote>(receiver->BindNewPipeAndPassRemote()));
  debugger->CompleteFrame(7, gfx::Size(320, 200), base::TimeTicks() + base::Microseconds(5));
  task_environment.RunUntilIdle();

  // The connection document from the start, then the one frame.
  ASSERT_EQ(tool.documents.size(), 2u);
  base::Value::Dict connection;
  connection.Set("connection", "ok");
  EXPECT_EQ(tool.documents[0], base::Value(std::move(connection)));
  const base::Value::Dict* frame = tool.documents[1].GetIfDict();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->FindInt("windowx"), 320);
  EXPECT_NE(frame->FindList("drawcalls"), nullptr);
  EXPECT_NE(frame->FindList("new_sources"), nullptr);

  // A tool that has gone is forgotten at the next frame; nothing is sent to it any more.
  receiver.reset();
  // Lets the remote learn of the closed pipe before the next frame asks is_connected().
  task_environment.RunUntilIdle();
  debugger->CompleteFrame(8, gfx::Size(320, 200), base::TimeTicks() + base::Microseconds(6));
  task_environment.RunUntilIdle();
  EXPECT_EQ(tool.documents.size(), 2u);
  debugger->StopDebugStream();
}

}  // namespace
}  // namespace loom
