// Writes the seed frames of the frame-draw fuzz target into the directory given as the only
// argument: build the fuzz preset's frame_draw_seed_writer and run it on fuzz/frame_draw_corpus.

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "loom/public/cpp/compositing/compositor_frame_traits.h"
#include "loom/public/wire/compositor_frame.weft.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/weft/test/struct_io.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/frame_sinks/hostile_client_pipeline.h"

namespace {

// Same size as the fuzzer's display, so a seed fills it exactly.
constexpr gfx::Size kSize(64, 64);

// Each quad gets a shared state of its own, because the transform and sorting context live there
// and differ between calls. The rect serves as layer, visible layer and quad rect alike, so
// nothing is clipped.
void AddSolid(loom::CompositorRenderPass* pass, const gfx::Rect& rect,
              const gfx::Transform& transform, int sorting_context_id, SkColor color) {
  loom::SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), std::nullopt, false, 1.0f,
                SkBlendMode::kSrcOver, sorting_context_id);
  pass->CreateAndAppendDrawQuad<loom::SolidColorDrawQuad>()->SetNew(state, rect, rect, color,
                                                                    false);
}

loom::CompositorFrame SolidQuads() {
  loom::CompositorFrame frame = loom::CompositorFrameBuilder(kSize).Build();
  loom::CompositorRenderPass* pass = frame.render_pass_list.back().get();
  // The red square spans 8 to 28 on both axes and lies wholly within the blue quad appended after
  // it.
  AddSolid(pass, gfx::Rect(8, 8, 20, 20), gfx::Transform(), 0, SK_ColorRED);
  AddSolid(pass, gfx::Rect(kSize), gfx::Transform(), 0, SK_ColorBLUE);
  return frame;
}

// Planes turned every way about the middle of the frame, each crossing the others.
loom::CompositorFrame IntersectingPlanes() {
  loom::CompositorFrame frame = loom::CompositorFrameBuilder(kSize).Build();
  loom::CompositorRenderPass* pass = frame.render_pass_list.back().get();
  for (int i = 0; i < 24; ++i) {
    gfx::Transform transform;
    // The transform appended last acts first: the plane's middle moves to the origin, is turned
    // there, then moves back. Without the pair the planes would turn about the frame's corner.
    transform.Translate(32, 32);
    // The Y angle stays within 0 to 179 degrees and the X angle within -30 to 29. For i = 5 they
    // are 185 % 180 = 5 and 265 % 60 - 30 = -5.
    transform.RotateAboutYAxis(i * 37 % 180);
    transform.RotateAboutXAxis(i * 53 % 60 - 30);
    transform.Translate(-32, -32);
    // All planes share sorting context 1. At i = 23 the red channel is 230 and the blue 25, so
    // both stay within a byte.
    AddSolid(pass, gfx::Rect(kSize), transform, 1, SkColorSetARGB(255, i * 10, 0, 255 - i * 10));
  }
  return frame;
}

// Serialises through the same CompositorFrameDataView that the fuzzer reads. A path that cannot be
// opened leaves the stream failed, so the result is false.
bool Write(const std::string& path, loom::CompositorFrame& frame) {
  weft::Message message = weft::test::WriteStruct<loom::wire::CompositorFrameDataView>(frame);
  const std::vector<uint8_t> bytes = weft::test::PayloadBytes(message);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::pair<const char*, loom::CompositorFrame> seeds[] = {
      {"solid_quads", SolidQuads()},
      // Past what one sorting tree takes, so both the sorted and the unsorted draw are reached.
      {"parallel_planes", loom::MakeParallelPlanesFrame(kSize, 160)},
      {"intersecting_planes", IntersectingPlanes()},
  };
  for (auto& [name, frame] : seeds) {
    // Stops at the first failure with exit code 1, leaving the seeds already written in place;
    // existing files of the same name are overwritten.
    if (!Write(dir + "/" + name, frame)) return 1;
  }
  return 0;
}
