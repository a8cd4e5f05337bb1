/*
 * Answers the GL calls that hand something back. Each call is first recorded under its own name
 * with its numeric arguments, then gets its result from scripted values, a fixed success or the
 * sync-token stream. Out-pointers are left out of the record and must be non-null, as they are
 * written straight away.
 */
#include "testing/gpu/test_gles2_interface.h"

#include <utility>

namespace loom {

TestGLES2Interface::TestGLES2Interface() = default;
TestGLES2Interface::~TestGLES2Interface() = default;

void TestGLES2Interface::GenSyncTokenTALVENOR(gpu::SyncToken* sync_token) {
  Record("GenSyncTokenTALVENOR", {});
  // The token comes from the same stream as an unverified one; only the flag set on it afterwards
  // differs, and the stream's Verify is not called.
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
  // Uses find, so asking for an unscripted `pname` gives 0 without adding an entry.
  auto it = integers_.find(pname);
  *params = it == integers_.end() ? 0 : it->second;
}

void TestGLES2Interface::GetQueryObjectuivEXT(GLuint id, GLenum pname, GLuint* params) {
  // Every `pname` but GL_QUERY_RESULT_AVAILABLE gets the result, cut to its low 32 bits: a
  // scripted 0x100000005 reads as 5 here and whole through the 64-bit call.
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
  // A null pointer means nothing was scripted, so a scripted 0 is still returned as 0.
  const int64_t* answer = FindAnswer("CheckFramebufferStatus");
  return answer ? static_cast<GLenum>(*answer) : GL_FRAMEBUFFER_COMPLETE;
}

void TestGLES2Interface::FillIds(GLsizei n, GLuint* ids) {
  for (GLsizei i = 0; i < n; ++i) ids[i] = NextId();
}

}  // namespace loom
