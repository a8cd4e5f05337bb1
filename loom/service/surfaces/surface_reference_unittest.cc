/*
 * Checks the difference of two child sets whose ids interleave, overlap and run out at different
 * points, then of two empty sets, and checks the text form.
 */
#include "loom/service/surfaces/surface_reference.h"

#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace loom {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The static token makes calls with the same number return equal ids. With a fresh token for each
// call, the shared id 4 below would count as both removed and added.
SurfaceId Id(uint32_t client_id) {
  static const base::UnguessableToken token = base::UnguessableToken::Create();
  return SurfaceId(FrameSinkId(client_id, 1), LocalSurfaceId(1, 1, token));
}

TEST(SurfaceReferenceTest, DifferenceAddsNewChildrenAndRemovesOldOnesInIdOrder) {
  const SurfaceId parent = Id(1);
  std::vector<SurfaceReference> to_add;
  std::vector<SurfaceReference> to_remove;
  // 4 is in both sets and gives no reference; 7 is reached after the old set has run out.
  GetSurfaceReferenceDifference(parent, {Id(2), Id(4), Id(6)}, {Id(3), Id(4), Id(5), Id(7)},
                                &to_add, &to_remove);
  EXPECT_THAT(to_add, ElementsAre(SurfaceReference(parent, Id(3)), SurfaceReference(parent, Id(5)),
                                  SurfaceReference(parent, Id(7))));
  EXPECT_THAT(to_remove,
              ElementsAre(SurfaceReference(parent, Id(2)), SurfaceReference(parent, Id(6))));
}

TEST(SurfaceReferenceTest, DifferenceOfEmptySetsIsEmpty) {
  std::vector<SurfaceReference> to_add;
  std::vector<SurfaceReference> to_remove;
  GetSurfaceReferenceDifference(Id(1), {}, {}, &to_add, &to_remove);
  EXPECT_THAT(to_add, IsEmpty());
  EXPECT_THAT(to_remove, IsEmpty());
}

TEST(SurfaceReferenceTest, TextNamesParentThenChild) {
  EXPECT_EQ(SurfaceReference(Id(1), Id(2)).ToString(),
            "SurfaceReference(" + Id(1).ToString() + ", " + Id(2).ToString() + ")");
}

}  // namespace
}  // namespace loom
