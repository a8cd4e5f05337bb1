#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_PROGRAM_CACHE_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_PROGRAM_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "loom/service/display/color/conversion_allowance.h"
#include "loom/service/display/gl/gl_renderer_program.h"
#include "loom/service/display/gl/gl_renderer_program_key.h"
#include "platform/base/callback.h"
#include "platform/base/sequence_checker.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/color_transform.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/skia/sk_m44.h"

namespace loom {

class ContextProvider;

// A colour conversion as the renderer caches it.
struct ColorTransformKey {
  gfx::ColorSpace src;
  gfx::ColorSpace dst;
  float sdr_white_level = gfx::ColorSpace::kDefaultSDRWhiteLevel;
  // Bits per channel of the source's samples, on which limited-range offsets depend.
  int src_bit_depth = 8;

  friend bool operator<(const ColorTransformKey& a, const ColorTransformKey& b);
  friend bool operator==(const ColorTransformKey& a, const ColorTransformKey& b);
};

// The GL renderer's programs, compiled on first use, with the colour transforms that the keys of
// the converting ones point at. Colour spaces come from clients, so only the
// kMostColorTransforms transforms used last are kept, each evicted with the programs keyed on
// it, and a client makes new transforms only as its ConversionAllowance lets it; past that its
// quads draw with the conversion of the nearest named colour space where the cache holds one,
// or with none. A transform made is drawn with in every program it needs. Lives on the
// renderer's sequence.
class ProgramCache {
 public:
  static constexpr size_t kMostColorTransforms = 64;
  // The client whose frame sink lent a resource.
  using ClientOfResource = base::RepeatingCallback<uint32_t(ResourceId)>;

  // What choosing a program reads of the frame being drawn.
  struct FrameState {
    float sdr_white_level = gfx::ColorSpace::kDefaultSDRWhiteLevel;
    bool is_root_render_pass = false;
    // The output surface's colour matrix, applied on the root pass only.
    SkM44 output_color_matrix;
    gfx::Rect window_space_viewport;
  };

  // `context_provider` must outlive this.
  ProgramCache(ContextProvider* context_provider, ClientOfResource client_of_resource);
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;
  ~ProgramCache();

  // A display frame begins: the clients' allowances grow.
  void BeginFrame() {
    allowance_.NextFrame();
    drew_stand_ins_ = false;
  }
  // Whether a quad of this frame drew with a stand-in for a conversion it was refused.
  bool drew_stand_ins() const { return drew_stand_ins_; }

  // Makes the program of `key`, converting from `source` to `destination`, the current one,
  // building it first when the key is new, and sets its per-frame uniforms. `source_bit_depth`
  // is that of the source's samples (10 for P010 video), normalised to [0, 1] by the draw.
  // `source_resource` is the client's resource `source` is the colour space of; none for the
  // display's own content, whose conversions are never refused.
  void SetUseProgram(const ProgramKey& key, const gfx::ColorSpace& source,
                     const gfx::ColorSpace& destination, bool adjust_source_white_level,
                     const FrameState& frame, int source_bit_depth = 8,
                     ResourceId source_resource = ResourceId());

  // A conversion of the display's own, never refused. Owned by the cache; valid until the next
  // call that may make a transform.
  const gfx::ColorTransform* GetColorTransform(const gfx::ColorSpace& source,
                                               const gfx::ColorSpace& destination,
                                               float sdr_white_level, int source_bit_depth = 8);
  // The cached program of `key` as given, or null when the key has no entry.
  const Program* GetProgramIfInitialized(const ProgramKey& key) const;

  // The program last made current; null when unknown.
  const Program* current_program() const { return current_program_; }
  // After GL state was reset: the next SetUseProgram issues UseProgram whatever it picks.
  void ResetCurrentProgram() { current_program_ = nullptr; }
  size_t program_count() const { return programs_.size(); }
  size_t color_transform_count() const { return color_transforms_.size(); }

  // Deletes every program's GL objects and empties both caches.
  void Cleanup();

 private:
  struct TransformEntry {
    std::unique_ptr<gfx::ColorTransform> transform;
    uint64_t last_use = 0;
  };

  // The program that draws `key` converting as `conversion` says, or what stands in for it.
  Program* ProgramFor(ProgramKey key, const ColorTransformKey& conversion,
                      ResourceId source_resource, ConversionAllowance::Source kind);
  // What a client's quad draws with once it may make no new conversion.
  Program* StandInProgram(ProgramKey key, ColorTransformKey conversion, ResourceId source_resource);
  // Takes a new conversion from the allowance of the client of `source_resource`; false when
  // none is left.
  [[nodiscard]] bool SpendConversion(ResourceId source_resource, ConversionAllowance::Source kind);
  // The cached transform of `key`, marked used; null when there is none.
  const gfx::ColorTransform* FindColorTransform(const ColorTransformKey& key);
  const gfx::ColorTransform* MakeColorTransform(const ColorTransformKey& key);
  void EvictLeastRecentlyUsedTransform();
  Program* FindOrMakeProgram(const ProgramKey& key);

  ContextProvider* const context_provider_;
  const ClientOfResource client_of_resource_;
  ConversionAllowance allowance_;
  bool drew_stand_ins_ = false;
  std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> programs_;
  std::map<ColorTransformKey, TransformEntry> color_transforms_;
  uint64_t transform_uses_ = 0;
  // Consecutive draws nearly always convert between the same two spaces: one comparison
  // instead of a walk of the map per draw.
  ColorTransformKey last_color_transform_key_;
  TransformEntry* last_color_transform_ = nullptr;
  const Program* current_program_ = nullptr;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_PROGRAM_CACHE_H_
