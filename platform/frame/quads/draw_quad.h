#ifndef PLATFORM_FRAME_QUADS_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_DRAW_QUAD_H_

#include <cstddef>
#include <cstdint>

#include "platform/frame/ids/resource_id.h"
#include "platform/gfx/geometry/rect.h"

namespace base::trace_event {
class TracedValue;
}

namespace loom {

class SharedQuadState;

// One piece of content drawn into a render pass. The kinds derive from this class and keep
// their state in plain public fields; `material` tells which kind a quad is. Quads live in a
// pass's QuadList and point at a SharedQuadState of the same pass.
class DrawQuad {
 public:
  enum class Material : uint8_t {
    kInvalid = 0,
    kDebugBorder = 1,
    kPictureContent = 2,
    kCompositorRenderPass = 3,
    kAggregatedRenderPass = 4,
    kSolidColor = 5,
    kSharedElement = 6,
    kStreamVideoContent = 7,
    kSurfaceContent = 8,
    kTextureContent = 9,
    kTiledContent = 10,
    kYuvVideoContent = 11,
    kVideoHole = 12,
    kMaxValue = kVideoHole,
  };

  // The resources a quad draws from; which slot means what is the kind's business.
  struct Resources {
    static constexpr size_t kMaxResourceIdCount = 4;

    ResourceId* begin() { return ids; }
    ResourceId* end() { return ids + count; }
    const ResourceId* begin() const { return ids; }
    const ResourceId* end() const { return ids + count; }

    friend bool operator==(const Resources&, const Resources&) = default;

    uint32_t count = 0;
    ResourceId ids[kMaxResourceIdCount];
  };

  // Inline: the aggregator copies thousands of quads per frame.
  DrawQuad(const DrawQuad& other) = default;
  DrawQuad& operator=(const DrawQuad& other) = default;

  bool IsDebugQuad() const { return material == Material::kDebugBorder; }
  // Blending is needed when the quad asks for it or its shared state makes it translucent,
  // blends in another mode, or rounds its corners.
  bool ShouldDrawWithBlending() const;

  void AsValueInto(base::trace_event::TracedValue* value) const;

  Material material = Material::kInvalid;
  // The quad's geometry in its layer's space; only `visible_rect` needs drawing.
  gfx::Rect rect;
  gfx::Rect visible_rect;
  bool needs_blending = false;
  const SharedQuadState* shared_quad_state = nullptr;
  Resources resources;

 protected:
  DrawQuad() = default;
  // The kinds' constructors are inline too: readers build a quad per element they read.
  explicit DrawQuad(Material material) : material(material) {}
  // Not virtual: a quad list destroys each quad as the kind its `material` names, and not at
  // all when that kind holds nothing to release, which spares a call per quad.
  ~DrawQuad() = default;

  void SetAll(const SharedQuadState* shared_quad_state, Material material, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending);

  // The kind's own fields, for AsValueInto.
  virtual void ExtendValue(base::trace_event::TracedValue* value) const = 0;
};

const char* DrawQuadMaterialToString(DrawQuad::Material material);

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_DRAW_QUAD_H_
