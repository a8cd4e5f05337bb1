// Honest pages that cost more than a frame's share, aggregated for each output as its display
// does (its own cost weights, its frame interval, its renderer telling what it keeps) and drawn
// by the software renderer, the Skia renderer on a real Skia output surface and the GL renderer
// on the context a display gets: every presented frame shows each page whole, its newest frame
// or the one it was last drawn with, never a part of it and never nothing once drawn; and the
// Skia and GL outputs show the software output's pixels.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/aggregation/client_frame_cost_weights.h"
#include "loom/service/display/aggregation/resolved_frame_data.h"
#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/unguessable_token.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/resources/shared_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "testing/display/software_renderer_rig.h"
#include "testing/display_embedder/channels_near.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/display_embedder/skia_display_rig.h"
#include "testing/frame/client_pass_builders.h"
#include "testing/surfaces/fake_surface_client.h"
#include "testing/surfaces/recording_surface_manager_delegate.h"

namespace loom {
namespace honest_heavy_pages_test {
namespace {

constexpr gfx::Size k1080p(1920, 1080);
constexpr gfx::Size k4K(3840, 2160);
constexpr SkColor kBrowserColor = SkColorSetRGB(0x30, 0x30, 0x30);

// Colours of a client's frame `frame`, far enough apart that one frame's is never taken for
// another's.
SkColor PageColor(int client, int frame) {
  return SkColorSetRGB(40 + 24 * frame, 150 - 12 * frame + 5 * (client % 8), 90 + 7 * client % 120);
}
SkColor DialogColor(int frame) { return SkColorSetRGB(240 - 20 * frame, 230, 30 + 20 * frame); }
constexpr SkColor kGreedyColor = SkColorSetRGB(230, 20, 40);

SkColor Grayscale(SkColor c) {
  const auto luma = static_cast<uint8_t>(
      std::lround(0.2126 * SkColorGetR(c) + 0.7152 * SkColorGetG(c) + 0.0722 * SkColorGetB(c)));
  return SkColorSetRGB(luma, luma, luma);
}
SkColor Invert(SkColor c) {
  return SkColorSetRGB(255 - SkColorGetR(c), 255 - SkColorGetG(c), 255 - SkColorGetB(c));
}
SkColor Halved(SkColor c) {
  return SkColorSetRGB(SkColorGetR(c) / 2, SkColorGetG(c) / 2, SkColorGetB(c) / 2);
}

CompositorFrame NewFrame() {
  CompositorFrame frame;
  frame.metadata.device_scale_factor = 1.f;
  frame.metadata.begin_frame_ack = BeginFrameAck::CreateManualAckWithDamage();
  return frame;
}

using client_pass_builders::AddPass;
using client_pass_builders::AddPassQuad;
using client_pass_builders::AddSolidQuad;
using client_pass_builders::AddState;

void AddTiles(CompositorRenderPass* pass, const gfx::Size& size, int side, SkColor color) {
  for (int y = 0; y < size.height(); y += side) {
    for (int x = 0; x < size.width(); x += side) {
      AddSolidQuad(
          pass,
          gfx::Rect(x, y, std::min(side, size.width() - x), std::min(side, size.height() - y)),
          color);
    }
  }
}

// A pixel whose colour a frame fixes, on the display.
struct Probe {
  gfx::Point point;
  SkColor color;
};

// What a client's frame is built from: its number, the surfaces of the clients before it and
// the textures it lent.
struct PageInput {
  int client;
  int frame;
  const std::vector<SurfaceId>& surfaces;
  const std::vector<TransferableResource>& textures;
};

// One row of the table: clients each showing a page in a cell of the display.
struct Row {
  const char* what;
  gfx::Size display;
  std::vector<gfx::Rect> cells;
  std::function<CompositorFrame(const PageInput&)> page;
  // Where the client's frame `frame` fixes the colour, in the cell.
  std::function<std::vector<Probe>(int client, int frame)> probes;
  // The textures each client lends once: one colour each, of its cell's size.
  std::function<std::vector<SkColor>(int client)> textures = [](int) {
    return std::vector<SkColor>();
  };
  // Clients whose frames look alike whatever their number.
  std::function<bool(int client)> looks_alike = [](int) { return false; };
  // How far the Skia and GL outputs' channels may stray from the software output's.
  int tolerance = 0;
  int frames = 3;
  // From this frame on, every client is shown as of the frame: its pages cost no more than
  // their share.
  std::optional<int> shown_at_every_frame_from;
};

// An output of a display: the renderer, and how a client's texture reaches it.
class Output {
 public:
  virtual ~Output() = default;
  virtual const char* name() const = 0;
  virtual const client_frame_cost::Weights& weights() const = 0;
  virtual DisplayResourceProvider* provider() = 0;
  virtual DirectRenderer* renderer() = 0;
  // A texture of `size` all `color`, as a client lends it under `id`.
  virtual TransferableResource Lend(const gfx::Size& size, SkColor color, ResourceId id) = 0;
  // Draws and presents the frame; its pixels, top row first.
  virtual std::vector<SkColor> Draw(AggregatedRenderPassList* passes, const gfx::Size& size) = 0;
};

// The output's pixels as they are stored, premultiplied: every output here is opaque, where
// that is the colour itself.
std::vector<SkColor> FromBitmap(const SkBitmap& bitmap, const gfx::Size& size) {
  std::vector<SkColor> pixels(static_cast<size_t>(size.GetArea()));
  for (int y = 0; y < size.height(); ++y) {
    std::memcpy(&pixels[static_cast<size_t>(y) * size.width()], bitmap.getAddr32(0, y),
                static_cast<size_t>(size.width()) * 4);
  }
  return pixels;
}

class SoftwareOutput : public Output {
 public:
  const char* name() const override { return "software"; }
  const client_frame_cost::Weights& weights() const override {
    return client_frame_cost::kSoftwareWeights;
  }
  DisplayResourceProvider* provider() override { return &rig_.resource_provider(); }
  DirectRenderer* renderer() override { return &rig_.renderer(); }
  TransferableResource Lend(const gfx::Size& size, SkColor color, ResourceId id) override {
    base::MappedReadOnlyRegion shm =
        base::ReadOnlySharedMemoryRegion::Create(static_cast<size_t>(size.GetArea()) * 4u);
    std::fill_n(static_cast<SkPMColor*>(shm.mapping.memory()), size.GetArea(),
                SkPreMultiplyColor(color));
    const gpu::Mailbox mailbox = SharedBitmap::GenerateId();
    EXPECT_TRUE(rig_.shared_bitmaps().ChildAllocatedSharedBitmap(shm.region.Map(), mailbox));
    TransferableResource resource;
    resource.id = id;
    resource.is_software = true;
    resource.size = size;
    resource.format = RGBA_8888;
    resource.mailbox_holder.mailbox = mailbox;
    return resource;
  }
  std::vector<SkColor> Draw(AggregatedRenderPassList* passes, const gfx::Size& size) override {
    rig_.DrawAndSwap(passes, size);
    return FromBitmap(rig_.output().ReadPixels(), size);
  }

 private:
  SoftwareRendererRig rig_;
};

class SkiaOutput : public Output {
 public:
  explicit SkiaOutput(gfx::SurfaceOrigin origin) {
    if (rig_.made()) rig_.UseOrigin(origin);
  }
  bool made() const { return rig_.made(); }
  const char* name() const override { return "Skia"; }
  const client_frame_cost::Weights& weights() const override {
    return client_frame_cost::kSkiaWeights;
  }
  DisplayResourceProvider* provider() override { return &rig_.resource_provider(); }
  DirectRenderer* renderer() override { return &rig_.renderer(); }
  TransferableResource Lend(const gfx::Size& size, SkColor color, ResourceId id) override {
    TransferableResource resource;
    resource.id = id;
    resource.size = size;
    resource.format = ResourceFormat::RGBA_8888;
    resource.mailbox_holder = rig_.MakeImage(
        size, base::BindOnce([](SkColor color, SkCanvas* canvas) { canvas->clear(color); }, color));
    return resource;
  }
  std::vector<SkColor> Draw(AggregatedRenderPassList* passes, const gfx::Size& size) override {
    return FromBitmap(rig_.DrawAndRead(passes, size), size);
  }

 private:
  SkiaDisplayRig rig_;
};

// Each page as each output's display aggregates it: the browser's surface showing each
// client's in its cell, under a surface manager of its own.
class Scene {
 public:
  Scene(const Row& row, Output& output, base::TimeDelta interval)
      : row_(row),
        renderer_(*output.renderer()),
        aggregator_(&manager_, output.provider(), false, false) {
    aggregator_.SetCostWeights(output.weights());
    aggregator_.SetFrameInterval(interval);
    aggregator_.SetKeptDrawingQuery(
        base::BindRepeating(&DirectRenderer::HasKeptDrawing, base::Unretained(&renderer_)));
    browser_ = Create(0, row.display);
    uint32_t next_id = 1;
    for (size_t client = 0; client < row.cells.size(); ++client) {
      clients_.push_back(Create(client + 1, row.cells[client].size()));
      std::vector<TransferableResource>& lent = textures_.emplace_back();
      for (SkColor color : row.textures(static_cast<int>(client))) {
        lent.push_back(
            output.Lend(row.cells[client].size(), color, ResourceId::FromUnsafeValue(next_id++)));
      }
    }
    shown_.assign(row.cells.size(), -1);
  }

  // Submits every client's frame `frame` and the browser's, and aggregates them. A client whose
  // drawing is spread has its new frame wait, unacknowledged: as a client does, it sends no
  // other until that one is taken, by a begin frame, and drawn.
  AggregatedFrame Aggregate(int frame) {
    for (size_t client = 0; client < clients_.size(); ++client) {
      Surface* surface = clients_[client].surface;
      if (surface->HasPendingFrame()) {
        // Taken now, it is acknowledged once drawn.
        surface->ActivateIfDue();
        continue;
      }
      Submit(surface,
             row_.page({static_cast<int>(client), frame, surface_ids_, textures_[client]}));
      clients_[client].page_of_frame.push_back(frame);
    }
    Submit(browser_.surface, BrowserFrame());
    AggregatedFrame aggregated = aggregator_.Aggregate(browser_.id, base::TimeTicks::Now(),
                                                       gfx::OVERLAY_TRANSFORM_NONE, gfx::Rect(), 1);
    // As the display holds its renderer to the plan.
    renderer_.SetMostPricedPerClient(aggregator_.most_priced_drawing_per_client());
    for (size_t client = 0; client < clients_.size(); ++client) {
      const Client& made = clients_[client];
      if (!aggregator_.ShowedKeptDrawingOf(made.id))
        shown_[client] = made.page_of_frame[made.surface->GetActiveFrameIndex() - 1];
    }
    return aggregated;
  }

  // Whether each client's page is in the frame whole, or held as it was last drawn.
  testing::AssertionResult Whole(const AggregatedFrame& aggregated) {
    for (size_t client = 0; client < clients_.size(); ++client) {
      const SurfaceId& id = clients_[client].id;
      const ResolvedFrameData* data = aggregator_.GetLatestFrameData(id);
      if (!data) return testing::AssertionFailure() << "client " << client << " has no frame";
      if (shown_[client] < 0) {
        return testing::AssertionFailure() << "client " << client << " was never drawn";
      }
      // Held, a frame is priced only as far as its share reaches, and shown as last drawn.
      if (aggregator_.ShowedKeptDrawingOf(id)) continue;
      if (data->over_budget()) {
        return testing::AssertionFailure()
               << "client " << client << " is cut: " << data->drawn_cost() << " of its "
               << data->demand() << " drawn, capacity " << aggregator_.cost_capacity();
      }
      const int expected = QuadsOf(
          row_.page({static_cast<int>(client), shown_[client], surface_ids_, textures_[client]}));
      const int found = QuadsOfClient(aggregated, id.frame_sink_id().client_id()) +
                        QuadsShownFromKeptPasses(aggregated, *data);
      if (found < expected) {
        return testing::AssertionFailure()
               << "client " << client << " shows " << found << " of its " << expected << " quads";
      }
    }
    return testing::AssertionSuccess();
  }

  const std::vector<int>& shown() const { return shown_; }
  int64_t capacity() const { return aggregator_.cost_capacity(); }
  int64_t demand(size_t client) {
    return aggregator_.GetLatestFrameData(clients_[client].id)->demand();
  }

 private:
  struct Client {
    SurfaceId id;
    std::unique_ptr<FakeSurfaceClient> client;
    Surface* surface;
    // The page's frame sent as each of the surface's frames, from index 1.
    std::vector<int> page_of_frame = {};
  };

  Client Create(size_t index, const gfx::Size& size) {
    Client made{SurfaceId(FrameSinkId(static_cast<uint32_t>(index) + 1, 1),
                          LocalSurfaceId(1, 1, base::UnguessableToken::Create())),
                std::make_unique<FakeSurfaceClient>(), nullptr};
    made.surface =
        manager_.CreateSurface(made.client->GetWeakPtr(), SurfaceInfo(made.id, 1.f, size)).surface;
    if (index > 0) surface_ids_.push_back(made.id);
    return made;
  }

  // Held back while the surface's drawing is spread, the frame waits.
  void Submit(Surface* surface, CompositorFrame frame) {
    ASSERT_NE(surface->QueueFrame(std::move(frame), ++next_frame_index_[surface],
                                  base::ScopedClosureRunner()),
              Surface::QueueFrameResult::kRejected);
  }

  CompositorFrame BrowserFrame() const {
    CompositorFrame frame = NewFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(row_.display));
    root->has_transparent_background = false;
    for (size_t client = 0; client < clients_.size(); ++client) {
      const gfx::Rect& cell = row_.cells[client];
      AddState(root, gfx::Rect(cell.size()), gfx::Transform::MakeTranslation(cell.x(), cell.y()));
      auto* quad = root->CreateAndAppendDrawQuad<SurfaceDrawQuad>();
      quad->SetNew(root->shared_quad_state_list.back(), gfx::Rect(cell.size()),
                   gfx::Rect(cell.size()), SurfaceRange(clients_[client].id), SK_ColorWHITE, false);
      quad->allow_merge = false;
    }
    AddState(root, gfx::Rect(row_.display));
    AddSolidQuad(root, gfx::Rect(row_.display), kBrowserColor);
    return frame;
  }

  // Quads a page draws but those that draw other clients.
  static int QuadsOf(const CompositorFrame& frame) {
    int quads = 0;
    for (const auto& pass : frame.render_pass_list) {
      for (const DrawQuad* quad : pass->quad_list)
        quads += quad->material != DrawQuad::Material::kSurfaceContent;
    }
    return quads;
  }

  static int QuadsOfClient(const AggregatedFrame& frame, uint32_t client_id) {
    int quads = 0;
    for (const auto& pass : frame.render_passes) {
      if (pass->client_id == client_id) quads += static_cast<int>(pass->quad_list.size());
    }
    return quads;
  }

  // The quads of the surface's passes that went in empty, drawn in an earlier frame and kept,
  // with their filters applied or not.
  static int QuadsShownFromKeptPasses(const AggregatedFrame& frame, const ResolvedFrameData& data) {
    int quads = 0;
    for (const ResolvedPassData& resolved : data.resolved_passes()) {
      for (const auto& pass : frame.render_passes) {
        if ((pass->id != resolved.remapped_id() && pass->id != resolved.filtered_id()) ||
            !pass->quad_list.empty() || !pass->cache_render_pass ||
            pass->has_damage_from_contributing_content) {
          continue;
        }
        quads += static_cast<int>(resolved.render_pass().quad_list.size());
      }
    }
    return quads;
  }

  const Row& row_;
  DirectRenderer& renderer_;
  RecordingSurfaceManagerDelegate delegate_;
  SurfaceManager manager_{&delegate_, std::nullopt, nullptr};
  SurfaceAggregator aggregator_;
  std::vector<SurfaceId> surface_ids_;
  Client browser_;
  std::vector<Client> clients_;
  std::vector<std::vector<TransferableResource>> textures_;
  std::vector<int> shown_;
  // Counted for each surface, as its frame sink counts its frames: what a frame says changed is
  // since the one before it.
  std::map<const Surface*, uint64_t> next_frame_index_;
};

std::string Hex(SkColor color) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08x", color);
  return text;
}

// Whether each client's probes show the frame it shows.
testing::AssertionResult ShowsFrames(const Row& row, const std::vector<SkColor>& pixels,
                                     const std::vector<int>& shown) {
  for (size_t client = 0; client < row.cells.size(); ++client) {
    const gfx::Rect& cell = row.cells[client];
    for (const Probe& probe : row.probes(static_cast<int>(client), shown[client])) {
      const gfx::Point at(cell.x() + probe.point.x(), cell.y() + probe.point.y());
      const SkColor found = pixels[static_cast<size_t>(at.y()) * row.display.width() + at.x()];
      // Filtered colours round either way.
      if (!ChannelsNear(found, probe.color, 2)) {
        return testing::AssertionFailure()
               << "client " << client << " at (" << at.x() << ", " << at.y() << ") shows "
               << Hex(found) << ", its frame " << shown[client] << " " << Hex(probe.color);
      }
    }
  }
  return testing::AssertionSuccess();
}

// How many pixels stray from the software output's by more than `tolerance`; the first is named.
int CountDifferences(const char* output, const std::vector<SkColor>& actual,
                     const std::vector<SkColor>& software, const gfx::Size& size, int tolerance) {
  int differences = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (ChannelsNear(actual[i], software[i], tolerance)) continue;
    if (++differences == 1) {
      ADD_FAILURE() << output << " at (" << i % static_cast<size_t>(size.width()) << ", "
                    << i / static_cast<size_t>(size.width()) << "): " << Hex(actual[i])
                    << " against software's " << Hex(software[i]);
    }
  }
  return differences;
}

// A page of tiles under a layer of `layer` (at the page's origin) with `filter`, and a dialog
// over it; the probes sit inside the layer far from its edges and the dialog.
Row FilteredRow(const char* what, const gfx::Size& display, const gfx::Size& layer,
                cc::FilterOperation filter, std::function<SkColor(SkColor)> filtered, int frames,
                bool still_layer = false) {
  // A still layer keeps its first frame's colour, and says nothing of it changed since.
  const auto layer_frame = [still_layer](int frame) { return still_layer ? 0 : frame; };
  const gfx::Rect dialog(40, 40, 300, 160);
  Row row{what, display, {gfx::Rect(display)}, nullptr, nullptr};
  row.frames = frames;
  row.page = [=](const PageInput& in) {
    CompositorFrame frame = NewFrame();
    CompositorRenderPass* filtered_pass = AddPass(frame, still_layer ? 3 : 2, gfx::Rect(layer));
    filtered_pass->filters.Append(filter);
    AddState(filtered_pass, gfx::Rect(layer));
    AddTiles(filtered_pass, layer, 256, PageColor(in.client, layer_frame(in.frame)));
    if (still_layer) {
      // In a group of its own, as pages lay out a layer that stands still: the group's pass
      // holds the filtered pixels.
      CompositorRenderPass* group = AddPass(frame, 2, gfx::Rect(layer));
      AddState(group, gfx::Rect(layer));
      AddPassQuad(group, gfx::Rect(layer), 3);
      if (in.frame > 0) {
        filtered_pass->damage_rect = gfx::Rect();
        group->damage_rect = gfx::Rect();
      }
    }
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(display));
    AddState(root, dialog);
    AddSolidQuad(root, dialog, DialogColor(in.frame));
    AddState(root, gfx::Rect(layer));
    AddPassQuad(root, gfx::Rect(layer), 2);
    AddState(root, gfx::Rect(display));
    AddSolidQuad(root, gfx::Rect(display), DialogColor(in.frame + 1));
    return frame;
  };
  row.probes = [=](int client, int frame) {
    std::vector<Probe> probes = {{dialog.CenterPoint(), DialogColor(frame)}};
    for (int i = 1; i < 4; ++i) {
      probes.push_back({gfx::Point(layer.width() * i / 4, layer.height() * 3 / 4),
                        filtered(PageColor(client, layer_frame(frame)))});
    }
    if (layer != display) {
      probes.push_back(
          {gfx::Point(display.width() - 10, display.height() - 10), DialogColor(frame + 1)});
    }
    return probes;
  };
  return row;
}

// Tiles under a pass that blurs what lies behind it across the page, holding a dialog.
Row BackdropRow(const gfx::Size& display) {
  const gfx::Rect dialog(200, 200, 400, 200);
  Row row{"a backdrop blur(4) across the page at 1080p",
          display,
          {gfx::Rect(display)},
          nullptr,
          nullptr};
  row.page = [=](const PageInput& in) {
    CompositorFrame frame = NewFrame();
    CompositorRenderPass* glass = AddPass(frame, 2, gfx::Rect(display));
    glass->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(4.f));
    AddState(glass, dialog);
    AddSolidQuad(glass, dialog, DialogColor(in.frame));
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(display));
    SharedQuadState* state = AddState(root, gfx::Rect(display));
    state->are_contents_opaque = false;
    AddPassQuad(root, gfx::Rect(display), 2);
    AddState(root, gfx::Rect(display));
    AddTiles(root, display, 256, PageColor(in.client, in.frame));
    return frame;
  };
  row.probes = [=](int client, int frame) {
    return std::vector<Probe>{{dialog.CenterPoint(), DialogColor(frame)},
                              {gfx::Point(1500, 800), PageColor(client, frame)},
                              {gfx::Point(100, 900), PageColor(client, frame)}};
  };
  return row;
}

// A video of the display's size under four controls: the video a texture the client lends, one
// for even frames and one for odd.
Row VideoRow(const gfx::Size& display) {
  Row row{"a 3840x2160 video under its controls at 4K",
          display,
          {gfx::Rect(display)},
          nullptr,
          nullptr};
  row.frames = 3;
  row.textures = [](int client) {
    return std::vector<SkColor>{PageColor(client, 0), PageColor(client, 1)};
  };
  const auto control = [=](int i) { return gfx::Rect(40 + 60 * i, display.height() - 60, 40, 40); };
  row.page = [=](const PageInput& in) {
    CompositorFrame frame = NewFrame();
    const TransferableResource& video = in.textures[static_cast<size_t>(in.frame % 2)];
    frame.resource_list.push_back(video);
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(display));
    AddState(root, gfx::Rect(display));
    for (int i = 0; i < 4; ++i) AddSolidQuad(root, control(i), DialogColor(in.frame));
    static constexpr float kOpacity[4] = {1, 1, 1, 1};
    root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
        root->shared_quad_state_list.back(), gfx::Rect(display), gfx::Rect(display),
        /*needs_blending=*/false, video.id, /*premultiplied_alpha=*/true, gfx::PointF(),
        gfx::PointF(1, 1), SK_ColorTRANSPARENT, kOpacity, false, /*nearest_neighbor=*/false, false,
        gfx::ProtectedVideoType::kClear);
    return frame;
  };
  row.probes = [=](int client, int frame) {
    return std::vector<Probe>{
        {control(2).CenterPoint(), DialogColor(frame)},
        {gfx::Point(display.width() / 2, display.height() / 2), PageColor(client, frame % 2)}};
  };
  return row;
}

// The example's page in each of 16 cells: a background, a square that moves with the frame, a
// translucent band, a panel at half opacity holding a nested pass clipped to its top half, a pass
// multiplied onto the background; the second client shows the first one's surface at a fifth
// of its size, its edges on whole pixels. The example's lent checkerboard is not drawn here.
Row SixteenClientsRow() {
  const gfx::Size cell(480, 270);
  Row row{"the example's 16 clients at 1080p", k1080p, {}, nullptr, nullptr};
  for (int client = 0; client < 16; ++client)
    row.cells.emplace_back(gfx::Point(client % 4 * cell.width(), client / 4 * cell.height()), cell);
  const auto square = [](int frame) { return gfx::Rect(20 + 12 * frame, 20, 40, 40); };
  const gfx::Rect band(0, 200, 480, 70);
  const gfx::Rect panel(300, 30, 120, 80);
  const gfx::Rect multiplied(150, 100, 100, 60);
  row.page = [=](const PageInput& in) {
    CompositorFrame frame = NewFrame();
    CompositorRenderPass* nested = AddPass(frame, 4, gfx::Rect(60, 80));
    AddState(nested, gfx::Rect(60, 80), gfx::Transform(), gfx::Rect(60, 40));
    AddSolidQuad(nested, gfx::Rect(60, 80), SkColorSetRGB(200, 40, 160));
    CompositorRenderPass* panel_pass = AddPass(frame, 3, gfx::Rect(panel.size()));
    AddState(panel_pass, gfx::Rect(60, 80), gfx::Transform::MakeTranslation(60, 0));
    AddPassQuad(panel_pass, gfx::Rect(60, 80), 4);
    AddState(panel_pass, gfx::Rect(panel.size()));
    AddSolidQuad(panel_pass, gfx::Rect(panel.size()), SkColorSetRGB(240, 240, 240));
    CompositorRenderPass* multiply_pass = AddPass(frame, 2, gfx::Rect(multiplied.size()));
    AddState(multiply_pass, gfx::Rect(multiplied.size()));
    AddSolidQuad(multiply_pass, gfx::Rect(50, 60), SkColorSetRGB(250, 220, 60));
    AddSolidQuad(multiply_pass, gfx::Rect(50, 0, 50, 60), SkColorSetRGB(60, 200, 230));

    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(cell));
    if (in.client == 1) {
      AddState(root, gfx::Rect(cell),
               gfx::Transform::MakeTranslation(340, 120) * gfx::Transform::MakeScale(0.2f));
      auto* quad = root->CreateAndAppendDrawQuad<SurfaceDrawQuad>();
      quad->SetNew(root->shared_quad_state_list.back(), gfx::Rect(cell), gfx::Rect(cell),
                   SurfaceRange(in.surfaces[0]), SK_ColorWHITE, false);
      quad->allow_merge = false;
    }
    AddState(root, gfx::Rect(panel.size()), gfx::Transform::MakeTranslation(panel.x(), panel.y()))
        ->opacity = 0.5f;
    root->shared_quad_state_list.back()->are_contents_opaque = false;
    AddPassQuad(root, gfx::Rect(panel.size()), 3);
    AddState(root, gfx::Rect(multiplied.size()),
             gfx::Transform::MakeTranslation(multiplied.x(), multiplied.y()))
        ->blend_mode = SkBlendMode::kMultiply;
    AddPassQuad(root, gfx::Rect(multiplied.size()), 2);
    AddState(root, band)->opacity = 0.5f;
    root->shared_quad_state_list.back()->are_contents_opaque = false;
    AddSolidQuad(root, band, SK_ColorBLACK);
    AddState(root, gfx::Rect(cell));
    AddSolidQuad(root, square(in.frame), DialogColor(in.frame));
    AddSolidQuad(root, gfx::Rect(cell), PageColor(in.client, in.frame));
    return frame;
  };
  row.probes = [=](int client, int frame) {
    return std::vector<Probe>{{gfx::Point(10, 150), PageColor(client, frame)},
                              {square(frame).CenterPoint(), DialogColor(frame)},
                              {gfx::Point(10, 250), Halved(PageColor(client, frame))}};
  };
  // The translucent band and panel round either way.
  row.tolerance = 1;
  return row;
}

// A page of tiles asking about a third of the display's capacity beside three clients whose
// frames swing between 100 blurred passes (within the renderer's caps on one client's passes and
// filters) and one quad; both look alike, so that whichever a
// client shows, the outputs agree.
Row BesideGreedyRow() {
  const gfx::Size page(960, 1000);
  Row row{"a page asking about a third of the display beside three swinging clients",
          k1080p,
          {gfx::Rect(gfx::Point(0, 80), page)},
          nullptr,
          nullptr};
  for (int client = 0; client < 3; ++client)
    row.cells.emplace_back(1000 + 120 * client, 80, 100, 100);
  row.looks_alike = [](int client) { return client > 0; };
  const gfx::Rect shown(10, 10, 80, 80);
  row.page = [=](const PageInput& in) {
    CompositorFrame frame = NewFrame();
    if (in.client == 0) {
      CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(page));
      AddState(root, gfx::Rect(page));
      // 12,000 tiles of 10 x 10: the page, and a fourth of it again.
      AddTiles(root, page, 10, PageColor(0, in.frame));
      AddTiles(root, gfx::Size(page.width(), page.height() / 4), 10, PageColor(0, in.frame));
      return frame;
    }
    const int passes = in.frame % 2 == 0 ? 100 : 0;
    for (int i = 0; i < passes; ++i) {
      CompositorRenderPass* pass =
          AddPass(frame, 2 + static_cast<uint64_t>(i), gfx::Rect(100, 100));
      pass->filters.Append(cc::FilterOperation::CreateBlurFilter(2.f));
      AddState(pass, gfx::Rect(100, 100));
      AddSolidQuad(pass, gfx::Rect(100, 100), kGreedyColor);
    }
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(100, 100));
    for (int i = 0; i < passes; ++i) {
      // Only the blur's flat inside shows.
      AddState(root, gfx::Rect(100, 100), gfx::Transform(), shown);
      AddPassQuad(root, gfx::Rect(100, 100), 2 + static_cast<uint64_t>(i));
    }
    if (passes == 0) {
      AddState(root, shown);
      AddSolidQuad(root, shown, kGreedyColor);
    }
    return frame;
  };
  row.probes = [=](int client, int frame) {
    if (client > 0) return std::vector<Probe>{{shown.CenterPoint(), kGreedyColor}};
    return std::vector<Probe>{{gfx::Point(5, 5), PageColor(0, frame)},
                              {gfx::Point(955, 995), PageColor(0, frame)}};
  };
  row.frames = 4;
  return row;
}

const cc::FilterOperation kBlur = cc::FilterOperation::CreateBlurFilter(4.f);
const cc::FilterOperation kGrayscale(cc::FilterOperation::GRAYSCALE, 1.f);
const cc::FilterOperation kInvert(cc::FilterOperation::INVERT, 1.f);
SkColor Same(SkColor color) { return color; }

class HonestHeavyPagesTest : public GLRendererGLTest {
 protected:
  // The GL output of the fixture's display.
  class GLOutput : public Output {
   public:
    explicit GLOutput(HonestHeavyPagesTest& test) : test_(test) {}
    const char* name() const override { return "GL"; }
    const client_frame_cost::Weights& weights() const override {
      return client_frame_cost::kGLWeights;
    }
    DisplayResourceProvider* provider() override { return test_.provider_.get(); }
    DirectRenderer* renderer() override { return test_.renderer_.get(); }
    TransferableResource Lend(const gfx::Size& size, SkColor color, ResourceId id) override {
      return test_.LendGL(size, color, id);
    }
    std::vector<SkColor> Draw(AggregatedRenderPassList* passes, const gfx::Size& size) override {
      test_.DrawPasses(passes, size);
      test_.renderer_->SwapBuffers({});
      EXPECT_EQ(test_.gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
      std::vector<SkColor> pixels;
      pixels.reserve(static_cast<size_t>(size.GetArea()));
      for (const RGBA& p : test_.OutputPixels(size))
        pixels.push_back(SkColorSetARGB(p[3], p[0], p[1], p[2]));
      return pixels;
    }

   private:
    HonestHeavyPagesTest& test_;
  };

  TransferableResource LendGL(const gfx::Size& size, SkColor color, ResourceId id) {
    const gpu::Mailbox mailbox = CreateImage(size);
    const std::array<uint8_t, 4> pixel = {static_cast<uint8_t>(SkColorGetR(color)),
                                          static_cast<uint8_t>(SkColorGetG(color)),
                                          static_cast<uint8_t>(SkColorGetB(color)), 255};
    const std::vector<std::array<uint8_t, 4>> rgba(static_cast<size_t>(size.GetArea()), pixel);
    WriteImage(mailbox, size, rgba.data());
    TransferableResource resource;
    resource.id = id;
    resource.size = size;
    resource.format = RGBA_8888;
    resource.mailbox_holder.mailbox = mailbox;
    resource.mailbox_holder.texture_target = GL_TEXTURE_2D;
    resource.filter = GL_LINEAR;
    return resource;
  }

  // Draws the row on every output, each a display of its own, at `hertz` or, by default, at
  // 60 Hz with one output origin and 144 Hz with the other: every row meets both rates and both
  // origins in the time CI has.
  void DrawRow(const Row& row, std::optional<int> hertz = std::nullopt) {
    const int rate = hertz.value_or(origin() == gfx::SurfaceOrigin::kTopLeft ? 60 : 144);
    SCOPED_TRACE(testing::Message() << row.what << " at " << rate << " Hz");
    DrawRowAt(row, rate);
  }

  void DrawRowAt(const Row& row, int hertz) {
    MakeRenderer();
    SoftwareOutput software;
    SkiaOutput skia(origin());
    ASSERT_TRUE(skia.made());
    GLOutput gl(*this);
    Output* outputs[] = {&software, &skia, &gl};
    std::vector<std::unique_ptr<Scene>> scenes;
    for (Output* output : outputs)
      scenes.push_back(std::make_unique<Scene>(row, *output, base::Seconds(1) / hertz));
    // The software output's pixels of every look it showed, by the frame each client showed.
    std::map<std::vector<int>, std::vector<SkColor>> software_looks;
    for (int frame = 0; frame < row.frames; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      for (size_t o = 0; o < 3; ++o) {
        SCOPED_TRACE(outputs[o]->name());
        AggregatedFrame aggregated = scenes[o]->Aggregate(frame);
        EXPECT_TRUE(scenes[o]->Whole(aggregated));
        const std::vector<SkColor> pixels =
            outputs[o]->Draw(&aggregated.render_passes, row.display);
        const std::vector<int> shown = scenes[o]->shown();
        EXPECT_TRUE(ShowsFrames(row, pixels, shown));
        if (row.shown_at_every_frame_from && frame >= *row.shown_at_every_frame_from) {
          for (const int client_frame : shown) EXPECT_EQ(client_frame, frame);
        }
        std::vector<int> look = shown;
        for (size_t client = 0; client < look.size(); ++client) {
          if (row.looks_alike(static_cast<int>(client))) look[client] = 0;
        }
        if (o == 0) {
          software_looks[look] = pixels;
          continue;
        }
        const auto reference = software_looks.find(look);
        // Held elsewhere, a look the software output never showed has only its probes.
        if (reference == software_looks.end()) continue;
        EXPECT_EQ(CountDifferences(outputs[o]->name(), pixels, reference->second, row.display,
                                   row.tolerance),
                  0);
      }
    }
  }
};

TEST_P(HonestHeavyPagesTest, FullScreenFiltersAt1080p) {
  DrawRow(FilteredRow("blur(4) behind a dialog at 1080p", k1080p, k1080p, kBlur, Same, 3));
  DrawRow(FilteredRow("grayscale(1) at 1080p", k1080p, k1080p, kGrayscale, Grayscale, 3));
  DrawRow(FilteredRow("invert(1) at 1080p", k1080p, k1080p, kInvert, Invert, 3));
}

// Fewer frames at 4K: each costs four times as much to draw and read back.
// The page costs more than the display's time, but only its dialog changes: once its layer is
// drawn, a step at a time, and kept, only the root pass is drawn again, and the page is shown
// whole at the display's rate, at 60 and 144 Hz.
TEST_P(HonestHeavyPagesTest, AStillBlurredLayerUnderAChangingDialogAt1080p) {
  Row row = FilteredRow("a still blur(4) layer under a changing dialog at 1080p", k1080p, k1080p,
                        kBlur, Same, 16, /*still_layer=*/true);
  row.shown_at_every_frame_from = 12;
  DrawRow(row);
}

TEST_P(HonestHeavyPagesTest, GrayscaleAt4K) {
  DrawRow(FilteredRow("grayscale(1) at 4K", k4K, k4K, kGrayscale, Grayscale, 2));
}

TEST_P(HonestHeavyPagesTest, BlursAt4K) {
  DrawRow(FilteredRow("a 1920x1080 blurred layer on a 4K display", k4K, k1080p, kBlur, Same, 2));
  DrawRow(FilteredRow("blur(4) behind a dialog at 4K", k4K, k4K, kBlur, Same, 2));
}

TEST_P(HonestHeavyPagesTest, BackdropBlurAt1080p) { DrawRow(BackdropRow(k1080p)); }

TEST_P(HonestHeavyPagesTest, VideoAt4K) { DrawRow(VideoRow(k4K)); }

TEST_P(HonestHeavyPagesTest, BlurredLayerAnd16ClientsAt144Hz) {
  DrawRow(FilteredRow("a 1280x720 blur(4) layer at 1080p", k1080p, gfx::Size(1280, 720), kBlur,
                      Same, 3),
          144);
  DrawRow(SixteenClientsRow(), 144);
}

TEST_P(HonestHeavyPagesTest, APageBesideGreedyClients) { DrawRow(BesideGreedyRow()); }

INSTANTIATE_GL_RENDERER_TEST_SUITE(HonestHeavyPagesTest);

}  // namespace
}  // namespace honest_heavy_pages_test
}  // namespace loom
