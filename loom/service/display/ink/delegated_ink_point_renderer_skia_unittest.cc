/*
 * Tests the Skia ink renderer from stored points to pixels, then the dispatcher that chooses
 * between it and the platform. A typical renderer test stores points, sets metadata that matches
 * one of them in time and position, calls FinalizePathForDraw and looks at the path, the damage or
 * a small bitmap. That order matters, since metadata is matched against points already stored and
 * the path is built only on finalizing. Other tests cover the pipe, the rejection of bad input and
 * the limit on pointers.
 */
#include "loom/service/display/ink/delegated_ink_point_renderer_skia.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/ink/delegated_ink_dispatcher.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/settings/delegated_ink_features.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/weft/remote.h"

namespace loom {
namespace {

using Verb = SkPathVerb;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kColor = 0xff102030;

// Ms(0) is the null TimeTicks, which the renderer takes as an ordinary time, since it drops only
// infinite ones.
base::TimeTicks Ms(int64_t ms) { return base::TimeTicks() + base::Milliseconds(ms); }

gfx::DelegatedInkPoint Point(float x, float y, int64_t ms, int32_t pointer = 1) {
  return gfx::DelegatedInkPoint(gfx::PointF(x, y), Ms(ms), pointer);
}

// The default area starts at the origin, so it also cuts off the part of a stroke that reaches
// into negative coordinates. The frame time is 5 ms after the timestamp.
std::unique_ptr<gfx::DelegatedInkMetadata> Metadata(const gfx::PointF& point, int64_t ms,
                                                    double diameter = 4,
                                                    const gfx::RectF& area = gfx::RectF(0, 0, 1000,
                                                                                        1000)) {
  return std::make_unique<gfx::DelegatedInkMetadata>(point, diameter, kColor, Ms(ms), area,
                                                     Ms(ms + 5), false);
}

// A canvas over pixels, cleared to transparent.
struct RasterCanvas {
  RasterCanvas() {
    EXPECT_TRUE(bitmap.tryAllocN32Pixels(40, 40));
    canvas = std::make_unique<SkCanvas>(bitmap);
    canvas->clear(SK_ColorTRANSPARENT);
  }

  // Declared before the canvas, so it is destroyed after the canvas that draws into its pixels.
  SkBitmap bitmap;
  std::unique_ptr<SkCanvas> canvas;
};

class DelegatedInkPointRendererSkiaTest : public ::testing::Test {
 protected:
  // Points along y = x, 1 px per ms, every 8 ms from 0.
  void StoreStroke(int count, int32_t pointer = 1) {
    // Three points, for example, end at (16, 16) at 16 ms.
    for (int i = 0; i < count; ++i)
      renderer_.StoreDelegatedInkPoint(Point(i * 8, i * 8, i * 8, pointer));
  }

  // Counts samples from its construction on, so those of earlier tests do not add to the totals.
  base::HistogramTester histograms_;
  DelegatedInkPointRendererSkia renderer_;
};

TEST_F(DelegatedInkPointRendererSkiaTest, PathShapeFollowsThePointCount) {
  struct Case {
    int points;
    std::vector<Verb> verbs;
  };
  // One point leaves the path empty, and six take the polyline branch with one move and five
  // lines.
  const Case cases[] = {
      {1, {}},
      {2, {Verb::kMove, Verb::kLine}},
      {3, {Verb::kMove, Verb::kQuad}},
      {4, {Verb::kMove, Verb::kCubic}},
      {6, {Verb::kMove, Verb::kLine, Verb::kLine, Verb::kLine, Verb::kLine, Verb::kLine}},
  };
  for (const Case& c : cases) {
    // A fresh renderer for each case, because a trail keeps its points and would mix them into the
    // next case.
    DelegatedInkPointRendererSkia renderer;
    for (int i = 0; i < c.points; ++i) renderer.StoreDelegatedInkPoint(Point(i * 8, 0, i * 8));
    // The metadata sits on the first point, so nothing is pruned and every stored point reaches
    // the path.
    renderer.SetDelegatedInkMetadata(Metadata(gfx::PointF(0, 0), 0));
    renderer.FinalizePathForDraw();
    EXPECT_EQ(renderer.path_for_test().verbs(), c.verbs) << c.points;
  }
}

// Each frame's damage joins its own area with the one before, so four calls of FinalizePathForDraw
// are followed in turn.
TEST_F(DelegatedInkPointRendererSkiaTest, DamageCoversStrokeWithinAreaAndTheTrailBefore) {
  StoreStroke(2);
  renderer_.SetDelegatedInkMetadata(Metadata(gfx::PointF(0, 0), 0, /*diameter=*/4));
  // Setting metadata alone changes no damage; that waits for FinalizePathForDraw.
  EXPECT_EQ(renderer_.GetDamageRect(), gfx::Rect());
  // The grown bounds run from -2 to 10 on both axes, and the area cuts their start to 0.
  renderer_.FinalizePathForDraw();
  // The line from (0, 0) to (8, 8), grown by half the diameter, within the area from (0, 0).
  EXPECT_EQ(renderer_.GetDamageRect(), gfx::Rect(0, 0, 10, 10));
  // Without a canvas this just drops the metadata; the damage rectangles stay for the next frame.
  renderer_.DrawDelegatedInkTrail(nullptr);

  // The next frame clips to a smaller area and still includes the previous trail.
  renderer_.StoreDelegatedInkPoint(Point(16, 16, 16));
  // Metadata at 8 ms prunes the point at 0 ms, which leaves (8, 8) and (16, 16) for the path.
  renderer_.SetDelegatedInkMetadata(
      Metadata(gfx::PointF(8, 8), 8, /*diameter=*/4, gfx::RectF(0, 0, 12, 100)));
  renderer_.FinalizePathForDraw();
  // (6, 6) to (18, 18) cut at x = 12, united with the trail before.
  EXPECT_EQ(renderer_.GetDamageRect(), gfx::Rect(0, 0, 12, 18));

  // Fewer than two points: only the previous trail remains, then nothing.
  renderer_.SetDelegatedInkMetadata(Metadata(gfx::PointF(16, 16), 16));
  // Only (16, 16) is left, so the new area is empty and the old slot holds the last one, x from 6
  // to 12 and y from 6 to 18.
  renderer_.FinalizePathForDraw();
  EXPECT_EQ(renderer_.GetDamageRect(), gfx::Rect(6, 6, 6, 12));
  // The metadata was never drawn and is still held, so this call finalizes the same single point
  // and pushes the last area out.
  renderer_.FinalizePathForDraw();
  EXPECT_EQ(renderer_.GetDamageRect(), gfx::Rect());
  // One sample for each FinalizePathForDraw that had metadata, including the two with a single
  // point.
  histograms_.ExpectTotalCount(
      "Renderer.DelegatedInkTrail.LatencyImprovement.Skia.WithoutPrediction", 4);
}

TEST_F(DelegatedInkPointRendererSkiaTest, StrokesOncePerMetadataWithinTheArea) {
  // Along y = x from (4, 4) to (28, 28), 6 wide, clipped at x = 20.
  for (int i = 0; i < 3; ++i) renderer_.StoreDelegatedInkPoint(Point(4 + i * 12, 4 + i * 12, i));
  renderer_.SetDelegatedInkMetadata(Metadata(gfx::PointF(4, 4), 0, 6, gfx::RectF(0, 0, 20, 40)));
  renderer_.FinalizePathForDraw();
  // Three points make one quadratic curve, which is straight here because its control point lies
  // on the line.
  EXPECT_EQ(renderer_.GetPathPointCountForTest(), 3);
  RasterCanvas raster;
  renderer_.DrawDelegatedInkTrail(raster.canvas.get());
  EXPECT_EQ(raster.bitmap.getColor(8, 8), kColor);
  EXPECT_EQ(raster.bitmap.getColor(16, 16), kColor);
  // Round cap past the first point.
  EXPECT_EQ(raster.bitmap.getColor(2, 2), kColor);
  // On the line of the stroke, but right of the clip.
  EXPECT_EQ(raster.bitmap.getColor(24, 24), SK_ColorTRANSPARENT);
  EXPECT_EQ(raster.bitmap.getColor(30, 5), SK_ColorTRANSPARENT);
  // Inside the clip, so it is clear only because the stroke does not come near it.
  EXPECT_EQ(raster.bitmap.getColor(5, 30), SK_ColorTRANSPARENT);
  // The rewound path and the dropped metadata are what keep a second draw from stroking again.
  EXPECT_EQ(renderer_.GetPathPointCountForTest(), 0);
  EXPECT_EQ(renderer_.metadata_for_test(), nullptr);

  // The clip did not outlive the draw, and a second draw has nothing to draw.
  raster.canvas->drawColor(SK_ColorWHITE);
  renderer_.DrawDelegatedInkTrail(raster.canvas.get());
  // Right of the old clip at x = 20, so it would have stayed transparent had the clip remained.
  EXPECT_EQ(raster.bitmap.getColor(30, 30), SK_ColorWHITE);
  EXPECT_EQ(raster.bitmap.getColor(8, 8), SK_ColorWHITE);
}

TEST_F(DelegatedInkPointRendererSkiaTest, NullCanvasDropsMetadataAndKeepsPath) {
  StoreStroke(3);
  renderer_.SetDelegatedInkMetadata(Metadata(gfx::PointF(0, 0), 0));
  renderer_.FinalizePathForDraw();
  renderer_.DrawDelegatedInkTrail(nullptr);
  EXPECT_EQ(renderer_.metadata_for_test(), nullptr);
  // Only a draw into a canvas rewinds the path. The points left here cannot be stroked by a
  // further draw, which returns early without metadata.
  EXPECT_EQ(renderer_.GetPathPointCountForTest(), 3);
}

TEST_F(DelegatedInkPointRendererSkiaTest, MetadataChoosesThePointerWhoseTrailItEnds) {
  StoreStroke(3, /*pointer=*/1);
  // Both pointers have a point at 8 ms, so the time alone does not decide; the position does.
  renderer_.StoreDelegatedInkPoint(Point(500, 500, 8, /*pointer=*/2));
  renderer_.StoreDelegatedInkPoint(Point(510, 500, 16, /*pointer=*/2));
  renderer_.SetDelegatedInkMetadata(Metadata(gfx::PointF(500, 500), 8));
  EXPECT_EQ(renderer_.pointer_id_for_test(), 2);
  renderer_.FinalizePathForDraw();
  EXPECT_EQ(renderer_.path_for_test().points(), (std::vector<SkPoint>{{500, 500}, {510, 500}}));
  // The points of pointer 1 older than the metadata are gone.
  EXPECT_EQ(renderer_.trails_for_test().at(1).points().size(), 2u);

  // Matching no stored point: no pointer, nothing to draw.
  renderer_.SetDelegatedInkMetadata(Metadata(gfx::PointF(300, 300), 8));
  // Both trails hold a point at 8 ms, but neither has it at (300, 300), so the earlier choice of
  // pointer 2 is cleared.
  EXPECT_EQ(renderer_.pointer_id_for_test(), std::nullopt);
  renderer_.FinalizePathForDraw();
  EXPECT_TRUE(renderer_.path_for_test().isEmpty());
}

TEST_F(DelegatedInkPointRendererSkiaTest, DrawnPredictionsExtendTheTrail) {
  // Both feature lists are in place before a point is stored, because a trail reads the predictor
  // type and the drawn arm when it is constructed.
  base::test::ScopedFeatureList predictor;
  predictor.InitAndEnableFeatureWithParameters(features::kInkPredictor,
                                               {{"predictor", features::kPredictorLinear1}});
  base::test::ScopedFeatureList arm;
  arm.InitAndEnableFeatureWithParameters(features::kDrawPredictedInkPoint, {{"arm", "1"}});
  DelegatedInkPointRendererSkia renderer;
  // The stroke moves by (8, 4) in 8 ms, so a first-order prediction adds (6, 3) per 6 ms: (16, 8)
  // leads to (22, 11) and then (28, 14).
  for (int i = 0; i < 3; ++i) renderer.StoreDelegatedInkPoint(Point(i * 8, i * 4, i * 8));
  // This prunes the point at 0 ms from the path, but the predictor has already seen it, since it
  // is fed as points arrive.
  renderer.SetDelegatedInkMetadata(Metadata(gfx::PointF(8, 4), 8));
  renderer.FinalizePathForDraw();
  // Two filtered points, then arm 1: 6 and 12 ms past the last one.
  EXPECT_EQ(renderer.path_for_test().points(),
            (std::vector<SkPoint>{{8, 4}, {16, 8}, {22, 11}, {28, 14}}));
}

TEST_F(DelegatedInkPointRendererSkiaTest, WithoutMetadataPredictionsReset) {
  StoreStroke(5);
  renderer_.SetDelegatedInkMetadata(Metadata(gfx::PointF(0, 0), 0));
  renderer_.FinalizePathForDraw();
  // Shows that finalizing filled the metrics, so that the empty list further down proves a reset.
  EXPECT_GT(renderer_.trails_for_test().at(1).metrics_handler_for_testing(0).real_events().size(),
            0u);
  RasterCanvas raster;
  renderer_.DrawDelegatedInkTrail(raster.canvas.get());
  // The draw dropped the metadata, so this call takes the branch that resets each trail's
  // predictors and metrics.
  renderer_.FinalizePathForDraw();
  EXPECT_TRUE(
      renderer_.trails_for_test().at(1).metrics_handler_for_testing(0).real_events().empty());
  EXPECT_TRUE(renderer_.path_for_test().isEmpty());
}

TEST_F(DelegatedInkPointRendererSkiaTest, PointsArriveOverThePipeAndANewPipeStartsAfresh) {
  base::test::TaskEnvironment task_environment;
  weft::Remote<gfx::wire::DelegatedInkPointRenderer> first;
  renderer_.InitMessagePipeline(first.BindNewPipeAndPassReceiver());
  first->StoreDelegatedInkPoint(Point(0, 0, 0));
  first->StoreDelegatedInkPoint(Point(8, 8, 8));
  // Calls on the remote arrive asynchronously, so the loop has to run before the trails are
  // checked.
  task_environment.RunUntilIdle();
  ASSERT_EQ(renderer_.trails_for_test().size(), 1u);
  renderer_.SetDelegatedInkMetadata(Metadata(gfx::PointF(0, 0), 0));
  ASSERT_EQ(renderer_.pointer_id_for_test(), 1);

  weft::Remote<gfx::wire::DelegatedInkPointRenderer> second;
  renderer_.InitMessagePipeline(second.BindNewPipeAndPassReceiver());
  task_environment.RunUntilIdle();
  // The renderer dropped its end of the first pipe, and the remote learns of it once the loop has
  // run.
  EXPECT_FALSE(first.is_connected());
  EXPECT_EQ(renderer_.metadata_for_test(), nullptr);
  EXPECT_TRUE(renderer_.trails_for_test().empty());
  // The chosen pointer outlives its trail; only later metadata changes it.
  EXPECT_EQ(renderer_.pointer_id_for_test(), 1);
  second->StoreDelegatedInkPoint(Point(16, 16, 16, /*pointer=*/2));
  task_environment.RunUntilIdle();
  EXPECT_EQ(renderer_.trails_for_test().size(), 1u);
  EXPECT_TRUE(renderer_.trails_for_test().contains(2));
}

TEST_F(DelegatedInkPointRendererSkiaTest, BadPointsAndMetadataAreDropped) {
  // One bad coordinate is enough. The last two points have a finite position and fail on their
  // infinite timestamp alone.
  const gfx::DelegatedInkPoint bad_points[] = {
      gfx::DelegatedInkPoint(gfx::PointF(kNaN, 1), Ms(1), 1),
      gfx::DelegatedInkPoint(gfx::PointF(1, kInf), Ms(1), 1),
      gfx::DelegatedInkPoint(gfx::PointF(-kInf, kNaN), Ms(1), 1),
      gfx::DelegatedInkPoint(gfx::PointF(1, 1), base::TimeTicks::Max(), 1),
      gfx::DelegatedInkPoint(gfx::PointF(1, 1), base::TimeTicks::Min(), 1),
  };
  for (const gfx::DelegatedInkPoint& point : bad_points) {
    renderer_.StoreDelegatedInkPoint(point);
    // A refused point returns before its trail is looked up, so not even an empty trail is left.
    EXPECT_TRUE(renderer_.trails_for_test().empty()) << point.ToString();
  }

  StoreStroke(3);
  std::unique_ptr<gfx::DelegatedInkMetadata> bad_metadata[] = {
      Metadata(gfx::PointF(kNaN, 0), 0),
      Metadata(gfx::PointF(0, kInf), 0),
      Metadata(gfx::PointF(0, 0), 0, /*diameter=*/kNaN),
      Metadata(gfx::PointF(0, 0), 0, /*diameter=*/kInf),
      Metadata(gfx::PointF(0, 0), 0, 4, gfx::RectF(0, 0, kInf, 10)),
      Metadata(gfx::PointF(0, 0), 0, 4, gfx::RectF(kNaN, 0, 10, 10)),
      std::make_unique<gfx::DelegatedInkMetadata>(gfx::PointF(0, 0), 4, kColor,
                                                  base::TimeTicks::Max(), gfx::RectF(0, 0, 10, 10),
                                                  Ms(0), false),
      nullptr,
  };
  for (std::unique_ptr<gfx::DelegatedInkMetadata>& metadata : bad_metadata) {
    // Usable metadata goes in first, so a null afterwards shows that the bad one cleared it rather
    // than being ignored.
    renderer_.SetDelegatedInkMetadata(Metadata(gfx::PointF(0, 0), 0));
    renderer_.SetDelegatedInkMetadata(std::move(metadata));
    EXPECT_EQ(renderer_.metadata_for_test(), nullptr);
    renderer_.FinalizePathForDraw();
    EXPECT_TRUE(renderer_.path_for_test().isEmpty());
  }
}

TEST_F(DelegatedInkPointRendererSkiaTest, PointsForTooManyPointersAreDropped) {
  // Pointers 0 to 16 make 17, one more than the limit of 16.
  for (int32_t pointer = 0;
       pointer <= static_cast<int32_t>(DelegatedInkPointRendererBase::kMaximumTrails); ++pointer) {
    renderer_.StoreDelegatedInkPoint(Point(1, 1, 1, pointer));
  }
  EXPECT_EQ(renderer_.trails_for_test().size(), DelegatedInkPointRendererBase::kMaximumTrails);
  // Known pointers still add points.
  renderer_.StoreDelegatedInkPoint(Point(2, 2, 2, 0));
  EXPECT_EQ(renderer_.trails_for_test().at(0).points().size(), 2u);
}

TEST(DelegatedInkDispatcherTest, PlatformPathOnlyWhereSupportedAndEnabled) {
  struct Case {
    bool supported;
    bool feature;
    bool use_skia;
  };
  // Support and feature are both needed for the platform path, so one of the four combinations
  // takes it.
  const Case cases[] = {
      {true, true, false}, {true, false, true}, {false, true, true}, {false, false, true}};
  for (const Case& c : cases) {
    // Set up before the dispatcher, which reads the feature once, in its constructor.
    base::test::ScopedFeatureList features;
    if (c.feature)
      features.InitAndEnableFeature(features::kUsePlatformDelegatedInk);
    else
      features.InitAndDisableFeature(features::kUsePlatformDelegatedInk);
    DelegatedInkDispatcher dispatcher(c.supported);
    EXPECT_EQ(dispatcher.use_skia(), c.use_skia);
    dispatcher.SetDelegatedInkMetadata(Metadata(gfx::PointF(1, 2), 3));
    std::unique_ptr<gfx::DelegatedInkMetadata> taken = dispatcher.TakeMetadataForPlatform();
    if (c.use_skia) {
      EXPECT_EQ(taken, nullptr);
      ASSERT_NE(dispatcher.GetInkRenderer(), nullptr);
      EXPECT_NE(dispatcher.GetInkRenderer()->metadata_for_test(), nullptr);
    } else {
      ASSERT_NE(taken, nullptr);
      EXPECT_EQ(taken->point(), gfx::PointF(1, 2));
      // The first take emptied the slot, so metadata is handed to the platform once.
      EXPECT_EQ(dispatcher.TakeMetadataForPlatform(), nullptr);
      EXPECT_EQ(dispatcher.GetInkRenderer(), nullptr);
    }
  }
}

TEST(DelegatedInkDispatcherTest, RendererForTest) {
  DelegatedInkDispatcher dispatcher(false);
  auto renderer = std::make_unique<DelegatedInkPointRendererSkia>();
  // Ownership moves to the dispatcher, so the raw pointer is kept to recognise the renderer by.
  DelegatedInkPointRendererSkia* raw = renderer.get();
  dispatcher.SetInkRendererForTest(std::move(renderer));
  EXPECT_EQ(dispatcher.GetInkRenderer(), raw);
}

}  // namespace
}  // namespace loom
