/*
 * Checks the rectangles and distances that filter lists report, with expected values worked out by
 * hand from the three-sigma reach and the shadow offset. Most tests map one rectangle forward and,
 * where direction matters, in reverse. Others cover which kinds count as moving pixels, extreme or
 * invalid parameters, and the defaults and equality of a single operation.
 */
#include "platform/cc/paint/filter_operations.h"

#include <limits>

#include "gtest/gtest.h"
#include "platform/cc/paint/paint_filters.h"

namespace cc {
namespace {

// Makes a new object on each call, so two live results are never the same filter in an identity
// comparison.
sk_sp<PaintFilter> SomeFilter() { return sk_make_sp<OffsetPaintFilter>(1.f, 2.f, nullptr); }

FilterOperations Filters(std::vector<FilterOperation> operations) {
  return FilterOperations(std::move(operations));
}

TEST(FilterOperationsTest, BlurGrowsByThreeSigmaEitherWay) {
  FilterOperations blur = Filters({FilterOperation::CreateBlurFilter(2.f)});
  gfx::Rect rect(10, 20, 30, 40);
  // A reach of 3 * 2 = 6 moves each edge out, so each side grows by 12.
  EXPECT_EQ(blur.MapRect(rect, gfx::Transform()), gfx::Rect(4, 14, 42, 52));
  EXPECT_EQ(blur.MapRectReverse(rect, gfx::Transform()), gfx::Rect(4, 14, 42, 52));
  EXPECT_FLOAT_EQ(blur.MaximumPixelMovement(), 6.f);

  // The radius is given in the filters' space; a 2x / 0.5x scale stretches it per axis.
  EXPECT_EQ(blur.MapRect(rect, gfx::Transform::MakeScale(2, 0.5f)), gfx::Rect(-2, 17, 54, 46));
  // Fractional reach rounds outward.
  EXPECT_EQ(Filters({FilterOperation::CreateBlurFilter(0.5f)}).MapRect(rect, gfx::Transform()),
            gfx::Rect(8, 18, 34, 44));
}

TEST(FilterOperationsTest, DropShadowAddsAnOffsetBlurredCopy) {
  FilterOperations shadow =
      Filters({FilterOperation::CreateDropShadowFilter(gfx::Point(10, -5), 1.f, 0xFF000000)});
  gfx::Rect rect(0, 0, 20, 20);
  // Shadow: (0,0,20,20) outset by 3 and moved by (10,-5) = (7,-8,26,26); united with the rect.
  EXPECT_EQ(shadow.MapRect(rect, gfx::Transform()), gfx::Rect(0, -8, 33, 28));
  // Input that reaches the rect: from the opposite offset.
  EXPECT_EQ(shadow.MapRectReverse(rect, gfx::Transform()), gfx::Rect(-13, 0, 33, 28));
  // The blur reaches 3 and the longer offset axis adds 10.
  EXPECT_FLOAT_EQ(shadow.MaximumPixelMovement(), 13.f);

  // The offset goes through the matrix as well.
  EXPECT_EQ(shadow.MapRect(rect, gfx::Transform::MakeScale(2)), gfx::Rect(0, -16, 46, 36));
}

TEST(FilterOperationsTest, OperationsApplyInOrderAndReverseInReverse) {
  FilterOperations filters =
      Filters({FilterOperation::CreateDropShadowFilter(gfx::Point(10, 0), 0.f, 0),
               FilterOperation::CreateBlurFilter(1.f)});
  gfx::Rect rect(0, 0, 10, 10);
  // The shadow widens the rectangle to (0,0,20,10), then the blur adds 3 on every side.
  EXPECT_EQ(filters.MapRect(rect, gfx::Transform()), gfx::Rect(-3, -3, 26, 16));
  // The blur is undone first, giving (-3,-3,16,16); the shadow then adds the same rectangle moved
  // 10 to the left.
  EXPECT_EQ(filters.MapRectReverse(rect, gfx::Transform()), gfx::Rect(-13, -3, 26, 16));
  EXPECT_FLOAT_EQ(filters.MaximumPixelMovement(), 13.f);
}

TEST(FilterOperationsTest, WhichFiltersMovePixels) {
  EXPECT_FALSE(FilterOperations().HasFilterThatMovesPixels());
  EXPECT_TRUE(FilterOperations().IsEmpty());

  FilterOperations colour = Filters({FilterOperation(FilterOperation::GRAYSCALE, 0.5f),
                                     FilterOperation(FilterOperation::OPACITY, 0.5f),
                                     FilterOperation(FilterOperation::COLOR_MATRIX, 0)});
  EXPECT_FALSE(colour.HasFilterThatMovesPixels());
  EXPECT_EQ(colour.MaximumPixelMovement(), 0.f);
  EXPECT_EQ(colour.MapRect(gfx::Rect(1, 2, 3, 4), gfx::Transform()), gfx::Rect(1, 2, 3, 4));
  EXPECT_FALSE(colour.HasReferenceFilter());

  EXPECT_TRUE(Filters({FilterOperation::CreateZoomFilter(2.f, 5)}).HasFilterThatMovesPixels());
  // Zero deviation spreads nothing, yet the kind alone decides the answer.
  EXPECT_TRUE(Filters({FilterOperation::CreateBlurFilter(0)}).HasFilterThatMovesPixels());

  // The type still counts as a reference, but with no filter behind it no pixels move.
  FilterOperations empty_reference = Filters({FilterOperation::CreateReferenceFilter(nullptr)});
  EXPECT_TRUE(empty_reference.HasReferenceFilter());
  EXPECT_FALSE(empty_reference.HasFilterThatMovesPixels());

  FilterOperations reference =
      Filters({FilterOperation::CreateReferenceFilter(SomeFilter())});
  EXPECT_TRUE(reference.HasFilterThatMovesPixels());
  EXPECT_EQ(reference.MaximumPixelMovement(), FilterOperations::kReferenceFilterMaxPixelMovement);
}

TEST(FilterOperationsTest, ClientValuesNeverOverflow) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  gfx::Rect rect(0, 0, 10, 10);

  // A negative deviation counts as no reach, so the rectangle comes back unchanged.
  EXPECT_EQ(Filters({FilterOperation::CreateBlurFilter(-4.f)}).MapRect(rect, gfx::Transform()),
            rect);
  EXPECT_EQ(Filters({FilterOperation::CreateBlurFilter(nan)}).MapRect(rect, gfx::Transform()),
            rect);
  gfx::Rect huge =
      Filters({FilterOperation::CreateBlurFilter(inf)}).MapRect(rect, gfx::Transform());
  // The left edge goes to minus infinity and is clamped to the lowest int. The right edge clamps
  // to the highest, and the distance between them is more than an int can hold.
  EXPECT_EQ(huge.x(), std::numeric_limits<int>::min());
  EXPECT_EQ(huge.width(), std::numeric_limits<int>::max());  // the size saturates

  // The lowest int as an offset would overflow if negated as an int, and the huge deviation pushes
  // the edges far beyond the int range.
  gfx::Point far(std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
  FilterOperations shadow = Filters({FilterOperation::CreateDropShadowFilter(far, 1e30f, 0)});
  EXPECT_FALSE(shadow.MapRect(rect, gfx::Transform()).IsEmpty());
  // The blur alone reaches about 3e30, which dwarfs the offset.
  EXPECT_GT(shadow.MaximumPixelMovement(), 1e30f);
}

TEST(FilterOperationTest, DefaultsAndCopies) {
  FilterOperation op;
  EXPECT_EQ(op.type(), FilterOperation::GRAYSCALE);
  EXPECT_EQ(op.amount(), 0.f);
  EXPECT_EQ(op.blur_tile_mode(), FilterOperation::TileMode::kDecal);
  // Index 0 is the red diagonal entry, 4 the red row's offset, and 18 the alpha diagonal entry
  // (row 3, column 3).
  EXPECT_EQ(op.matrix()[0], 1.f);
  EXPECT_EQ(op.matrix()[4], 0.f);
  EXPECT_EQ(op.matrix()[18], 1.f);

  auto filter = SomeFilter();
  FilterOperation reference = FilterOperation::CreateReferenceFilter(filter);
  FilterOperation copy = reference;
  EXPECT_EQ(copy, reference);
  // Copying shares the filter object and does not clone it, which is why the copy compares equal.
  EXPECT_EQ(copy.image_filter().get(), filter.get());
  // The new filter has the same parameters but is another object, so equality fails. Only the copy
  // changes; the original keeps its filter.
  copy.set_image_filter(SomeFilter());
  EXPECT_FALSE(copy == reference);
}

}  // namespace
}  // namespace cc
