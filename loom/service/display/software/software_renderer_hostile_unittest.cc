#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/test/task_environment.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"

// Frames a hostile client may send: each is drawn beside a well-behaved client's quad, which
// must still be drawn, while the filter work and the pass backings stay within their bounds.
namespace loom {
namespace {

constexpr int kViewport = 200;
constexpr int64_t kLeastBudget = int64_t{4096} * 4096;
constexpr int64_t kLeastFilterBudget = int64_t{1024} * 1024;
// The root's clip in the quad's space of an unmoved quad, with the renderer's margin.
constexpr int64_t kVisibleArea = int64_t{kViewport + 256} * (kViewport + 256);
// A 100 x 100 pass's backing, rounded up.
constexpr int64_t kPassPixels = 128 * 128;
constexpr uint64_t kHostilePass = 1;
constexpr uint64_t kRootPass = 1000;
const gfx::Rect kGoodRect(150, 150, 50, 50);

AggregatedRenderPassDrawQuad* ShowPass(AggregatedRenderPass* root, uint64_t pass_id,
                                       const gfx::Rect& rect, const TestQuadState& state = {}) {
  AggregatedRenderPassDrawQuad* quad = AddRenderPassQuad(root, rect, pass_id, state);
  quad->filters_scale = gfx::Vector2dF(1, 1);
  return quad;
}

// A 100 x 100 pass of red.
AggregatedRenderPass* AddRedPass(AggregatedRenderPassList* passes, uint64_t id,
                                 const gfx::Size& size = gfx::Size(100, 100)) {
  AggregatedRenderPass* pass = AddRenderPass(passes, id, gfx::Rect(size), gfx::Rect(size));
  AddSolidQuad(pass, gfx::Rect(100, 100), {}, SK_ColorRED);
  return pass;
}

void BlurAndHugeDropShadow(AggregatedRenderPassList* passes) {
  AggregatedRenderPass* pass = AddRedPass(passes, kHostilePass);
  pass->filters.Append(cc::FilterOperation::CreateBlurFilter(1e9f));
  pass->filters.Append(
      cc::FilterOperation::CreateDropShadowFilter(gfx::Point(3000, 3000), 1e9f, SK_ColorBLACK));
}

void BackdropBlur(AggregatedRenderPassList* passes) {
  AggregatedRenderPass* pass = AddRedPass(passes, kHostilePass);
  pass->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(1e9f));
}

void BlurredPassWithQuads(AggregatedRenderPassList* passes, AggregatedRenderPass* root, int quads) {
  AggregatedRenderPass* pass = AddRedPass(passes, kHostilePass);
  pass->filters.Append(cc::FilterOperation::CreateBlurFilter(5.0f));
  // Spread out, each quad still showing all the pass's blur.
  for (int i = 0; i < quads; ++i) {
    gfx::Transform transform;
    transform.Translate(20 + (i % 10) * 3, 20 + (i / 10 % 10) * 3);
    ShowPass(root, kHostilePass, gfx::Rect(100, 100), {.transform = transform});
  }
}

struct HostileCase {
  const char* name;
  // Adds the hostile passes before the root and the quads showing them to the root.
  std::function<void(AggregatedRenderPassList*, AggregatedRenderPass* root)> add;
  int64_t max_filter_pixels;
  int64_t max_pass_pixels;
};

RendererSettings HostileNoBypassSettings() {
  RendererSettings settings;
  settings.disable_render_pass_bypassing = true;
  return settings;
}

class SoftwareRendererHostileTest : public testing::Test {
 protected:
  // Draws the hostile content under the good client's green quad on blue; the device's pixels.
  SkBitmap DrawWithGoodClient(const HostileCase& c, int viewport = kViewport) {
    const gfx::Rect viewport_rect(viewport, viewport);
    AggregatedRenderPassList passes;
    AggregatedRenderPassList root_list;
    AggregatedRenderPass* root = AddRenderPass(&root_list, kRootPass, viewport_rect, viewport_rect);
    AddSolidQuad(root, kGoodRect, {}, SK_ColorGREEN);
    c.add(&passes, root);
    AddSolidQuad(root, viewport_rect, {}, SK_ColorBLUE);
    passes.push_back(std::move(root_list.back()));
    return rig_.Draw(&passes, viewport_rect.size());
  }

  base::test::TaskEnvironment task_environment_;
  SoftwareRendererRig rig_{HostileNoBypassSettings()};
};

TEST_F(SoftwareRendererHostileTest, WorkAndMemoryStayBoundedAndTheGoodClientIsDrawn) {
  const HostileCase kCases[] = {
      {"blur of sigma 1e9 with a huge drop shadow",
       [](AggregatedRenderPassList* passes, AggregatedRenderPass* root) {
         BlurAndHugeDropShadow(passes);
         ShowPass(root, kHostilePass, gfx::Rect(100, 100));
       },
       kVisibleArea, kPassPixels},
      {"backdrop blur of sigma 1e9",
       [](AggregatedRenderPassList* passes, AggregatedRenderPass* root) {
         BackdropBlur(passes);
         ShowPass(root, kHostilePass, gfx::Rect(100, 100));
       },
       100 * 100, kPassPixels},
      {"2,000 quads showing one blurred pass",
       [](AggregatedRenderPassList* passes, AggregatedRenderPass* root) {
         BlurredPassWithQuads(passes, root, 2000);
       },
       kVisibleArea, kPassPixels},
      {"a pass of 65536 x 16384",
       [](AggregatedRenderPassList* passes, AggregatedRenderPass* root) {
         AddRedPass(passes, kHostilePass, gfx::Size(65536, 16384));
         ShowPass(root, kHostilePass, gfx::Rect(100, 100));
       },
       0, 0},
      {"eight passes of 4096 x 4096",
       [](AggregatedRenderPassList* passes, AggregatedRenderPass* root) {
         for (uint64_t id = 1; id <= 8; ++id) {
           AddRedPass(passes, id, gfx::Size(4096, 4096));
           ShowPass(root, id, gfx::Rect(100, 100));
         }
       },
       0, kLeastBudget},
      {"4,000 quads with a backdrop filter",
       [](AggregatedRenderPassList* passes, AggregatedRenderPass* root) {
         AggregatedRenderPass* pass = AddRedPass(passes, kHostilePass);
         pass->backdrop_filters.Append(cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f));
         for (int i = 0; i < 4000; ++i) ShowPass(root, kHostilePass, gfx::Rect(100, 100));
       },
       kLeastFilterBudget, kPassPixels},
  };
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    rig_.NewRenderer();
    const SkBitmap pixels = DrawWithGoodClient(c);
    EXPECT_EQ(pixels.getColor(175, 175), SK_ColorGREEN);
    EXPECT_LE(rig_.renderer().filter_pixels_spent_for_testing(), c.max_filter_pixels);
    EXPECT_LE(rig_.renderer().render_pass_pixels_for_testing(), c.max_pass_pixels);
  }
}

TEST_F(SoftwareRendererHostileTest, PassBeyondTheBudgetHasNoBacking) {
  const HostileCase huge{"", [](AggregatedRenderPassList* passes, AggregatedRenderPass* root) {
                           AddRedPass(passes, kHostilePass, gfx::Size(65536, 16384));
                           ShowPass(root, kHostilePass, gfx::Rect(100, 100));
                         }};
  const SkBitmap pixels = DrawWithGoodClient(huge);
  EXPECT_FALSE(rig_.renderer().HasAllocatedResourcesForTesting(
      AggregatedRenderPassId::FromUnsafeValue(kHostilePass)));
  // The pass draws nothing over the blue.
  EXPECT_EQ(pixels.getColor(50, 50), SK_ColorBLUE);
}

TEST_F(SoftwareRendererHostileTest, HugePassesFirstInTheFrameLeaveTheGoodClientItsPass) {
  // The hostile client's passes come first in draw order and each would take all the budget.
  const HostileCase first{"", [](AggregatedRenderPassList* passes, AggregatedRenderPass* root) {
                            for (uint64_t id = 1; id <= 8; ++id) {
                              AddRedPass(passes, id, gfx::Size(4096, 4096));
                              ShowPass(root, id, gfx::Rect(100, 100));
                            }
                            constexpr uint64_t kGoodPass = 100;
                            AggregatedRenderPass* good = AddRenderPass(
                                passes, kGoodPass, gfx::Rect(50, 50), gfx::Rect(50, 50));
                            AddSolidQuad(good, gfx::Rect(50, 50), {}, SK_ColorWHITE);
                            gfx::Transform transform;
                            transform.Translate(100, 100);
                            ShowPass(root, kGoodPass, gfx::Rect(50, 50), {.transform = transform});
                          }};
  for (int frame = 0; frame < 2; ++frame) {
    const SkBitmap pixels = DrawWithGoodClient(first);
    EXPECT_EQ(pixels.getColor(125, 125), SK_ColorWHITE) << frame;
    EXPECT_LE(rig_.renderer().render_pass_pixels_for_testing(), kLeastBudget);
  }
}

// The frame's caps on pass backings and filters are each client's own: clients that ask for
// all of them, or together for more, come first in the frame and leave a good client, or the
// browser, every one of its filtered cards, however many of them it has.
TEST_F(SoftwareRendererHostileTest, ClientsAtTheirCapsLeaveEachOtherTheirFilteredPasses) {
  constexpr SkColor kCardColor = 0xFFD75FAF;
  constexpr int kCardSide = 10;
  struct Case {
    const char* name;
    std::optional<uint32_t> card_client;
    int cards;
    int clients;
    int passes_each;
    bool filtered;
  };
  const Case kCases[] = {
      {"5 clients x 30 tiny passes", 7, 1, 5, 30, false},
      {"3 clients x 12 filtered passes", 7, 1, 3, 12, true},
      {"the browser's card beside 5 clients x 30 tiny passes", std::nullopt, 1, 5, 30, false},
      {"the browser's card beside 3 clients x 12 filtered passes", std::nullopt, 1, 3, 12, true},
      {"40 cards beside 15 clients x 130 tiny passes", 100, 40, 15, 130, false},
      {"40 filtered cards beside 15 clients x 130 filtered passes", 100, 40, 15, 130, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const HostileCase crowded{
        "", [&c](AggregatedRenderPassList* passes, AggregatedRenderPass* root) {
          // The cards are in front, drawn after the others, in rows of ten from (100, 100).
          for (int i = 0; i < c.cards; ++i) {
            const uint64_t id = 5000 + static_cast<uint64_t>(i);
            AggregatedRenderPass* card = AddRenderPass(passes, id, gfx::Rect(kCardSide, kCardSide),
                                                       gfx::Rect(kCardSide, kCardSide));
            card->client_id = c.card_client;
            card->filters.Append(cc::FilterOperation::CreateBlurFilter(1.0f));
            AddSolidQuad(card, gfx::Rect(kCardSide, kCardSide), {}, kCardColor);
            ShowPass(root, id, gfx::Rect(kCardSide, kCardSide),
                     {.transform = gfx::Transform::MakeTranslation(100 + i % 10 * kCardSide,
                                                                   100 + i / 10 * kCardSide)});
          }
          // Ids clear of the root's and the cards'.
          uint64_t id = 10000;
          for (int client = 0; client < c.clients; ++client) {
            for (int i = 0; i < c.passes_each; ++i, ++id) {
              AggregatedRenderPass* pass = AddRedPass(passes, id, gfx::Size(2, 2));
              pass->client_id = static_cast<uint32_t>(client + 1);
              if (c.filtered) pass->filters.Append(cc::FilterOperation::CreateBlurFilter(1.0f));
              ShowPass(root, id, gfx::Rect(2, 2));
            }
          }
        }};
    rig_.NewRenderer();
    base::test::ScopedTraceRecorder recorder({"loom"});
    const SkBitmap pixels = DrawWithGoodClient(crowded);
    // Only what a client asks past its own limit is refused, and each refusal names it.
    const auto refusals = recorder.FindEvents("DirectRenderer::PassBackingRefused");
    EXPECT_EQ(refusals.size(),
              static_cast<size_t>(
                  c.clients * std::max<int64_t>(
                                  c.passes_each - DirectRenderer::kMostPassBackingsPerClient, 0)));
    for (const auto& event : refusals) {
      const int64_t client =
          base::test::ScopedTraceRecorder::GetIntArg(event, "client").value_or(0);
      EXPECT_TRUE(client >= 1 && client <= c.clients) << client;
    }
    for (int i = 0; i < c.cards; ++i) {
      EXPECT_EQ(pixels.getColor(100 + i % 10 * kCardSide + kCardSide / 2,
                                100 + i / 10 * kCardSide + kCardSide / 2),
                kCardColor)
          << i;
    }
    EXPECT_EQ(pixels.getColor(175, 175), SK_ColorGREEN);
  }
}

// A client nesting more passes of one size than it may have backings loses the innermost: its
// outer passes, and what they draw of their own, are still drawn.
TEST_F(SoftwareRendererHostileTest, PassesBeyondTheLimitAreTheInnermost) {
  constexpr int kChained = DirectRenderer::kMostPassBackingsPerClient + 72;
  const HostileCase nested{"", [](AggregatedRenderPassList* passes, AggregatedRenderPass* root) {
                             for (int i = 0; i < kChained; ++i) {
                               const uint64_t id = kHostilePass + static_cast<uint64_t>(i);
                               AggregatedRenderPass* pass = AddRenderPass(
                                   passes, id, gfx::Rect(100, 100), gfx::Rect(100, 100));
                               pass->client_id = 1;
                               // Each shows its own strip, over the pass it draws.
                               AddSolidQuad(pass, gfx::Rect(0, i % 100, 100, 1), {},
                                            i + 1 == kChained ? SK_ColorWHITE : SK_ColorRED);
                               if (i > 0) ShowPass(pass, id - 1, gfx::Rect(100, 100));
                             }
                             ShowPass(root, kHostilePass + kChained - 1, gfx::Rect(100, 100));
                           }};
  const SkBitmap pixels = DrawWithGoodClient(nested);
  EXPECT_EQ(pixels.getColor(50, (kChained - 1) % 100), SK_ColorWHITE);
  EXPECT_EQ(pixels.getColor(175, 175), SK_ColorGREEN);
}

TEST_F(SoftwareRendererHostileTest, BlurClippedToWhatIsVisibleDrawsAsBefore) {
  // A blur reaching past the viewport draws the same pixels as where it is seen whole.
  const HostileCase blurred{
      "", [](AggregatedRenderPassList* passes, AggregatedRenderPass* root) {
        AggregatedRenderPass* pass = AddRedPass(passes, kHostilePass, gfx::Size(600, 600));
        pass->filters.Append(cc::FilterOperation::CreateBlurFilter(20.0f));
        gfx::Transform transform;
        transform.Translate(130, 130);
        ShowPass(root, kHostilePass, gfx::Rect(600, 600), {.transform = transform});
      }};
  const SkBitmap whole = DrawWithGoodClient(blurred, 4 * kViewport);
  const int64_t whole_spent = rig_.renderer().filter_pixels_spent_for_testing();
  const SkBitmap clipped = DrawWithGoodClient(blurred);
  EXPECT_LT(rig_.renderer().filter_pixels_spent_for_testing(), whole_spent / 2);
  for (int y = 0; y < kViewport; ++y) {
    for (int x = 0; x < kViewport; ++x) {
      ASSERT_EQ(clipped.getColor(x, y), whole.getColor(x, y)) << x << "," << y;
    }
  }
  // The blur is there: red fades into the blue at its edge.
  EXPECT_GT(SkColorGetR(clipped.getColor(140, 190)), SkColorGetR(clipped.getColor(120, 190)));
  EXPECT_GT(SkColorGetR(clipped.getColor(120, 190)), 0u);
}

}  // namespace
}  // namespace loom
