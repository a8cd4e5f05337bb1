/*
 * Checks that a request calls back one time, whether it is answered, answered twice or dropped,
 * and that a taken callback is left to its new holder. Answers counts the calls and keeps the last
 * result, so each test can tell a second answer from a first and an empty result from a real one.
 * The runner tests look at the count before and after draining the task environment, which shows
 * that the answer was posted and not run in place.
 */
#include "platform/frame/copy_output/copy_output_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"

namespace loom {
namespace {

using Format = CopyOutputRequest::ResultFormat;
using Destination = CopyOutputRequest::ResultDestination;

// Records every answer a request gives.
struct Answers {
  // Binds a raw pointer to this object, so the Answers must outlive the callback. The tests
  // declare it ahead of the request for that reason: a request destroyed unanswered still calls
  // back.
  CopyOutputRequest::CopyOutputRequestCallback Callback() {
    return base::BindOnce(
        [](Answers* answers, std::unique_ptr<CopyOutputResult> result) {
          ++answers->count;
          answers->last = std::move(result);
        },
        this);
  }

  int count = 0;
  std::unique_ptr<CopyOutputResult> last;
};

std::unique_ptr<CopyOutputResult> MakeBitmapResult() {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(1, 1));
  return std::make_unique<CopyOutputSkBitmapResult>(gfx::Rect(0, 0, 1, 1), std::move(bitmap),
                                                    gfx::ColorSpace::CreateSRGB());
}

TEST(CopyOutputRequestTest, AnswersOnlyTheFirstResult) {
  Answers answers;
  {
    CopyOutputRequest request(Format::RGBA, Destination::kSystemMemory, answers.Callback());
    request.SendResult(MakeBitmapResult());
    EXPECT_FALSE(request.has_result_callback());
    // This second result is empty while the first is not, so a wrongly delivered one would show
    // both in the count and in IsEmpty() below.
    request.SendResult(std::make_unique<CopyOutputResult>(Format::RGBA, Destination::kSystemMemory,
                                                          gfx::Rect(), false));
  }
  EXPECT_EQ(answers.count, 1);
  ASSERT_TRUE(answers.last);
  EXPECT_FALSE(answers.last->IsEmpty());
}

TEST(CopyOutputRequestTest, DroppedRequestAnswersOnceWithAnEmptyResult) {
  Answers answers;
  // Neither value is the first enumerator of its type, so the format and destination checks below
  // would catch an answer filled with zeros instead of the request's own values.
  auto request = std::make_unique<CopyOutputRequest>(
      Format::NV12_PLANES, Destination::kNativeTextures, answers.Callback());
  EXPECT_EQ(answers.count, 0);
  request.reset();
  EXPECT_EQ(answers.count, 1);
  ASSERT_TRUE(answers.last);
  EXPECT_TRUE(answers.last->IsEmpty());
  EXPECT_EQ(answers.last->format(), Format::NV12_PLANES);
  EXPECT_EQ(answers.last->destination(), Destination::kNativeTextures);
  // Even with a native-texture destination the empty answer carries no texture, so a receiver has
  // to check for null.
  EXPECT_EQ(answers.last->GetTextureResult(), nullptr);
}

TEST(CopyOutputRequestTest, TakenCallbackLeavesNothingToAnswer) {
  Answers answers;
  CopyOutputRequest::CopyOutputRequestCallback callback;
  {
    CopyOutputRequest request(Format::RGBA, Destination::kSystemMemory, answers.Callback());
    // The move leaves the request's callback null, so its destructor at the end of this scope
    // sends nothing and the count is still 0 afterwards.
    callback = request.TakeResultCallback();
  }
  EXPECT_EQ(answers.count, 0);
  std::move(callback).Run(MakeBitmapResult());
  EXPECT_EQ(answers.count, 1);
}

TEST(CopyOutputRequestTest, AnswersAsATaskOnTheResultRunner) {
  base::test::TaskEnvironment task_environment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  auto result_runner = task_environment.CreateMockTimeSequence();
  Answers answers;
  auto request = std::make_unique<CopyOutputRequest>(Format::RGBA, Destination::kSystemMemory,
                                                     answers.Callback());
  // Having no runner counts as the current sequence, because SendResult then calls back directly.
  EXPECT_TRUE(request->SendsResultsInCurrentSequence());
  request->set_result_task_runner(result_runner);
  EXPECT_FALSE(request->SendsResultsInCurrentSequence());

  request->SendResult(MakeBitmapResult());
  // The answer is only queued here; it arrives when the environment runs its tasks.
  EXPECT_EQ(answers.count, 0);
  task_environment.RunUntilIdle();
  EXPECT_EQ(answers.count, 1);

  // Destroying an answered request must not post again. The second drain is needed because a stray
  // answer would sit in the queue unnoticed.
  request.reset();
  task_environment.RunUntilIdle();
  EXPECT_EQ(answers.count, 1);
}

TEST(CopyOutputRequestTest, DroppedRequestAnswersOnItsResultRunner) {
  base::test::TaskEnvironment task_environment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  Answers answers;
  auto request = std::make_unique<CopyOutputRequest>(
      Format::I420_PLANES, Destination::kSystemMemory, answers.Callback());
  request->set_result_task_runner(task_environment.CreateMockTimeSequence());
  // The posted task owns both the callback and the empty result, so it can run after the request
  // is gone.
  request.reset();
  EXPECT_EQ(answers.count, 0);
  task_environment.RunUntilIdle();
  EXPECT_EQ(answers.count, 1);
  ASSERT_TRUE(answers.last);
  EXPECT_TRUE(answers.last->IsEmpty());
  EXPECT_EQ(answers.last->format(), Format::I420_PLANES);
}

TEST(CopyOutputRequestTest, OptionalFieldsAndScale) {
  Answers answers;
  CopyOutputRequest request(Format::RGBA, Destination::kSystemMemory, answers.Callback());
  EXPECT_FALSE(request.is_scaled());
  EXPECT_FALSE(request.has_area());
  EXPECT_FALSE(request.has_result_selection());
  EXPECT_FALSE(request.has_source());
  EXPECT_FALSE(request.has_blit_request());

  request.SetScaleRatio(gfx::Vector2d(4, 4), gfx::Vector2d(2, 2));
  EXPECT_TRUE(request.is_scaled());
  // A ratio counts as scaling only when the two vectors differ, so 3/3 and 5/5 leave the size
  // alone although neither vector is (1, 1).
  request.SetScaleRatio(gfx::Vector2d(3, 5), gfx::Vector2d(3, 5));
  EXPECT_FALSE(request.is_scaled());

  const base::UnguessableToken source = base::UnguessableToken::Create();
  request.set_source(source);
  request.set_area(gfx::Rect(1, 2, 3, 4));
  request.set_result_selection(gfx::Rect(0, 0, 2, 2));
  EXPECT_EQ(request.source(), source);
  EXPECT_EQ(request.area(), gfx::Rect(1, 2, 3, 4));
  EXPECT_EQ(request.result_selection(), gfx::Rect(0, 0, 2, 2));
}

}  // namespace
}  // namespace loom
