#include "platform/frame/gpu/gl_pass.h"

#include <algorithm>

#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

namespace {

// Every GLES 3 context draws into this many colour attachments at once.
constexpr size_t kMaxPassTargets = 4;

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
               BindLocations bind_locations)
    : gl_(gl) {
  program_ = gl_->CreateProgram();
  const uint32_t vertex = CompileShader(gl_, GL_VERTEX_SHADER, kVertexSource);
  const uint32_t fragment = CompileShader(gl_, GL_FRAGMENT_SHADER, fragment_source);
  gl_->AttachShader(program_, vertex);
  gl_->AttachShader(program_, fragment);
  bind_locations(gl_, program_);
  gl_->LinkProgram(program_);
  gl_->DeleteShader(vertex);
  gl_->DeleteShader(fragment);
  gl_->GenFramebuffers(1, &framebuffer_);
  gl_->GenSamplers(1, &sampler_);
  gl_->SamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_->SamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLPass::~GLPass() {
  gl_->DeleteSamplers(1, &sampler_);
  gl_->DeleteFramebuffers(1, &framebuffer_);
  gl_->DeleteProgram(program_);
}

void GLPass::Begin(uint32_t source, uint32_t filter) {
  gl_->UseProgram(program_);
  gl_->Disable(GL_SCISSOR_TEST);
  gl_->Disable(GL_STENCIL_TEST);
  gl_->Disable(GL_BLEND);
  gl_->ActiveTexture(GL_TEXTURE0);
  gl_->BindTexture(GL_TEXTURE_2D, source);
  gl_->SamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
  gl_->SamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
  gl_->BindSampler(0, sampler_);
}

void GLPass::DrawInto(std::span<const uint32_t> targets, const gfx::Size& target_size) {
  gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  GLenum buffers[kMaxPassTargets];
  const size_t count = std::min(targets.size(), kMaxPassTargets);
  for (size_t i = 0; i < std::max(count, attached_); ++i) {
    buffers[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    gl_->FramebufferTexture2D(GL_FRAMEBUFFER, buffers[i], GL_TEXTURE_2D,
                              i < count ? targets[i] : 0, 0);
  }
  if (count != attached_) gl_->DrawBuffersEXT(static_cast<GLsizei>(count), buffers);
  attached_ = count;
  gl_->Viewport(0, 0, target_size.width(), target_size.height());
  gl_->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GLPass::End() { gl_->BindSampler(0, 0); }

}  // namespace loom
