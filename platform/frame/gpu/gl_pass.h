#ifndef PLATFORM_FRAME_GPU_GL_PASS_H_
#define PLATFORM_FRAME_GPU_GL_PASS_H_

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"

namespace gpu::gles2 {
class GLES2Interface;
}  // namespace gpu::gles2

namespace loom {

// Draws of a fragment program over a texture (all of it, or a part), the building block of the
// scaler and the YUV converters. The vertex stage needs no attributes: the four corners come
// from the vertex index, so the caller's geometry bindings stay untouched.
class GLPass {
 public:
  // `fragment_source` is GLSL ES 3.00 with `uniform` locations bound by `bind_locations`. A
  // `vertex_source` of the pass's own must cover the viewport from the vertex index as the
  // default one does; it may pass uniforms on as flat varyings.
  using BindLocations = void (*)(gpu::gles2::GLES2Interface* gl, uint32_t program);
  GLPass(gpu::gles2::GLES2Interface* gl, const char* fragment_source, BindLocations bind_locations,
         const char* vertex_source = nullptr);
  GLPass(const GLPass&) = delete;
  GLPass& operator=(const GLPass&) = delete;
  ~GLPass();

  // Adds another program, drawn through the same framebuffer and sampler, so that draws of
  // several programs into the same targets change no framebuffer between them. Returns the
  // index that UseProgram takes; the constructor's program is 0.
  size_t AddProgram(const char* fragment_source, BindLocations bind_locations,
                    const char* vertex_source = nullptr);

  // Makes program 0 current and `source` the texture of unit 0, sampled with `filter`
  // through a sampler of the pass, so the texture's own parameters stay as they are.
  void Begin(uint32_t source, uint32_t filter);
  // Makes the pass's program `index` current (its uniforms are its own).
  void UseProgram(size_t index);
  // Draws over all of `target` (level 0) through the pass's framebuffer.
  void DrawInto(uint32_t target, const gfx::Size& target_size) {
    DrawInto(std::span<const uint32_t>(&target, 1), target_size);
  }
  // The same into several targets of one size, the program's outputs in order.
  void DrawInto(std::span<const uint32_t> targets, const gfx::Size& target_size) {
    SetTargets(targets);
    Draw(gfx::Rect(target_size));
  }
  // Attaches `targets` (level 0), the program's outputs in order, to the pass's framebuffer
  // and binds it.
  void SetTargets(std::span<const uint32_t> targets);
  // Draws the current program over `area` of the targets: gl_FragCoord keeps the targets'
  // own coordinates.
  void Draw(const gfx::Rect& area);
  // Unbinds the sampler; the framebuffer, program and texture bindings stay behind.
  void End();

 private:
  gpu::gles2::GLES2Interface* const gl_;
  std::vector<uint32_t> programs_;
  uint32_t framebuffer_ = 0;
  uint32_t sampler_ = 0;
  // Colour attachments of the framebuffer, detached again when a draw needs fewer.
  size_t attached_ = 0;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_GPU_GL_PASS_H_
