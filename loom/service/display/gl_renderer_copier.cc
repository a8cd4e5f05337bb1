/*
 * Answers copy requests with pixels taken from a texture or from the bound framebuffer.
 * CopyFromTextureOrFramebuffer either reads the framebuffer directly or settles on a source
 * texture, which Dispatch has scaled or converted and then sent as a texture or read back.
 * Readbacks are asynchronous: the pixels go to a transfer buffer, a workflow object kept in a list
 * holds the request, and a query's signal runs the Finish method that sends the result and drops
 * the workflow. GL objects are cached by request source, and idle ones go only through calls to
 * FreeUnusedCachedResources.
 */
#include "loom/service/display/gl_renderer_copier.h"

#include <algorithm>
#include <span>
#include <utility>

#include "loom/service/display/gl_renderer_copier_results.h"
#include "loom/service/display/texture_deleter.h"
#include "platform/base/bind.h"
#include "platform/base/numerics/checked_math.h"
#include "platform/base/numerics/clamped_math.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/copy_output/copy_output_texture_result.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/gpu/command_buffer/client/context_support.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/command_buffer/client/shared_image_interface.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"

namespace loom {

namespace {

constexpr GLenum kTransferTarget = GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR;
constexpr GLenum kPackCompleted = GL_ASYNC_PIXEL_PACK_COMPLETED_TALVENOR;

// Formats whose pixels GLES always reads as GL_RGBA / GL_UNSIGNED_BYTE. Float and integer
// backings are refused in that form, so only these may be read straight from the source.
bool IsEightBitFormat(uint32_t internal_format) {
  // Any format not listed, such as a half-float one, takes the longer way through an RGBA texture.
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

// Gives the readback size of one plane at four bytes per texel. A product too large for int yields
// 0 and clears ok, which then stays false for the planes that follow.
int PlaneBytes(const gfx::Size& texels, bool* ok) {
  int bytes = 0;
  *ok = *ok &&
        (base::CheckedNumeric<int>(texels.width()) * texels.height() * 4).AssignIfValid(&bytes);
  return bytes;
}

// Leaves the new texture bound and without storage, which the caller has to define. Edge clamping
// is what lets ES2 sample textures whose sizes are not powers of two.
void MakeTexture(gpu::gles2::GLES2Interface* gl, uint32_t* texture) {
  gl->GenTextures(1, texture);
  gl->BindTexture(GL_TEXTURE_2D, *texture);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void EnsureTextureDefined(gpu::gles2::GLES2Interface* gl, const gfx::Size& size, uint32_t* texture,
                          gfx::Size* recorded_size) {
  // A texture that already fits keeps its storage and old contents and is not bound here, so
  // callers cannot count on the binding afterwards.
  if (*texture && *recorded_size == size) return;
  if (!*texture) {
    MakeTexture(gl, texture);
  } else {
    gl->BindTexture(GL_TEXTURE_2D, *texture);
  }
  gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
  *recorded_size = size;
}

}  // namespace

// GL objects kept between copies for one request source. The texture and framebuffer names are
// plain integers that no destructor deletes, so Free has to run before the last owner lets go.
struct GLRendererCopier::ReusableThings {
  void Free(gpu::gles2::GLES2Interface* gl);

  // The value of purge_counter_ at the last use, from which FreeUnusedCachedResources measures
  // idleness.
  int purge_count_at_last_use = 0;
  uint32_t framebuffer_copy_texture = 0;
  // Together with the size below, this describes the storage behind framebuffer_copy_texture. Both
  // must match for a new copy to overwrite it in place.
  uint32_t framebuffer_copy_texture_internal_format = 0;
  gfx::Size framebuffer_copy_texture_size;
  std::unique_ptr<GLScaler> scaler;
  uint32_t result_texture = 0;
  gfx::Size result_texture_size;
  uint32_t readback_framebuffer = 0;
  std::unique_ptr<GLI420Converter> i420_converter;
  std::unique_ptr<GLNV12Converter> nv12_converter;
  // Both plane formats use these slots, so a source that switches between them has its textures
  // redefined where the sizes differ.
  uint32_t yuv_textures[3] = {};
  gfx::Size yuv_texture_sizes[3];
  uint32_t yuv_readback_framebuffers[3] = {};
};

// Names and sizes return to zero after the deletion, so a second call deletes nothing and a later
// use would start afresh.
void GLRendererCopier::ReusableThings::Free(gpu::gles2::GLES2Interface* gl) {
  if (framebuffer_copy_texture) gl->DeleteTextures(1, &framebuffer_copy_texture);
  framebuffer_copy_texture = 0;
  framebuffer_copy_texture_internal_format = 0;
  framebuffer_copy_texture_size = gfx::Size();
  scaler.reset();
  if (result_texture) gl->DeleteTextures(1, &result_texture);
  if (readback_framebuffer) gl->DeleteFramebuffers(1, &readback_framebuffer);
  result_texture = readback_framebuffer = 0;
  result_texture_size = gfx::Size();
  i420_converter.reset();
  nv12_converter.reset();
  for (int i = 0; i < 3; ++i) {
    if (yuv_textures[i]) gl->DeleteTextures(1, &yuv_textures[i]);
    if (yuv_readback_framebuffers[i]) gl->DeleteFramebuffers(1, &yuv_readback_framebuffers[i]);
    yuv_textures[i] = yuv_readback_framebuffers[i] = 0;
    yuv_texture_sizes[i] = gfx::Size();
  }
}

// One bitmap readback in flight, from the ReadPixels call until its query signals. It owns the
// request, the transfer buffer and the query. Code that takes the buffer over must leave 0 in its
// place, or the destructor deletes it.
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
  // Uses the context provider, which therefore has to outlive each workflow.
  ~ReadPixelsWorkflow() {
    gpu::gles2::GLES2Interface* gl = context_provider->ContextGL();
    if (transfer_buffer) gl->DeleteBuffers(1, &transfer_buffer);
    if (query) gl->DeleteQueriesEXT(1, &query);
  }

  std::unique_ptr<CopyOutputRequest> request;
  const bool flipped_output;
  const bool swap_red_and_blue;
  const gfx::Rect result_rect;
  const gfx::ColorSpace color_space;
  uint32_t transfer_buffer = 0;
  ContextProvider* const context_provider;
  uint32_t query = 0;
};

// One planar readback in flight. The planes share a transfer buffer at separate offsets, but each
// has its own query, because FinishPlanesWorkflow tells from the remaining queries which planes
// are still outstanding.
template <int kPlanes>
struct GLRendererCopier::ReadPlanesWorkflow {
  ReadPlanesWorkflow(std::unique_ptr<CopyOutputRequest> request, const gfx::Rect& aligned_rect,
                     const gfx::Rect& content_rect, base::WeakPtr<GLRendererCopier> copier,
                     ContextProvider* context_provider)
      : request(std::move(request)),
        aligned_rect(aligned_rect),
        content_rect(content_rect),
        copier(std::move(copier)),
        context_provider(context_provider) {}
  ~ReadPlanesWorkflow() {
    gpu::gles2::GLES2Interface* gl = context_provider->ContextGL();
    if (transfer_buffer) gl->DeleteBuffers(1, &transfer_buffer);
    for (uint32_t& query : queries) {
      if (query) gl->DeleteQueriesEXT(1, &query);
    }
  }

  std::unique_ptr<CopyOutputRequest> request;
  // The area that was converted and read, aligned as the converter needs it. content_rect is the
  // area that was asked for.
  const gfx::Rect aligned_rect;
  const gfx::Rect content_rect;
  uint32_t transfer_buffer = 0;
  uint32_t queries[kPlanes] = {};
  const base::WeakPtr<GLRendererCopier> copier;
  ContextProvider* const context_provider;
  int plane_offsets[kPlanes] = {};
  gfx::Size plane_sizes[kPlanes];
};

GLRendererCopier::GLRendererCopier(ContextProvider* context_provider,
                                   TextureDeleter* texture_deleter)
    : context_provider_(context_provider), texture_deleter_(texture_deleter) {}

GLRendererCopier::~GLRendererCopier() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  // The GL names must be freed explicitly, since clearing the map would only forget them.
  for (auto& entry : cache_) entry.second->Free(gl);
  // Pending signals carry raw workflow pointers and are guarded by the weak pointer alone. It is
  // invalidated before the lists are emptied, so that no signal can reach a destroyed workflow.
  weak_factory_.InvalidateWeakPtrs();
  read_nv12_workflows_.clear();
  read_i420_workflows_.clear();
  read_pixels_workflows_.clear();
  cache_.clear();
}

// The framebuffer to copy must be bound when source_texture is 0, and also for the direct bitmap
// read, which ignores the texture even when one is given.
void GLRendererCopier::CopyFromTextureOrFramebuffer(
    std::unique_ptr<CopyOutputRequest> request, const copy_output::RenderPassGeometry& geometry,
    uint32_t internal_format, uint32_t source_texture, const gfx::Size& source_texture_size,
    bool flipped_source, const gfx::ColorSpace& color_space) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Without signals no readback could ever finish: the request goes unanswered at once.
  if (!context_provider_->ContextSupport()) return;
  const bool bitmap_in_memory =
      request->result_format() == CopyOutputRequest::ResultFormat::RGBA &&
      request->result_destination() == CopyOutputRequest::ResultDestination::kSystemMemory;
  gfx::ColorSpace copy_color_space = color_space;
  const bool replaced = bitmap_in_memory && !color_space.ToSkColorSpace();
  if (replaced) copy_color_space = gfx::ColorSpace::CreateSRGB();

  // Reading the source as it is needs 8-bit pixels: GLES refuses GL_UNSIGNED_BYTE reads of a
  // float backing, which then go through the scaler into an 8-bit texture.
  if (bitmap_in_memory && !replaced && !request->is_scaled() && IsEightBitFormat(internal_format)) {
    // These pixels have not passed through the scaler, so red and blue are still in their stored
    // order. The read starts at geometry.readback_offset, not at the sampling bounds.
    StartReadbackFromFramebuffer(std::move(request), geometry.readback_offset, flipped_source,
                                 /*swapped_red_and_blue=*/false, geometry.result_selection,
                                 copy_color_space);
    return;
  }

  std::unique_ptr<ReusableThings> things = TakeReusableThingsOrCreate(*request);
  SourceDescription source{source_texture, source_texture_size, geometry.sampling_bounds,
                           flipped_source, copy_color_space};
  // A texture of 0 means that only a framebuffer is at hand. The scaler and the converters sample
  // textures, so the needed area is copied into one first.
  if (!source.texture) CopyFramebufferIntoSource(internal_format, things.get(), &source);
  // A flipped source counts its rows from the other end. In a source 100 high, bounds at y 10 with
  // height 20 move to 100 - 30 = 70. After a framebuffer copy the bounds fill the texture, so y
  // stays 0.
  if (source.flipped) {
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
    // Without a token no later request could find these objects. Freeing them now does not disturb
    // a readback under way: its GL commands were issued earlier and run in order, and its buffer
    // belongs to the workflow.
    things->Free(context_provider_->ContextGL());
  }
}

// Replaces the source's texture, size and bounds with those of the copy, whose origin is the
// corner of the sampled area. The flipped flag and colour space stay as they were.
void GLRendererCopier::CopyFramebufferIntoSource(uint32_t internal_format, ReusableThings* things,
                                                 SourceDescription* source) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  // This is a reference to the field that the last statement overwrites, so the original offset
  // has to be used before then.
  const gfx::Rect& bounds = source->sampling_bounds;
  if (!things->framebuffer_copy_texture) {
    MakeTexture(gl, &things->framebuffer_copy_texture);
  } else {
    gl->BindTexture(GL_TEXTURE_2D, things->framebuffer_copy_texture);
  }
  // With the same format and size the existing storage is refilled, which spares an allocation on
  // each repeated copy.
  if (things->framebuffer_copy_texture_internal_format == internal_format &&
      things->framebuffer_copy_texture_size == bounds.size()) {
    gl->CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bounds.x(), bounds.y(), bounds.width(),
                          bounds.height());
  } else {
    gl->CopyTexImage2D(GL_TEXTURE_2D, 0, internal_format, bounds.x(), bounds.y(), bounds.width(),
                       bounds.height(), 0);
    things->framebuffer_copy_texture_internal_format = internal_format;
    things->framebuffer_copy_texture_size = bounds.size();
  }
  source->texture = things->framebuffer_copy_texture;
  source->size = bounds.size();
  source->sampling_bounds =
      gfx::Rect(0, 0, std::max(0, bounds.width()), std::max(0, bounds.height()));
}

// The last step of each branch takes the request by move, so the rendering that reads from it has
// to come first.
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
  switch (format) {
    case Format::NV12_PLANES: {
      const gfx::Rect aligned = GLNV12Converter::ToAlignedRect(result_rect);
      RenderPlaneTextures(*request, source, aligned, &things->nv12_converter, things);
      StartPlanesReadback(std::move(request), aligned, result_rect, things, &read_nv12_workflows_,
                          &GLRendererCopier::FinishReadNV12PlanesWorkflow);
      return;
    }
    case Format::I420_PLANES: {
      const gfx::Rect aligned = GLI420Converter::ToAlignedRect(result_rect);
      RenderPlaneTextures(*request, source, aligned, &things->i420_converter, things);
      StartPlanesReadback(std::move(request), aligned, result_rect, things, &read_i420_workflows_,
                          &GLRendererCopier::FinishReadI420PlanesWorkflow);
      return;
    }
    case Format::RGBA:
      // A texture result is given away and so gets an image of its own. The readback branch below
      // draws into result_texture, which stays in things for the next copy.
      if (destination == Destination::kNativeTextures) {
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

// Takes the entry out of the map, so its objects have one user while a copy is being issued.
// CopyFromTextureOrFramebuffer puts it back. A request without a source, or with an empty token,
// starts with nothing cached.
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

void GLRendererCopier::FreeUnusedCachedResources() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  ++purge_counter_;
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  for (auto it = cache_.begin(); it != cache_.end();) {
    // Age is counted in calls, not in time: things last used at count 5 go on the call that raises
    // the counter to 5 + kKeepalivePeriod. Each use stamps the current count and so restarts the
    // wait.
    if (purge_counter_ - it->second->purge_count_at_last_use >= kKeepalivePeriod) {
      it->second->Free(gl);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

GLScaler::Parameters GLRendererCopier::ScalerParameters(
    const CopyOutputRequest& request, const SourceDescription& source,
    const gfx::ColorSpace& output_color_space) const {
  GLScaler::Parameters params;
  params.scale_from = request.scale_from();
  params.scale_to = request.scale_to();
  params.source_color_space = source.color_space;
  params.output_color_space = output_color_space;
  // Both axes must shrink for the cheaper quality. Going from (4, 4) to (1, 1) gives kGood, while
  // (4, 1) to (1, 1) leaves y unchanged and gives kBest.
  const bool shrinks = request.scale_to().x() < request.scale_from().x() &&
                       request.scale_to().y() < request.scale_from().y();
  params.quality =
      shrinks ? GLScaler::Parameters::Quality::kGood : GLScaler::Parameters::Quality::kBest;
  params.is_flipped_source = source.flipped;
  return params;
}

void GLRendererCopier::RenderResultTexture(const CopyOutputRequest& request,
                                           const SourceDescription& source,
                                           const gfx::ColorSpace& output_color_space,
                                           const gfx::Rect& result_rect, uint32_t result_texture,
                                           ReusableThings* things) {
  GLScaler::Parameters params = ScalerParameters(request, source, output_color_space);
  const bool to_texture =
      request.result_destination() == CopyOutputRequest::ResultDestination::kNativeTextures;
  // For the same source, a texture result and a memory result get opposite settings. The memory
  // path must come out in final row order, since StartReadbackFromTexture declares its rows not
  // flipped.
  params.flip_output = to_texture ? !source.flipped : source.flipped;
  // The bitmap needs blue first. When the readback format is RGBA, the scaler swaps red and blue
  // so that the bytes come out that way; when it is BGRA, the read itself reorders them and the
  // texture stays RGBA.
  if (!to_texture) {
    // The texture takes the byte order that the bitmap readback needs.
    params.swizzle[0] = GetOptimalReadbackFormat() == GL_BGRA_EXT ? GL_RGBA : GL_BGRA_EXT;
  }
  if (!things->scaler) things->scaler = std::make_unique<GLScaler>(context_provider_);
  // Successive copies for one source mostly share their parameters, so the cached scaler is
  // configured again only when one differs.
  if (!GLScaler::ParametersAreEquivalent(params, things->scaler->params())) {
    static_cast<void>(things->scaler->Configure(params));
  }
  static_cast<void>(things->scaler->Scale(source.texture, source.size,
                                          source.sampling_bounds.OffsetFromOrigin(), result_texture,
                                          result_rect));
}

void GLRendererCopier::StartReadbackFromTexture(std::unique_ptr<CopyOutputRequest> request,
                                                const gfx::Rect& result_rect,
                                                const gfx::ColorSpace& color_space,
                                                ReusableThings* things) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  if (!things->readback_framebuffer) gl->GenFramebuffers(1, &things->readback_framebuffer);
  gl->BindFramebuffer(GL_FRAMEBUFFER, things->readback_framebuffer);
  // ReadPixels can read only from a framebuffer, so the texture is attached to one kept for this
  // purpose.
  gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           things->result_texture, 0);
  // The scaler has already settled the byte order. Passing the value that says whether a swap is
  // needed marks it as done, and the two cancel out in the workflow.
  StartReadbackFromFramebuffer(std::move(request), gfx::Vector2d(), /*flipped_output=*/false,
                               ShouldSwapRedAndBlueForBitmapReadback(), result_rect, color_space);
}

void GLRendererCopier::StartReadbackFromFramebuffer(std::unique_ptr<CopyOutputRequest> request,
                                                    const gfx::Vector2d& readback_offset,
                                                    bool flipped_output, bool swapped_red_and_blue,
                                                    const gfx::Rect& result_rect,
                                                    const gfx::ColorSpace& color_space) {
  // Guards the buffer size: 20000x20000 needs 1,600,000,000 bytes and fits an int, while
  // 30000x30000 needs 3,600,000,000 and does not. In that case the request is dropped before any
  // GL object is made.
  int bytes = 0;
  if (!(base::CheckedNumeric<int>(result_rect.width()) * result_rect.height() * 4)
           .AssignIfValid(&bytes)) {
    return;
  }
  // The inequality works as an exclusive or, leaving a swap to the result only if one is needed
  // and not yet done. With RGBA readback, the direct path gives false != true, so the result
  // swaps; the texture path gives true != true, so it does not.
  auto workflow = std::make_unique<ReadPixelsWorkflow>(
      std::move(request), flipped_output,
      swapped_red_and_blue != ShouldSwapRedAndBlueForBitmapReadback(), result_rect, color_space,
      context_provider_);
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  gl->GenBuffers(1, &workflow->transfer_buffer);
  // With a buffer bound to this target, ReadPixels takes its last argument as an offset into the
  // buffer, so nullptr means byte 0, and the call need not wait for the pixels.
  gl->BindBuffer(kTransferTarget, workflow->transfer_buffer);
  gl->BufferData(kTransferTarget, bytes, nullptr, GL_STREAM_READ);
  gl->GenQueriesEXT(1, &workflow->query);
  // The query must enclose the ReadPixels call, because its completion is what tells that the
  // buffer has been filled.
  gl->BeginQueryEXT(kPackCompleted, workflow->query);
  gl->ReadPixels(readback_offset.x(), readback_offset.y(), result_rect.width(),
                 result_rect.height(), GetOptimalReadbackFormat(), GL_UNSIGNED_BYTE, nullptr);
  gl->EndQueryEXT(kPackCompleted);
  // Left bound, the buffer would also catch later ReadPixels calls meant for client memory.
  gl->BindBuffer(kTransferTarget, 0);
  ReadPixelsWorkflow* raw = workflow.get();
  // The list has to own the workflow before the signal is requested, since the callback gets only
  // a raw pointer.
  read_pixels_workflows_.push_back(std::move(workflow));
  context_provider_->ContextSupport()->SignalQuery(
      raw->query,
      base::BindOnce(&GLRendererCopier::FinishReadPixelsWorkflow, weak_factory_.GetWeakPtr(), raw));
}

void GLRendererCopier::FinishReadPixelsWorkflow(ReadPixelsWorkflow* workflow) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The transfer buffer passes to the result. The exchange leaves 0 behind, so the workflow's
  // destructor deletes just the query.
  auto result = std::make_unique<ReadPixelsResult>(
      workflow->result_rect, workflow->color_space, weak_factory_.GetWeakPtr(), context_provider_,
      std::exchange(workflow->transfer_buffer, 0), workflow->flipped_output,
      workflow->swap_red_and_blue);
  // A result bound for another sequence must not need this context to be read.
  if (!workflow->request->SendsResultsInCurrentSequence()) {
    static_cast<void>(result->ScopedAccessSkBitmap().bitmap());
  }
  workflow->request->SendResult(std::move(result));
  // This destroys the workflow, so it must stay the last use of the pointer.
  std::erase_if(read_pixels_workflows_, [workflow](const auto& w) { return w.get() == workflow; });
}

void GLRendererCopier::RenderAndSendTextureResult(std::unique_ptr<CopyOutputRequest> request,
                                                  const SourceDescription& source,
                                                  const gfx::Rect& result_rect,
                                                  ReusableThings* things) {
  gpu::SharedImageInterface* images = context_provider_->SharedImageInterface();
  // Without this interface no image can be made, and the request is dropped without a SendResult
  // call.
  if (!images) return;
  const gpu::Mailbox mailbox = images->CreateSharedImage(
      RGBA_8888, result_rect.size(), source.color_space, kTopLeft_GrSurfaceOrigin,
      kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_GLES2, gpu::kNullSurfaceHandle);
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  // The image is created outside the GL command stream. Waiting on this token keeps GL from using
  // the mailbox before the image exists.
  const gpu::SyncToken made = images->GenerateUnverifiedSyncToken();
  gl->WaitSyncTokenTALVENOR(&made);
  uint32_t texture = gl->CreateAndTexStorage2DSharedImageTALVENOR(mailbox);
  // All drawing into the shared image has to lie between this call and the matching end of access.
  gl->BeginSharedImageAccessDirectTALVENOR(texture, GL_SHARED_IMAGE_ACCESS_MODE_READWRITE_TALVENOR);
  RenderResultTexture(*request, source, source.color_space, result_rect, texture, things);
  gl->EndSharedImageAccessDirectTALVENOR(texture);
  // Deletes only this context's name for the image. The image itself lives on under the mailbox.
  gl->DeleteTextures(1, &texture);
  gpu::SyncToken drawn;
  // Generated after the drawing, so a consumer that waits on it sees the finished pixels.
  gl->GenSyncTokenTALVENOR(&drawn);
  CopyOutputResult::ReleaseCallbacks release;
  // The release callback is tied to the mailbox and holds its own reference to the context
  // provider, so the provider is still there if the texture is returned late.
  release.push_back(texture_deleter_->GetReleaseCallback(
      base::scoped_refptr<ContextProvider>(context_provider_), mailbox));
  request->SendResult(std::make_unique<CopyOutputTextureResult>(
      CopyOutputResult::Format::RGBA, result_rect,
      CopyOutputResult::TextureResult{mailbox, drawn, source.color_space}, std::move(release)));
}

template <typename Converter>
void GLRendererCopier::RenderPlaneTextures(const CopyOutputRequest& request,
                                           const SourceDescription& source,
                                           const gfx::Rect& aligned_rect,
                                           std::unique_ptr<Converter>* converter,
                                           ReusableThings* things) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  const auto sizes = Converter::PlaneSizes(aligned_rect);
  // The converter draws into these textures, so each needs storage of its plane's size first.
  // StartPlanesReadback later takes the read sizes from yuv_texture_sizes as recorded here.
  for (int i = 0; i < Converter::kPlanes; ++i) {
    EnsureTextureDefined(gl, sizes[i], &things->yuv_textures[i], &things->yuv_texture_sizes[i]);
  }
  if (!*converter) *converter = std::make_unique<Converter>(context_provider_);
  const typename Converter::Parameters params = YUVParameters(request, source);
  if (!Converter::ParametersAreEquivalent(params, (*converter)->params())) {
    static_cast<void>((*converter)->Configure(params));
  }
  static_cast<void>((*converter)
                        ->Convert(source.texture, source.size,
                                  source.sampling_bounds.OffsetFromOrigin(), aligned_rect,
                                  things->yuv_textures));
}

GLScaler::Parameters GLRendererCopier::YUVParameters(const CopyOutputRequest& request,
                                                     const SourceDescription& source) {
  GLScaler::Parameters params = ScalerParameters(request, source, gfx::ColorSpace::CreateREC709());
  params.flip_output = source.flipped;
  // The planes must be read back in the order in which they were packed, so the swizzle equals the
  // readback format, the reverse of the choice for bitmaps. With BGRA, components c0 c1 c2 c3 are
  // stored as c2 c1 c0 c3, and the BGRA read restores c0 c1 c2 c3.
  params.swizzle[0] = GetOptimalReadbackFormat();
  return params;
}

template <int kPlanes>
void GLRendererCopier::StartPlanesReadback(
    std::unique_ptr<CopyOutputRequest> request, const gfx::Rect& aligned_rect,
    const gfx::Rect& result_rect, ReusableThings* things,
    std::vector<std::unique_ptr<ReadPlanesWorkflow<kPlanes>>>* list,
    void (GLRendererCopier::*finish)(ReadPlanesWorkflow<kPlanes>*, int)) {
  // A plane result is built around this context and its transfer buffer, so delivery is moved to
  // the current sequence. The bitmap path instead reads its pixels before sending them elsewhere.
  if (!request->SendsResultsInCurrentSequence()) {
    request->set_result_task_runner(base::SequencedTaskRunnerHandle::Get());
  }
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  // Only the first kPlanes slots are used, and kPlanes may not exceed the three that
  // ReusableThings holds.
  for (uint32_t& framebuffer : std::span(things->yuv_readback_framebuffers, kPlanes)) {
    if (!framebuffer) gl->GenFramebuffers(1, &framebuffer);
  }
  auto workflow = std::make_unique<ReadPlanesWorkflow<kPlanes>>(
      std::move(request), aligned_rect, result_rect, weak_factory_.GetWeakPtr(), context_provider_);
  bool ok = true;
  int total = 0;
  for (int i = 0; i < kPlanes; ++i) {
    // Each plane starts where the previous one ends. Textures of 480x1080, 240x540 and 240x540
    // texels take 2,073,600, 518,400 and 518,400 bytes, which gives offsets 0, 2,073,600 and
    // 2,592,000 and a total of 3,110,400.
    workflow->plane_offsets[i] = total;
    const int bytes = PlaneBytes(things->yuv_texture_sizes[i], &ok);
    ok = ok && base::CheckAdd(total, bytes).AssignIfValid(&total);
  }
  // On overflow the local workflow is destroyed along with the request. Its buffer and queries are
  // still 0, so there is nothing to delete.
  if (!ok) return;
  gl->GenBuffers(1, &workflow->transfer_buffer);
  gl->BindBuffer(kTransferTarget, workflow->transfer_buffer);
  gl->BufferData(kTransferTarget, total, nullptr, GL_STREAM_READ);
  // All queries are made before the first signal is requested. FinishPlanesWorkflow takes a 0 as a
  // finished plane, so names made one by one in the loop could let an early plane complete the
  // whole workflow.
  gl->GenQueriesEXT(kPlanes, workflow->queries);
  ReadPlanesWorkflow<kPlanes>* raw = workflow.get();
  list->push_back(std::move(workflow));
  for (int i = 0; i < kPlanes; ++i) {
    const gfx::Size& size = things->yuv_texture_sizes[i];
    gl->BindFramebuffer(GL_FRAMEBUFFER, things->yuv_readback_framebuffers[i]);
    gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             things->yuv_textures[i], 0);
    gl->BeginQueryEXT(kPackCompleted, raw->queries[i]);
    // The pointer argument is the plane's byte offset in the bound transfer buffer, not an
    // address.
    gl->ReadPixels(0, 0, size.width(), size.height(), GetOptimalReadbackFormat(), GL_UNSIGNED_BYTE,
                   reinterpret_cast<void*>(uintptr_t(raw->plane_offsets[i])));
    gl->EndQueryEXT(kPackCompleted);
    context_provider_->ContextSupport()->SignalQuery(
        raw->queries[i], base::BindOnce(finish, weak_factory_.GetWeakPtr(), raw, i));
  }
  gl->BindBuffer(kTransferTarget, 0);
}

// Runs once per plane, in whatever order the signals arrive. Just the call that finds no query
// left sends the result, which covers all planes, and then removes the workflow.
template <typename Result, typename Workflow>
void GLRendererCopier::FinishPlanesWorkflow(Workflow* workflow, int plane,
                                            std::vector<std::unique_ptr<Workflow>>* list,
                                            CopyOutputResult::Format format) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  context_provider_->ContextGL()->DeleteQueriesEXT(1, &workflow->queries[plane]);
  // Zero marks the plane as done and also keeps the workflow's destructor from deleting the query
  // again.
  workflow->queries[plane] = 0;
  for (uint32_t query : workflow->queries) {
    if (query) return;
  }
  // The result takes over the transfer buffer, and the exchange leaves 0 for the destructor to
  // skip.
  workflow->request->SendResult(std::make_unique<Result>(
      format, workflow->content_rect, workflow->aligned_rect, weak_factory_.GetWeakPtr(),
      context_provider_, std::exchange(workflow->transfer_buffer, 0)));
  std::erase_if(*list, [workflow](const auto& w) { return w.get() == workflow; });
}

// Signals need a plain member function to bind, so this method and the NV12 one below supply the
// list, result type and format to the shared template.
void GLRendererCopier::FinishReadI420PlanesWorkflow(ReadI420PlanesWorkflow* workflow, int plane) {
  FinishPlanesWorkflow<I420PlanesResult>(workflow, plane, &read_i420_workflows_,
                                         CopyOutputResult::Format::I420_PLANES);
}

void GLRendererCopier::FinishReadNV12PlanesWorkflow(ReadNV12PlanesWorkflow* workflow, int plane) {
  FinishPlanesWorkflow<NV12PlanesResult>(workflow, plane, &read_nv12_workflows_,
                                         CopyOutputResult::Format::NV12_PLANES);
}

// Bitmaps want blue first, so a swap is needed exactly when the driver does not read in BGRA
// order.
bool GLRendererCopier::ShouldSwapRedAndBlueForBitmapReadback() {
  return GetOptimalReadbackFormat() != GL_BGRA_EXT;
}

// The first answer from a working context is kept, so that the swizzle chosen while rendering and
// the format passed to ReadPixels agree.
uint32_t GLRendererCopier::GetOptimalReadbackFormat() {
  if (readback_format_) return readback_format_;
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  // A lost context answers nothing useful; ask again once it is back.
  if (gl->GetGraphicsResetStatusKHR() != GL_NO_ERROR) return GL_RGBA;
  GLint type = 0;
  GLint format = 0;
  gl->GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
  // The driver's preferred format matters only if it comes with byte components. Otherwise format
  // stays 0 and the choice below falls to RGBA, which GLES can read from any normalized 8-bit
  // framebuffer.
  if (type == GL_UNSIGNED_BYTE) gl->GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
  readback_format_ = format == GL_BGRA_EXT ? GL_BGRA_EXT : GL_RGBA;
  return readback_format_;
}

}  // namespace loom
