#include "tools/demo/demo_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gfx/geometry/rect_f.h"
#include "testing/gpu/vulkan_test_support.h"
#include "tools/demo/demo_capture.h"
#include "tools/demo/demo_scene.h"

namespace loom::demo {
namespace {

// Within `tolerance` steps per channel of `expected`.
testing::AssertionResult ColorNear(SkColor actual, SkColor expected, int tolerance = 1) {
  for (int shift : {0, 8, 16, 24}) {
    if (std::abs(static_cast<int>((actual >> shift) & 0xFF) -
                 static_cast<int>((expected >> shift) & 0xFF)) > tolerance) {
      return testing::AssertionFailure() << std::hex << "0x" << actual << " is not 0x" << expected;
    }
  }
  return testing::AssertionSuccess();
}

// Limited-range BT.709 of an opaque colour.
struct Yuv {
  double y, u, v;
};
Yuv Bt709(double r, double g, double b) {
  const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return {16 + 219 * luma / 255, 128 + 224 * (b - luma) / 1.8556 / 255,
          128 + 224 * (r - luma) / 1.5748 / 255};
}

// What a display's pixels give in BT.709: luma per pixel, chroma per 2x2 block.
struct Bt709Planes {
  explicit Bt709Planes(const Image& display) {
    const int width = display.size.width();
    const int height = display.size.height();
    for (int row = 0; row < height; ++row) {
      for (int x = 0; x < width; ++x) {
        const SkColor color = display.ColorAt(x, row);
        y.push_back(Bt709(SkColorGetR(color), SkColorGetG(color), SkColorGetB(color)).y);
      }
    }
    for (int row = 0; row < height; row += 2) {
      for (int x = 0; x < width; x += 2) {
        double r = 0, g = 0, b = 0;
        for (int i = 0; i < 4; ++i) {
          const SkColor color = display.ColorAt(x + i % 2, row + i / 2);
          r += SkColorGetR(color) / 4.0;
          g += SkColorGetG(color) / 4.0;
          b += SkColorGetB(color) / 4.0;
        }
        const Yuv block = Bt709(r, g, b);
        u.push_back(block.u);
        v.push_back(block.v);
      }
    }
  }

  // Whether `actual` is more than two levels beyond what `plane` holds at `at` and its
  // neighbours. A client shown as it was last drawn, when the display is behind with it, differs
  // from one drawn in place along its edges, by the filtering of its kept drawing; flat areas must
  // match.
  static bool Off(const std::vector<double>& plane, int width, const gfx::Point& at, double actual,
                  double* worst) {
    const int height = static_cast<int>(plane.size()) / width;
    double least = 255;
    double most = 0;
    for (int row = std::max(at.y() - 1, 0); row <= std::min(at.y() + 1, height - 1); ++row) {
      for (int x = std::max(at.x() - 1, 0); x <= std::min(at.x() + 1, width - 1); ++x) {
        least = std::min(least, plane[static_cast<size_t>(row) * width + x]);
        most = std::max(most, plane[static_cast<size_t>(row) * width + x]);
      }
    }
    const double error = std::max({least - actual, actual - most, 0.0});
    *worst = std::max(*worst, error);
    return error > 2;
  }

  std::vector<double> y, u, v;
};

SkColor HalfDarker(SkColor color) {
  const auto half = [](uint8_t channel) { return static_cast<uint8_t>((channel + 1) / 2); };
  return SkColorSetARGB(255, half(SkColorGetR(color)), half(SkColorGetG(color)),
                        half(SkColorGetB(color)));
}

TEST(DemoRunTest, ThreeClientsForSixtyFramesEndToEnd) {
  DemoOptions options;
  options.display_size = gfx::Size(240, 160);
  options.clients = 3;
  options.frames = 60;
  const DemoReport report = RunDemo(options);
  ASSERT_TRUE(report.completed);

  ASSERT_EQ(report.clients.size(), 3u);
  for (const ClientStats& client : report.clients) {
    // The quota and one frame that lends nothing.
    EXPECT_EQ(client.frames_submitted, options.frames + 1);
    EXPECT_EQ(client.acks, client.frames_submitted);
    EXPECT_EQ(client.presentations, client.frames_submitted);
    EXPECT_EQ(client.resources_lent, options.frames);
    EXPECT_EQ(client.resources_missing, 0);
    EXPECT_EQ(client.resources_returned_twice, 0);
  }
  EXPECT_GT(report.frames_drawn, 0);

  const Image& image = report.last_frame;
  ASSERT_EQ(image.size, options.display_size);
  const SceneLayout layout(options.display_size, options.clients);
  const gfx::Size cell = layout.cell_size;
  const auto at = [&](int client, float x, float y) {
    const gfx::Rect rect = layout.CellOf(client);
    return image.ColorAt(rect.x() + static_cast<int>(x * cell.width()),
                         rect.y() + static_cast<int>(y * cell.height()));
  };
  // Backgrounds, where nothing covers them.
  EXPECT_TRUE(ColorNear(at(2, 0.9f, 0.2f), BackgroundColor(2)));
  EXPECT_TRUE(ColorNear(at(0, 0.9f, 0.2f), BackgroundColor(0)));
  // The shared bitmap's top-left square.
  const gfx::Rect texture = TextureRect(cell);
  const gfx::Rect cell0 = layout.CellOf(0);
  EXPECT_TRUE(ColorNear(image.ColorAt(cell0.x() + texture.x() + 2, cell0.y() + texture.y() + 2),
                        kCheckerColors[0]));
  // The translucent band halves the background.
  EXPECT_TRUE(ColorNear(at(2, 0.75f, 0.9f), HalfDarker(BackgroundColor(2))));
  // The embedded client's background shows, at half size, inside the embedding client's cell.
  EXPECT_TRUE(ColorNear(at(kEmbeddingClient, 0.95f, 0.35f), BackgroundColor(kEmbeddedClient)));
  // Outside the clients' cells the browser's own frame shows.
  EXPECT_TRUE(ColorNear(at(3, 0.5f, 0.5f), SkColorSetARGB(255, 32, 32, 36)));
  // The window kept the frame the final copy was taken of.
  EXPECT_EQ(image.pixels, report.final_frame.pixels);
}

// Two clients of 60 frames, each running its shared-element transition.
DemoOptions TransitionRunOptions() {
  DemoOptions options;
  options.display_size = gfx::Size(240, 160);
  options.clients = 2;
  options.frames = 60;
  options.transition = true;
  return options;
}

TEST(DemoRunTest, ClientsRunASharedElementTransition) {
  const DemoOptions options = TransitionRunOptions();
  const DemoReport report = RunDemo(options);
  ASSERT_TRUE(report.completed);

  for (const ClientStats& client : report.clients) {
    // The save, then the animation, each acknowledged once.
    EXPECT_EQ(client.finished_directives, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(client.resources_missing, 0);
    // A frame replaced before a draw reached it (a slow machine, or a frame the transition held
    // back) reports a failed presentation; most must still be shown.
    EXPECT_GT(client.presentations, 0);
    EXPECT_LE(client.failed_presentations * 4, client.presentations);
  }

  // The transition has ended: the new background, and the card in its new place.
  const Image& image = report.last_frame;
  const SceneLayout layout(options.display_size, options.clients);
  const gfx::Rect cell = layout.CellOf(kEmbeddedClient);
  const gfx::Size size = layout.cell_size;
  EXPECT_TRUE(
      ColorNear(image.ColorAt(cell.x() + size.width() * 9 / 10, cell.y() + size.height() / 5),
                AfterTransitionColor(kEmbeddedClient)));
  const gfx::Rect card = CardRect(size, /*after_transition=*/true);
  EXPECT_TRUE(
      ColorNear(image.ColorAt(cell.x() + card.CenterPoint().x(), cell.y() + card.CenterPoint().y()),
                kCardColor));
}

// The shared element's place follows its eased curve, cubic-bezier(0.4, 0, 0.2, 1): the y at
// `t` (0 to 1 of the duration), found here by bisection.
double CardEase(double t) {
  const auto bezier = [](double s, double p1, double p2) {
    return 3 * (1 - s) * (1 - s) * s * p1 + 3 * (1 - s) * s * s * p2 + s * s * s;
  };
  double low = 0;
  double high = 1;
  for (int i = 0; i < 60; ++i) {
    const double mid = (low + high) / 2;
    (bezier(mid, 0.4, 0.2) < t ? low : high) = mid;
  }
  return bezier((low + high) / 2, 0.0, 1.0);
}

// Frames drawn while the embedded client's transition runs show the card where its eased curve
// puts it at the frame's time. The frame's time is read off the same frame: the old background
// fades out linearly over the last 80 % of the 500 ms, so a background pixel tells how far the
// transition is.
// Every frame a transition run draws, or none when the run did not complete.
std::vector<Image> TransitionFrames(const DemoOptions& run_options) {
  DemoOptions options = run_options;
  options.snapshot_every = 1;
  auto snapshots = std::make_shared<std::vector<Image>>();
  auto snapshots_lock = std::make_shared<std::mutex>();
  options.on_snapshot = [snapshots, snapshots_lock](int, const Image& image) {
    std::lock_guard<std::mutex> hold(*snapshots_lock);
    snapshots->push_back(image);
  };
  const DemoReport report = RunDemo(options);
  EXPECT_TRUE(report.completed);
  std::lock_guard<std::mutex> hold(*snapshots_lock);
  return report.completed ? std::move(*snapshots) : std::vector<Image>();
}

TEST(DemoRunTest, AMidTransitionFrameShowsTheCardOnItsInterpolatedPath) {
  const DemoOptions options = TransitionRunOptions();
  const SceneLayout layout(options.display_size, options.clients);
  const gfx::Rect cell = layout.CellOf(kEmbeddedClient);
  const gfx::Size size = layout.cell_size;
  const gfx::RectF before(CardRect(size, /*after_transition=*/false));
  const gfx::RectF after(CardRect(size, /*after_transition=*/true));
  // Right of everything the card passes over and below the texture: background only.
  const gfx::Point background(cell.x() + size.width() * 14 / 15, cell.y() + size.height() / 3);
  const SkColor old_color = BackgroundColor(kEmbeddedClient);
  const SkColor new_color = AfterTransitionColor(kEmbeddedClient);

  // A loaded machine may draw no frame in the window a run gives the check (about 230 ms): the
  // run repeats until one lands there.
  constexpr int kMostRuns = 5;
  int checked = 0;
  for (int run = 0; run < kMostRuns && checked == 0; ++run) {
    const std::vector<Image> frames = TransitionFrames(options);
    if (HasFailure()) return;
    for (const Image& image : frames) {
      // The old background's opacity, from the channel that differs most.
      const SkColor seen = image.ColorAt(background.x(), background.y());
      const double new_red = SkColorGetR(new_color);
      const double opacity = (SkColorGetR(seen) - new_red) / (SkColorGetR(old_color) - new_red);
      // Mid-fade, and past the element's cross-fade (24 % to 48 %): the card is drawn opaque.
      const double progress = 0.2 + 0.8 * (1 - opacity);
      if (opacity < 0.05 || progress < 0.5) continue;
      const double eased = CardEase(progress);
      const gfx::PointF expected(
          before.CenterPoint().x() + (after.CenterPoint().x() - before.CenterPoint().x()) * eased,
          before.CenterPoint().y() + (after.CenterPoint().y() - before.CenterPoint().y()) * eased);
      // The card's pixels in the cell.
      int left = cell.right(), top = cell.bottom(), right = cell.x(), bottom = cell.y();
      for (int y = cell.y(); y < cell.bottom(); ++y) {
        for (int x = cell.x(); x < cell.right(); ++x) {
          if (!ColorNear(image.ColorAt(x, y), kCardColor, 2)) continue;
          left = std::min(left, x);
          top = std::min(top, y);
          right = std::max(right, x + 1);
          bottom = std::max(bottom, y + 1);
        }
      }
      SCOPED_TRACE(testing::Message() << "progress " << progress);
      ASSERT_LT(left, right) << "no card";
      EXPECT_NEAR((left + right) / 2.0 - cell.x(), expected.x(), 3);
      EXPECT_NEAR((top + bottom) / 2.0 - cell.y(), expected.y(), 3);
      EXPECT_NEAR(right - left, before.width() + (after.width() - before.width()) * eased, 3);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0) << "no frame drawn in the second half of the transition in " << kMostRuns
                        << " runs";
}

// Whether (x, y) of the display shows the embedded client's texture: the embedding client draws
// it at half size on half pixels, where each renderer filters in its own way.
bool InEmbeddedTexture(const SceneLayout& layout, int x, int y) {
  const gfx::Rect embed = EmbedRect(layout.cell_size);
  const gfx::Rect texture = TextureRect(layout.cell_size);
  const gfx::Rect cell = layout.CellOf(kEmbeddingClient);
  const int left = cell.x() + embed.x() + texture.x() / 2;
  const int top = cell.y() + embed.y() + texture.y() / 2;
  return x >= left - 1 && x <= left + texture.width() / 2 + 1 && y >= top - 1 &&
         y <= top + texture.height() / 2 + 1;
}

// Whether `point` of a client's frame lies within `slack` of the arc of one of the panel's
// rounded corners.
bool NearPanelArc(const gfx::PointF& point, const gfx::Size& cell, float slack) {
  const gfx::RectF panel(PanelRect(cell));
  const float radius = PanelRadius(cell);
  const float x = std::clamp(point.x(), panel.x() + radius, panel.right() - radius);
  const float y = std::clamp(point.y(), panel.y() + radius, panel.bottom() - radius);
  // Only a point beyond the corner's centre on both axes is near a corner at all.
  if (x == point.x() || y == point.y()) return false;
  const float distance = std::hypot(point.x() - x, point.y() - y);
  return std::abs(distance - radius) <= slack;
}

// Whether the pixel (x, y) of the display lies on the edge of a panel's rounded corner, here or
// in the embedded copy. The GL renderer softens such an edge over two pixels, the software and
// Skia renderers cover each pixel by the shape's area: each keeps its own rule.
bool OnRoundedEdge(const SceneLayout& layout, int clients, int x, int y) {
  constexpr float kSlack = 1.5f;
  for (int i = 0; i < clients; ++i) {
    const gfx::Rect cell = layout.CellOf(i);
    if (!cell.Contains(x, y)) continue;
    const gfx::PointF at(x - cell.x() + 0.5f, y - cell.y() + 0.5f);
    if (NearPanelArc(at, layout.cell_size, kSlack)) return true;
    if (i != kEmbeddingClient) return false;
    // The embedded client's frame at half size.
    const gfx::Rect embed = EmbedRect(layout.cell_size);
    const gfx::PointF embedded((at.x() - embed.x()) * 2, (at.y() - embed.y()) * 2);
    return NearPanelArc(embedded, layout.cell_size, kSlack * 2);
  }
  return false;
}

// What (x, y) of the display shows, by the scene's parts, to say where two frames differ.
const char* PartAt(const SceneLayout& layout, int clients, int x, int y) {
  for (int i = 0; i < clients; ++i) {
    const gfx::Rect cell = layout.CellOf(i);
    if (!cell.Contains(x, y)) continue;
    const gfx::Point at(x - cell.x(), y - cell.y());
    if (i == kEmbeddingClient && EmbedRect(layout.cell_size).Contains(at)) return "embedded";
    if (PanelRect(layout.cell_size).Contains(at)) return "panel";
    if (MultiplyRect(layout.cell_size).Contains(at)) return "multiply";
    if (TextureRect(layout.cell_size).Contains(at)) return "texture";
    return "rest";
  }
  return "browser";
}

// The pixels where `drawn` differs from `reference` by more than two steps per channel, apart
// from the embedded texture and, when `rounded_edges_differ`, the rounded corners' edges; where
// there are more than `allowed`, the first few are reported, with the part of the scene they
// show.
int CountMismatches(const Image& drawn, const Image& reference, const SceneLayout& layout,
                    int clients, bool rounded_edges_differ, int allowed = 0) {
  int mismatches = 0;
  std::map<std::string, int> by_part;
  std::vector<std::string> first;
  for (int y = 0; y < reference.size.height(); ++y) {
    for (int x = 0; x < reference.size.width(); ++x) {
      if (InEmbeddedTexture(layout, x, y)) continue;
      if (rounded_edges_differ && OnRoundedEdge(layout, clients, x, y)) continue;
      const testing::AssertionResult near =
          ColorNear(drawn.ColorAt(x, y), reference.ColorAt(x, y), 2);
      if (near) continue;
      ++by_part[PartAt(layout, clients, x, y)];
      if (++mismatches <= 5) {
        first.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + "): " +
                        near.message());
      }
    }
  }
  if (mismatches <= allowed) return mismatches;
  for (const std::string& each : first) ADD_FAILURE() << each;
  for (const auto& [part, count] : by_part) ADD_FAILURE() << count << " pixels differ in " << part;
  return mismatches;
}

// `color`, premultiplied, over the opaque `below`.
SkColor Over(SkColor color, SkColor below) {
  const double alpha = SkColorGetA(color) / 255.0;
  const auto mix = [alpha](unsigned top, unsigned bottom) {
    return static_cast<unsigned>(std::lround(top * alpha + bottom * (1 - alpha)));
  };
  return SkColorSetRGB(mix(SkColorGetR(color), SkColorGetR(below)),
                       mix(SkColorGetG(color), SkColorGetG(below)),
                       mix(SkColorGetB(color), SkColorGetB(below)));
}

SkColor Multiply(SkColor a, SkColor b) {
  const auto product = [](unsigned x, unsigned y) {
    return static_cast<unsigned>(std::lround(x * y / 255.0));
  };
  return SkColorSetRGB(product(SkColorGetR(a), SkColorGetR(b)),
                       product(SkColorGetG(a), SkColorGetG(b)),
                       product(SkColorGetB(a), SkColorGetB(b)));
}

// The everyday parts of a client's cell show what they must: the translucent texture lent
// premultiplied, the half-opaque panel with its rounded corners, its nested pass and the clip,
// and the multiplied pass.
void ExpectSceneParts(const Image& image, const SceneLayout& layout, int client) {
  const gfx::Rect cell = layout.CellOf(client);
  const auto at = [&](int x, int y) { return image.ColorAt(cell.x() + x, cell.y() + y); };
  const SkColor background = BackgroundColor(client);
  const SkColor banded = HalfDarker(background);

  const gfx::Rect texture = TextureRect(layout.cell_size);
  EXPECT_TRUE(ColorNear(at(texture.x() + texture.width() * 3 / 4, texture.y() + 2),
                        Over(kCheckerColors[1], background), 2))
      << "translucent texture";

  const gfx::Rect panel = PanelRect(layout.cell_size);
  const SkColor half_panel = SkColorSetA(kPanelColor, 128);
  EXPECT_TRUE(ColorNear(at(panel.x() + panel.width() / 4, panel.y() + panel.height() / 2),
                        Over(half_panel, banded), 2))
      << "panel at half opacity";
  EXPECT_TRUE(ColorNear(at(panel.x() + panel.width() * 3 / 4, panel.y() + panel.height() / 4),
                        Over(SkColorSetA(kNestedColor, 128), banded), 2))
      << "nested pass";
  EXPECT_TRUE(ColorNear(at(panel.x() + panel.width() * 3 / 4, panel.y() + panel.height() * 3 / 4),
                        Over(half_panel, banded), 2))
      << "nested pass clipped";
  EXPECT_TRUE(ColorNear(at(panel.x(), panel.y()), banded, 2)) << "rounded corner";
  EXPECT_TRUE(ColorNear(at(panel.right() - 1, panel.bottom() - 1), banded, 2)) << "rounded corner";

  const gfx::Rect multiply = MultiplyRect(layout.cell_size);
  const int middle = multiply.y() + multiply.height() / 2;
  EXPECT_TRUE(ColorNear(at(multiply.x() + multiply.width() / 4, middle),
                        Multiply(kMultiplyColors[0], background), 2))
      << "multiplied pass";
  EXPECT_TRUE(ColorNear(at(multiply.x() + multiply.width() * 3 / 4, middle),
                        Multiply(kMultiplyColors[1], background), 2))
      << "multiplied pass";
}

// The names of the outputs, in the order `RunOnEveryOutput` runs them.
constexpr const char* kOutputNames[] = {"software", "skia", "gl"};
constexpr int kGL = 2;

// Runs the example with `options` on the software, Skia and GL outputs, in that order.
std::vector<DemoReport> RunOnEveryOutput(DemoOptions options) {
  std::vector<DemoReport> reports;
  for (DemoOutput output : {DemoOutput::kSoftware, DemoOutput::kSkia, DemoOutput::kGL}) {
    options.output = output;
    reports.push_back(RunDemo(options));
  }
  return reports;
}

// The same clients draw through a software, a Skia and a GL display. Each display gives every
// lent resource back once; each final frame shows the scene's parts as they must look, and the
// three agree within two steps per channel. The clients' last frames are the same on every
// display, the moving squares included, so the software display's frame is the software
// renderer's drawing of the frame the GPU displays drew.
TEST(DemoRunTest, SoftwareSkiaAndGLDisplaysDrawTheSameFrames) {
  DemoOptions options;
  options.display_size = gfx::Size(240, 160);
  options.clients = 3;
  options.frames = 30;
  const std::vector<DemoReport> reports = RunOnEveryOutput(options);
  const SceneLayout layout(options.display_size, options.clients);
  for (size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(kOutputNames[i]);
    const DemoReport& report = reports[i];
    ASSERT_TRUE(report.completed);
    for (const ClientStats& client : report.clients) {
      EXPECT_EQ(client.resources_lent, options.frames);
      EXPECT_EQ(client.resources_missing, 0);
      EXPECT_EQ(client.resources_returned_twice, 0);
      EXPECT_EQ(client.presentations, client.frames_submitted);
      // Every presented frame was drawn.
      EXPECT_GE(report.frames_drawn, client.presentations);
    }
    ASSERT_EQ(report.final_frame.size, options.display_size);
    EXPECT_TRUE(
        ColorNear(report.final_frame.ColorAt(layout.CellOf(2).x() + 110, layout.CellOf(2).y() + 4),
                  BackgroundColor(2)));
    for (int client : {0, 2}) {
      SCOPED_TRACE(client);
      ExpectSceneParts(report.final_frame, layout, client);
    }
  }

  for (auto [drawn, reference] : {std::pair{1, 0}, std::pair{2, 0}, std::pair{2, 1}}) {
    SCOPED_TRACE(std::string(kOutputNames[drawn]) + " against " + kOutputNames[reference]);
    EXPECT_EQ(CountMismatches(reports[drawn].final_frame, reports[reference].final_frame, layout,
                              options.clients, /*rounded_edges_differ=*/drawn == kGL),
              0);
  }
}

// Large displays and many clients: every cell is drawn whole on every output, the second
// client's view of the first included, and each output's frame is the software output's.
class DemoLargeSceneTest : public testing::TestWithParam<std::pair<gfx::Size, int>> {};

TEST_P(DemoLargeSceneTest, EveryCellIsWholeOnEveryOutput) {
  DemoOptions options;
  options.display_size = GetParam().first;
  options.clients = GetParam().second;
  options.frames = 3;
  // Under sanitizers a 4K frame takes a while on every output.
  options.patience = base::Seconds(600);
  const SceneLayout layout(options.display_size, options.clients);
  const std::vector<DemoReport> reports = RunOnEveryOutput(options);
  for (size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(kOutputNames[i]);
    const DemoReport& report = reports[i];
    ASSERT_TRUE(report.completed);
    ASSERT_EQ(report.final_frame.size, options.display_size);
    for (int client = 0; client < options.clients; ++client) {
      SCOPED_TRACE(client);
      ExpectSceneParts(report.final_frame, layout, client);
    }
    if (options.clients > kEmbeddingClient) {
      // The view's top-left corner shows the embedded client's background, not the white that
      // stands in for a surface left out.
      const gfx::Rect cell = layout.CellOf(kEmbeddingClient);
      const gfx::Rect view = EmbedRect(layout.cell_size);
      EXPECT_TRUE(ColorNear(report.final_frame.ColorAt(cell.x() + view.x() + 1, cell.y() + view.y() + 1),
                            BackgroundColor(kEmbeddedClient), 2))
          << "the view of another client's surface";
    }
  }
  for (const int drawn : {1, 2}) {
    SCOPED_TRACE(std::string(kOutputNames[drawn]) + " against software");
    // GL's anti-aliasing of the rounded corners differs by a few steps at a handful of pixels
    // beside the edges the comparison leaves out, and where a texel edge of the scaled
    // checkerboard falls on pixel centres GL rounds the other way: a row of the texture in each
    // cell. A part left out differs in many thousands.
    const int allowed =
        drawn == kGL ? 16 + options.clients * TextureRect(layout.cell_size).width() : 0;
    EXPECT_LE(CountMismatches(reports[drawn].final_frame, reports[0].final_frame, layout,
                              options.clients, /*rounded_edges_differ=*/drawn == kGL, allowed),
              allowed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DemoLargeSceneTest,
    testing::Values(std::pair{gfx::Size(3840, 2160), 1}, std::pair{gfx::Size(3840, 2160), 4},
                    std::pair{gfx::Size(1920, 1080), 10}, std::pair{gfx::Size(1920, 1080), 16}),
    [](const testing::TestParamInfo<std::pair<gfx::Size, int>>& info) {
      return std::to_string(info.param.first.width()) + "x" +
             std::to_string(info.param.first.height()) + "_" + std::to_string(info.param.second) +
             "_clients";
    });

// The Skia display draws the scene through `backend`: what its screen shows (the Vulkan window
// surface's, or the Dawn swap chain's) is the frame the Skia display draws with GL, within two
// steps per channel.
void ExpectTheScreenShowsTheGLFrame(gpu::GrContextType backend) {
  DemoOptions options;
  options.display_size = gfx::Size(240, 160);
  options.clients = 3;
  options.frames = 30;
  options.output = DemoOutput::kSkia;
  std::vector<DemoReport> reports;
  for (gpu::GrContextType each : {gpu::GrContextType::kGL, backend}) {
    SCOPED_TRACE(static_cast<int>(each));
    options.skia_backend = each;
    reports.push_back(RunDemo(options));
    ASSERT_TRUE(reports.back().completed);
    EXPECT_GT(reports.back().frames_drawn, 0);
  }
  const Image& gl = reports[0].final_frame;
  const Image& screen = reports[1].last_frame;
  ASSERT_EQ(gl.size, options.display_size);
  ASSERT_EQ(screen.size, options.display_size);
  const SceneLayout layout(options.display_size, options.clients);
  EXPECT_EQ(CountMismatches(screen, gl, layout, options.clients, /*rounded_edges_differ=*/false),
            0);
}

TEST(DemoRunTest, VulkanPresentsTheFrameTheGLBackEndDraws) {
  if (!gpu::GetTestVulkanImplementation()) GTEST_SKIP() << gpu::kNoVulkanDriverMessage;
  ExpectTheScreenShowsTheGLFrame(gpu::GrContextType::kVulkan);
}

// On the WebGPU library's OpenGL ES device, which scripts/setup installs.
TEST(DemoRunTest, DawnPresentsTheFrameTheGLBackEndDraws) {
  ExpectTheScreenShowsTheGLFrame(gpu::GrContextType::kDawn);
}

struct OutputCase {
  DemoOutput output;
  gpu::GrContextType skia_backend;
  const char* name;
};

class DemoOutputTimingsTest : public testing::TestWithParam<OutputCase> {};

// On every output and Skia back end, also with GL where the GPU service refuses Vulkan or Dawn
// (CTest runs those cases once more without the Vulkan driver and without the WebGPU library):
// the run is told what really draws, every presented frame's timings reach its client whole and
// in order, every duration the example prints is at least zero, and the last frame is there to
// be written.
TEST_P(DemoOutputTimingsTest, TimingsAreWholeAndInOrderAndTheLastFrameIsThere) {
  DemoOptions options;
  options.display_size = gfx::Size(240, 160);
  options.clients = 2;
  options.frames = 20;
  options.output = GetParam().output;
  options.skia_backend = GetParam().skia_backend;
  std::vector<gpu::GrContextType> told;
  options.on_skia_backend = [&told](gpu::GrContextType drawn_with) { told.push_back(drawn_with); };
  const bool refused =
      (options.skia_backend == gpu::GrContextType::kVulkan &&
       !gpu::GetTestVulkanImplementation()) ||
      (options.skia_backend == gpu::GrContextType::kDawn && std::getenv("LOOM_WEBGPU_LIBRARY"));
  const DemoReport report = RunDemo(options);
  EXPECT_EQ(told, std::vector<gpu::GrContextType>{refused ? gpu::GrContextType::kGL
                                                          : options.skia_backend});
  ASSERT_TRUE(report.completed);
  for (const ClientStats& client : report.clients) {
    EXPECT_EQ(client.timing_fault, "");
    EXPECT_GT(client.presentations, client.failed_presentations);
  }
  const base::TimeDelta printed[] = {
      report.latency_p50,      report.latency_p99,  report.to_receipt_p50, report.to_draw_p50,
      report.drawing_p50,      report.swapping_p50, report.process_cpu,    report.wall_time,
      report.aggregation_time, report.draw_time};
  for (size_t i = 0; i < std::size(printed); ++i) EXPECT_GE(printed[i], base::TimeDelta()) << i;

  const Image& image = report.last_frame;
  ASSERT_EQ(image.size, options.display_size);
  ASSERT_EQ(image.pixels.size(), static_cast<size_t>(options.display_size.GetArea()));
  const SceneLayout layout(options.display_size, options.clients);
  const gfx::Rect cell = layout.CellOf(0);
  EXPECT_TRUE(
      ColorNear(image.ColorAt(cell.x() + cell.width() * 9 / 10, cell.y() + cell.height() / 5),
                BackgroundColor(0), 2));
}

INSTANTIATE_TEST_SUITE_P(
    OutputsAndBackEnds, DemoOutputTimingsTest,
    testing::Values(OutputCase{DemoOutput::kSoftware, gpu::GrContextType::kGL, "Software"},
                    OutputCase{DemoOutput::kGL, gpu::GrContextType::kGL, "GL"},
                    OutputCase{DemoOutput::kSkia, gpu::GrContextType::kGL, "SkiaGL"},
                    OutputCase{DemoOutput::kSkia, gpu::GrContextType::kVulkan, "SkiaVulkan"},
                    OutputCase{DemoOutput::kSkia, gpu::GrContextType::kDawn, "SkiaDawn"}),
    [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

struct CaptureCase {
  DemoOutput output;
  DemoCaptureFormat format;
};

std::string CaptureCaseName(const testing::TestParamInfo<CaptureCase>& info) {
  const char* const kOutputNames[] = {"Software", "Skia", "GL"};
  return std::string(kOutputNames[static_cast<int>(info.param.output)]) +
         (info.param.format == DemoCaptureFormat::kNv12 ? "Nv12GpuMemoryBuffer" : "I420");
}

class DemoCaptureTest : public testing::TestWithParam<CaptureCase> {};

// The browser captures the display on each output, as I420 in shared memory or as NV12 in GPU
// memory buffers: the last captured frame is the display's last frame in BT.709, within two
// levels, luma per pixel and chroma per 2x2 block (along edges, of a neighbour), apart from the
// cursor drawn over it; every third captured frame reaches the callback.
TEST_P(DemoCaptureTest, CaptureShowsTheDisplaysFrameInBt709WithTheCursor) {
  DemoOptions options;
  options.display_size = gfx::Size(240, 160);
  options.output = GetParam().output;
  options.clients = 2;
  options.frames = 12;
  options.capture_every = 3;
  options.capture_format = GetParam().format;
  std::vector<int> handed_out;
  options.on_capture = [&handed_out](int capture_index, const Image& image) {
    EXPECT_EQ(capture_index % 3, 0);
    EXPECT_EQ(image.size, gfx::Size(240, 160));
    handed_out.push_back(capture_index);
  };
  const DemoReport report = RunDemo(options);
  ASSERT_TRUE(report.completed);
  EXPECT_GT(report.frames_captured, 1);
  // Capture may go on after the report is taken: up to it, every third frame was handed out.
  std::vector<int> every_third;
  for (int index = 3; index <= report.frames_captured; index += 3) every_third.push_back(index);
  ASSERT_GE(handed_out.size(), every_third.size());
  EXPECT_EQ(std::vector<int>(handed_out.begin(), handed_out.begin() + every_third.size()),
            every_third);

  const CapturedFrame& captured = report.last_capture;
  const Image& display = report.settled_frame;
  ASSERT_EQ(captured.size, options.display_size);
  ASSERT_EQ(display.size, options.display_size);
  EXPECT_EQ(captured.content_rect, gfx::Rect(options.display_size));
  const gfx::RectF bounds = DemoCapture::CursorBounds();
  const gfx::Rect cursor(static_cast<int>(bounds.x() * 240), static_cast<int>(bounds.y() * 160),
                         static_cast<int>(bounds.width() * 240),
                         static_cast<int>(bounds.height() * 160));
  const Bt709Planes planes(display);
  int luma_off = 0;
  int chroma_off = 0;
  // Where the first luma sample off lies: it tells what differs.
  gfx::Point first_luma_off(-1, -1);
  double worst_luma = 0;
  double worst_chroma = 0;
  for (int y = 0; y < 160; y += 2) {
    for (int x = 0; x < 240; x += 2) {
      const gfx::Rect block(x, y, 2, 2);
      if (block.Intersects(
              gfx::Rect(cursor.x() - 2, cursor.y() - 2, cursor.width() + 4, cursor.height() + 4))) {
        continue;
      }
      for (int i = 0; i < 4; ++i) {
        const gfx::Point at(x + i % 2, y + i / 2);
        const bool luma_is_off =
            Bt709Planes::Off(planes.y, 240, at, captured.y[at.y() * 240 + at.x()], &worst_luma);
        if (luma_is_off && luma_off == 0) first_luma_off = at;
        luma_off += luma_is_off;
      }
      const gfx::Point chroma_at(x / 2, y / 2);
      const size_t chroma = static_cast<size_t>(y / 2) * 120 + x / 2;
      chroma_off += Bt709Planes::Off(planes.u, 120, chroma_at, captured.u[chroma], &worst_chroma);
      chroma_off += Bt709Planes::Off(planes.v, 120, chroma_at, captured.v[chroma], &worst_chroma);
    }
  }
  EXPECT_EQ(luma_off, 0) << "worst luma error " << worst_luma << ", first off at "
                         << first_luma_off.ToString();
  EXPECT_EQ(chroma_off, 0) << "worst chroma error " << worst_chroma;

  // The cursor, opaque over the display's pixels; and so in the frame as an image.
  const gfx::Point center = cursor.CenterPoint();
  const SkColor color = DemoCapture::kCursorColor;
  const Yuv expected = Bt709(SkColorGetR(color), SkColorGetG(color), SkColorGetB(color));
  EXPECT_NEAR(captured.y[center.y() * 240 + center.x()], expected.y, 2);
  EXPECT_NEAR(captured.u[center.y() / 2 * 120 + center.x() / 2], expected.u, 2);
  EXPECT_NEAR(captured.v[center.y() / 2 * 120 + center.x() / 2], expected.v, 2);
  EXPECT_TRUE(ColorNear(captured.ToImage().ColorAt(center.x(), center.y()), color, 3));
}

INSTANTIATE_TEST_SUITE_P(
    OutputsAndFormats, DemoCaptureTest,
    testing::ValuesIn(std::vector<CaptureCase>{
        {DemoOutput::kSoftware, DemoCaptureFormat::kI420},
        {DemoOutput::kSoftware, DemoCaptureFormat::kNv12},
        {DemoOutput::kSkia, DemoCaptureFormat::kI420},
        {DemoOutput::kSkia, DemoCaptureFormat::kNv12},
        {DemoOutput::kGL, DemoCaptureFormat::kI420},
        {DemoOutput::kGL, DemoCaptureFormat::kNv12},
    }),
    CaptureCaseName);

}  // namespace
}  // namespace loom::demo
