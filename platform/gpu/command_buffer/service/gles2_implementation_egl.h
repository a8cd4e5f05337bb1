#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GLES2_IMPLEMENTATION_EGL_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GLES2_IMPLEMENTATION_EGL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_fence.h"
#include "platform/gl/gl_surface.h"
#include "platform/gpu/command_buffer/client/call_then.h"
#include "platform/gpu/command_buffer/client/context_support.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/command_buffer/client/recorded_gl_call.h"
#include "platform/gpu/command_buffer/service/emulated_sync_tokens.h"
#include "platform/gpu/command_buffer/service/shared_image_textures.h"
#include "platform/gpu/command_buffer_id.h"

namespace gpu {
class MailboxManager;
class SharedImageRepresentationFactory;
class SyncPointManager;
}  // namespace gpu

namespace gpu::gles2 {

// The GL command stream over a real OpenGL ES 3 context, run as it is issued. Emulates what
// only a command buffer has: sync tokens are fences, uniform locations chosen by the client
// are mapped onto the linked program's, the transfer-buffer target is the pixel-pack buffer,
// queries that GL lacks are fences polled for availability, shared images are textures filled
// from and written back to the images' memory while an access is open, and the overlay,
// presentation and trace calls are recorded for the presenter to read. Lives on one sequence, with
// its context current there. Every call is followed by a GL error check and every shader compile
// and program link by a status check. Outside data can reach GL (a size or a target it refuses),
// so a failure never ends the process: it is reported (gl_failure.h) and logged with the call's
// name, and the context is lost from then on (the reset status says so), which its owner handles
// as any other loss.
class LOOM_PLATFORM_EXPORT GLES2ImplementationEGL : public GLES2Interface, public ContextSupport {
 public:
  using RecordedCall = RecordedGLCall;

  // Over `context`, which the caller makes current on `surface` before issuing calls. Shared
  // images come from `shared_images` (may be null: then none can be opened). Tokens of the GPU
  // sequences are waited for through `sync_point_manager` (may be null: then only tokens of GL
  // clients are). Both must outlive this.
  GLES2ImplementationEGL(base::scoped_refptr<gl::GLContext> context,
                         base::scoped_refptr<gl::GLSurface> surface,
                         SharedImageRepresentationFactory* shared_images = nullptr,
                         SyncPointManager* sync_point_manager = nullptr);
  GLES2ImplementationEGL(const GLES2ImplementationEGL&) = delete;
  GLES2ImplementationEGL& operator=(const GLES2ImplementationEGL&) = delete;
  ~GLES2ImplementationEGL() override;

  // Mailboxes that are not shared images are consumed from `mailboxes` (null: none are), which
  // outlives this.
  void SetLegacyMailboxes(MailboxManager* mailboxes) { legacy_mailboxes_ = mailboxes; }

  CommandBufferId command_buffer_id() const { return sync_tokens_.command_buffer_id(); }
  gl::GLContext* context() const { return context_.get(); }
  gl::GLSurface* surface() const { return surface_.get(); }
  // The recorded calls kept: the latest, at least kMaxRecordedCalls / 2 of them.
  static constexpr size_t kMaxRecordedCalls = 4096;
  const std::vector<RecordedCall>& recorded_calls() const { return recorded_calls_; }
  void ClearRecordedCalls() { recorded_calls_.clear(); }
  // From now on GetGraphicsResetStatusKHR reports `status` (a GL reset status), as after a
  // reset of the GPU, which a software rasteriser never has.
  void SimulateGraphicsResetForTesting(GLenum status) { reset_status_ = status; }
  // Replaces the wait of a blocking query-result read for its fence: `wait` answers whether the
  // fence signalled in time.
  using ResultWait = base::RepeatingCallback<bool(gl::GLFence&)>;
  void SetResultWaitForTesting(ResultWait wait) { result_wait_for_testing_ = std::move(wait); }

  // ContextSupport:
  void SignalSyncToken(const SyncToken& sync_token, base::OnceClosure callback) override;
  void SignalQuery(uint32_t query, base::OnceClosure callback) override;
  bool HasGrContextSupport() const override { return true; }
  void SetGrContext(GrDirectContext* gr) override { gr_context_ = gr; }
  void WillCallGLFromSkia() override { calling_from_skia_ = true; }
  void DidCallGLFromSkia() override { calling_from_skia_ = false; }
  // Swaps present the surface at once; their completion is posted. Overlay planes and the
  // display transform are recorded.
  void Swap(uint32_t flags, SwapCompletedCallback swap_completed,
            PresentationCallback presentation) override;
  void SwapWithBounds(const std::vector<gfx::Rect>& rects, uint32_t flags,
                      SwapCompletedCallback swap_completed,
                      PresentationCallback presentation) override;
  void PartialSwapBuffers(const gfx::Rect& sub_buffer, uint32_t flags,
                          SwapCompletedCallback swap_completed,
                          PresentationCallback presentation) override;
  void ScheduleOverlayPlane(int plane_z_order, gfx::OverlayTransform plane_transform,
                            unsigned overlay_texture_id, const gfx::Rect& display_bounds,
                            const gfx::RectF& uv_rect, bool enable_blend,
                            unsigned gpu_fence_id) override;
  void SetFrameRate(float frame_rate) override;
  void SetDisplayTransform(gfx::OverlayTransform transform) override;

  // GLES2Interface:
#define LOOM_GLES2_OVERRIDE(R, name, params, args, egl, state) R name params override;
  LOOM_GLES2_ENTRY_POINTS(LOOM_GLES2_OVERRIDE)
#undef LOOM_GLES2_OVERRIDE

 private:
  struct ProgramLocations;
  struct MappedBlock;
  // A query of the client's: GL's own, or a fence for the targets only a command buffer has.
  struct Query {
    GLenum target = 0;
    GLuint service_id = 0;
    std::unique_ptr<gl::GLFence> fence;
    bool ended = false;
  };

  template <typename Call>
  auto Checked(const char* name, Call call);
  void CheckError(const char* name);
  // `call` raised `error`, which the client reads next from GetError.
  void RaiseError(const char* call, GLenum error);
  // Tells of `failure` of `call` and loses the context.
  void LoseContextOnFailure(const char* call, const std::string& failure);
  void Record(const char* name, std::vector<double> args);
  GLenum BufferTarget(GLenum target) const;
  GLint ServiceLocation(GLint location) const;
  void ResolveBoundLocations(GLuint program, ProgramLocations& locations);
  // A texture of this context holding the pixels of a legacy mailbox's texture; 0 when the
  // name consumes nothing that has pixels.
  GLuint ConsumeLegacyMailbox(const Mailbox& mailbox);
  bool IsQueryAvailable(const Query& query);
  // What `call` answers for `pname` of query `id`; nothing once waiting for it lost the context.
  [[nodiscard]] std::optional<GLuint64> QueryObject(const char* call, GLuint id, GLenum pname);
  void PollQuery(uint32_t query, base::OnceClosure callback);
  // Posts the completion of a swap that started at `swap_start` and ended with `result`.
  void CompleteSwap(gfx::SwapResult result, base::TimeTicks swap_start,
                    SwapCompletedCallback swap_completed);
  void CopyTextureOnCpu(GLuint source_id, GLint source_level, GLenum dest_target, GLuint dest_id,
                        GLint dest_level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                        GLsizei width, GLsizei height, bool flip_y, bool premultiply,
                        bool unmultiply);

  base::scoped_refptr<gl::GLContext> context_;
  base::scoped_refptr<gl::GLSurface> surface_;
  EmulatedSyncTokens sync_tokens_;
  uint64_t next_swap_id_ = 1;

  std::unordered_map<GLuint, std::unique_ptr<ProgramLocations>> programs_;
  GLuint current_program_ = 0;
  std::unordered_map<GLuint, std::unique_ptr<Query>> queries_;
  std::map<GLenum, GLuint> active_queries_;
  GLuint next_query_id_ = 1;
  std::vector<std::unique_ptr<MappedBlock>> mapped_blocks_;
  MailboxManager* legacy_mailboxes_ = nullptr;
  SharedImageTextures shared_images_;
  std::vector<RecordedCall> recorded_calls_;
  GrDirectContext* gr_context_ = nullptr;
  bool calling_from_skia_ = false;
  // GL_NO_ERROR until the context is lost: simulated, or after a failed check.
  GLenum reset_status_ = GL_NO_ERROR;
  ResultWait result_wait_for_testing_;
  // The first GL error a check read and the client has not: GL's flag is read by the checks.
  GLenum unread_error_ = GL_NO_ERROR;

  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<GLES2ImplementationEGL> weak_factory_{this};
};

template <typename Call>
auto GLES2ImplementationEGL::Checked(const char* name, Call call) {
  return CallThen(std::move(call), [this, name] { CheckError(name); });
}

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GLES2_IMPLEMENTATION_EGL_H_
