/*
 * Draws aggregated render passes through OpenGL ES and looks after the GL state they depend on. A
 * frame runs from BeginDrawingFrame, which waits for resources and resets the state, through
 * binding, clearing and copying for its passes, to FinishDrawingFrame, which closes what the start
 * opened. Shadow members record the scissor, stencil and blend state, so that redundant GL calls
 * can be skipped and RestoreGLState can replay the state after other code has used the context. A
 * null current_framebuffer_texture_ means that the output surface is the target.
 */
#include "loom/service/display/gl/gl_renderer.h"

#include <cstdint>
#include <utility>

#include "loom/service/display/output/output_surface.h"
#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/time/monotonic_nanoseconds.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/display_features.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {
namespace {

// The driver-bug workaround that copies backdrops of render passes from their textures.
constexpr int32_t kBackdropCopySubTextureWorkaround = 106;

uint32_t ClientOfResource(DisplayResourceProviderGL* resource_provider, ResourceId id) {
  return resource_provider->GetSurfaceId(id).frame_sink_id().client_id();
}

}  // namespace

// The task runner parameter is moved into its member, and texture_deleter_ is then built from that
// member, because the parameter is empty by then. This relies on current_task_runner_ being
// declared before texture_deleter_, just as gl_ has to come before sync_queries_.
GLRenderer::GLRenderer(const RendererSettings* settings,
                       const DebugRendererSettings* debug_settings, OutputSurface* output_surface,
                       DisplayResourceProviderGL* resource_provider,
                       OverlayProcessorInterface* overlay_processor,
                       base::scoped_refptr<base::SingleThreadTaskRunner> current_task_runner)
    : DirectRenderer(settings, debug_settings, output_surface, resource_provider,
                     overlay_processor),
      shared_geometry_quad_(QuadVertexRect()),
      gl_(output_surface->context_provider()->ContextGL()),
      context_support_(output_surface->context_provider()->ContextSupport()),
      program_cache_(output_surface->context_provider(),
                     base::BindRepeating(&ClientOfResource, resource_provider)),
      sync_queries_(gl_),
      current_task_runner_(std::move(current_task_runner)),
      texture_deleter_(current_task_runner_),
      copier_(output_surface->context_provider(), &texture_deleter_) {
  const gpu::Capabilities& caps = output_surface->context_provider()->ContextCapabilities();
  // These flags pick a path for optional features: without discard_framebuffer DiscardPixels
  // returns at once, and without sync_query BeginDrawingFrame falls back to a synchronous fence.
  use_discard_framebuffer_ = caps.discard_framebuffer;
  use_sync_query_ = caps.sync_query;
  use_swap_with_bounds_ = caps.swap_buffers_with_bounds;
  use_occlusion_query_ = caps.occlusion_query;
  use_timer_query_ = caps.timer_queries;
  use_blend_equation_advanced_ = caps.blend_equation_advanced;
  use_blend_equation_advanced_coherent_ = caps.blend_equation_advanced_coherent;
  can_blit_scaled_backdrop_ = caps.max_samples > 0;
  backdrop_copy_sub_texture_workaround_ =
      output_surface->context_provider()->GetGpuFeatureInfo().IsWorkaroundEnabled(
          kBackdropCopySubTextureWorkaround);
  use_fast_path_solid_color_quad_ = features::IsUsingFastPathForSolidColorQuad();
  // A call may wait for the device's own threads to draw what came before: that is drawing too.
  SetDrawClock(&base::MonotonicNanoseconds);
  InitializeSharedObjects();
}

// GL objects go first, while the context still counts as busy and visible. Only then are the two
// tokens handed back, the visibility one through the call meant for shutdown.
GLRenderer::~GLRenderer() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CleanupSharedObjects();
  ReleaseContextBusy();
  if (context_visibility_) {
    if (ContextCacheController* controller = cache_controller()) {
      controller->ClientBecameNotVisibleDuringShutdown(std::move(context_visibility_));
    }
  }
}

ContextCacheController* GLRenderer::cache_controller() const {
  return output_surface_->context_provider()->CacheController();
}

void GLRenderer::InitializeSharedObjects() {
  TRACE_EVENT0("loom", "GLRenderer::InitializeSharedObjects");
  gl_->GenFramebuffers(1, &offscreen_framebuffer_id_);
  shared_geometry_ = std::make_unique<StaticGeometryBinding>(gl_, QuadVertexRect());
  clipped_geometry_ = std::make_unique<DynamicGeometryBinding>(gl_);
  // The batch geometries are sized for the largest batch of their kind, so a full batch fits
  // without growing the buffers.
  solid_color_batch_geometry_ =
      std::make_unique<SolidColorBatchBinding>(gl_, SolidColorQuadBatch::kMaxQuads);
  texture_batch_geometry_ = std::make_unique<TextureBatchBinding>(gl_, TextureQuadBatch::kMaxQuads);
}

void GLRenderer::CleanupSharedObjects() {
  // The pointer is cleared before the textures, so that it cannot be left pointing at one that is
  // gone. DidChangeVisibility keeps the same order.
  current_framebuffer_texture_ = nullptr;
  render_pass_textures_.clear();
  cached_backdrop_images_.clear();
  if (stencil_buffer_id_) gl_->DeleteRenderbuffers(1, &stencil_buffer_id_);
  shared_geometry_.reset();
  solid_color_batch_geometry_.reset();
  texture_batch_geometry_.reset();
  gl_->ReleaseShaderCompiler();
  program_cache_.Cleanup();
  if (offscreen_framebuffer_id_) gl_->DeleteFramebuffers(1, &offscreen_framebuffer_id_);
}

void GLRenderer::ReleaseContextBusy() {
  // An empty token means that nothing is held, so calling this twice does no harm.
  if (!context_busy_) return;
  if (ContextCacheController* controller = cache_controller()) {
    controller->ClientBecameNotBusy(std::move(context_busy_));
  }
  context_busy_.reset();
}

void GLRenderer::BeginDrawingFrame() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "GLRenderer::BeginDrawingFrame");
  // The token is not returned in FinishDrawingFrame, so a frame may find it still held from the
  // last one; it must not then register as busy a second time.
  if (!context_busy_) {
    if (ContextCacheController* controller = cache_controller()) {
      context_busy_ = controller->ClientBecameBusy();
    }
  }
  // Opens a batch of shared image reads that FinishDrawingFrame closes, so the two calls have to
  // stay paired around the drawing.
  gl_->BeginBatchReadAccessSharedImageTALVENOR();

  base::scoped_refptr<ReadLockFence> read_lock_fence;
  if (use_sync_query_) {
    // The query started here is ended by FinishDrawingFrame under the same flag.
    read_lock_fence = sync_queries_.StartNewFrame();
  } else {
    read_lock_fence = base::MakeRefCounted<DisplayResourceProviderGL::SynchronousFence>(gl_);
  }
  resource_provider_->SetReadLockFence(std::move(read_lock_fence));
  program_cache_.BeginFrame();

  // Every wait goes in before any drawing, so the GPU never stalls between two draws.
  for (const std::unique_ptr<AggregatedRenderPass>& pass :
       *current_frame().render_passes_in_draw_order) {
    for (const DrawQuad* quad : pass->quad_list) {
      for (ResourceId id : quad->resources) resource_provider_gl()->WaitSyncToken(id);
    }
  }

  ReinitializeGLState();
  num_triangles_drawn_ = 0;
  // Each frame's timer queries follow its marker.
  if (CompositeTimeTracingEnabled()) timer_queries_.push_back(TimerQuery{});
}

void GLRenderer::FinishDrawingFrame() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (use_sync_query_) sync_queries_.EndCurrentFrame();
  // Damage is added by union, so what earlier frames left in the rectangle is kept, whereas the
  // content bounds below are replaced by those of the newest frame.
  swap_buffer_rect_.Union(current_frame().root_damage_rect);
  if (use_swap_with_bounds_) swap_content_bounds_ = current_frame().root_content_bounds;
  copier_.FreeUnusedCachedResources();
  filtered_passes_.clear();
  current_framebuffer_texture_ = nullptr;
  gl_->Disable(GL_BLEND);
  // The shadow has to follow the direct GL call, or a later RestoreGLState would replay the wrong
  // blend state.
  blend_shadow_ = false;
  ScheduleOutputSurfaceAsOverlay();
  ScheduleDCLayers();
  TRACE_COUNTER1("disabled-by-default-loom.triangles", "Triangles Drawn", num_triangles_drawn_);
  gl_->EndBatchReadAccessSharedImageTALVENOR();
}

// Makes no assumption about what GL holds at the start of a frame: the shadows are first set to
// known values, with blending on and scissor and stencil off, and RestoreGLState then pushes them
// to GL.
void GLRenderer::ReinitializeGLState() {
  scissor_rect_ = gfx::Rect();
  is_scissor_enabled_ = false;
  stencil_shadow_ = false;
  blend_shadow_ = true;
  program_cache_.ResetCurrentProgram();
  RestoreGLState();
}

// Replays the recorded state without changing the scissor, stencil or blend shadows, so it can run
// in the middle of a pass. It sets neither the viewport nor the framebuffer itself; a caller that
// needs those must see to them.
void GLRenderer::RestoreGLState() {
  UnbindBatchGeometry();
  bound_geometry_ = kNoBinding;
  shared_geometry_->PrepareForDraw();
  bound_geometry_ = kSharedBinding;

  gl_->Disable(GL_DEPTH_TEST);
  gl_->Disable(GL_CULL_FACE);
  gl_->ColorMask(true, true, true, true);
  // This blends premultiplied colours: half-transparent red, stored as (0.5, 0, 0, 0.5), over
  // opaque white gives (1, 0.5, 0.5, 1).
  gl_->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl_->ActiveTexture(GL_TEXTURE0);
  UseCurrentProgram();

  const auto set_enabled = [this](GLenum cap, bool enabled) {
    if (enabled) {
      gl_->Enable(cap);
    } else {
      gl_->Disable(cap);
    }
  };
  set_enabled(GL_STENCIL_TEST, stencil_shadow_);
  set_enabled(GL_BLEND, blend_shadow_);
  set_enabled(GL_SCISSOR_TEST, is_scissor_enabled_);
  // The rectangle is sent even while the test is off, because SetScissorTestRect skips the GL call
  // when the new rectangle equals the recorded one.
  gl_->Scissor(scissor_rect_.x(), scissor_rect_.y(), scissor_rect_.width(), scissor_rect_.height());
}

void GLRenderer::RestoreGLStateAfterSkia() {
  const int attributes = output_surface_->context_provider()->ContextCapabilities().max_vertex_attribs;
  // Skia may have left vertex arrays enabled and does not say which, so they are disabled up to
  // the device's maximum. This must come before RestoreGLState, which sets up the shared geometry
  // again.
  for (int i = 0; i < attributes; ++i) gl_->DisableVertexAttribArray(static_cast<GLuint>(i));
  RestoreGLState();
}

void GLRenderer::PrepareSurfaceForPass(SurfaceInitializationMode initialization_mode,
                                       const gfx::Rect& render_pass_scissor) {
  SetViewport();
  if (initialization_mode == kFullSurfaceClear) {
    // Discarding first lets a tiled GPU skip loading what the clear replaces.
    EnsureScissorTestDisabled();
    DiscardPixels();
  }
  DirectRenderer::PrepareSurfaceForPass(initialization_mode, render_pass_scissor);
  if (initialization_mode != kPreserve && OverdrawTracingEnabled()) {
    gl_->GenQueriesEXT(1, &overdraw_query_id_);
    gl_->BeginQueryEXT(GL_SAMPLES_PASSED_ARB, overdraw_query_id_);
  }
  // Over pixels kept from before, a translucent colour cleared in place of its draw would wipe
  // what lies under it: the whole pass counts as drawn.
  drawn_rects_.clear();
  if (initialization_mode == kPreserve)
    drawn_rects_.push_back(current_frame().current_render_pass->output_rect);
  // Only a whole clear to transparent black leaves every pixel known.
  drawn_area_.Reset(initialization_mode == kFullSurfaceClear &&
                    current_frame().current_render_pass->has_transparent_background);
}

void GLRenderer::SetViewport() {
  const gfx::Rect& viewport = current_window_space_viewport();
  gl_->Viewport(viewport.x(), viewport.y(), viewport.width(), viewport.height());
}

// Picks one of four cases. Overdraw feedback clears colour and stencil at once; a transparent pass
// is cleared now, or has its clear put off through clear_pending_; an opaque pass is not cleared
// at all.
void GLRenderer::ClearFramebuffer() {
  ClearMarginsLeftPastAnotherViewport();
  const bool transparent = current_frame().current_render_pass->has_transparent_background;
  if (transparent) {
    gl_->ClearColor(0, 0, 0, 0);
  } else {
    // Opaque blue shows, under overdraw feedback, where nothing was drawn.
    gl_->ClearColor(0, 0, 1, 1);
  }
  gl_->ClearStencil(0);
  if (overdraw_feedback()) {
    gl_->Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  } else if (transparent && CanDeferClear()) {
    clear_pending_ = true;
  } else if (transparent) {
    gl_->Clear(GL_COLOR_BUFFER_BIT);
  } else {
    // Nothing was cleared, so the texture's record of stale margins has to stay as it is.
    return;
  }
  // With the scissor test on, a clear misses the pixels outside the rectangle, and the margins may
  // still hold old content. A clear that was put off counts here like one already issued.
  if (current_framebuffer_texture_ && !is_scissor_enabled_) {
    current_framebuffer_texture_->set_stale_margins_viewport(gfx::Rect());
  }
}

void GLRenderer::DiscardPixels() {
  if (!use_discard_framebuffer_) return;
  GLenum attachment = GL_COLOR_ATTACHMENT0;
  // GL names the colour buffer of the default framebuffer differently from an attachment of a
  // framebuffer object, and rejects the wrong name with an error. A current texture means that a
  // framebuffer object is bound.
  if (!current_framebuffer_texture_ &&
      output_surface_->capabilities().uses_default_gl_framebuffer) {
    attachment = GL_COLOR_EXT;
  }
  gl_->DiscardFramebufferEXT(GL_FRAMEBUFFER, 1, &attachment);
}

void GLRenderer::BindFramebufferToOutputSurface() {
  // DiscardPixels and CopyDrawnRenderPass read null here as drawing to the output surface.
  current_framebuffer_texture_ = nullptr;
  solid_color_pass_.reset();
  output_surface_->BindFramebuffer();
  tint_gl_composited_content_ = debug_settings_->tint_composited_content;
  // Overdraw feedback and an external stencil both need the stencil buffer, so only one can be
  // active, and feedback wins.
  if (overdraw_feedback()) {
    SetupOverdrawFeedback();
    SetStencilEnabled(true);
  } else if (output_surface_->HasExternalStencilTest()) {
    output_surface_->ApplyExternalStencil();
    SetStencilEnabled(true);
  } else {
    SetStencilEnabled(false);
  }
}

void GLRenderer::EnsureScissorTestEnabled() {
  if (is_scissor_enabled_) return;
  // Batched quads were queued under the old scissor state and must be drawn before it changes.
  // Returning early when nothing changes keeps the batch growing.
  FlushPendingQuads();
  gl_->Enable(GL_SCISSOR_TEST);
  is_scissor_enabled_ = true;
}

void GLRenderer::EnsureScissorTestDisabled() {
  if (!is_scissor_enabled_) return;
  FlushPendingQuads();
  gl_->Disable(GL_SCISSOR_TEST);
  is_scissor_enabled_ = false;
}

void GLRenderer::SetScissorTestRect(const gfx::Rect& scissor_rect) {
  // Enabling comes before the comparison, since a rectangle equal to the recorded one says nothing
  // about whether the test is on.
  EnsureScissorTestEnabled();
  if (scissor_rect == scissor_rect_) return;
  FlushPendingQuads();
  scissor_rect_ = scissor_rect;
  gl_->Scissor(scissor_rect.x(), scissor_rect.y(), scissor_rect.width(), scissor_rect.height());
}

void GLRenderer::SetStencilEnabled(bool enabled) {
  if (enabled == stencil_shadow_) return;
  if (enabled) {
    gl_->Enable(GL_STENCIL_TEST);
  } else {
    gl_->Disable(GL_STENCIL_TEST);
  }
  stencil_shadow_ = enabled;
}

bool GLRenderer::FlippedFramebuffer() const {
  // Render-pass textures are always drawn flipped.
  if (current_frame().current_render_pass != current_frame().root_render_pass) return true;
  return FlippedRootFramebuffer();
}

bool GLRenderer::FlippedRootFramebuffer() const {
  // A bottom-left origin is GL's own, with y pointing up, so content laid out from the top has to
  // be flipped.
  return output_surface_->capabilities().output_surface_origin == gfx::SurfaceOrigin::kBottomLeft;
}

void GLRenderer::DidChangeVisibility() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (visible()) {
    output_surface_->EnsureBackbuffer();
  } else {
    TRACE_EVENT0("loom", "GLRenderer::DidChangeVisibility dropping resources");
    current_framebuffer_texture_ = nullptr;
    render_pass_textures_.clear();
    cached_backdrop_images_.clear();
    output_surface_->DiscardBackbuffer();
    gl_->ReleaseShaderCompiler();
  }
  // Forgets which geometry was bound, so that the next draw binds its own again and does not rely
  // on a binding from before the change.
  bound_geometry_ = kNoBinding;
  ContextCacheController* controller = cache_controller();
  if (!controller) return;
  if (visible()) {
    context_visibility_ = controller->ClientBecameVisible();
  } else if (context_visibility_) {
    controller->ClientBecameNotVisible(std::move(context_visibility_));
  }
}

bool GLRenderer::IsContextLost() { return gl_->GetGraphicsResetStatusKHR() != GL_NO_ERROR; }

void GLRenderer::UseCurrentProgram() {
  // With no current program, GL's binding is left as it is.
  if (const Program* program = program_cache_.current_program())
    gl_->UseProgram(program->program());
}

void GLRenderer::CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                                     std::unique_ptr<CopyOutputRequest> request) {
  TRACE_EVENT0("loom", "GLRenderer::CopyDrawnRenderPass");
  // Nothing read from a lost context is trusted: the request goes, answered empty.
  if (IsContextLost()) return;
  // A texture id of 0 with an empty size tells the copier to read from the bound framebuffer, as
  // is the case for the output surface.
  uint32_t texture = 0;
  gfx::Size texture_size;
  if (current_framebuffer_texture_) {
    texture = current_framebuffer_texture_->id();
    texture_size = current_framebuffer_texture_->size();
  }
  copier_.CopyFromTextureOrFramebuffer(std::move(request), geometry,
                                       GetFramebufferCopyTextureFormat(), texture, texture_size,
                                       FlippedFramebuffer(), CurrentRenderPassColorSpace());
  // The copier makes GL calls of its own, so the recorded state is replayed before drawing goes
  // on.
  RestoreGLState();
  if (current_frame().current_render_pass == current_frame().root_render_pass) {
    // Only the root's target is bound again here. This follows RestoreGLState because it also
    // decides whether the stencil test is on, which the replay would otherwise set from the older
    // shadow.
    BindFramebufferToOutputSurface();
  }
}

}  // namespace loom
