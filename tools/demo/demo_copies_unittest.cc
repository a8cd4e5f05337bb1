#include "tools/demo/demo_copies.h"

#include <vector>

#include "gtest/gtest.h"

namespace loom::demo {
namespace {

Image ImageOf(int width) {
  Image image;
  image.size = gfx::Size(width, 1);
  image.pixels.assign(static_cast<size_t>(width), 0xFF000000u);
  return image;
}

// A copy given up and asked for again: the first one's late result must not answer the second,
// which would read it while its own result overwrites it.
TEST(PendingCopiesTest, AGivenUpCopysLateResultReachesNoNewerRequest) {
  PendingCopies copies;
  std::vector<int> first;
  std::vector<int> second;
  const uint64_t given_up =
      copies.Add([&](const Image& image) { first.push_back(image.size.width()); });
  EXPECT_EQ(copies.TakeUnsent(), std::vector<uint64_t>{given_up});
  copies.Cancel(given_up);
  const uint64_t next =
      copies.Add([&](const Image& image) { second.push_back(image.size.width()); });
  EXPECT_TRUE(copies.has_unsent());
  EXPECT_EQ(copies.TakeUnsent(), std::vector<uint64_t>{next});
  EXPECT_FALSE(copies.has_unsent());

  copies.Answer(given_up, ImageOf(1));
  EXPECT_TRUE(first.empty());
  EXPECT_TRUE(second.empty());
  copies.Answer(next, ImageOf(2));
  copies.Answer(next, ImageOf(3));
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<int>{2});
}

// Requests that wait together each get their own result, in whatever order the results come,
// and one cancelled before its frame went is not sent.
TEST(PendingCopiesTest, EachResultAnswersItsOwnRequest) {
  PendingCopies copies;
  std::vector<int> answers[3];
  uint64_t ids[3];
  for (int i = 0; i < 3; ++i) {
    ids[i] =
        copies.Add([&answers, i](const Image& image) { answers[i].push_back(image.size.width()); });
  }
  copies.Cancel(ids[1]);
  EXPECT_EQ(copies.TakeUnsent(), (std::vector<uint64_t>{ids[0], ids[2]}));
  copies.Answer(ids[2], ImageOf(20));
  copies.Answer(ids[0], ImageOf(10));
  EXPECT_EQ(answers[0], std::vector<int>{10});
  EXPECT_TRUE(answers[1].empty());
  EXPECT_EQ(answers[2], std::vector<int>{20});
}

}  // namespace
}  // namespace loom::demo
