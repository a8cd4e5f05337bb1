/*
 * Picks the GL program for a draw, compiling it on first use, and caches the colour transforms
 * that the programs are built from. SetUseProgram completes the caller's key with a transform and
 * a matrix flag, looks up or builds the program, makes it current and uploads its uniforms. Both
 * caches hand out raw pointers that stay valid until Cleanup, which needs a usable context.
 */
#include "loom/service/display/gl_renderer_program_cache.h"

#include <algorithm>
#include <compare>

#include "platform/frame/context/context_provider.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

bool operator<(const ColorTransformKey& a, const ColorTransformKey& b) {
  if (a.src < b.src) return true;
  if (b.src < a.src) return false;
  if (a.dst < b.dst) return true;
  if (b.dst < a.dst) return false;
  if (a.src_bit_depth != b.src_bit_depth) return a.src_bit_depth < b.src_bit_depth;
  // A total order, so that a NaN white level from the display cannot break the map.
  return std::strong_order(a.sdr_white_level, b.sdr_white_level) < 0;
}

// Compares the white level as operator< does, so that equality agrees with the map's order. With a
// plain ==, a NaN level would differ from itself and miss the shortcut in GetColorTransform on
// each draw.
bool operator==(const ColorTransformKey& a, const ColorTransformKey& b) {
  return std::strong_order(a.sdr_white_level, b.sdr_white_level) == 0 && a.src == b.src &&
         a.dst == b.dst && a.src_bit_depth == b.src_bit_depth;
}

ProgramCache::ProgramCache(ContextProvider* context_provider)
    : context_provider_(context_provider) {
  programs_.max_load_factor(1.0f);
}

// Makes no GL call: deleting the programs' GL objects is the task of Cleanup, to be called
// beforehand.
ProgramCache::~ProgramCache() { DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_); }

void ProgramCache::SetUseProgram(const ProgramKey& key, const gfx::ColorSpace& source,
                                 const gfx::ColorSpace& destination, bool adjust_source_white_level,
                                 const std::optional<gfx::HDRMetadata>& hdr_metadata,
                                 const FrameState& frame, int source_bit_depth) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  gfx::ColorSpace adjusted_source = source;
  if (adjust_source_white_level && source.IsHDR())
    adjusted_source = source.GetWithSDRWhiteLevel(frame.sdr_white_level);

  ProgramKey completed = key;
  // Equal conversions yield the same cached transform, hence equal keys and one shared program.
  completed.SetColorTransform(
      GetColorTransform(adjusted_source, destination, frame.sdr_white_level, source_bit_depth));
  // An identity matrix is left out, so that such draws share the program without the extra
  // multiplication.
  const bool use_output_color_matrix = key.type() != kProgramTypeSolidColor &&
                                       frame.is_root_render_pass &&
                                       frame.output_color_matrix != SkM44();
  completed.set_has_output_color_matrix(use_output_color_matrix);

  // operator[] inserts a null entry for a new key, so one lookup serves both the hit and the miss.
  std::unique_ptr<Program>& entry = programs_[completed];
  if (!entry) {
    entry = std::make_unique<Program>();
    entry->Initialize(context_provider_, completed);
  }
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  Program* program = entry.get();
  if (program != current_program_) {
    gl->UseProgram(program->program());
    current_program_ = program;
  }
  // A program that failed to initialise keeps its entry and is not compiled again on later draws;
  // its uniforms are skipped.
  if (!program->initialized()) return;

  const FragmentShader& fragment = program->fragment_shader();
  // Location -1 means that the program has no such uniform. The sampler reads texture unit 0.
  if (fragment.sampler_location() != -1) gl->Uniform1i(fragment.sampler_location(), 0);
  if (program->vertex_shader().viewport_location() != -1) {
    const gfx::Rect& viewport = frame.window_space_viewport;
    const float values[4] = {static_cast<float>(viewport.x()), static_cast<float>(viewport.y()),
                             static_cast<float>(viewport.width()),
                             static_cast<float>(viewport.height())};
    gl->Uniform4fv(program->vertex_shader().viewport_location(), 1, values);
  }
  // The key records only that there is a matrix, not its values, so they are uploaded on each
  // draw.
  if (use_output_color_matrix) {
    float matrix[16];
    frame.output_color_matrix.getColMajor(matrix);
    gl->UniformMatrix4fv(fragment.output_color_matrix_location(), 1, false, matrix);
  }
}

// With the clamp, a depth of 0 becomes 8, 10 stays 10 and 32 becomes 16, so one conversion has at
// most nine depths.
const gfx::ColorTransform* ProgramCache::GetColorTransform(const gfx::ColorSpace& source,
                                                           const gfx::ColorSpace& destination,
                                                           float sdr_white_level,
                                                           int source_bit_depth) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The transform clamps the depth to what it handles: the key does too, so that a client's
  // depth cannot grow the cache.
  ColorTransformKey key{source, destination, sdr_white_level,
                        std::clamp(source_bit_depth, 8, 16)};
  // The null check keeps the default-constructed key from matching before a first transform
  // exists.
  if (last_color_transform_ && key == last_color_transform_key_) return last_color_transform_;
  std::unique_ptr<gfx::ColorTransform>& entry = color_transforms_[key];
  if (!entry) {
    gfx::ColorTransform::Options options;
    options.src_bit_depth = key.src_bit_depth;
    options.dst_bit_depth = 8;
    options.tone_map_pq_and_hlg_to_dst = !destination.IsHDR();
    options.sdr_max_luminance_nits = sdr_white_level;
    options.dst_max_luminance_relative = 1.f;
    entry = gfx::ColorTransform::NewColorTransform(source, destination, options);
  }
  // The map holds its own copy of the key by now, so this one can be moved from.
  last_color_transform_key_ = std::move(key);
  last_color_transform_ = entry.get();
  return last_color_transform_;
}

// Completes nothing: the key must already carry its transform and matrix flag, as the one built in
// SetUseProgram does.
const Program* ProgramCache::GetProgramIfInitialized(const ProgramKey& key) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = programs_.find(key);
  return it == programs_.end() ? nullptr : it->second.get();
}

void ProgramCache::Cleanup() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  for (auto& [key, program] : programs_) program->Cleanup(gl);
  programs_.clear();
  color_transforms_.clear();
  // Both raw pointers would dangle otherwise: an equal key would return a freed transform, and a
  // new program at the old address would pass for current.
  last_color_transform_ = nullptr;
  current_program_ = nullptr;
}

}  // namespace loom
