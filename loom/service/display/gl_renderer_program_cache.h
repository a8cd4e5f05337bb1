#ifndef LOOM_SERVICE_DISPLAY_GL_RENDERER_PROGRAM_CACHE_H_
#define LOOM_SERVICE_DISPLAY_GL_RENDERER_PROGRAM_CACHE_H_

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "loom/service/display/gl_renderer_program.h"
#include "loom/service/display/gl_renderer_program_key.h"
#include "platform/base/sequence_checker.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/color_transform.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/hdr_metadata.h"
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

// The GL renderer's programs, compiled once per key on first use and kept until Cleanup, with
// the colour transforms that the keys point at. Lives on the renderer's sequence.
class ProgramCache {
 public:
  // What choosing a program reads of the frame being drawn.
  struct FrameState {
    float sdr_white_level = gfx::ColorSpace::kDefaultSDRWhiteLevel;
    bool is_root_render_pass = false;
    // The output surface's colour matrix, applied on the root pass only.
    SkM44 output_color_matrix;
    gfx::Rect window_space_viewport;
  };

  // `context_provider` must outlive this.
  explicit ProgramCache(ContextProvider* context_provider);
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;
  ~ProgramCache();

  // Makes the program of `key`, converting from `source` to `destination`, the current one,
  // building it first when the key is new, and sets its per-frame uniforms. `hdr_metadata` is
  // accepted for the callers' sake and not used. `source_bit_depth` is that of the source's
  // samples (10 for P010 video), normalised to [0, 1] by the draw.
  void SetUseProgram(const ProgramKey& key, const gfx::ColorSpace& source,
                     const gfx::ColorSpace& destination, bool adjust_source_white_level,
                     const std::optional<gfx::HDRMetadata>& hdr_metadata, const FrameState& frame,
                     int source_bit_depth = 8);

  // Owned by the cache; valid until Cleanup.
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

  // Deletes every program's GL objects and empties both caches.
  void Cleanup();

 private:
  ContextProvider* const context_provider_;
  std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> programs_;
  std::map<ColorTransformKey, std::unique_ptr<gfx::ColorTransform>> color_transforms_;
  // Consecutive draws nearly always convert between the same two spaces: one comparison
  // instead of a walk of the map per draw.
  ColorTransformKey last_color_transform_key_;
  const gfx::ColorTransform* last_color_transform_ = nullptr;
  const Program* current_program_ = nullptr;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_RENDERER_PROGRAM_CACHE_H_
