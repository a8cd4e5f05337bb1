/*
 * Turns the drawing hooks of the base renderer into text entries in the caller's log, so that a
 * test can compare a frame as a list of strings. A backing is only an entry from pass id to size:
 * UpdateRenderPassTextures drops entries that no longer fit, AllocateRenderPassResourceIfNeeded
 * adds missing ones, and the size and existence queries read the map without logging. The log
 * belongs to the caller and must outlive the renderer, which appends through a plain pointer.
 */
#include "testing/display/recording_direct_renderer.h"

#include <cstdio>
#include <utility>

#include "platform/frame/quads/draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"

namespace loom {
namespace {

std::string IdString(AggregatedRenderPassId id) { return std::to_string(id.GetUnsafeValue()); }

const char* ModeString(DirectRenderer::SurfaceInitializationMode mode) {
  switch (mode) {
    case DirectRenderer::kPreserve:
      return "Preserve";
    case DirectRenderer::kScissoredClear:
      return "ScissoredClear";
    case DirectRenderer::kFullSurfaceClear:
      return "FullClear";
  }
  return "?";
}

}  // namespace

// The resource provider is null because quads are only named here and their resources are not
// read.
RecordingDirectRenderer::RecordingDirectRenderer(const RendererSettings* settings,
                                                 const DebugRendererSettings* debug_settings,
                                                 OutputSurface* output_surface,
                                                 OverlayProcessorInterface* overlay_processor,
                                                 std::vector<std::string>* call_log)
    : DirectRenderer(settings, debug_settings, output_surface, /*resource_provider=*/nullptr,
                     overlay_processor),
      call_log_(call_log) {}

RecordingDirectRenderer::~RecordingDirectRenderer() = default;

void RecordingDirectRenderer::SwapBuffers(SwapFrameData swap_frame_data) {
  ++swap_count_;
  Log("Swap");
}

// Logs what is required before it frees anything. A backing survives only if its pass is still
// required at exactly the same size: one of 100 x 100 is freed when 120 x 100 is asked for, and so
// is a larger one. The pass then has no backing until the next allocation call.
void RecordingDirectRenderer::UpdateRenderPassTextures(
    const AggregatedRenderPassList& render_passes_in_draw_order,
    const RenderPassRequirementsMap& requirements) {
  std::string kept;
  for (const auto& [id, requirement] : requirements) {
    if (!kept.empty()) kept += ",";
    kept += IdString(id) + ":" + requirement.size.ToString();
  }
  Log("UpdateTextures(" + kept + ")");
  for (auto it = backings_.begin(); it != backings_.end();) {
    auto wanted = requirements.find(it->first);
    if (wanted != requirements.end() && wanted->second.size == it->second) {
      ++it;
      continue;
    }
    Log("Free(" + IdString(it->first) + ")");
    // The erase returns the next entry, so the loop advances either here or in the matching
    // branch, not in its header.
    it = backings_.erase(it);
  }
}

// True means a new backing was made. False covers both a backing that was already there and a
// failed allocation; IsRenderPassResourceAllocated tells the two apart.
bool RecordingDirectRenderer::AllocateRenderPassResourceIfNeeded(
    AggregatedRenderPassId render_pass_id, const RenderPassRequirements& requirements) {
  // The size is not compared here, so a backing of another size is replaced only if
  // UpdateRenderPassTextures has dropped it first.
  if (backings_.contains(render_pass_id)) return false;
  // The limit itself is allowed: by default 16384 succeeds and 16385 fails. A failure stores no
  // entry, so a later attempt is logged again.
  if (requirements.size.width() > max_backing_dimension_ ||
      requirements.size.height() > max_backing_dimension_) {
    Log("AllocateFailed(" + IdString(render_pass_id) + ")");
    return false;
  }
  Log("Allocate(" + IdString(render_pass_id) + ", " + requirements.size.ToString() + ")");
  backings_[render_pass_id] = requirements.size;
  return true;
}

bool RecordingDirectRenderer::IsRenderPassResourceAllocated(
    AggregatedRenderPassId render_pass_id) const {
  return backings_.contains(render_pass_id);
}

gfx::Size RecordingDirectRenderer::GetRenderPassBackingPixelSize(
    AggregatedRenderPassId render_pass_id) {
  // A pass without a backing reports an empty size, and the lookup adds no entry to the map.
  auto it = backings_.find(render_pass_id);
  return it == backings_.end() ? gfx::Size() : it->second;
}

void RecordingDirectRenderer::BindFramebufferToOutputSurface() { Log("BindOutput"); }

void RecordingDirectRenderer::BindFramebufferToTexture(AggregatedRenderPassId render_pass_id) {
  Log("BindTexture(" + IdString(render_pass_id) + ")");
}

void RecordingDirectRenderer::SetScissorTestRect(const gfx::Rect& scissor_rect) {
  Log("Scissor(" + scissor_rect.ToString() + ")");
}

void RecordingDirectRenderer::PrepareSurfaceForPass(SurfaceInitializationMode initialization_mode,
                                                    const gfx::Rect& render_pass_scissor) {
  Log(std::string("Prepare(") + ModeString(initialization_mode) + ", " +
      render_pass_scissor.ToString() + ")");
}

// The clip is written only when a region is passed, so an entry without it shows that the base
// gave none.
void RecordingDirectRenderer::DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* clip_region) {
  std::string call = "Draw(" + QuadName(quad);
  if (clip_region) call += ", clip " + clip_region->ToString();
  Log(call + ")");
}

void RecordingDirectRenderer::BeginDrawingFrame() { Log("BeginFrame"); }

void RecordingDirectRenderer::FlushOverdrawFeedback(const gfx::Rect& output_rect) {
  Log("OverdrawFeedback(" + output_rect.ToString() + ")");
}

void RecordingDirectRenderer::FinishDrawingFrame() { Log("FinishFrame"); }

// A pass marked through BypassPass still yields null when it has no quads or several, since one
// quad has to represent the whole pass. The returned quad stays owned by the pass.
const DrawQuad* RecordingDirectRenderer::CanPassBeDrawnDirectly(const AggregatedRenderPass* pass) {
  if (!bypass_ids_.contains(pass->id) || pass->quad_list.size() != 1) return nullptr;
  return pass->quad_list.front();
}

void RecordingDirectRenderer::EnsureScissorTestEnabled() { Log("ScissorOn"); }

void RecordingDirectRenderer::EnsureScissorTestDisabled() { Log("ScissorOff"); }

void RecordingDirectRenderer::DidChangeVisibility() { Log(visible() ? "Visible" : "Hidden"); }

// Only the geometry is logged. The request is dropped on return, with no pixels read.
void RecordingDirectRenderer::CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                                                  std::unique_ptr<CopyOutputRequest> request) {
  Log("Copy(bounds " + geometry.result_bounds.ToString() + ", selection " +
      geometry.result_selection.ToString() + ", sampling " + geometry.sampling_bounds.ToString() +
      ", offset " + std::to_string(geometry.readback_offset.x()) + "," +
      std::to_string(geometry.readback_offset.y()) + ")");
}

void RecordingDirectRenderer::GenerateMipmap() { Log("Mipmap"); }

// Names are looked up by address, so a test must name the very quad that gets drawn, not a copy of
// it. Without a name, a solid quad shows its colour with alpha first, so opaque red reads
// #FFFF0000, and the rect follows.
std::string RecordingDirectRenderer::QuadName(const DrawQuad* quad) const {
  auto it = quad_names_.find(quad);
  if (it != quad_names_.end()) return it->second;
  std::string name = DrawQuadMaterialToString(quad->material);
  if (quad->material == DrawQuad::Material::kSolidColor) {
    // The text takes 10 characters and a terminator, which fits in 16.
    char color[16];
    std::snprintf(color, sizeof(color), " #%08X", SolidColorDrawQuad::MaterialCast(quad)->color);
    name += color;
  }
  return name + " " + quad->rect.ToString();
}

}  // namespace loom
