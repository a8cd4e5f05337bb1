/*
 * Tells for each quad whether its colour conversion goes through a kept copy or runs at each draw,
 * and counts the pixels of a copy when it is first made. StartFrame comes first: it turns the
 * current lists into the previous ones and carries the copied marks over by id. ConversionOf only
 * reads those lists; a kFromCopy answer is what makes a call to TakeCopyPixels meaningful, and
 * that call records the copy. Video copies are tracked apart from listed resources, by the quad's
 * first resource id.
 */
#include "loom/service/display/aggregation/frame_converted_resources.h"

#include <algorithm>
#include <utility>

#include "loom/service/display/aggregation/client_frame_cost.h"
#include "loom/service/display/color/whole_texel_draw.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"

namespace loom {
namespace {

bool Converted(const TransferableResource& resource) {
  return resource.color_space.IsValid() && resource.color_space != gfx::ColorSpace::CreateSRGB();
}

// The entry of `id` in a vector sorted by id, or its end.
template <typename Sorted>
auto Find(Sorted& sorted, ResourceId id) {
  // The search stops at the first id not below the one sought: among 3 and 7, looking for 5 lands
  // on 7, hence the equality test.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), id,
                             [](const auto& entry, ResourceId id) { return entry.id < id; });
  return it != sorted.end() && it->id == id ? it : sorted.end();
}

int64_t ClampedArea(const gfx::Size& size) {
  // A negative side counts as 0, and the first factor is widened so that the product is computed
  // in 64 bits.
  constexpr int kSide = client_frame_cost::kCostLargestSide;
  return int64_t{std::clamp(size.width(), 0, kSide)} * std::clamp(size.height(), 0, kSide);
}

}  // namespace

FrameConvertedResources::FrameConvertedResources() = default;
FrameConvertedResources::~FrameConvertedResources() = default;

void FrameConvertedResources::StartFrame(const std::vector<TransferableResource>& resources) {
  std::swap(current_, previous_);
  current_.clear();
  for (const TransferableResource& resource : resources) {
    if (!Converted(resource)) continue;
    // The previous list is still sorted from its own StartFrame, so it can be searched while the
    // current one is filled unsorted.
    auto before = Find(previous_, resource.id);
    current_.push_back({resource.id, resource.size, before != previous_.end() && before->copied});
  }
  std::sort(current_.begin(), current_.end(),
            [](const Listed& a, const Listed& b) { return a.id < b.id; });
  std::swap(video_copies_, previous_video_copies_);
  video_copies_.clear();
  // Copies are appended in drawing order during a frame; TakeCopyPixels searches last frame's by
  // halves, which needs them sorted.
  std::sort(previous_video_copies_.begin(), previous_video_copies_.end());
}

FrameConvertedResources::Conversion FrameConvertedResources::ConversionOf(
    const DrawQuad& quad) const {
  if (quad.resources.count == 0) return Conversion::kNone;
  const gfx::RectF visible(quad.visible_rect);
  const gfx::Transform& transform = quad.shared_quad_state->quad_to_target_transform;
  if (quad.material == DrawQuad::Material::kYuvVideoContent) {
    const gfx::RectF tex_coords = cc::MathUtil::ScaleRectProportional(
        YUVVideoDrawQuad::MaterialCast(&quad)->ya_tex_coord_rect, gfx::RectF(quad.rect), visible);
    return DrawsWholeTexels(transform, visible, tex_coords, /*nearest=*/false)
               ? Conversion::kFromCopy
               : Conversion::kNone;
  }
  auto listed = Find(current_, quad.resources.ids[0]);
  // The output makes no image of an empty resource: nothing is drawn to convert.
  if (listed == current_.end() || listed->size.IsEmpty()) return Conversion::kNone;
  gfx::RectF tex_coords;
  bool nearest = false;
  if (quad.material == DrawQuad::Material::kTextureContent) {
    const TextureDrawQuad& texture = *TextureDrawQuad::MaterialCast(&quad);
    tex_coords = gfx::BoundingRect(texture.uv_top_left, texture.uv_bottom_right);
    // Texture corners are fractions of the resource: 0 to 0.5 across a width of 200 becomes texels
    // 0 to 100, the unit DrawsWholeTexels compares with.
    tex_coords.Scale(listed->size.width(), listed->size.height());
    nearest = texture.nearest_neighbor;
  } else if (quad.material == DrawQuad::Material::kTiledContent) {
    const TileDrawQuad& tile = *TileDrawQuad::MaterialCast(&quad);
    tex_coords = tile.tex_coord_rect;
    nearest = tile.nearest_neighbor;
  } else {
    return Conversion::kNone;
  }
  // The texels the visible part shows, mapped as the renderer maps them.
  tex_coords = cc::MathUtil::ScaleRectProportional(tex_coords, gfx::RectF(quad.rect), visible);
  return DrawsWholeTexels(transform, visible, tex_coords, nearest) ? Conversion::kFromCopy
                                                                   : Conversion::kEachDraw;
}

int64_t FrameConvertedResources::TakeCopyPixels(const DrawQuad& quad) {
  const ResourceId id = quad.resources.ids[0];
  if (quad.material == DrawQuad::Material::kYuvVideoContent) {
    if (std::find(video_copies_.begin(), video_copies_.end(), id) != video_copies_.end()) return 0;
    // Recorded even when last frame had the copy, so that the next frame finds it again.
    video_copies_.push_back(id);
    if (std::binary_search(previous_video_copies_.begin(), previous_video_copies_.end(), id))
      return 0;
    return ClampedArea(YUVVideoDrawQuad::MaterialCast(&quad)->ya_tex_size);
  }
  auto listed = Find(current_, id);
  // The exchange marks the copy and yields the old mark, so only the first call gets the area.
  if (listed == current_.end() || std::exchange(listed->copied, true)) return 0;
  return ClampedArea(listed->size);
}

}  // namespace loom
