/*
 * Checks that a client's frames are read on one sequence, shared by everyone who asks while
 * somebody holds it and distinct from another client's, and that no sequence is handed out where
 * there is no thread pool.
 */
#include "loom/service/frame_sinks/large_frame_reading.h"

#include <memory>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"

namespace loom {
namespace {

TEST(ClientReadingSequencesTest, OneSequencePerClientForAsLongAsItIsHeld) {
  base::test::TaskEnvironment task_environment;
  ClientReadingSequences sequences;
  std::shared_ptr<const ClientReadingSequences::Sequence> first = sequences.For(1);
  std::shared_ptr<const ClientReadingSequences::Sequence> again = sequences.For(1);
  std::shared_ptr<const ClientReadingSequences::Sequence> other = sequences.For(2);
  ASSERT_TRUE(first && other);
  EXPECT_EQ(first, again);
  EXPECT_NE(first->get(), other->get());

  // Once every sink and bundle of the client is gone, it is forgotten.
  const std::weak_ptr<const ClientReadingSequences::Sequence> gone = first;
  // `first` and `again` own the same sequence, so both have to let go before `gone` can expire.
  first.reset();
  again.reset();
  std::shared_ptr<const ClientReadingSequences::Sequence> next = sequences.For(1);
  EXPECT_TRUE(gone.expired());
  EXPECT_TRUE(next);
}

TEST(ClientReadingSequencesTest, WithoutAThreadPoolFramesAreReadWhereTheyArrive) {
  ClientReadingSequences sequences;
  EXPECT_EQ(sequences.For(1), nullptr);
}

}  // namespace
}  // namespace loom
