/*
 * Runs fragment programs over rectangles of one or more target textures, with one framebuffer and
 * one sampler shared by the programs. A draw goes through Begin, then the caller's uniforms, then
 * SetTargets and Draw (or DrawInto), then End. Begin changes context state that End does not
 * restore, apart from the sampler binding.
 */
#include "platform/frame/gpu/gl_pass.h"

#include <algorithm>

#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

namespace {

// Every GLES 3 context draws into this many colour attachments at once.
constexpr size_t kMaxPassTargets = 4;

// Vertex ids 0 to 3 give corners (0,0), (1,0), (0,1) and (1,1), a triangle strip over the whole
// viewport; id 2, for instance, lands at (-1,1) in clip space.
constexpr char kVertexSource[] = R"(#version 300 es
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

uint32_t CompileShader(gpu::gles2::GLES2Interface* gl, GLenum type, const char* source) {
  const uint32_t shader = gl->CreateShader(type);
  gl->ShaderSource(shader, 1, &source, nullptr);
  gl->CompileShader(shader);
  return shader;
}

}  // namespace

GLPass::GLPass(gpu::gles2::GLES2Interface* gl, const char* fragment_source,
               BindLocations bind_locations, const char* vertex_source)
    : gl_(gl) {
  // Added first so that it gets index 0, the program that Begin selects.
  AddProgram(fragment_source, bind_locations, vertex_source);
  gl_->GenFramebuffers(1, &framebuffer_);
  gl_->GenSamplers(1, &sampler_);
  gl_->SamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_->SamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLPass::~GLPass() {
  gl_->DeleteSamplers(1, &sampler_);
  gl_->DeleteFramebuffers(1, &framebuffer_);
  for (uint32_t program : programs_) gl_->DeleteProgram(program);
}

size_t GLPass::AddProgram(const char* fragment_source, BindLocations bind_locations,
                          const char* vertex_source) {
  const uint32_t program = gl_->CreateProgram();
  const uint32_t vertex =
      CompileShader(gl_, GL_VERTEX_SHADER, vertex_source ? vertex_source : kVertexSource);
  const uint32_t fragment = CompileShader(gl_, GL_FRAGMENT_SHADER, fragment_source);
  gl_->AttachShader(program, vertex);
  gl_->AttachShader(program, fragment);
  // Bound locations take effect at the next link, so this has to come before LinkProgram.
  bind_locations(gl_, program);
  gl_->LinkProgram(program);
  // GL keeps an attached shader alive until its program is deleted, so these only drop the extra
  // reference.
  gl_->DeleteShader(vertex);
  gl_->DeleteShader(fragment);
  programs_.push_back(program);
  return programs_.size() - 1;
}

void GLPass::Begin(uint32_t source, uint32_t filter) {
  // Uniform calls act on the current program, so callers set program 0's uniforms after Begin.
  UseProgram(0);
  // Scissor or stencil left on by other drawing could cut pixels away, and blending would mix in
  // the target's old contents.
  gl_->Disable(GL_SCISSOR_TEST);
  gl_->Disable(GL_STENCIL_TEST);
  gl_->Disable(GL_BLEND);
  gl_->ActiveTexture(GL_TEXTURE0);
  gl_->BindTexture(GL_TEXTURE_2D, source);
  gl_->SamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
  gl_->SamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
  gl_->BindSampler(0, sampler_);
}

void GLPass::UseProgram(size_t index) { gl_->UseProgram(programs_[index]); }

void GLPass::SetTargets(std::span<const uint32_t> targets) {
  gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  GLenum buffers[kMaxPassTargets];
  const size_t count = std::min(targets.size(), kMaxPassTargets);
  // Runs over the old attachments too: going from three targets to one replaces attachment 0 and
  // detaches 1 and 2. Both counts are at most kMaxPassTargets, which keeps the index inside
  // `buffers`.
  for (size_t i = 0; i < std::max(count, attached_); ++i) {
    buffers[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    gl_->FramebufferTexture2D(GL_FRAMEBUFFER, buffers[i], GL_TEXTURE_2D,
                              i < count ? targets[i] : 0, 0);
  }
  // The draw buffer list is stored in the framebuffer, so it is sent only when the count changes.
  if (count != attached_) gl_->DrawBuffersEXT(static_cast<GLsizei>(count), buffers);
  attached_ = count;
}

void GLPass::Draw(const gfx::Rect& area) {
  gl_->Viewport(area.x(), area.y(), area.width(), area.height());
  gl_->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// A sampler left bound would override the parameters of whichever texture is next sampled on unit
// 0.
void GLPass::End() { gl_->BindSampler(0, 0); }

}  // namespace loom
