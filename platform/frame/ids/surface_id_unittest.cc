/*
 * Tests the ids that combine a frame sink with a local surface id, along with the bundle id and
 * the surface info built around them. The surface ids made by the helper share one embed token, so
 * differences in age come from the frame sink and the sequence numbers alone.
 */
#include "platform/frame/ids/surface_id.h"

#include <gtest/gtest.h>

#include "platform/frame/ids/frame_sink_bundle_id.h"
#include "platform/frame/ids/surface_info.h"

namespace loom {
namespace {

const base::UnguessableToken kIdToken = *base::UnguessableToken::Deserialize(0, 1);

SurfaceId Id(uint32_t client, uint32_t sink, uint32_t parent, uint32_t child) {
  return SurfaceId(FrameSinkId(client, sink), LocalSurfaceId(parent, child, kIdToken));
}

TEST(FrameSinkIdTest, ValidityOrderAndText) {
  EXPECT_FALSE(FrameSinkId().is_valid());
  // One non-zero number is enough; only the pair (0, 0) is invalid.
  EXPECT_TRUE(FrameSinkId(0, 5).is_valid());
  EXPECT_TRUE(FrameSinkId(5, 0).is_valid());
  // The client id decides before the sink id is looked at, so sink 9 of client 1 precedes sink 0
  // of client 2.
  EXPECT_LT(FrameSinkId(1, 9), FrameSinkId(2, 0));
  EXPECT_LT(FrameSinkId(2, 0), FrameSinkId(2, 1));
  // As a signed number 0x80000000 would be negative and sort first.
  EXPECT_LT(FrameSinkId(1, 0), FrameSinkId(0x80000000u, 0));
  EXPECT_EQ(FrameSinkId(1, 0xFFFFFFFFu).ToString(), "FrameSinkId(1, 4294967295)");

  EXPECT_FALSE(FrameSinkBundleId().is_valid());
  EXPECT_LT(FrameSinkBundleId(1, 9), FrameSinkBundleId(2, 0));
}

TEST(SurfaceIdTest, Validity) {
  EXPECT_FALSE(SurfaceId().is_valid());
  EXPECT_TRUE(Id(1, 1, 1, 1).is_valid());
  // Each half is spoiled in turn while the other stays valid: first the frame sink, then the
  // parent number.
  EXPECT_FALSE(Id(0, 0, 1, 1).is_valid());
  EXPECT_FALSE(Id(1, 1, 0, 1).is_valid());
}

TEST(SurfaceIdTest, NewerThanNeedsTheSameFrameSink) {
  const struct {
    SurfaceId id;
    SurfaceId other;
    bool newer;
    bool same_or_newer;
  } kCases[] = {
      {Id(1, 1, 2, 1), Id(1, 1, 1, 1), true, true},
      {Id(1, 1, 1, 1), Id(1, 1, 1, 1), false, true},
      {Id(1, 1, 1, 1), Id(1, 1, 1, 2), false, false},
      {Id(1, 2, 2, 1), Id(1, 1, 1, 1), false, false},
      {Id(2, 1, 2, 1), Id(1, 1, 1, 1), false, false},
  };
  // In the last two rows the parent number grows from 1 to 2, yet a different sink or a different
  // client makes the ids unrelated, so both answers are false.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id.ToString() + " vs " + c.other.ToString());
    EXPECT_EQ(c.id.IsNewerThan(c.other), c.newer);
    EXPECT_EQ(c.id.IsSameOrNewerThan(c.other), c.same_or_newer);
  }
}

TEST(SurfaceIdTest, OrderIsFrameSinkThenLocalId) {
  // The larger sequence numbers don't matter here, as the sink id is compared first.
  EXPECT_LT(Id(1, 1, 9, 9), Id(1, 2, 1, 1));
  EXPECT_LT(Id(1, 2, 1, 1), Id(1, 2, 1, 2));
  // Both have the frame sink (0, 0), so the local ids decide, and the all-zero one comes first.
  EXPECT_LT(SurfaceId(), Id(0, 0, 1, 1));
}

TEST(SurfaceIdTest, ToString) {
  EXPECT_EQ(Id(1, 2, 3, 4).ToString(),
            "SurfaceId(FrameSinkId(1, 2), LocalSurfaceId(3, 4, "
            "00000000000000000000000000000001))");
}

TEST(SurfaceInfoTest, ValidityAndText) {
  const SurfaceId id = Id(1, 2, 3, 4);
  EXPECT_TRUE(SurfaceInfo(id, 2.f, gfx::Size(10, 20)).is_valid());
  EXPECT_FALSE(SurfaceInfo(id, 0.f, gfx::Size(10, 20)).is_valid());
  // A size with one zero side is already empty.
  EXPECT_FALSE(SurfaceInfo(id, 1.f, gfx::Size(0, 10)).is_valid());
  EXPECT_FALSE(SurfaceInfo(SurfaceId(), 1.f, gfx::Size(10, 10)).is_valid());
  // The scale is only compared against 0.
  EXPECT_TRUE(SurfaceInfo(id, std::nanf(""), gfx::Size(10, 10)).is_valid());
  // The scale prints without trailing zeros.
  EXPECT_EQ(SurfaceInfo(id, 1.5f, gfx::Size(10, 20)).ToString(),
            "SurfaceInfo(" + id.ToString() + ", 1.5, 10x20)");
}

}  // namespace
}  // namespace loom
