// A client asking more than its share of the display, drawn by the real aggregator and shown by
// the software renderer, the Skia renderer on a real Skia output surface and the GL renderer on
// the context a display gets: in every presented frame its area shows one of its frames whole,
// the newest or the one it was last drawn with, while the client beside it shows its newest;
// and the three outputs show the same pixels.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/aggregation/resolved_frame_data.h"
#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/resources/display_resource_provider_null.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/unguessable_token.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "testing/display/software_renderer_rig.h"
#include "testing/display_embedder/channels_near.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/display_embedder/skia_display_rig.h"
#include "testing/frame/client_pass_builders.h"
#include "testing/surfaces/fake_surface_client.h"
#include "testing/surfaces/recording_surface_manager_delegate.h"

namespace loom {
namespace kept_drawing_outputs_test {
namespace {

constexpr gfx::Size kDisplaySize(112, 64);
constexpr gfx::Size kPageSize(48, 48);
const gfx::Rect kToolbar(0, 0, 112, 8);
const gfx::Rect kGoodArea(gfx::Point(4, 12), kPageSize);
const gfx::Rect kGreedyArea(gfx::Point(60, 12), kPageSize);
constexpr int kGoodHeaderHeight = 12;
// The greedy client's blurred pass reaches this far past its page on every side, so that the
// blur's fading edge lies outside what is shown.
constexpr int kBlurMargin = 16;
constexpr int kFrames = 10;

constexpr SkColor kBrowserColor = SkColorSetRGB(0x30, 0x30, 0x30);
constexpr SkColor kToolbarColor = SkColorSetRGB(0x50, 0x50, 0x90);
SkColor GoodHeaderColor(int frame) { return SkColorSetRGB(20 + 10 * frame, 200, 60); }
SkColor GoodBodyColor(int frame) { return SkColorSetRGB(40, 120, 20 + 12 * frame); }
// Far enough apart that a frame's colour is never taken for another's.
SkColor GreedyColor(int frame) { return SkColorSetRGB(230, 8 + 16 * frame, 250 - 16 * frame); }

using client_pass_builders::AddPass;
using client_pass_builders::AddPassQuad;
using client_pass_builders::AddSolidQuad;
using client_pass_builders::AddState;

CompositorFrame NewFrame() {
  CompositorFrame frame;
  frame.metadata.device_scale_factor = 1.f;
  frame.metadata.begin_frame_ack = BeginFrameAck::CreateManualAckWithDamage();
  return frame;
}

// A page of two quads, a header over a body, in colours of its frame.
CompositorFrame GoodFrame(int frame_number) {
  CompositorFrame frame = NewFrame();
  CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPageSize));
  AddState(root, gfx::Rect(kPageSize));
  AddSolidQuad(root, gfx::Rect(kPageSize.width(), kGoodHeaderHeight),
               GoodHeaderColor(frame_number));
  AddSolidQuad(
      root,
      gfx::Rect(0, kGoodHeaderHeight, kPageSize.width(), kPageSize.height() - kGoodHeaderHeight),
      GoodBodyColor(frame_number));
  return frame;
}

// The root pass of a page, with 288 tiles of `color` over its top half.
CompositorRenderPass* AddTiledRoot(CompositorFrame& frame, SkColor color) {
  CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPageSize));
  AddState(root, gfx::Rect(kPageSize));
  for (int y = 0; y < kPageSize.height() / 2; y += 2) {
    for (int x = 0; x < kPageSize.width(); x += 2) AddSolidQuad(root, gfx::Rect(x, y, 2, 2), color);
  }
  return root;
}

// A page all of its frame's colour, costly to draw: 288 tiles over its top half and, clipped to
// its bottom half, a pass larger than the page, blurred, that draws a pass of its own. Each part
// alone shows where it lies, so that a part left undrawn or drawn from another frame shows.
CompositorFrame GreedyFrame(int frame_number) {
  const SkColor color = GreedyColor(frame_number);
  const gfx::Rect blurred_rect(kPageSize.width() + 2 * kBlurMargin,
                               kPageSize.height() + 2 * kBlurMargin);
  CompositorFrame frame = NewFrame();
  CompositorRenderPass* inner = AddPass(frame, 3, blurred_rect);
  AddState(inner, blurred_rect);
  AddSolidQuad(inner, blurred_rect, color);
  CompositorRenderPass* blurred = AddPass(frame, 2, blurred_rect);
  blurred->filters.Append(cc::FilterOperation::CreateBlurFilter(2.f));
  AddState(blurred, blurred_rect);
  AddPassQuad(blurred, blurred_rect, 3);

  CompositorRenderPass* root = AddTiledRoot(frame, color);
  const int half = kPageSize.height() / 2;
  AddState(root, blurred_rect, gfx::Transform::MakeTranslation(-kBlurMargin, -kBlurMargin),
           gfx::Rect(0, half, kPageSize.width(), kPageSize.height() - half));
  AddPassQuad(root, blurred_rect, 2);
  return frame;
}

// The page of GreedyFrame, over whose bottom half six passes each show a square with a band
// across, each filtered its own way, every filter reaching past its square: drawn ahead, their
// filters are applied in passes of their own, and a result placed or cut otherwise than where
// the quad drawing the pass applies them shows.
CompositorFrame FilteredFrame(int frame_number) {
  CompositorFrame frame = NewFrame();
  CompositorRenderPass* root = AddTiledRoot(frame, GreedyColor(frame_number));
  const gfx::Rect square(10, 10);
  struct Filtered {
    std::vector<cc::FilterOperation> operations;
    gfx::Vector2dF scale = gfx::Vector2dF(1.f, 1.f);
    gfx::PointF origin;
  };
  const Filtered filtered[] = {
      {{cc::FilterOperation::CreateBlurFilter(1.5f)}},
      {{cc::FilterOperation::CreateDropShadowFilter(gfx::Point(2, 3), 1.f, SK_ColorBLACK)}},
      {{cc::FilterOperation(cc::FilterOperation::GRAYSCALE, 1.f)}},
      {{cc::FilterOperation::CreateBlurFilter(0.75f)}, gfx::Vector2dF(2.f, 2.f), gfx::PointF(3, 3)},
      {{cc::FilterOperation(cc::FilterOperation::OPACITY, 0.5f)}},
      {{cc::FilterOperation(cc::FilterOperation::INVERT, 1.f),
        cc::FilterOperation::CreateDropShadowFilter(gfx::Point(-2, 1), 0.5f, SK_ColorWHITE)}},
  };
  for (size_t i = 0; i < std::size(filtered); ++i) {
    const uint64_t id = 10 + i;
    CompositorRenderPass* pass = AddPass(frame, id, square);
    for (const cc::FilterOperation& operation : filtered[i].operations)
      pass->filters.Append(operation);
    AddState(pass, square);
    AddSolidQuad(pass, gfx::Rect(0, 3, 10, 3), SK_ColorWHITE);
    AddSolidQuad(pass, square, GreedyColor(frame_number));
    AddState(root, square,
             gfx::Transform::MakeTranslation(3 + static_cast<int>(i % 3) * 16,
                                             26 + static_cast<int>(i / 3) * 11));
    AddPassQuad(root, square, id);
    auto* quad = static_cast<CompositorRenderPassDrawQuad*>(root->quad_list.back());
    quad->filters_scale = filtered[i].scale;
    quad->filters_origin = filtered[i].origin;
  }
  // The passes before the root pass, which draws them.
  std::rotate(frame.render_pass_list.begin(), frame.render_pass_list.begin() + 1,
              frame.render_pass_list.end());
  return frame;
}

// The page of GreedyFrame's top half under layers whose order shows: translucent colours, one
// multiplying and one screening what lies under it, and a translucent pass of its own. Its root
// pass alone costs more than the client's share, so it is drawn ahead a part at a time.
CompositorFrame LayeredFrame(int frame_number) {
  CompositorFrame frame = NewFrame();
  const gfx::Rect band(kPageSize.width(), 12);
  CompositorRenderPass* inner = AddPass(frame, 2, band);
  AddState(inner, band);
  AddSolidQuad(inner, band, SkColorSetARGB(200, 40, 220, 90));
  CompositorRenderPass* root = AddTiledRoot(frame, GreedyColor(frame_number));
  const SkBlendMode modes[] = {SkBlendMode::kSrcOver, SkBlendMode::kMultiply, SkBlendMode::kSrcOver,
                               SkBlendMode::kScreen};
  for (int layer = 0; layer < 8; ++layer) {
    SharedQuadState* state = AddState(root, gfx::Rect(kPageSize));
    state->are_contents_opaque = false;
    state->blend_mode = modes[layer % 4];
    for (int y = 0; y < kPageSize.height(); y += 4) {
      AddSolidQuad(root, gfx::Rect(layer, y, kPageSize.width() - 2 * layer, 4),
                   SkColorSetARGB(120, 30 * layer, 250 - 25 * layer, 90));
    }
    if (layer == 4) {
      SharedQuadState* shown = AddState(root, band, gfx::Transform::MakeTranslation(0, layer * 3));
      shown->opacity = 0.7f;
      AddPassQuad(root, band, 2);
    }
  }
  return frame;
}

// How the browser lays the greedy client's surface over its background.
struct Look {
  const char* name;
  float opacity;
  SkBlendMode blend_mode;
};

// The browser's surface over the good client's and the greedy client's, each of a client of
// its own, under a real surface manager and the display's aggregator.
class Scene {
 public:
  // Room for all at first.
  Scene(bool merge_clients, const Look& greedy_look,
        CompositorFrame (*greedy_frame)(int) = &GreedyFrame)
      : merge_clients_(merge_clients), greedy_look_(greedy_look), greedy_frame_(greedy_frame) {
    aggregator_.OverrideCostCapacityForTesting(int64_t{1} << 40);
  }

  // Submits every client's frame `frame_number`, the greedy one's only if it `greedy_sends`, and
  // aggregates them.
  AggregatedFrame Aggregate(int frame_number, bool greedy_sends = true) {
    Submit(good_, GoodFrame(frame_number));
    if (greedy_sends) {
      greedy_frame_of_index_[next_frame_index_] = frame_number;
      Submit(greedy_, greedy_frame_(frame_number));
    }
    Submit(browser_, BrowserFrame());
    return aggregator_.Aggregate(browser_id_, base::TimeTicks::Now(), gfx::OVERLAY_TRANSFORM_NONE,
                                 gfx::Rect(), /*display_trace_id=*/1);
  }

  // Fixes the capacity at what the good client asks and two fifths of what the greedy one
  // does: the greedy one is drawn about every two and a half frames.
  void LimitGreedyClient() {
    const int64_t good = aggregator_.GetLatestFrameData(good_id_)->demand();
    const int64_t greedy = aggregator_.GetLatestFrameData(greedy_id_)->demand();
    ASSERT_GT(greedy, 0);
    aggregator_.OverrideCostCapacityForTesting(good + greedy * 2 / 5);
  }

  void SetKeptDrawingQuery(base::RepeatingCallback<bool(AggregatedRenderPassId)> query) {
    aggregator_.SetKeptDrawingQuery(std::move(query));
  }

  // The frame the greedy client's active frame is: one sent while its drawing was spread waits.
  int GreedyActive() const { return greedy_frame_of_index_.at(greedy_->GetActiveFrameIndex()); }

  KeptDrawing KeptOf(bool greedy) {
    return aggregator_.GetLatestFrameData(greedy ? greedy_id_ : good_id_)->kept_drawing();
  }

 private:
  SurfaceId MakeId(const FrameSinkId& sink) {
    return SurfaceId(sink, LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
  }

  Surface* CreateSurface(FakeSurfaceClient& client, const SurfaceId& id, const gfx::Size& size) {
    return manager_.CreateSurface(client.GetWeakPtr(), SurfaceInfo(id, 1.f, size)).surface;
  }

  void Submit(Surface* surface, CompositorFrame frame) {
    ASSERT_NE(
        surface->QueueFrame(std::move(frame), next_frame_index_++, base::ScopedClosureRunner()),
        Surface::QueueFrameResult::kRejected);
  }

  CompositorFrame BrowserFrame() {
    CompositorFrame frame = NewFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kDisplaySize));
    root->has_transparent_background = false;
    AddState(root, kToolbar);
    AddSolidQuad(root, kToolbar, kToolbarColor);
    for (const auto& [id, area] : {std::pair{good_id_, kGoodArea}, {greedy_id_, kGreedyArea}}) {
      SharedQuadState* state = AddState(root, gfx::Rect(area.size()),
                                        gfx::Transform::MakeTranslation(area.x(), area.y()));
      if (id == greedy_id_) {
        state->opacity = greedy_look_.opacity;
        state->blend_mode = greedy_look_.blend_mode;
        state->are_contents_opaque = greedy_look_.opacity == 1.f;
      }
      auto* quad = root->CreateAndAppendDrawQuad<SurfaceDrawQuad>();
      quad->SetNew(root->shared_quad_state_list.back(), gfx::Rect(area.size()),
                   gfx::Rect(area.size()), SurfaceRange(id), SK_ColorWHITE, false);
      quad->allow_merge = merge_clients_;
    }
    AddState(root, gfx::Rect(kDisplaySize));
    AddSolidQuad(root, gfx::Rect(kDisplaySize), kBrowserColor);
    return frame;
  }

  const bool merge_clients_;
  const Look greedy_look_;
  CompositorFrame (*const greedy_frame_)(int);
  RecordingSurfaceManagerDelegate delegate_;
  FakeSurfaceClient browser_client_;
  FakeSurfaceClient good_client_;
  FakeSurfaceClient greedy_client_;
  SurfaceManager manager_{&delegate_, std::nullopt, nullptr};
  DisplayResourceProviderNull provider_;
  SurfaceAggregator aggregator_{&manager_, &provider_, /*aggregate_only_damaged=*/false,
                                /*needs_surface_damage_rect_list=*/false};
  const SurfaceId browser_id_ = MakeId(FrameSinkId(1, 1));
  const SurfaceId good_id_ = MakeId(FrameSinkId(2, 1));
  const SurfaceId greedy_id_ = MakeId(FrameSinkId(3, 1));
  Surface* browser_ = CreateSurface(browser_client_, browser_id_, kDisplaySize);
  Surface* good_ = CreateSurface(good_client_, good_id_, kPageSize);
  Surface* greedy_ = CreateSurface(greedy_client_, greedy_id_, kPageSize);
  uint64_t next_frame_index_ = 2;
  std::map<uint64_t, int> greedy_frame_of_index_;
};

// An output's pixels, top row first.
struct Pixels {
  const char* output;
  std::vector<SkColor> colors;

  SkColor At(int x, int y) const {
    return colors[static_cast<size_t>(y) * kDisplaySize.width() + static_cast<size_t>(x)];
  }
};

Pixels FromBitmap(const char* output, const SkBitmap& bitmap) {
  Pixels pixels{output, {}};
  for (int y = 0; y < kDisplaySize.height(); ++y) {
    for (int x = 0; x < kDisplaySize.width(); ++x) pixels.colors.push_back(bitmap.getColor(x, y));
  }
  return pixels;
}

Pixels FromRGBA(const char* output, const std::vector<RGBA>& rgba) {
  Pixels pixels{output, {}};
  for (const RGBA& p : rgba) pixels.colors.push_back(SkColorSetARGB(p[3], p[0], p[1], p[2]));
  return pixels;
}

// The colour of (x, y) where the good client shows its frame `good_frame` and the greedy one
// its frame `greedy_frame`.
SkColor ExpectedAt(int x, int y, int good_frame, int greedy_frame) {
  if (kToolbar.Contains(x, y)) return kToolbarColor;
  if (kGoodArea.Contains(x, y)) {
    return y < kGoodArea.y() + kGoodHeaderHeight ? GoodHeaderColor(good_frame)
                                                 : GoodBodyColor(good_frame);
  }
  if (kGreedyArea.Contains(x, y)) return GreedyColor(greedy_frame);
  return kBrowserColor;
}

// The greedy client's frame of `color`, or what else it is.
std::string Describe(SkColor color) {
  for (int frame = 0; frame < kFrames; ++frame) {
    if (color == GreedyColor(frame)) return "frame " + std::to_string(frame);
  }
  if (color == kBrowserColor) return "the browser's background";
  if (color == SK_ColorWHITE) return "white";
  if (SkColorGetA(color) == 0) return "transparent";
  std::ostringstream hex;
  hex << "0x" << std::hex << color;
  return hex.str();
}

// `color` laid over `under` as `look` says.
SkColor Composite(const Look& look, SkColor color, SkColor under) {
  const auto channel = [&](int shift) {
    const float c = static_cast<float>((color >> shift) & 0xff);
    const float u = static_cast<float>((under >> shift) & 0xff);
    const float blended = look.blend_mode == SkBlendMode::kMultiply ? c * u / 255.f : c;
    return static_cast<uint8_t>(std::lround(look.opacity * blended + (1.f - look.opacity) * u));
  };
  return SkColorSetRGB(channel(16), channel(8), channel(0));
}

// Flat colours laid over flat colours round only when blended.
int Tolerance(const Look& look) {
  return look.opacity == 1.f && look.blend_mode == SkBlendMode::kSrcOver ? 0 : 1;
}

// Whether `pixels` show the browser, the good client's frame `good_frame` and the greedy
// client's frame `greedy_frame` laid over the browser as `look` says, each whole; else what they
// show wrong, and every colour of the greedy client's area. Blended, a colour may round either
// way.
testing::AssertionResult ShowsFrames(const Pixels& pixels, const Look& look, int good_frame,
                                     int greedy_frame) {
  const int tolerance = Tolerance(look);
  int wrong_browser = 0;
  int wrong_good = 0;
  int wrong_greedy = 0;
  std::map<SkColor, int> greedy_colors;
  for (int y = 0; y < kDisplaySize.height(); ++y) {
    for (int x = 0; x < kDisplaySize.width(); ++x) {
      const bool greedy = kGreedyArea.Contains(x, y);
      SkColor expected = ExpectedAt(x, y, good_frame, greedy_frame);
      if (greedy) expected = Composite(look, expected, kBrowserColor);
      const bool wrong = !ChannelsNear(pixels.At(x, y), expected, greedy ? tolerance : 0);
      if (greedy) {
        ++greedy_colors[pixels.At(x, y)];
        wrong_greedy += wrong;
      } else {
        (kGoodArea.Contains(x, y) ? wrong_good : wrong_browser) += wrong;
      }
    }
  }
  if (!wrong_browser && !wrong_good && !wrong_greedy) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << pixels.output << ": " << wrong_browser << " pixels of the browser and " << wrong_good
          << " of the good client's frame " << good_frame
          << " are wrong; the greedy client's area, to show its frame " << greedy_frame
          << ", shows";
  const char* separator = " ";
  for (const auto& [color, count] : greedy_colors) {
    failure << separator << Describe(color) << " in " << count << " pixels";
    separator = ", ";
  }
  return failure;
}

// How many pixels of `actual` in `area` differ from `expected` by more than `tolerance` in a
// channel; the first few are reported.
int CountDifferences(const Pixels& actual, const Pixels& expected, int tolerance = 0,
                     const gfx::Rect& area = gfx::Rect(kDisplaySize)) {
  int differences = 0;
  for (int y = area.y(); y < area.bottom(); ++y) {
    for (int x = area.x(); x < area.right(); ++x) {
      if (ChannelsNear(actual.At(x, y), expected.At(x, y), tolerance)) continue;
      if (++differences <= 3) {
        ADD_FAILURE() << actual.output << " at (" << x << ", " << y
                      << "): " << Describe(actual.At(x, y)) << " against " << expected.output
                      << "'s " << Describe(expected.At(x, y));
      }
    }
  }
  return differences;
}

AggregatedRenderPassList CopyOf(const AggregatedRenderPassList& passes) {
  AggregatedRenderPassList copy;
  for (const auto& pass : passes) copy.push_back(pass->DeepCopy());
  return copy;
}

class KeptDrawingOutputsTest : public GLRendererGLTest {
 protected:
  // Draws `frame` on every output: each shows the good client's `frame_number` and the greedy
  // client's `greedy_drawn` as `look`, and all show the same.
  void DrawsTheSameOnEveryOutput(const AggregatedFrame& frame, SoftwareRendererRig& software,
                                 SkiaDisplayRig& skia, const Look& look, int frame_number,
                                 int greedy_drawn);
  void ShowsWhatItShowsDrawnWhole(CompositorFrame (*greedy_frame)(int),
                                  const std::function<void(const AggregatedFrame&)>& look);
};

void KeptDrawingOutputsTest::DrawsTheSameOnEveryOutput(const AggregatedFrame& frame,
                                                       SoftwareRendererRig& software,
                                                       SkiaDisplayRig& skia, const Look& look,
                                                       int frame_number, int greedy_drawn) {
  AggregatedRenderPassList software_passes = CopyOf(frame.render_passes);
  software.DrawAndSwap(&software_passes, kDisplaySize);
  const Pixels by_software = FromBitmap("software", software.output().ReadPixels());
  AggregatedRenderPassList skia_passes = CopyOf(frame.render_passes);
  const Pixels by_skia = FromBitmap("Skia", skia.DrawAndRead(&skia_passes, kDisplaySize));
  AggregatedRenderPassList gl_passes = CopyOf(frame.render_passes);
  DrawPasses(&gl_passes, kDisplaySize);
  renderer_->SwapBuffers({});
  EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  const Pixels by_gl = FromRGBA("GL", OutputPixels(kDisplaySize));
  for (const Pixels* pixels : {&by_software, &by_skia, &by_gl})
    EXPECT_TRUE(ShowsFrames(*pixels, look, frame_number, greedy_drawn));
  // Flat colours and the inside of a blur of one colour leave no rounding to differ in but the
  // blending's.
  const int tolerance = Tolerance(look);
  EXPECT_EQ(CountDifferences(by_skia, by_software, tolerance), 0);
  EXPECT_EQ(CountDifferences(by_gl, by_software, tolerance), 0);
}

// Whether every renderer holds the pass's drawing.
bool AllKeep(const DirectRenderer* a, const DirectRenderer* b, const DirectRenderer* c,
             AggregatedRenderPassId id) {
  return a->HasKeptDrawing(id) && b->HasKeptDrawing(id) && c->HasKeptDrawing(id);
}

// Laid over the browser translucently or by a blend mode, the greedy client's kept drawing is
// blended again each frame it is held: it must hold the client's pixels alone, not the browser's
// under them.
TEST_P(KeptDrawingOutputsTest, AClientBeyondItsShareIsShownWholeInEveryFrameOfEveryOutput) {
  struct Case {
    Look look;
    bool merge_clients;
    bool told;
  };
  const Look opaque{"opaque", 1.f, SkBlendMode::kSrcOver};
  const Look half{"at half opacity", 0.5f, SkBlendMode::kSrcOver};
  const Look multiplied{"multiplied", 1.f, SkBlendMode::kMultiply};
  const Case cases[] = {
      {opaque, false, false},    {opaque, true, false},     {opaque, false, true},
      {opaque, true, true},      {half, false, true},       {half, true, false},
      {multiplied, false, true}, {multiplied, true, false},
  };
  for (const auto& [look, merge_clients, told] : cases) {
    SCOPED_TRACE(look.name);
    SCOPED_TRACE(merge_clients ? "clients merged into the browser's pass" : "clients in passes");
    // Told, the aggregator sends a held pass empty, the renderers' drawing shown again.
    SCOPED_TRACE(told ? "the renderers tell what they keep" : "held passes carry their quads");
    // Each case a display of its own, holding no drawing of the case before.
    MakeRenderer();
    SkiaDisplayRig skia;
    ASSERT_TRUE(skia.made());
    skia.UseOrigin(origin());
    SoftwareRendererRig software;
    Scene scene(merge_clients, look);
    if (told) {
      scene.SetKeptDrawingQuery(base::BindRepeating(
          &AllKeep, base::Unretained(static_cast<const DirectRenderer*>(&software.renderer())),
          base::Unretained(static_cast<const DirectRenderer*>(&skia.renderer())),
          base::Unretained(static_cast<const DirectRenderer*>(renderer_.get()))));
    }
    // The first frame is drawn with room for all; then the greedy client is beyond its share.
    // The frame it was last drawn with, which a held frame shows again.
    int greedy_drawn = 0;
    int holds = 0;
    int redraws = 0;
    // A drawing of 2.5 shares is spread over three frames or four.
    for (int frame_number = 0; frame_number < kFrames + 4; ++frame_number) {
      SCOPED_TRACE(testing::Message() << "frame " << frame_number);
      const AggregatedFrame frame = scene.Aggregate(frame_number);
      if (frame_number == 0) {
        ASSERT_NO_FATAL_FAILURE(scene.LimitGreedyClient());
      }
      EXPECT_EQ(scene.KeptOf(/*greedy=*/false), KeptDrawing::kNone);
      const KeptDrawing kept = scene.KeptOf(/*greedy=*/true);
      if (kept != KeptDrawing::kHold) greedy_drawn = scene.GreedyActive();
      holds += kept == KeptDrawing::kHold;
      redraws += kept == KeptDrawing::kRedraw;

      DrawsTheSameOnEveryOutput(frame, software, skia, look, frame_number, greedy_drawn);
    }
    // The greedy client was held, and drawn again after a hold, several times each.
    EXPECT_GE(holds, 3);
    EXPECT_GE(redraws, 3);
  }
}

// A greedy client that stops sending frames is drawn once more, where its last frame waited,
// and is then shown as kept on every output in every frame, not drawn again.
TEST_P(KeptDrawingOutputsTest, AGreedyClientThatStopsIsShownAsKeptOnEveryOutput) {
  const Look opaque{"opaque", 1.f, SkBlendMode::kSrcOver};
  MakeRenderer();
  SkiaDisplayRig skia;
  ASSERT_TRUE(skia.made());
  skia.UseOrigin(origin());
  SoftwareRendererRig software;
  Scene scene(/*merge_clients=*/false, opaque);
  scene.SetKeptDrawingQuery(base::BindRepeating(
      &AllKeep, base::Unretained(static_cast<const DirectRenderer*>(&software.renderer())),
      base::Unretained(static_cast<const DirectRenderer*>(&skia.renderer())),
      base::Unretained(static_cast<const DirectRenderer*>(renderer_.get()))));
  constexpr int kLastGreedyFrame = 3;
  int greedy_drawn = 0;
  int draws_of_last = 0;
  for (int frame_number = 0; frame_number < 2 * kFrames; ++frame_number) {
    SCOPED_TRACE(testing::Message() << "frame " << frame_number);
    const AggregatedFrame frame = scene.Aggregate(frame_number, frame_number <= kLastGreedyFrame);
    if (frame_number == 0) {
      ASSERT_NO_FATAL_FAILURE(scene.LimitGreedyClient());
    }
    const KeptDrawing kept = scene.KeptOf(/*greedy=*/true);
    if (kept != KeptDrawing::kHold) greedy_drawn = scene.GreedyActive();
    draws_of_last += kept == KeptDrawing::kRedraw && greedy_drawn == kLastGreedyFrame;

    DrawsTheSameOnEveryOutput(frame, software, skia, opaque, frame_number, greedy_drawn);
  }
  EXPECT_EQ(greedy_drawn, kLastGreedyFrame);
  EXPECT_EQ(draws_of_last, 1);
}

// Frames of a greedy client made by `greedy_frame`, drawn on every output with room for all and
// then limited: each output shows each greedy frame exactly as it showed it drawn whole, the
// three outputs each compared with themselves. `look` sees every limited frame.
void KeptDrawingOutputsTest::ShowsWhatItShowsDrawnWhole(
    CompositorFrame (*greedy_frame)(int), const std::function<void(const AggregatedFrame&)>& look) {
  const Look opaque{"opaque", 1.f, SkBlendMode::kSrcOver};
  // The three outputs' pixels of each frame, and the greedy client's frame they show.
  using Check = std::function<void(int greedy_frame, const AggregatedFrame& frame,
                                   const std::array<Pixels, 3>& pixels)>;
  const auto draw_frames = [&](bool limited, const Check& check) {
    // Each run a display of its own, holding no drawing of the run before.
    MakeRenderer();
    SkiaDisplayRig skia;
    ASSERT_TRUE(skia.made());
    skia.UseOrigin(origin());
    SoftwareRendererRig software;
    Scene scene(/*merge_clients=*/false, opaque, greedy_frame);
    scene.SetKeptDrawingQuery(base::BindRepeating(
        &AllKeep, base::Unretained(static_cast<const DirectRenderer*>(&software.renderer())),
        base::Unretained(static_cast<const DirectRenderer*>(&skia.renderer())),
        base::Unretained(static_cast<const DirectRenderer*>(renderer_.get()))));
    int greedy_drawn = 0;
    for (int frame_number = 0; frame_number < kFrames; ++frame_number) {
      SCOPED_TRACE(testing::Message() << "frame " << frame_number);
      const AggregatedFrame frame = scene.Aggregate(frame_number);
      if (limited && frame_number == 0) {
        ASSERT_NO_FATAL_FAILURE(scene.LimitGreedyClient());
      }
      if (scene.KeptOf(/*greedy=*/true) != KeptDrawing::kHold) greedy_drawn = scene.GreedyActive();
      AggregatedRenderPassList software_passes = CopyOf(frame.render_passes);
      software.DrawAndSwap(&software_passes, kDisplaySize);
      AggregatedRenderPassList skia_passes = CopyOf(frame.render_passes);
      AggregatedRenderPassList gl_passes = CopyOf(frame.render_passes);
      DrawPasses(&gl_passes, kDisplaySize);
      renderer_->SwapBuffers({});
      EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
      check(greedy_drawn, frame,
            {FromBitmap("software", software.output().ReadPixels()),
             FromBitmap("Skia", skia.DrawAndRead(&skia_passes, kDisplaySize)),
             FromRGBA("GL", OutputPixels(kDisplaySize))});
    }
  };

  // With room for all, every frame is drawn as sent.
  std::map<int, std::array<Pixels, 3>> drawn_whole;
  draw_frames(/*limited=*/false,
              [&](int greedy_frame, const AggregatedFrame&, const std::array<Pixels, 3>& pixels) {
                drawn_whole.emplace(greedy_frame, pixels);
              });
  draw_frames(/*limited=*/true, [&](int greedy_frame, const AggregatedFrame& frame,
                                    const std::array<Pixels, 3>& pixels) {
    look(frame);
    const auto whole = drawn_whole.find(greedy_frame);
    ASSERT_NE(whole, drawn_whole.end());
    for (size_t o = 0; o < 3; ++o)
      EXPECT_EQ(CountDifferences(pixels[o], whole->second[o], 0, kGreedyArea), 0);
  });
}

// Drawn ahead, a client's filtered passes show on every output what they show drawn in one
// frame: a filter applied ahead lands where, and reaches as far as, the filter applied by the
// quad drawing the pass.
TEST_P(KeptDrawingOutputsTest, FiltersAppliedAheadShowWhatTheyShowAppliedWhereDrawn) {
  int filtered_ahead = 0;
  ShowsWhatItShowsDrawnWhole(&FilteredFrame, [&](const AggregatedFrame& frame) {
    std::map<AggregatedRenderPassId, const AggregatedRenderPass*> passes;
    for (const auto& pass : frame.render_passes) {
      passes[pass->id] = pass.get();
      if (!pass->cache_render_pass || pass->quad_list.size() != 1 ||
          pass->quad_list.front()->material != DrawQuad::Material::kAggregatedRenderPass) {
        continue;
      }
      const auto* quad = AggregatedRenderPassDrawQuad::MaterialCast(pass->quad_list.front());
      filtered_ahead += !passes.at(quad->render_pass_id)->filters.IsEmpty();
    }
  });
  // Each of the six passes at least twice.
  EXPECT_GE(filtered_ahead, 12);
}

// A root pass drawn ahead in parts, each over what the parts before drew, shows on every output
// what it shows drawn in one frame, with its blend modes, translucency and pass.
TEST_P(KeptDrawingOutputsTest, ARootPassDrawnInPartsShowsWhatItShowsDrawnWhole) {
  int continued = 0;
  ShowsWhatItShowsDrawnWhole(&LayeredFrame, [&](const AggregatedFrame& frame) {
    for (const auto& pass : frame.render_passes) continued += pass->continues_kept_drawing;
  });
  EXPECT_GE(continued, 2);
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(KeptDrawingOutputsTest);

}  // namespace
}  // namespace kept_drawing_outputs_test
}  // namespace loom
