#include "testing/gpu/test_gles2_interface.h"

#include <utility>

namespace loom {

TestGLES2Interface::TestGLES2Interface() = default;
TestGLES2Interface::~TestGLES2Interface() = default;

std::vector<std::string> TestGLES2Interface::CallNames() const {
  std::vector<std::string> names;
  for (const Call& call : calls_) names.push_back(call.name);
  return names;
}

std::vector<TestGLES2Interface::Call> TestGLES2Interface::CallsNamed(std::string_view name) const {
  std::vector<Call> named;
  for (const Call& call : calls_) {
    if (call.name == name) named.push_back(call);
  }
  return named;
}

void TestGLES2Interface::GenSyncTokenTALVENOR(gpu::SyncToken* sync_token) {
  Record("GenSyncTokenTALVENOR", {});
  sync_tokens_.GenUnverified(sync_token);
  sync_token->SetVerifyFlush();
}

void TestGLES2Interface::GenUnverifiedSyncTokenTALVENOR(gpu::SyncToken* sync_token) {
  Record("GenUnverifiedSyncTokenTALVENOR", {});
  sync_tokens_.GenUnverified(sync_token);
}

void TestGLES2Interface::VerifySyncTokensTALVENOR(gpu::SyncToken** sync_tokens, int32_t count) {
  Record("VerifySyncTokensTALVENOR", {static_cast<double>(count)});
  sync_tokens_.Verify(sync_tokens, count);
}

void TestGLES2Interface::GetIntegerv(GLenum pname, GLint* params) {
  Record("GetIntegerv", {static_cast<double>(pname)});
  auto it = integers_.find(pname);
  *params = it == integers_.end() ? 0 : it->second;
}

void TestGLES2Interface::GetQueryObjectuivEXT(GLuint id, GLenum pname, GLuint* params) {
  Record("GetQueryObjectuivEXT", {static_cast<double>(id), static_cast<double>(pname)});
  *params =
      pname == GL_QUERY_RESULT_AVAILABLE ? query_available_ : static_cast<GLuint>(query_result_);
}

void TestGLES2Interface::GetQueryObjectui64vEXT(GLuint id, GLenum pname, GLuint64* params) {
  Record("GetQueryObjectui64vEXT", {static_cast<double>(id), static_cast<double>(pname)});
  *params = pname == GL_QUERY_RESULT_AVAILABLE ? query_available_ : query_result_;
}

void TestGLES2Interface::GetShaderiv(GLuint shader, GLenum pname, GLint* params) {
  Record("GetShaderiv", {static_cast<double>(shader), static_cast<double>(pname)});
  *params = pname == GL_COMPILE_STATUS ? GL_TRUE : 0;
}

void TestGLES2Interface::GetProgramiv(GLuint program, GLenum pname, GLint* params) {
  Record("GetProgramiv", {static_cast<double>(program), static_cast<double>(pname)});
  *params = pname == GL_LINK_STATUS ? GL_TRUE : 0;
}

GLenum TestGLES2Interface::GetError() {
  Record("GetError", {});
  return static_cast<GLenum>(Answer("GetError"));
}

GLenum TestGLES2Interface::CheckFramebufferStatus(GLenum target) {
  Record("CheckFramebufferStatus", {static_cast<double>(target)});
  auto it = answers_.find("CheckFramebufferStatus");
  return it == answers_.end() ? GL_FRAMEBUFFER_COMPLETE : static_cast<GLenum>(it->second);
}

void TestGLES2Interface::Record(const char* name, std::vector<double> args) {
  if (!recording_) return;
  calls_.push_back(Call{name, std::move(args)});
}

int64_t TestGLES2Interface::Answer(std::string_view name) const {
  auto it = answers_.find(name);
  return it == answers_.end() ? 0 : it->second;
}

void TestGLES2Interface::FillIds(GLsizei n, GLuint* ids) {
  for (GLsizei i = 0; i < n; ++i) ids[i] = NextId();
}

}  // namespace loom
