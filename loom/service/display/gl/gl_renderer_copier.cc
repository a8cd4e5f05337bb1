/*
 * Answers copy requests for a rendered source, given as a texture or as the bound framebuffer,
 * with a bitmap, a shared texture or YUV planes. A copy is either read straight from the
 * framebuffer or first drawn by a scaler or plane converter into textures that are kept per
 * request source. Memory results are read asynchronously: a workflow object holds the request, a
 * transfer buffer and a query until the query signals, then the buffer passes to a result object
 * and the request is answered. Dropping a request at any step before that makes it answer empty,
 * which is how failures are reported. Calls belong on one sequence, and periodic calls to the
 * purge method release what has gone unused.
 */
#include "loom/service/display/gl/gl_renderer_copier.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "loom/service/display/gl/gl_renderer_copier_results.h"
#include "loom/service/display/gl/gl_renderer_texture_deleter.h"
#include "platform/base/bind.h"
#include "platform/base/numerics/checked_math.h"
#include "platform/base/numerics/clamped_math.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/copy_output/copy_output_texture_result.h"
#include "platform/frame/gpu/gl_yuv_packer.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/gpu/command_buffer/client/context_support.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/command_buffer/client/shared_image_interface.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"

namespace loom {

namespace {

// Both readbacks bind their buffer to this target, so that ReadPixels writes into the buffer
// rather than into client memory, and unbind it afterwards.
constexpr GLenum kTransferTarget = GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR;
constexpr GLenum kPackCompleted = GL_ASYNC_PIXEL_PACK_COMPLETED_TALVENOR;

bool IsPlanesFormat(CopyOutputRequest::ResultFormat format) {
  return format == CopyOutputRequest::ResultFormat::I420_PLANES ||
         format == CopyOutputRequest::ResultFormat::NV12_PLANES;
}

// Translates a request's format to the result's. The switch has no default, so a compiler that
// checks enum switches can point out a newly added format; RGBA falls out to the final return.
CopyOutputResult::Format ResultFormatOf(CopyOutputRequest::ResultFormat format) {
  switch (format) {
    case CopyOutputRequest::ResultFormat::I420_PLANES:
      return CopyOutputResult::Format::I420_PLANES;
    case CopyOutputRequest::ResultFormat::NV12_PLANES:
      return CopyOutputResult::Format::NV12_PLANES;
    case CopyOutputRequest::ResultFormat::RGBA:
      break;
  }
  return CopyOutputResult::Format::RGBA;
}

// Formats whose pixels GLES always reads as GL_RGBA / GL_UNSIGNED_BYTE. Float and integer
// backings are refused in that form, so only these may be read straight from the source.
bool IsEightBitFormat(uint32_t internal_format) {
  switch (internal_format) {
    case GL_RGBA:
    case GL_RGB:
    case GL_BGRA_EXT:
    case GL_RGBA8_OES:
    case GL_RGB8_OES:
    case GL_BGRA8_EXT:
      return true;
    default:
      return false;
  }
}

// Creates a texture without storage and leaves it bound. The min filter has to be set because the
// GL default expects mipmaps, and a texture with a single level would then be incomplete when
// sampled.
void MakeTexture(gpu::gles2::GLES2Interface* gl, uint32_t* texture) {
  gl->GenTextures(1, texture);
  gl->BindTexture(GL_TEXTURE_2D, *texture);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Gives the texture RGBA storage of the wanted size, creating it on first use. An unchanged size
// returns early without binding the texture, so callers can't count on it being bound afterwards.
void EnsureTextureDefined(gpu::gles2::GLES2Interface* gl, const gfx::Size& size, uint32_t* texture,
                          gfx::Size* recorded_size) {
  if (*texture && *recorded_size == size) return;
  if (!*texture) {
    MakeTexture(gl, texture);
  } else {
    gl->BindTexture(GL_TEXTURE_2D, *texture);
  }
  // Storage is replaced under the same texture name, so whoever holds the name keeps a valid one.
  // The null pointer leaves the new pixels undefined until something is drawn.
  gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
  *recorded_size = size;
}

// Makes the converter's targets at `size`, keeping them while the size stays.
void EnsurePlaneTargets(gpu::gles2::GLES2Interface* gl, const gfx::Size& size,
                        std::array<uint32_t, GLYUVPacker::kTargets>* targets,
                        gfx::Size* recorded_size) {
  // The targets are generated together, so the first name being nonzero stands for the whole
  // array. Free relies on the same rule.
  if ((*targets)[0] && *recorded_size == size) return;
  if (!(*targets)[0]) gl->GenTextures(GLYUVPacker::kTargets, targets->data());
  for (uint32_t target : *targets) {
    // New storage goes under the existing names. The planes readback framebuffer attaches these
    // names only once, when it is created, and depends on them staying the same across a resize.
    gl->BindTexture(GL_TEXTURE_2D, target);
    gl->TexImage2D(GL_TEXTURE_2D, 0, GLYUVPacker::kTargetFormat, size.width(), size.height(), 0,
                   GL_RGBA_INTEGER, GL_UNSIGNED_INT, nullptr);
  }
  *recorded_size = size;
}

// Whether the source a scaled result reads, its selection scaled back, is at most about twice
// the region it copies on each axis. The scale comes from outside: a result pixel covering far
// more than the whole region would have the scaler halve a source into intermediates larger
// than any texture, and no such result shows anything of the pass.
bool ScaledReadFitsTheSource(const CopyOutputRequest& request,
                             const copy_output::RenderPassGeometry& geometry) {
  if (!request.is_scaled()) return true;
  const auto fits = [](int selected, int from, int to, int copied) {
    // Testing `to` first keeps a zero or negative scale from reaching the division, and the double
    // keeps the product from overflowing an int. For a selection 100 wide scaled from 4 to 1, the
    // read spans 400: a region 200 wide allows 402 and passes, one 198 wide allows 398 and is
    // refused.
    return to > 0 && static_cast<double>(selected) * from / to <= 2.0 * copied + 2.0;
  };
  const gfx::Rect& selection = geometry.result_selection;
  const gfx::Size& copied = geometry.sampling_bounds.size();
  return fits(selection.width(), request.scale_from().x(), request.scale_to().x(),
              copied.width()) &&
         fits(selection.height(), request.scale_from().y(), request.scale_to().y(),
              copied.height());
}

}  // namespace

// GL objects kept between copies of one request source. A zero name means not made yet, and the
// recorded sizes tell whether storage can be reused. There is no destructor to delete the textures
// and framebuffers, so Free has to run before an entry is destroyed.
struct GLRendererCopier::ReusableThings {
  void Free(gpu::gles2::GLES2Interface* gl);

  // The value of the copier's purge counter when the entry was last put back in the cache; its
  // distance from the current counter is the entry's age.
  int purge_count_at_last_use = 0;
  uint32_t framebuffer_copy_texture = 0;
  // Recorded with the size because a sub-image copy can't change a texture's format: both must
  // match before the existing storage is written again.
  uint32_t framebuffer_copy_texture_internal_format = 0;
  gfx::Size framebuffer_copy_texture_size;
  std::unique_ptr<GLScaler> scaler;
  uint32_t result_texture = 0;
  gfx::Size result_texture_size;
  uint32_t readback_framebuffer = 0;
  // Each plane format has its own converter, but the two share the targets below. A source that
  // switches format only has them redefined if the target size differs.
  std::unique_ptr<GLI420Converter> i420_converter;
  std::unique_ptr<GLNV12Converter> nv12_converter;
  // The converters' targets, and the framebuffer they are read back through.
  std::array<uint32_t, GLYUVPacker::kTargets> plane_targets = {};
  gfx::Size plane_targets_size;
  uint32_t planes_readback_framebuffer = 0;
};

// Deletes the GL objects and returns the fields to their initial state, so a second call deletes
// nothing. The context must still be usable.
void GLRendererCopier::ReusableThings::Free(gpu::gles2::GLES2Interface* gl) {
  if (framebuffer_copy_texture) gl->DeleteTextures(1, &framebuffer_copy_texture);
  framebuffer_copy_texture = 0;
  // The format and size must be cleared along with the name. If they stayed, the next framebuffer
  // copy of the same shape would take the sub-image path on a fresh texture that has no storage.
  framebuffer_copy_texture_internal_format = 0;
  framebuffer_copy_texture_size = gfx::Size();
  scaler.reset();
  if (result_texture) gl->DeleteTextures(1, &result_texture);
  if (readback_framebuffer) gl->DeleteFramebuffers(1, &readback_framebuffer);
  result_texture = readback_framebuffer = 0;
  result_texture_size = gfx::Size();
  i420_converter.reset();
  nv12_converter.reset();
  if (plane_targets[0]) gl->DeleteTextures(GLYUVPacker::kTargets, plane_targets.data());
  if (planes_readback_framebuffer) gl->DeleteFramebuffers(1, &planes_readback_framebuffer);
  plane_targets = {};
  planes_readback_framebuffer = 0;
  plane_targets_size = gfx::Size();
}

// State of one pixel readback between issuing ReadPixels and its completion. The copier owns it in
// a list, while the completion callback holds only a raw pointer to it.
struct GLRendererCopier::ReadPixelsWorkflow {
  ReadPixelsWorkflow(std::unique_ptr<CopyOutputRequest> request, bool flipped_output,
                     bool swap_red_and_blue, const gfx::Rect& result_rect,
                     const gfx::ColorSpace& color_space, ContextProvider* context_provider)
      : request(std::move(request)),
        flipped_output(flipped_output),
        swap_red_and_blue(swap_red_and_blue),
        result_rect(result_rect),
        color_space(color_space),
        context_provider(context_provider) {}
  // Deletes what the workflow still owns. After a normal finish the buffer name is zero, because
  // the result took it over, and only the query goes; on the other paths both go. The request is
  // destroyed after this body, as a member.
  ~ReadPixelsWorkflow() {
    gpu::gles2::GLES2Interface* gl = context_provider->ContextGL();
    if (transfer_buffer) gl->DeleteBuffers(1, &transfer_buffer);
    if (query) gl->DeleteQueriesEXT(1, &query);
  }

  std::unique_ptr<CopyOutputRequest> request;
  const bool flipped_output;
  // Whether the bytes in the buffer still have red and blue the other way round from what the
  // bitmap needs, which leaves the exchange to the result.
  const bool swap_red_and_blue;
  const gfx::Rect result_rect;
  const gfx::ColorSpace color_space;
  uint32_t transfer_buffer = 0;
  ContextProvider* const context_provider;
  uint32_t query = 0;
};

// The planes counterpart of ReadPixelsWorkflow. The aligned rect determines how many bytes are
// read, the content rect is the selection that was asked for, and the result needs both to find
// the content within the planes.
struct GLRendererCopier::ReadPlanesWorkflow {
  ReadPlanesWorkflow(std::unique_ptr<CopyOutputRequest> request, const gfx::Rect& aligned_rect,
                     const gfx::Rect& content_rect, ContextProvider* context_provider)
      : request(std::move(request)),
        aligned_rect(aligned_rect),
        content_rect(content_rect),
        context_provider(context_provider) {}
  ~ReadPlanesWorkflow() {
    gpu::gles2::GLES2Interface* gl = context_provider->ContextGL();
    if (transfer_buffer) gl->DeleteBuffers(1, &transfer_buffer);
    if (query) gl->DeleteQueriesEXT(1, &query);
  }

  std::unique_ptr<CopyOutputRequest> request;
  const gfx::Rect aligned_rect;
  const gfx::Rect content_rect;
  uint32_t transfer_buffer = 0;
  uint32_t query = 0;
  ContextProvider* const context_provider;
};

GLRendererCopier::GLRendererCopier(ContextProvider* context_provider,
                                   TextureDeleter* texture_deleter)
    : context_provider_(context_provider), texture_deleter_(texture_deleter) {}

// Uses the context throughout, as the workflow destructors do, so the context provider must
// outlive the copier.
GLRendererCopier::~GLRendererCopier() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  for (auto& entry : cache_) entry.second->Free(gl);
  if (spare_transfer_buffer_) gl->DeleteBuffers(1, &spare_transfer_buffer_);
  // Completion callbacks carry raw workflow pointers and are guarded only by the weak pointer.
  // Invalidating it before the lists are cleared ensures that no late signal reaches a destroyed
  // workflow.
  weak_factory_.InvalidateWeakPtrs();
  read_planes_workflows_.clear();
  read_pixels_workflows_.clear();
  cache_.clear();
}

// Picks between a direct read of the bound framebuffer and a draw into cached textures. A zero
// source_texture means the source exists only as the bound framebuffer, so the caller must have it
// bound on entry.
void GLRendererCopier::CopyFromTextureOrFramebuffer(
    std::unique_ptr<CopyOutputRequest> request, const copy_output::RenderPassGeometry& geometry,
    uint32_t internal_format, uint32_t source_texture, const gfx::Size& source_texture_size,
    bool flipped_source, const gfx::ColorSpace& color_space) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Without signals no readback could ever finish: the request goes unanswered at once.
  if (!context_provider_->ContextSupport()) return;
  // Refused as it goes, the request is answered empty.
  if (!ScaledReadFitsTheSource(*request, geometry)) return;
  const bool bitmap_in_memory =
      request->result_format() == CopyOutputRequest::ResultFormat::RGBA &&
      request->result_destination() == CopyOutputRequest::ResultDestination::kSystemMemory;
  gfx::ColorSpace copy_color_space = color_space;
  const bool replaced = bitmap_in_memory && !color_space.ToSkColorSpace();
  if (replaced) copy_color_space = gfx::ColorSpace::CreateSRGB();

  // On a GL that draws on the CPU, planes are converted on the CPU from an RGBA readback: the
  // packer's shader would run on the CPU too, far slower than the vectorised conversion.
  const bool planes_on_cpu = IsPlanesFormat(request->result_format()) &&
                             context_provider_->ContextCapabilities().software_rasterizer;
  // Content the packer would pack as it is can then be read as it is, with no draw.
  const bool planes_as_they_are = planes_on_cpu && GLYUVPacker::PacksAsItIs(color_space) &&
                                  color_space.GetAsFullRangeRGB() == color_space;

  // Reading the source as it is needs 8-bit pixels: GLES refuses GL_UNSIGNED_BYTE reads of a
  // float backing, which then go through the scaler into an 8-bit texture.
  if (((bitmap_in_memory && !replaced) || planes_as_they_are) && !request->is_scaled() &&
      IsEightBitFormat(internal_format)) {
    // Reads from the framebuffer that is bound now, at the readback offset. Nothing is drawn, so a
    // flipped source stays flipped in the buffer and the flag travels on to the result. The cache
    // isn't touched, so a direct read doesn't renew the entry of its source.
    StartReadbackFromFramebuffer(std::move(request), geometry.readback_offset, flipped_source,
                                 /*swapped_red_and_blue=*/false, geometry.result_selection,
                                 copy_color_space);
    return;
  }

  // The entry is out of the cache while in use and has to be put back or freed below, as it
  // doesn't delete its GL objects by itself.
  std::unique_ptr<ReusableThings> things = TakeReusableThingsOrCreate(*request);
  SourceDescription source{source_texture, source_texture_size, geometry.sampling_bounds,
                           flipped_source, copy_color_space, IsEightBitFormat(internal_format)};
  // A framebuffer can't be sampled, so its region is first copied into a texture. This has to come
  // before the flip below, because it replaces both the source size and the sampling bounds.
  if (!source.texture) CopyFramebufferIntoSource(internal_format, things.get(), &source);
  if (source.flipped) {
    // Mirrors the bounds vertically within the texture: in one 1000 high, bounds at y 100 with
    // height 300 move to 1000 - (100 + 300) = 600. For a framebuffer copy the bounds fill the
    // texture and y stays 0. The clamped operations saturate where plain ints would overflow.
    source.sampling_bounds.set_y(base::ClampSub(
        source.size.height(),
        base::ClampAdd(source.sampling_bounds.y(), source.sampling_bounds.height())));
  }
  // The entry goes back under the request's source, which the request no longer holds once
  // it has been handed on.
  std::optional<base::UnguessableToken> token;
  if (request->has_source()) token = request->source();
  Dispatch(std::move(request), geometry, source, things.get());
  if (token && !token->is_empty()) {
    things->purge_count_at_last_use = purge_counter_;
    cache_[*token] = std::move(things);
  } else {
    // Without a source token nothing could find the entry again. Freeing it while a readback is
    // pending doesn't disturb that readback: its commands were issued earlier and GL executes them
    // in order, and the transfer buffer belongs to the workflow.
    things->Free(context_provider_->ContextGL());
  }
}

// Copies the sampled region of the bound framebuffer into the cached texture and rewrites the
// source to describe that texture. The region lands at the texture's origin, so the new bounds
// start at 0, 0.
void GLRendererCopier::CopyFramebufferIntoSource(uint32_t internal_format, ReusableThings* things,
                                                 SourceDescription* source) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  const gfx::Rect& bounds = source->sampling_bounds;
  if (!things->framebuffer_copy_texture) {
    MakeTexture(gl, &things->framebuffer_copy_texture);
  } else {
    gl->BindTexture(GL_TEXTURE_2D, things->framebuffer_copy_texture);
  }
  if (things->framebuffer_copy_texture_internal_format == internal_format &&
      things->framebuffer_copy_texture_size == bounds.size()) {
    // With format and size unchanged the existing storage is overwritten; otherwise the call below
    // defines it anew.
    gl->CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bounds.x(), bounds.y(), bounds.width(),
                          bounds.height());
  } else {
    gl->CopyTexImage2D(GL_TEXTURE_2D, 0, internal_format, bounds.x(), bounds.y(), bounds.width(),
                       bounds.height(), 0);
    things->framebuffer_copy_texture_internal_format = internal_format;
    things->framebuffer_copy_texture_size = bounds.size();
  }
  source->texture = things->framebuffer_copy_texture;
  // `bounds` refers to the source's own sampling bounds, so the size must be taken before the
  // assignment that follows overwrites them.
  source->size = bounds.size();
  source->sampling_bounds =
      gfx::Rect(0, 0, std::max(0, bounds.width()), std::max(0, bounds.height()));
}

// Draws the result in the form asked for and starts its delivery. The request is passed by
// reference for drawing and moved only afterwards, into the step that answers it. Returning
// without moving it destroys it here.
void GLRendererCopier::Dispatch(std::unique_ptr<CopyOutputRequest> request,
                                const copy_output::RenderPassGeometry& geometry,
                                const SourceDescription& source, ReusableThings* things) {
  using Format = CopyOutputRequest::ResultFormat;
  using Destination = CopyOutputRequest::ResultDestination;
  const gfx::Rect& result_rect = geometry.result_selection;
  const Format format = request->result_format();
  const Destination destination = request->result_destination();
  // Plane formats are read back into memory whatever destination was asked for: this output
  // cannot blit into the requester's buffers, and a result in memory tells it to write them.
  if (format != Format::RGBA && context_provider_->ContextCapabilities().software_rasterizer) {
    // The RGBA readback, of the colours the packer would have packed; the result converts them
    // when its planes are read.
    const gfx::ColorSpace packed = GLYUVPacker::PackedRGBColorSpace(source.color_space);
    // The texture is sized to the selection rather than to the source, since the scaler writes
    // just the result's pixels.
    EnsureTextureDefined(context_provider_->ContextGL(), result_rect.size(),
                         &things->result_texture, &things->result_texture_size);
    RenderResultTexture(*request, source, packed, result_rect, things->result_texture, things);
    StartReadbackFromTexture(std::move(request), result_rect, packed, things);
    return;
  }
  switch (format) {
    case Format::NV12_PLANES:
      // A failed conversion skips the readback, so the request is dropped with this call and stale
      // targets are never sent.
      if (RenderPlaneTargets(*request, source, result_rect, &things->nv12_converter, things)) {
        StartPlanesReadback(std::move(request), result_rect, things);
      }
      return;
    case Format::I420_PLANES:
      if (RenderPlaneTargets(*request, source, result_rect, &things->i420_converter, things)) {
        StartPlanesReadback(std::move(request), result_rect, things);
      }
      return;
    case Format::RGBA:
      if (destination == Destination::kNativeTextures) {
        // This route doesn't use the cached result texture: the requester keeps the image after
        // the call, so each result gets its own.
        RenderAndSendTextureResult(std::move(request), source, result_rect, things);
        return;
      }
      EnsureTextureDefined(context_provider_->ContextGL(), result_rect.size(),
                           &things->result_texture, &things->result_texture_size);
      RenderResultTexture(*request, source, source.color_space, result_rect, things->result_texture,
                          things);
      StartReadbackFromTexture(std::move(request), result_rect, source.color_space, things);
      return;
  }
}

// Moves the entry for the request's source out of the cache, or makes an empty one if there is no
// token, an empty token or no entry. Ownership passes to the caller.
std::unique_ptr<GLRendererCopier::ReusableThings> GLRendererCopier::TakeReusableThingsOrCreate(
    const CopyOutputRequest& request) {
  if (request.has_source() && !request.source().is_empty()) {
    auto it = cache_.find(request.source());
    if (it != cache_.end()) {
      std::unique_ptr<ReusableThings> things = std::move(it->second);
      cache_.erase(it);
      return things;
    }
  }
  return std::make_unique<ReusableThings>();
}

// Meant to be called periodically; the counter makes age a number of calls, not a time. An entry
// last used at count 5 is freed by the call that raises the counter to 5 + kKeepalivePeriod.
void GLRendererCopier::FreeUnusedCachedResources() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  ++purge_counter_;
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (purge_counter_ - it->second->purge_count_at_last_use >= kKeepalivePeriod) {
      it->second->Free(gl);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
  // The spare buffer ages by the same rule, counted from when it was handed back.
  if (spare_transfer_buffer_ && purge_counter_ - spare_purge_count_ >= kKeepalivePeriod) {
    gl->DeleteBuffers(1, &spare_transfer_buffer_);
    spare_transfer_buffer_ = 0;
  }
}

// Returns a buffer of exactly the given size, bound to the transfer target; the caller owns it and
// must unbind the target once its read is issued.
uint32_t GLRendererCopier::BindTransferBuffer(int64_t bytes) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  // The spare is taken out of its slot, so a second copy started while the first is pending gets a
  // buffer of its own. Only an exact size matches; otherwise the spare stays where it is.
  if (spare_transfer_buffer_ && spare_transfer_buffer_bytes_ == bytes) {
    // Filled again as it is: making its storage anew would clear and fault in every page.
    const uint32_t buffer = std::exchange(spare_transfer_buffer_, 0);
    gl->BindBuffer(kTransferTarget, buffer);
    return buffer;
  }
  uint32_t buffer = 0;
  gl->GenBuffers(1, &buffer);
  gl->BindBuffer(kTransferTarget, buffer);
  gl->BufferData(kTransferTarget, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
  return buffer;
}

// Takes ownership of the buffer. The byte count must be the size it was created with, as
// BindTransferBuffer later compares against it and doesn't ask GL.
void GLRendererCopier::RecycleTransferBuffer(uint32_t buffer, int64_t bytes) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // One spare serves a requester that copies at one size; an older one of another size goes.
  if (spare_transfer_buffer_) {
    context_provider_->ContextGL()->DeleteBuffers(1, &spare_transfer_buffer_);
  }
  spare_transfer_buffer_ = buffer;
  spare_transfer_buffer_bytes_ = bytes;
  spare_purge_count_ = purge_counter_;
}

// Fills in what the bitmap, texture and plane routes share. The output flip and the swizzle depend
// on the route, so callers set them on the returned value.
GLScaler::Parameters GLRendererCopier::ScalerParameters(
    const CopyOutputRequest& request, const SourceDescription& source,
    const gfx::ColorSpace& output_color_space) const {
  GLScaler::Parameters params;
  params.scale_from = request.scale_from();
  params.scale_to = request.scale_to();
  params.source_color_space = source.color_space;
  params.output_color_space = output_color_space;
  // True only if both axes get smaller. Scaling from 2 to 1 on x with y unchanged therefore takes
  // kBest, as does an unscaled or enlarged copy.
  const bool shrinks = request.scale_to().x() < request.scale_from().x() &&
                       request.scale_to().y() < request.scale_from().y();
  params.quality =
      shrinks ? GLScaler::Parameters::Quality::kGood : GLScaler::Parameters::Quality::kBest;
  params.is_flipped_source = source.flipped;
  return params;
}

// Draws the selected part of the source into result_texture, which must already have storage of
// the result's size.
void GLRendererCopier::RenderResultTexture(const CopyOutputRequest& request,
                                           const SourceDescription& source,
                                           const gfx::ColorSpace& output_color_space,
                                           const gfx::Rect& result_rect, uint32_t result_texture,
                                           ReusableThings* things) {
  GLScaler::Parameters params = ScalerParameters(request, source, output_color_space);
  // Planes are read into memory whatever destination was asked for.
  const bool to_texture =
      request.result_format() == CopyOutputRequest::ResultFormat::RGBA &&
      request.result_destination() == CopyOutputRequest::ResultDestination::kNativeTextures;
  // Memory and texture results want opposite row orders. For memory the draw settles the order,
  // which is why StartReadbackFromTexture can report its pixels as not flipped.
  params.flip_output = to_texture ? !source.flipped : source.flipped;
  if (!to_texture) {
    // The texture takes the byte order that the bitmap readback needs.
    params.swizzle[0] = GetOptimalReadbackFormat() == GL_BGRA_EXT ? GL_RGBA : GL_BGRA_EXT;
  }
  // The scaler lives in the cache entry, so repeated copies with equivalent parameters skip its
  // configuration.
  if (!things->scaler) things->scaler = std::make_unique<GLScaler>(context_provider_);
  if (!GLScaler::ParametersAreEquivalent(params, things->scaler->params())) {
    static_cast<void>(things->scaler->Configure(params));
  }
  static_cast<void>(things->scaler->Scale(source.texture, source.size,
                                          source.sampling_bounds.OffsetFromOrigin(), result_texture,
                                          result_rect));
}

// Reads back things->result_texture, which RenderResultTexture must have drawn for a memory
// result, with its row order and swizzle already applied.
void GLRendererCopier::StartReadbackFromTexture(std::unique_ptr<CopyOutputRequest> request,
                                                const gfx::Rect& result_rect,
                                                const gfx::ColorSpace& color_space,
                                                ReusableThings* things) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  if (!things->readback_framebuffer) gl->GenFramebuffers(1, &things->readback_framebuffer);
  gl->BindFramebuffer(GL_FRAMEBUFFER, things->readback_framebuffer);
  gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           things->result_texture, 0);
  // Passing the same answer that StartReadbackFromFramebuffer compares with makes its swap flag
  // false. With an RGBA readback the draw has swapped the channels, with a BGRA one the read
  // delivers them in order, so blue comes first in the buffer either way.
  StartReadbackFromFramebuffer(std::move(request), gfx::Vector2d(), /*flipped_output=*/false,
                               ShouldSwapRedAndBlueForBitmapReadback(), result_rect, color_space);
}

// Issues an asynchronous read of the bound framebuffer and returns without waiting.
// `swapped_red_and_blue` says whether the pixels were drawn with those channels already exchanged.
void GLRendererCopier::StartReadbackFromFramebuffer(std::unique_ptr<CopyOutputRequest> request,
                                                    const gfx::Vector2d& readback_offset,
                                                    bool flipped_output, bool swapped_red_and_blue,
                                                    const gfx::Rect& result_rect,
                                                    const gfx::ColorSpace& color_space) {
  int bytes = 0;
  // Four bytes per pixel must fit in an int. 16384 by 16384 needs 2^30 bytes and passes; 32768 by
  // 16384 needs 2^31, one more than an int holds, and the request is dropped.
  if (!(base::CheckedNumeric<int>(result_rect.width()) * result_rect.height() * 4)
           .AssignIfValid(&bytes)) {
    return;
  }
  auto workflow = std::make_unique<ReadPixelsWorkflow>(
      std::move(request), flipped_output,
      swapped_red_and_blue != ShouldSwapRedAndBlueForBitmapReadback(), result_rect, color_space,
      context_provider_);
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  workflow->transfer_buffer = BindTransferBuffer(bytes);
  gl->GenQueriesEXT(1, &workflow->query);
  // The query brackets the read, so it completes once the pixels are in the buffer. Waiting for
  // its signal avoids stalling on the GPU here.
  gl->BeginQueryEXT(kPackCompleted, workflow->query);
  // With a buffer bound to the transfer target the null pointer is an offset of 0 into that
  // buffer, not a client address.
  gl->ReadPixels(readback_offset.x(), readback_offset.y(), result_rect.width(),
                 result_rect.height(), GetOptimalReadbackFormat(), GL_UNSIGNED_BYTE, nullptr);
  gl->EndQueryEXT(kPackCompleted);
  gl->BindBuffer(kTransferTarget, 0);
  // The raw pointer stays valid while the list changes, because the workflow is a separate heap
  // object. It is listed before the signal is requested, so the callback finds it there.
  ReadPixelsWorkflow* raw = workflow.get();
  read_pixels_workflows_.push_back(std::move(workflow));
  context_provider_->ContextSupport()->SignalQuery(
      raw->query,
      base::BindOnce(&GLRendererCopier::FinishReadPixelsWorkflow, weak_factory_.GetWeakPtr(), raw));
}

// Runs when the query has signalled: wraps the filled buffer in a result, answers the request and
// removes the workflow.
void GLRendererCopier::FinishReadPixelsWorkflow(ReadPixelsWorkflow* workflow) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto finished = [workflow](const auto& w) { return w.get() == workflow; };
  // Dropped with its request, which then answers empty.
  if (ContextIsLost()) {
    std::erase_if(read_pixels_workflows_, finished);
    return;
  }
  // For planes converted on the CPU the result carries the plane format although its buffer holds
  // RGBA pixels. The exchange hands the buffer over, so the workflow's destructor won't delete it
  // under the result.
  auto result = std::make_unique<ReadPixelsResult>(
      ResultFormatOf(workflow->request->result_format()), workflow->result_rect,
      workflow->color_space, weak_factory_.GetWeakPtr(), context_provider_,
      std::exchange(workflow->transfer_buffer, 0), workflow->flipped_output,
      workflow->swap_red_and_blue);
  // A result bound for another sequence must not need this context to be read: its pixels
  // move into memory here, planes results' too.
  if (!workflow->request->SendsResultsInCurrentSequence()) {
    static_cast<void>(result->ScopedAccessSkBitmap().bitmap());
  }
  workflow->request->SendResult(std::move(result));
  // Destroys the workflow and with it the query. It has to stay last, since `workflow` dangles
  // from here on.
  std::erase_if(read_pixels_workflows_, finished);
}

// Draws into a new shared image and sends its mailbox at once. No readback is involved: the sync
// token lets the receiver wait for the drawing.
void GLRendererCopier::RenderAndSendTextureResult(std::unique_ptr<CopyOutputRequest> request,
                                                  const SourceDescription& source,
                                                  const gfx::Rect& result_rect,
                                                  ReusableThings* things) {
  gpu::SharedImageInterface* images = context_provider_->SharedImageInterface();
  if (!images) return;
  const gpu::Mailbox mailbox = images->CreateSharedImage(
      RGBA_8888, result_rect.size(), source.color_space, kTopLeft_GrSurfaceOrigin,
      kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_GLES2, gpu::kNullSurfaceHandle);
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  // The image is created through a different interface from the one that draws. Waiting on this
  // token orders the creation before the GL commands that open the mailbox.
  const gpu::SyncToken made = images->GenerateUnverifiedSyncToken();
  gl->WaitSyncTokenTALVENOR(&made);
  uint32_t texture = gl->CreateAndTexStorage2DSharedImageTALVENOR(mailbox);
  gl->BeginSharedImageAccessDirectTALVENOR(texture, GL_SHARED_IMAGE_ACCESS_MODE_READWRITE_TALVENOR);
  RenderResultTexture(*request, source, source.color_space, result_rect, texture, things);
  gl->EndSharedImageAccessDirectTALVENOR(texture);
  // Drops only this context's texture name. The image lives on under its mailbox until the release
  // callback is run.
  gl->DeleteTextures(1, &texture);
  gpu::SyncToken drawn;
  // Generated after the drawing and the end of access, so that waiting on the token covers both.
  gl->GenSyncTokenTALVENOR(&drawn);
  CopyOutputResult::ReleaseCallbacks release;
  // The callback holds a reference to the context provider, so the provider outlives the copier if
  // the result is released late.
  release.push_back(texture_deleter_->GetReleaseCallback(
      base::scoped_refptr<ContextProvider>(context_provider_), mailbox));
  request->SendResult(std::make_unique<CopyOutputTextureResult>(
      CopyOutputResult::Format::RGBA, result_rect,
      CopyOutputResult::TextureResult{mailbox, drawn, source.color_space}, std::move(release)));
}

// Converts the source into the plane targets, using whichever of the two converters the caller
// passes. Returns false if the conversion failed, in which case the targets must not be read.
template <typename Converter>
bool GLRendererCopier::RenderPlaneTargets(const CopyOutputRequest& request,
                                          const SourceDescription& source,
                                          const gfx::Rect& result_rect,
                                          std::unique_ptr<Converter>* converter,
                                          ReusableThings* things) {
  // Targets are sized from the aligned rect rather than from the selection, because that is the
  // area StartPlanesReadback reads.
  EnsurePlaneTargets(context_provider_->ContextGL(),
                     Converter::TargetSize(Converter::ToAlignedRect(result_rect)),
                     &things->plane_targets, &things->plane_targets_size);
  if (!*converter) *converter = std::make_unique<Converter>(context_provider_);
  const typename Converter::Parameters params = YUVParameters(request, source);
  if (!Converter::ParametersAreEquivalent(params, (*converter)->params())) {
    static_cast<void>((*converter)->Configure(params));
  }
  return (*converter)->Convert(source.texture, source.size,
                               source.sampling_bounds.OffsetFromOrigin(), result_rect,
                               things->plane_targets, source.unorm8);
}

// Planes are produced in REC709 whatever the source's colour space. The flip matches that of a
// bitmap drawn for memory, as planes are read into memory too.
GLScaler::Parameters GLRendererCopier::YUVParameters(const CopyOutputRequest& request,
                                                     const SourceDescription& source) {
  GLScaler::Parameters params = ScalerParameters(request, source, gfx::ColorSpace::CreateREC709());
  params.flip_output = source.flipped;
  return params;
}

// The planes version of StartReadbackFromFramebuffer: the same buffer, query and signal sequence,
// but reading the packer's targets through a framebuffer of their own.
void GLRendererCopier::StartPlanesReadback(std::unique_ptr<CopyOutputRequest> request,
                                           const gfx::Rect& result_rect, ReusableThings* things) {
  const gfx::Rect aligned = GLYUVPacker::ToAlignedRect(result_rect);
  // Counted in 64 bits and checked against what GL accepts as a buffer size, which is narrower on
  // 32-bit platforms.
  const int64_t bytes = GLYUVPacker::PlanesBytes(aligned);
  if (bytes > std::numeric_limits<GLsizeiptr>::max()) return;
  if (!request->SendsResultsInCurrentSequence()) {
    request->set_result_task_runner(base::SequencedTaskRunnerHandle::Get());
  }
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  // Attachments are made once per cache entry. They stay valid because a resize keeps the texture
  // names, and Free drops the framebuffer together with the targets.
  if (!things->planes_readback_framebuffer) {
    gl->GenFramebuffers(1, &things->planes_readback_framebuffer);
    gl->BindFramebuffer(GL_FRAMEBUFFER, things->planes_readback_framebuffer);
    for (int i = 0; i < GLYUVPacker::kTargets; ++i) {
      gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                               things->plane_targets[i], 0);
    }
  } else {
    gl->BindFramebuffer(GL_FRAMEBUFFER, things->planes_readback_framebuffer);
  }
  auto workflow = std::make_unique<ReadPlanesWorkflow>(std::move(request), aligned, result_rect,
                                                       context_provider_);
  workflow->transfer_buffer = BindTransferBuffer(bytes);
  gl->GenQueriesEXT(1, &workflow->query);
  gl->BeginQueryEXT(kPackCompleted, workflow->query);
  GLYUVPacker::ReadTargets(gl, aligned);
  gl->EndQueryEXT(kPackCompleted);
  gl->BindBuffer(kTransferTarget, 0);
  ReadPlanesWorkflow* raw = workflow.get();
  read_planes_workflows_.push_back(std::move(workflow));
  context_provider_->ContextSupport()->SignalQuery(
      raw->query,
      base::BindOnce(&GLRendererCopier::FinishReadPlanesWorkflow, weak_factory_.GetWeakPtr(), raw));
}

// Completes a planes readback as FinishReadPixelsWorkflow does for pixels, choosing the result
// type by the requested format.
void GLRendererCopier::FinishReadPlanesWorkflow(ReadPlanesWorkflow* workflow) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto finished = [workflow](const auto& w) { return w.get() == workflow; };
  // Dropped with its request, which then answers empty.
  if (ContextIsLost()) {
    std::erase_if(read_planes_workflows_, finished);
    return;
  }
  const auto format = workflow->request->result_format();
  std::unique_ptr<CopyOutputResult> result;
  if (format == CopyOutputRequest::ResultFormat::I420_PLANES) {
    result = std::make_unique<I420PlanesResult>(
        CopyOutputResult::Format::I420_PLANES, workflow->content_rect, workflow->aligned_rect,
        weak_factory_.GetWeakPtr(), context_provider_, std::exchange(workflow->transfer_buffer, 0));
  } else {
    result = std::make_unique<NV12PlanesResult>(
        CopyOutputResult::Format::NV12_PLANES, workflow->content_rect, workflow->aligned_rect,
        weak_factory_.GetWeakPtr(), context_provider_, std::exchange(workflow->transfer_buffer, 0));
  }
  workflow->request->SendResult(std::move(result));
  std::erase_if(read_planes_workflows_, finished);
}

// The bitmap wants blue first. An RGBA readback delivers red first, so the channels must be
// exchanged somewhere: in the draw if there is one, otherwise by the result.
bool GLRendererCopier::ShouldSwapRedAndBlueForBitmapReadback() {
  return GetOptimalReadbackFormat() != GL_BGRA_EXT;
}

bool GLRendererCopier::ContextIsLost() {
  return context_provider_->ContextGL()->GetGraphicsResetStatusKHR() != GL_NO_ERROR;
}

// Asks GL once for the format it prefers to read and remembers the answer. Zero in
// readback_format_ means not asked yet.
uint32_t GLRendererCopier::GetOptimalReadbackFormat() {
  if (readback_format_) return readback_format_;
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  // A lost context answers nothing useful; ask again once it is back.
  if (ContextIsLost()) return GL_RGBA;
  GLint type = 0;
  GLint format = 0;
  gl->GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
  // If the preferred type isn't unsigned byte, `format` stays 0 and RGBA is chosen, because the
  // reads here are made as GL_UNSIGNED_BYTE. BGRA is used only if GL names it for that type.
  if (type == GL_UNSIGNED_BYTE) gl->GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
  readback_format_ = format == GL_BGRA_EXT ? GL_BGRA_EXT : GL_RGBA;
  return readback_format_;
}

}  // namespace loom
