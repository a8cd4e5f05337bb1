/*
 * Works out where the demo scene's parts lie and which colours they take, from the arguments
 * alone, so the same inputs give the same pixels. SceneLayout divides the display into equal
 * cells. The other rectangles derive from one cell's size and are relative to its origin.
 */
#include "tools/demo/demo_scene.h"

#include <algorithm>
#include <cmath>

namespace loom::demo {

// Columns are the square root of the count rounded up, and rows round up too: 5 clients give 3
// columns and 2 rows. With no clients, the lower bounds of 1 prevent division by zero.
SceneLayout::SceneLayout(const gfx::Size& display_size, int client_count)
    : columns(std::max(1, static_cast<int>(std::ceil(std::sqrt(client_count))))) {
  const int rows = std::max(1, (client_count + columns - 1) / columns);
  cell_size = gfx::Size(display_size.width() / columns, display_size.height() / rows);
}

gfx::Rect SceneLayout::CellOf(int client) const {
  return gfx::Rect((client % columns) * cell_size.width(), (client / columns) * cell_size.height(),
                   cell_size.width(), cell_size.height());
}

SkColor BackgroundColor(int client) {
  static constexpr SkColor kPalette[] = {
      SkColorSetARGB(255, 40, 90, 200),  SkColorSetARGB(255, 40, 160, 80),
      SkColorSetARGB(255, 200, 130, 40), SkColorSetARGB(255, 140, 60, 170),
      SkColorSetARGB(255, 30, 150, 160), SkColorSetARGB(255, 170, 50, 80),
  };
  return kPalette[client % std::size(kPalette)];
}

gfx::Rect TextureRect(const gfx::Size& size) {
  return gfx::Rect(size.width() / 16, size.height() / 16, size.width() / 4, size.height() / 4);
}

gfx::Rect BandRect(const gfx::Size& size) {
  const int top = size.height() * 5 / 8;
  return gfx::Rect(0, top, size.width(), size.height() - top);
}

gfx::Rect EmbedRect(const gfx::Size& size) {
  return gfx::Rect(size.width() / 2, size.height() / 4, size.width() / 2, size.height() / 2);
}

namespace {

// Even, so that the content an embedding client shows at half size keeps to whole pixels.
int EvenBelow(int value) { return value & ~1; }

}  // namespace

gfx::Rect PanelRect(const gfx::Size& size) {
  return gfx::Rect(EvenBelow(size.width() / 16), EvenBelow(size.height() * 11 / 16),
                   EvenBelow(size.width() * 3 / 8), EvenBelow(size.height() / 4));
}

float PanelRadius(const gfx::Size& size) {
  return static_cast<float>(EvenBelow(PanelRect(size).height() / 3));
}

gfx::Rect MultiplyRect(const gfx::Size& size) {
  return gfx::Rect(EvenBelow(size.width() * 3 / 8), EvenBelow(size.height() / 16),
                   EvenBelow(size.width() / 8), EvenBelow(size.height() / 4));
}

// The square moves 3 pixels a frame and wraps at the travel width: at 640x480 the side is 60 and
// travel 580, so frame 200 has x = 20.
gfx::Rect SquareRect(const gfx::Size& size, uint64_t frame_index) {
  const int side = std::max(1, size.height() / 8);
  const int travel = std::max(1, size.width() - side);
  const int x = static_cast<int>((frame_index * 3) % static_cast<uint64_t>(travel));
  return gfx::Rect(x, size.height() * 2 / 5, side, side);
}

gfx::Rect CardRect(const gfx::Size& size, bool after_transition) {
  const int side = std::max(2, size.height() / 6);
  // Half a side stays free at the edges: at 640x480, side 80 gives x = 520, y = 40.
  if (!after_transition) return gfx::Rect(size.width() - side * 3 / 2, side / 2, side, side);
  return gfx::Rect(side / 2, size.height() - side * 5 / 2, side * 2, side * 2);
}

// Three is half the six-colour palette, so the colour changes: client 4 moves from entry 4 to
// entry 1.
SkColor AfterTransitionColor(int client) { return BackgroundColor(client + 3); }

}  // namespace loom::demo
