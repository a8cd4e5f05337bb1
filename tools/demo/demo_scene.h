#ifndef TOOLS_DEMO_DEMO_SCENE_H_
#define TOOLS_DEMO_DEMO_SCENE_H_

#include <cstdint>

#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/skia/sk_color.h"

namespace loom::demo {

// Where each client's content sits on the display and what it draws, shared by the clients that
// draw it and the tests that check the pixels.
struct SceneLayout {
  SceneLayout(const gfx::Size& display_size, int client_count);

  // The client's cell on the display; every client's frame has the cell's size.
  gfx::Rect CellOf(int client) const;

  gfx::Size cell_size;
  int columns;
};

// The opaque colour a client's background has.
SkColor BackgroundColor(int client);
// The two colours of the checkerboard in every client's lent texture, top-left square first;
// the second is translucent, and the texture is lent premultiplied.
inline constexpr SkColor kCheckerColors[2] = {SkColorSetARGB(255, 230, 40, 40),
                                              SkColorSetARGB(128, 250, 250, 250)};
inline constexpr int kCheckerBitmapSize = 32;
inline constexpr int kCheckerSquare = 16;
// The translucent band over the lower part of every cell: black at this opacity.
inline constexpr float kBandOpacity = 0.5f;
// The client whose cell also shows another client's surface, and the client it shows.
inline constexpr int kEmbeddingClient = 1;
inline constexpr int kEmbeddedClient = 0;

// Parts of a cell of `size`, in the frame's own space.
gfx::Rect TextureRect(const gfx::Size& size);
gfx::Rect BandRect(const gfx::Size& size);
// The embedded surface is drawn at half its size with its origin here.
gfx::Rect EmbedRect(const gfx::Size& size);
// The moving square of the client's frame `frame_index`.
gfx::Rect SquareRect(const gfx::Size& size, uint64_t frame_index);

// A panel drawn at half opacity with rounded corners: a render pass of the panel's colour that
// holds a nested pass on its right half; the nested pass shows its colour on its top half only,
// the rest clipped away.
gfx::Rect PanelRect(const gfx::Size& size);
inline constexpr float kPanelOpacity = 0.5f;
inline constexpr SkColor kPanelColor = SkColorSetARGB(255, 240, 240, 240);
inline constexpr SkColor kNestedColor = SkColorSetARGB(255, 200, 40, 160);
// The panel's corner radius.
float PanelRadius(const gfx::Size& size);
// A render pass multiplied onto the background: its left half one colour, its right half the
// other.
gfx::Rect MultiplyRect(const gfx::Size& size);
inline constexpr SkColor kMultiplyColors[2] = {SkColorSetARGB(255, 250, 220, 60),
                                               SkColorSetARGB(255, 60, 200, 230)};

// The shared element of the transition mode: a card near the top right before the transition
// and twice as large near the bottom left after it, drawn in a render pass of its own.
gfx::Rect CardRect(const gfx::Size& size, bool after_transition);
inline constexpr SkColor kCardColor = SkColorSetARGB(255, 245, 220, 60);
// The background a client shows after its transition.
SkColor AfterTransitionColor(int client);

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_SCENE_H_
