#include "tools/demo/demo_run.h"

#include <cstdlib>

#include "gtest/gtest.h"
#include "tools/demo/demo_scene.h"

namespace loom::demo {
namespace {

// Within one step per channel of `expected`.
testing::AssertionResult ColorNear(SkColor actual, SkColor expected) {
  for (int shift : {0, 8, 16, 24}) {
    if (std::abs(static_cast<int>((actual >> shift) & 0xFF) -
                 static_cast<int>((expected >> shift) & 0xFF)) > 1) {
      return testing::AssertionFailure() << std::hex << "0x" << actual << " is not 0x" << expected;
    }
  }
  return testing::AssertionSuccess();
}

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
  EXPECT_TRUE(ColorNear(at(2, 0.25f, 0.9f), HalfDarker(BackgroundColor(2))));
  // The embedded client's background shows, at half size, inside the embedding client's cell.
  EXPECT_TRUE(ColorNear(at(kEmbeddingClient, 0.95f, 0.35f), BackgroundColor(kEmbeddedClient)));
  // Outside the clients' cells the browser's own frame shows.
  EXPECT_TRUE(ColorNear(at(3, 0.5f, 0.5f), SkColorSetARGB(255, 32, 32, 36)));
}

TEST(DemoRunTest, ClientsRunASharedElementTransition) {
  DemoOptions options;
  options.display_size = gfx::Size(240, 160);
  options.clients = 2;
  options.frames = 60;
  options.transition = true;
  const DemoReport report = RunDemo(options);
  ASSERT_TRUE(report.completed);

  for (const ClientStats& client : report.clients) {
    // The save, then the animation, each acknowledged once.
    EXPECT_EQ(client.finished_directives, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(client.resources_missing, 0);
    EXPECT_EQ(client.failed_presentations, 0);
  }

  // The transition has ended: the new background, and the card in its new place.
  const Image& image = report.last_frame;
  const SceneLayout layout(options.display_size, options.clients);
  const gfx::Rect cell = layout.CellOf(kEmbeddedClient);
  const gfx::Size size = layout.cell_size;
  EXPECT_TRUE(ColorNear(image.ColorAt(cell.x() + size.width() * 9 / 10, cell.y() + size.height() / 5),
                        AfterTransitionColor(kEmbeddedClient)));
  const gfx::Rect card = CardRect(size, /*after_transition=*/true);
  EXPECT_TRUE(ColorNear(image.ColorAt(cell.x() + card.CenterPoint().x(),
                                      cell.y() + card.CenterPoint().y()),
                        kCardColor));
}

}  // namespace
}  // namespace loom::demo
