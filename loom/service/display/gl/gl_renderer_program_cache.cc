#include "loom/service/display/gl/gl_renderer_program_cache.h"

#include <algorithm>
#include <compare>
#include <utility>

#include "loom/service/display/color/nearest_named_color_space.h"
#include "platform/base/trace_event/trace_event.h"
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

// Has to agree with operator<, since the map searches with that one and the last-used shortcut in
// FindColorTransform with this one. With a plain float comparison a NaN level would never equal
// itself and would miss the shortcut on every draw.
bool operator==(const ColorTransformKey& a, const ColorTransformKey& b) {
  return std::strong_order(a.sdr_white_level, b.sdr_white_level) == 0 && a.src == b.src &&
         a.dst == b.dst && a.src_bit_depth == b.src_bit_depth;
}

ProgramCache::ProgramCache(ContextProvider* context_provider, ClientOfResource client_of_resource)
    : context_provider_(context_provider), client_of_resource_(std::move(client_of_resource)) {
  programs_.max_load_factor(1.0f);
}

ProgramCache::~ProgramCache() { DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_); }

void ProgramCache::SetUseProgram(const ProgramKey& key, const gfx::ColorSpace& source,
                                 const gfx::ColorSpace& destination, bool adjust_source_white_level,
                                 const FrameState& frame, int source_bit_depth,
                                 ResourceId source_resource) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The transform clamps the depth to what it handles: the key does too, so that a client's
  // depth cannot grow the cache.
  ColorTransformKey conversion{source, destination, frame.sdr_white_level,
                               std::clamp(source_bit_depth, 8, 16)};
  // Only the key's source changes; the allowance is still charged by the kind of the space the
  // caller passed.
  if (adjust_source_white_level && source.IsHDR())
    conversion.src = source.GetWithSDRWhiteLevel(frame.sdr_white_level);

  ProgramKey completed = key;
  // A default SkM44 is the identity, so an unchanged output needs no matrix and shares the program
  // of the other passes. The flag is part of the key because it selects a different program.
  const bool use_output_color_matrix = key.type() != kProgramTypeSolidColor &&
                                       frame.is_root_render_pass &&
                                       frame.output_color_matrix != SkM44();
  completed.set_has_output_color_matrix(use_output_color_matrix);
  Program* program =
      ProgramFor(completed, conversion, source_resource, ConversionAllowance::SourceOf(source));

  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  // A program whose build failed is also bound and remembered here; only its uniforms are skipped
  // below.
  if (program != current_program_) {
    gl->UseProgram(program->program());
    current_program_ = program;
  }
  if (!program->initialized()) return;

  const FragmentShader& fragment = program->fragment_shader();
  // A location of -1 means the program has no such uniform. The uniforms are set on every call,
  // even when the program stays the same, since the viewport and matrix may differ between draws.
  // They go to the bound program, so this has to follow UseProgram.
  if (fragment.sampler_location() != -1) gl->Uniform1i(fragment.sampler_location(), 0);
  if (program->vertex_shader().viewport_location() != -1) {
    const gfx::Rect& viewport = frame.window_space_viewport;
    const float values[4] = {static_cast<float>(viewport.x()), static_cast<float>(viewport.y()),
                             static_cast<float>(viewport.width()),
                             static_cast<float>(viewport.height())};
    gl->Uniform4fv(program->vertex_shader().viewport_location(), 1, values);
  }
  if (use_output_color_matrix) {
    float matrix[16];
    frame.output_color_matrix.getColMajor(matrix);
    gl->UniformMatrix4fv(fragment.output_color_matrix_location(), 1, false, matrix);
  }
}

Program* ProgramCache::ProgramFor(ProgramKey key, const ColorTransformKey& conversion,
                                  ResourceId source_resource, ConversionAllowance::Source kind) {
  const gfx::ColorTransform* transform = FindColorTransform(conversion);
  if (!transform) {
    // Only a miss is charged: a conversion already held, whoever caused it to be made, costs the
    // client nothing.
    if (!SpendConversion(source_resource, kind))
      return StandInProgram(key, conversion, source_resource);
    transform = MakeColorTransform(conversion);
  }
  // A transform's programs are at most one for each of the renderer's own kinds of draw, so
  // they cost the client nothing.
  key.SetColorTransform(transform);
  return FindOrMakeProgram(key);
}

Program* ProgramCache::StandInProgram(ProgramKey key, ColorTransformKey conversion,
                                      ResourceId source_resource) {
  conversion.src = NearestNamedColorSpace(conversion.src);
  // Looks up but never makes, so a refusal adds no transform. Destination, white level and depth
  // stay as asked: a 10-bit quad does not match a named conversion held for 8 bits. A null result
  // gives a program without conversion, while a hit counts as a use and delays that transform's
  // eviction.
  const gfx::ColorTransform* named = FindColorTransform(conversion);
  key.SetColorTransform(named);
  drew_stand_ins_ = true;
  TRACE_EVENT_INSTANT2("loom", "ProgramCache::NewConversionRefused", TRACE_EVENT_SCOPE_THREAD,
                       "client", client_of_resource_.Run(source_resource), "nearest_named",
                       named != nullptr);
  return FindOrMakeProgram(key);
}

bool ProgramCache::SpendConversion(ResourceId source_resource, ConversionAllowance::Source kind) {
  // A null resource returns before the client lookup, so StandInProgram is reached only with a
  // real resource to trace.
  return source_resource.is_null() ||
         allowance_.Spend(client_of_resource_.Run(source_resource), kind);
}

// Takes `source` as it is: a caller wanting the transform of a white-level-adjusted HDR draw
// passes the adjusted space. A miss in a full cache evicts another transform and its programs.
const gfx::ColorTransform* ProgramCache::GetColorTransform(const gfx::ColorSpace& source,
                                                           const gfx::ColorSpace& destination,
                                                           float sdr_white_level,
                                                           int source_bit_depth) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const ColorTransformKey key{source, destination, sdr_white_level,
                              std::clamp(source_bit_depth, 8, 16)};
  const gfx::ColorTransform* transform = FindColorTransform(key);
  return transform ? transform : MakeColorTransform(key);
}

const gfx::ColorTransform* ProgramCache::FindColorTransform(const ColorTransformKey& key) {
  // The pointer is tested first because eviction and Cleanup clear it but leave the old key
  // behind.
  if (!last_color_transform_ || !(key == last_color_transform_key_)) {
    auto it = color_transforms_.find(key);
    if (it == color_transforms_.end()) return nullptr;
    last_color_transform_key_ = key;
    last_color_transform_ = &it->second;
  }
  // Counted on the shortcut too; otherwise a transform used by a long run of draws would look idle
  // and be evicted first.
  last_color_transform_->last_use = ++transform_uses_;
  return last_color_transform_->transform.get();
}

const gfx::ColorTransform* ProgramCache::MakeColorTransform(const ColorTransformKey& key) {
  // Evicts before inserting: 64 held become 63, then 64 again. Done afterwards, the new entry,
  // with last_use still 0, would be the one chosen.
  if (color_transforms_.size() >= kMostColorTransforms) EvictLeastRecentlyUsedTransform();
  gfx::ColorTransform::Options options;
  options.src_bit_depth = key.src_bit_depth;
  options.dst_bit_depth = 8;
  // Every option is a constant or follows from the key, so equal keys give equal transforms. An
  // option with another input would need a field in the key and in both comparisons.
  options.tone_map_pq_and_hlg_to_dst = !key.dst.IsHDR();
  options.sdr_max_luminance_nits = key.sdr_white_level;
  options.dst_max_luminance_relative = 1.f;
  TransformEntry& entry = color_transforms_[key];
  entry.transform = gfx::ColorTransform::NewColorTransform(key.src, key.dst, options);
  entry.last_use = ++transform_uses_;
  last_color_transform_key_ = key;
  // Map nodes stay put when others are inserted or erased, so this pointer holds until its own
  // entry goes.
  last_color_transform_ = &entry;
  return entry.transform.get();
}

// A walk of the few transforms and of the programs, only when a new transform comes in.
void ProgramCache::EvictLeastRecentlyUsedTransform() {
  auto oldest = std::min_element(
      color_transforms_.begin(), color_transforms_.end(),
      [](const auto& a, const auto& b) { return a.second.last_use < b.second.last_use; });
  if (oldest == color_transforms_.end()) return;
  const gfx::ColorTransform* transform = oldest->second.transform.get();
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  // Programs go before their transform. One left behind could be matched by a later transform
  // allocated at the same address, and would draw with the wrong conversion.
  std::erase_if(programs_, [this, transform, gl](const auto& entry) {
    if (entry.first.color_transform() != transform) return false;
    // A new program could likewise reuse this address, and SetUseProgram would then skip a
    // UseProgram it needs.
    if (entry.second.get() == current_program_) current_program_ = nullptr;
    entry.second->Cleanup(gl);
    return true;
  });
  if (last_color_transform_ == &oldest->second) last_color_transform_ = nullptr;
  color_transforms_.erase(oldest);
}

Program* ProgramCache::FindOrMakeProgram(const ProgramKey& key) {
  std::unique_ptr<Program>& entry = programs_[key];
  // The entry stays even if Initialize fails, so a failed build is not retried on each draw, only
  // after eviction or Cleanup.
  if (!entry) {
    entry = std::make_unique<Program>();
    entry->Initialize(context_provider_, key);
  }
  return entry.get();
}

// The key has to be complete, with the transform and output matrix flag that SetUseProgram fills
// in. The program returned may have failed to build, so callers check initialized().
const Program* ProgramCache::GetProgramIfInitialized(const ProgramKey& key) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = programs_.find(key);
  return it == programs_.end() ? nullptr : it->second.get();
}

void ProgramCache::Cleanup() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  // GL objects are deleted while the map still owns the programs. The allowances and use counter
  // carry on unchanged.
  for (auto& [key, program] : programs_) program->Cleanup(gl);
  programs_.clear();
  color_transforms_.clear();
  last_color_transform_ = nullptr;
  current_program_ = nullptr;
}

}  // namespace loom
