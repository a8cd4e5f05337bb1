#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_COPIER_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_COPIER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_util.h"
#include "platform/frame/gpu/gl_scaler.h"
#include "platform/frame/gpu/gl_yuv_converter.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

class ContextProvider;
class TextureDeleter;

// Serves the GL renderer's copy requests. Pixels travel through a pixel-pack transfer buffer
// whose completion query is waited on asynchronously, so no readback stalls the compositor
// thread. GL objects of a requester that names its source are kept for reuse until unused
// for `kKeepalivePeriod` frames. Lives on the compositor thread, inside the renderer.
//
// I420 and NV12 planes are packed by a shader (GLYUVPacker), except when the context's
// capabilities say that the GL draws on the CPU: its shaders would then run there, slower
// than the CPU's vectorised conversion. The pixels are then read back as an RGBA result would
// be, in the colours the packer would have packed, and the result converts them into the
// caller's planes straight from the transfer buffer as they are read.
class GLRendererCopier {
 public:
  static constexpr int kKeepalivePeriod = 60;

  // Neither pointer is owned; both outlive the copier.
  GLRendererCopier(ContextProvider* context_provider, TextureDeleter* texture_deleter);
  GLRendererCopier(const GLRendererCopier&) = delete;
  GLRendererCopier& operator=(const GLRendererCopier&) = delete;
  ~GLRendererCopier();

  // Copies from `source_texture`, or from the bound framebuffer when it is 0, whose pixels
  // have `internal_format` (also the format a framebuffer copy is made in). The result is
  // sent later through the request. Leaves its own GL bindings behind.
  void CopyFromTextureOrFramebuffer(std::unique_ptr<CopyOutputRequest> request,
                                    const copy_output::RenderPassGeometry& geometry,
                                    uint32_t internal_format, uint32_t source_texture,
                                    const gfx::Size& source_texture_size, bool flipped_source,
                                    const gfx::ColorSpace& color_space);

  // Once per drawn frame: frees what no request used for `kKeepalivePeriod` frames.
  void FreeUnusedCachedResources();

  // Takes back the transfer buffer of a readback result, unmapped, holding `bytes`: the next
  // readback of that size fills it instead of making its own.
  void RecycleTransferBuffer(uint32_t buffer, int64_t bytes);

  size_t cached_sources_for_testing() const { return cache_.size(); }
  bool holds_spare_transfer_buffer_for_testing() const { return spare_transfer_buffer_ != 0; }
  size_t pending_workflows_for_testing() const {
    return read_pixels_workflows_.size() + read_planes_workflows_.size();
  }

 private:
  struct ReusableThings;
  struct ReadPixelsWorkflow;
  struct ReadPlanesWorkflow;

  // A transfer buffer of `bytes` bound for packing: the spare one when it is that size.
  uint32_t BindTransferBuffer(int64_t bytes);

  struct SourceDescription {
    uint32_t texture = 0;
    gfx::Size size;
    gfx::Rect sampling_bounds;
    bool flipped = false;
    gfx::ColorSpace color_space;
    // Its pixels have an 8-bit normalized format, so their values lie in [0, 1].
    bool unorm8 = false;
  };

  void StartReadbackFromFramebuffer(std::unique_ptr<CopyOutputRequest> request,
                                    const gfx::Vector2d& readback_offset, bool flipped_output,
                                    bool swapped_red_and_blue, const gfx::Rect& result_rect,
                                    const gfx::ColorSpace& color_space);
  std::unique_ptr<ReusableThings> TakeReusableThingsOrCreate(const CopyOutputRequest& request);
  // Copies the sampled part of the bound framebuffer into the entry's texture and makes it
  // the source.
  void CopyFramebufferIntoSource(uint32_t internal_format, ReusableThings* things,
                                 SourceDescription* source);
  void Dispatch(std::unique_ptr<CopyOutputRequest> request,
                const copy_output::RenderPassGeometry& geometry, const SourceDescription& source,
                ReusableThings* things);
  void RenderResultTexture(const CopyOutputRequest& request, const SourceDescription& source,
                           const gfx::ColorSpace& output_color_space, const gfx::Rect& result_rect,
                           uint32_t result_texture, ReusableThings* things);
  void StartReadbackFromTexture(std::unique_ptr<CopyOutputRequest> request,
                                const gfx::Rect& result_rect, const gfx::ColorSpace& color_space,
                                ReusableThings* things);
  void RenderAndSendTextureResult(std::unique_ptr<CopyOutputRequest> request,
                                  const SourceDescription& source, const gfx::Rect& result_rect,
                                  ReusableThings* things);
  GLScaler::Parameters ScalerParameters(const CopyOutputRequest& request,
                                        const SourceDescription& source,
                                        const gfx::ColorSpace& output_color_space) const;
  // Converts `result_rect` of the source into the entry's plane targets. False when nothing
  // was drawn, so that there is nothing to read.
  template <typename Converter>
  [[nodiscard]] bool RenderPlaneTargets(const CopyOutputRequest& request,
                                        const SourceDescription& source,
                                        const gfx::Rect& result_rect,
                                        std::unique_ptr<Converter>* converter,
                                        ReusableThings* things);
  GLScaler::Parameters YUVParameters(const CopyOutputRequest& request,
                                     const SourceDescription& source);
  // Reads the plane targets into one transfer buffer, in the planes' memory layout, under one
  // completion query. The planes stay in a buffer of this context, so their result is sent on
  // this sequence.
  void StartPlanesReadback(std::unique_ptr<CopyOutputRequest> request,
                           const gfx::Rect& result_rect, ReusableThings* things);
  bool ShouldSwapRedAndBlueForBitmapReadback();
  uint32_t GetOptimalReadbackFormat();
  // Nothing read back from a lost context is trusted.
  bool ContextIsLost();
  void FinishReadPixelsWorkflow(ReadPixelsWorkflow* workflow);
  void FinishReadPlanesWorkflow(ReadPlanesWorkflow* workflow);

  ContextProvider* const context_provider_;
  TextureDeleter* const texture_deleter_;
  int purge_counter_ = 0;
  std::map<base::UnguessableToken, std::unique_ptr<ReusableThings>> cache_;
  uint32_t readback_format_ = 0;
  std::vector<std::unique_ptr<ReadPixelsWorkflow>> read_pixels_workflows_;
  std::vector<std::unique_ptr<ReadPlanesWorkflow>> read_planes_workflows_;
  // A planes transfer buffer given back, its size, and the purge count when it came back.
  uint32_t spare_transfer_buffer_ = 0;
  int64_t spare_transfer_buffer_bytes_ = 0;
  int spare_purge_count_ = 0;

  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<GLRendererCopier> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_COPIER_H_
