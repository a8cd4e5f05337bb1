/*
 * Gives GL code under test believable results with no driver behind them. Overrides pass the
 * call's name and numbers to Record, then return or write what the caller waits for. Ids of every
 * kind come from one counter, so a buffer and a texture made by the same object get different
 * numbers and cannot be mistaken for each other in the record. Scripted values are read at the
 * time of the call, so a test sets them before it runs the code that asks.
 */
#ifndef TESTING_GPU_TEST_GLES2_INTERFACE_H_
#define TESTING_GPU_TEST_GLES2_INTERFACE_H_

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "testing/gpu/fake_sync_token_stream.h"
#include "testing/gpu/recording_gles2_interface.h"

namespace loom {

// The recording GLES2 interface, answering further: the id lists of a few calls are recorded
// after their count, new names (Gen*, Create*) are fresh ids, compile and link status success,
// framebuffer status complete, and integers, query results and sync tokens as scripted.
class TestGLES2Interface : public RecordingGLES2Interface {
 public:
  TestGLES2Interface();
  ~TestGLES2Interface() override;

  // Scripts what GetIntegerv writes for `pname`.
  void SetInteger(GLenum pname, GLint value) { integers_[pname] = value; }
  // Scripts the query result and availability that GetQueryObject*EXT report.
  void SetQueryResult(GLuint64 result, bool available) {
    // Both values apply to every query, since the getters record `id` but do not look it up. Until
    // the first call, queries read as available with result 0.
    query_result_ = result;
    query_available_ = available;
  }

  const FakeSyncTokenStream& sync_tokens() const { return sync_tokens_; }

  void GenSyncTokenTALVENOR(gpu::SyncToken* sync_token) override;
  void GenUnverifiedSyncTokenTALVENOR(gpu::SyncToken* sync_token) override;
  void VerifySyncTokensTALVENOR(gpu::SyncToken** sync_tokens, int32_t count) override;
  void GetIntegerv(GLenum pname, GLint* params) override;
  void GetQueryObjectuivEXT(GLuint id, GLenum pname, GLuint* params) override;
  void GetQueryObjectui64vEXT(GLuint id, GLenum pname, GLuint64* params) override;
  void GetShaderiv(GLuint shader, GLenum pname, GLint* params) override;
  void GetProgramiv(GLuint program, GLenum pname, GLint* params) override;
  GLenum GetError() override;
  GLenum CheckFramebufferStatus(GLenum target) override;

  GLuint CreateAndTexStorage2DSharedImageTALVENOR(const gpu::Mailbox& mailbox) override {
    // The mailbox is not part of the record, which holds only the call's name.
    Record("CreateAndTexStorage2DSharedImageTALVENOR", {});
    return static_cast<GLuint>(NextId());
  }
  GLuint CreateClientGpuFenceTALVENOR(const gfx::GpuFence* source) override {
    Record("CreateClientGpuFenceTALVENOR", {});
    return static_cast<GLuint>(NextId());
  }
  GLuint CreateGpuFenceTALVENOR() override {
    Record("CreateGpuFenceTALVENOR", {});
    return static_cast<GLuint>(NextId());
  }
  GLuint CreateProgram() override {
    Record("CreateProgram", {});
    return static_cast<GLuint>(NextId());
  }
  GLuint CreateShader(GLenum type) override {
    Record("CreateShader", {static_cast<double>(type)});
    return static_cast<GLuint>(NextId());
  }
  void DiscardFramebufferEXT(GLenum target, GLsizei count, const GLenum* attachments) override {
    // The list follows the fixed arguments: target T with attachments A and B is recorded as {T,
    // 2, A, B}.
    std::vector<double> args{static_cast<double>(target), static_cast<double>(count)};
    for (GLsizei i = 0; i < count; ++i) args.push_back(attachments[i]);
    Record("DiscardFramebufferEXT", std::move(args));
  }
  void GenBuffers(GLsizei n, GLuint* buffers) override {
    // The record holds the count, not the ids. On a fresh object GenBuffers(3) writes 1, 2 and 3,
    // and a GenTextures(1) after it writes 4.
    Record("GenBuffers", {static_cast<double>(n)});
    FillIds(n, buffers);
  }
  void GenFramebuffers(GLsizei n, GLuint* framebuffers) override {
    Record("GenFramebuffers", {static_cast<double>(n)});
    FillIds(n, framebuffers);
  }
  void GenQueriesEXT(GLsizei n, GLuint* queries) override {
    Record("GenQueriesEXT", {static_cast<double>(n)});
    FillIds(n, queries);
  }
  void GenRenderbuffers(GLsizei n, GLuint* renderbuffers) override {
    Record("GenRenderbuffers", {static_cast<double>(n)});
    FillIds(n, renderbuffers);
  }
  void GenSamplers(GLsizei n, GLuint* samplers) override {
    Record("GenSamplers", {static_cast<double>(n)});
    FillIds(n, samplers);
  }
  void GenTextures(GLsizei n, GLuint* textures) override {
    Record("GenTextures", {static_cast<double>(n)});
    FillIds(n, textures);
  }
  void GenVertexArraysOES(GLsizei n, GLuint* arrays) override {
    Record("GenVertexArraysOES", {static_cast<double>(n)});
    FillIds(n, arrays);
  }
  void ScheduleCALayerInUseQueryTALVENOR(GLsizei count, const GLuint* textures) override {
    // Textures 5 and 6 are recorded as {2, 5, 6}; a count of 0 records {0} and leaves `textures`
    // unread.
    std::vector<double> args{static_cast<double>(count)};
    for (GLsizei i = 0; i < count; ++i) args.push_back(textures[i]);
    Record("ScheduleCALayerInUseQueryTALVENOR", std::move(args));
  }

 private:
  // Counting starts at 1 because 0 means "no object" in GL, and callers may test an id against it.
  GLuint NextId() { return next_id_++; }
  void FillIds(GLsizei n, GLuint* ids);

  std::map<GLenum, GLint> integers_;
  GLuint64 query_result_ = 0;
  // True from the start, so code that polls for availability goes on at once unless a test scripts
  // a delay.
  bool query_available_ = true;
  GLuint next_id_ = 1;
  FakeSyncTokenStream sync_tokens_;
};

}  // namespace loom

#endif  // TESTING_GPU_TEST_GLES2_INTERFACE_H_
