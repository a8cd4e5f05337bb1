/*
 * Checks the query collection against a GL double that records calls and whose query availability
 * the tests set. Counting the Gen, Begin, End and Delete calls shows when queries are created,
 * reused and freed, and clearing the record before a step shows whether that step touches GL at
 * all.
 */
#include "loom/service/display/gl/gl_renderer_sync_query_collection.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_log_capture.h"
#include "platform/gl/gl_bindings.h"
#include "testing/gpu/test_gles2_interface.h"

namespace loom {
namespace {

// These are doubles because the recorded call arguments they are compared with are floating point.
constexpr double kCommandsCompleted = 0x84F7;
constexpr double kQueryResult = 0x8866;
constexpr double kQueryResultAvailable = 0x8867;

using Call = TestGLES2Interface::Call;

// Draws one frame whose resources ask for the fence.
base::scoped_refptr<ReadLockFence> DrawFrame(SyncQueryCollection& queries) {
  base::scoped_refptr<ReadLockFence> fence = queries.StartNewFrame();
  fence->Set();
  queries.EndCurrentFrame();
  return fence;
}

TEST(SyncQueryCollectionTest, ACompletedQueryIsReusedEveryFrame) {
  TestGLES2Interface gl;
  gl.SetQueryResult(0, /*available=*/true);
  SyncQueryCollection queries(&gl);
  // Only the first frame creates a query. Each later one finds its predecessor complete and takes
  // it over, hence four begins with the same arguments.
  for (int frame = 0; frame < 4; ++frame) DrawFrame(queries);
  EXPECT_EQ(gl.CallsNamed("GenQueriesEXT").size(), 1u);
  const std::vector<Call> begins = gl.CallsNamed("BeginQueryEXT");
  ASSERT_EQ(begins.size(), 4u);
  for (const Call& begin : begins) EXPECT_EQ(begin.args, begins[0].args);
  EXPECT_EQ(begins[0].args[0], kCommandsCompleted);
}

TEST(SyncQueryCollectionTest, SetTwiceInAFrameBeginsTheQueryOnce) {
  TestGLES2Interface gl;
  SyncQueryCollection queries(&gl);
  base::scoped_refptr<ReadLockFence> fence = queries.StartNewFrame();
  fence->Set();
  // The query is already pending, so this call returns before reaching GL.
  fence->Set();
  queries.EndCurrentFrame();
  EXPECT_EQ(gl.CallsNamed("BeginQueryEXT").size(), 1u);
  EXPECT_EQ(gl.CallsNamed("EndQueryEXT"),
            (std::vector<Call>{{"EndQueryEXT", {kCommandsCompleted}}}));
}

TEST(SyncQueryCollectionTest, AFenceNeverSetHasPassedAndEndsNoQuery) {
  TestGLES2Interface gl;
  SyncQueryCollection queries(&gl);
  base::scoped_refptr<ReadLockFence> fence = queries.StartNewFrame();
  queries.EndCurrentFrame();
  // Drops the call that created the query, so that the checks below see only what polling and the
  // next frame do.
  gl.ClearCalls();
  EXPECT_TRUE(fence->HasPassed());
  EXPECT_TRUE(gl.calls().empty());
  // Its query counts as complete: the next frame reuses it.
  queries.StartNewFrame();
  EXPECT_TRUE(gl.CallsNamed("GenQueriesEXT").empty());
}

TEST(SyncQueryCollectionTest, HasPassedFollowsQueryAvailability) {
  TestGLES2Interface gl;
  SyncQueryCollection queries(&gl);
  gl.SetQueryResult(0, /*available=*/false);
  base::scoped_refptr<ReadLockFence> fence = DrawFrame(queries);
  EXPECT_FALSE(fence->HasPassed());
  gl.SetQueryResult(0, /*available=*/true);
  EXPECT_TRUE(fence->HasPassed());
  gl.ClearCalls();
  // Completion is remembered once seen, so asking again needs no GL call.
  EXPECT_TRUE(fence->HasPassed());
  EXPECT_TRUE(gl.calls().empty());
}

TEST(SyncQueryCollectionTest, AFenceOfARecycledQueryPassesWithoutGLCalls) {
  TestGLES2Interface gl;
  SyncQueryCollection queries(&gl);
  gl.SetQueryResult(0, /*available=*/false);
  base::scoped_refptr<ReadLockFence> old_fence = DrawFrame(queries);
  gl.SetQueryResult(0, /*available=*/true);
  // The new frame sees the old query complete and takes it over.
  base::scoped_refptr<ReadLockFence> new_fence = queries.StartNewFrame();
  new_fence->Set();
  EXPECT_EQ(gl.CallsNamed("GenQueriesEXT").size(), 1u);
  // The shared query now reads as unfinished. The old fence can pass only because it has lost its
  // link to the query, while the new one must follow it.
  gl.SetQueryResult(0, /*available=*/false);
  gl.ClearCalls();
  EXPECT_TRUE(old_fence->HasPassed());
  EXPECT_TRUE(gl.calls().empty());
  EXPECT_FALSE(new_fence->HasPassed());
}

TEST(SyncQueryCollectionTest, SixteenPendingFramesBlockOnTheOldest) {
  TestGLES2Interface gl;
  gl.SetQueryResult(0, /*available=*/false);
  SyncQueryCollection queries(&gl);
  // The sixteenth frame starts with 15 queries pending, still below the limit, so up to here there
  // are only availability checks and no blocking read.
  for (int frame = 0; frame < 16; ++frame) DrawFrame(queries);
  EXPECT_EQ(gl.CallsNamed("GenQueriesEXT").size(), 16u);
  EXPECT_TRUE(gl.CallsNamed("GetQueryObjectuivEXT").size() > 0);
  for (const Call& call : gl.CallsNamed("GetQueryObjectuivEXT")) {
    EXPECT_EQ(call.args[1], kQueryResultAvailable);
  }
  gl.ClearCalls();
  base::test::ScopedLogCapture log;
  // The seventeenth frame finds 16 pending and waits for the oldest.
  DrawFrame(queries);
  EXPECT_EQ(log.messages().size(), 1u);
  EXPECT_TRUE(log.Contains("Reached limit of pending sync queries."));
  const std::vector<Call> reads = gl.CallsNamed("GetQueryObjectuivEXT");
  // The first read is the blocking one. The oldest query then counts as complete without another
  // call, and the second read polls the next query, which is still pending and ends the loop.
  ASSERT_GE(reads.size(), 2u);
  EXPECT_EQ(reads[0].args[1], kQueryResult);
  // The waited-for query is reused instead of a new one being made.
  EXPECT_TRUE(gl.CallsNamed("GenQueriesEXT").empty());
}

TEST(SyncQueryCollectionTest, DestructionDeletesEveryQuery) {
  TestGLES2Interface gl;
  gl.SetQueryResult(0, /*available=*/false);
  {
    SyncQueryCollection queries(&gl);
    DrawFrame(queries);
    DrawFrame(queries);
    // With no query complete, this frame needs a third one. It is never ended, so destruction has
    // to cover the current query as well as the two pending ones.
    queries.StartNewFrame();
  }
  EXPECT_EQ(gl.CallsNamed("DeleteQueriesEXT").size(), 3u);
}

}  // namespace
}  // namespace loom
