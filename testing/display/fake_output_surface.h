/*
 * Keeps an output's answers and records in plain fields, so a test can steer a renderer or overlay
 * processor without a screen. Values go in through the setters and come back unchanged from the
 * matching overrides, while reshapes leave a count, a size and a stencil flag to read afterwards.
 * Swaps, framebuffer binds and the client are dropped, so no acknowledgement is sent from here.
 */
#ifndef TESTING_DISPLAY_FAKE_OUTPUT_SURFACE_H_
#define TESTING_DISPLAY_FAKE_OUTPUT_SURFACE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "loom/service/display/output/output_surface.h"

namespace loom {

// An output that draws nothing. Tests set its capabilities, framebuffer damage and overlay
// answers; it appends the calls a renderer or overlay processor makes of it ("Reshape(...)",
// "SetDrawRectangle(...)", "SetEnableDCLayers(...)") to a shared call log when given one.
class FakeOutputSurface : public OutputSurface {
 public:
  // The log is borrowed and may be null; when given, it must outlive this output, which keeps the
  // raw pointer.
  explicit FakeOutputSurface(std::vector<std::string>* call_log = nullptr);
  // A GL output over `context_provider`.
  FakeOutputSurface(base::scoped_refptr<ContextProvider> context_provider,
                    std::vector<std::string>* call_log = nullptr);
  ~FakeOutputSurface() override;

  // Hands out the base class's own capabilities, so a change applies at once to whoever reads them
  // later, though not to a copy taken before.
  Capabilities& mutable_capabilities() { return capabilities_; }
  void set_framebuffer_damage(const gfx::Rect& damage) { framebuffer_damage_ = damage; }
  void set_displayed_as_overlay_plane(bool displayed) { displayed_as_overlay_plane_ = displayed; }
  void set_has_external_stencil_test(bool has) { has_external_stencil_test_ = has; }
  void set_display_transform(gfx::OverlayTransform transform) { display_transform_ = transform; }

  int reshape_count() const { return reshape_count_; }
  const gfx::Size& last_reshape_size() const { return last_reshape_size_; }
  bool last_reshape_use_stencil() const { return last_reshape_use_stencil_; }

  // OutputSurface:
  void BindToClient(OutputSurfaceClient* client) override {}
  void EnsureBackbuffer() override {}
  void DiscardBackbuffer() override {}
  void BindFramebuffer() override {}
  void SetDrawRectangle(const gfx::Rect& draw_rectangle) override;
  void SetEnableDCLayers(bool enabled) override;
  bool IsDisplayedAsOverlayPlane() const override { return displayed_as_overlay_plane_; }
  uint32_t GetOverlayTextureId() const override { return 0; }
  void Reshape(const gfx::Size& size, float device_scale_factor, const gfx::ColorSpace& color_space,
               gfx::BufferFormat format, bool use_stencil) override;
  bool HasExternalStencilTest() const override { return has_external_stencil_test_; }
  void ApplyExternalStencil() override {}
  uint32_t GetFramebufferCopyTextureFormat() override { return 0; }
  void SwapBuffers(OutputSurfaceFrame frame) override {}
  // Stays as the test set it: swapping does not clear it.
  gfx::Rect GetCurrentFramebufferDamage() const override { return framebuffer_damage_; }
  // Increments before returning, so the first call gives 1 and the second 2; 0 is not handed out
  // until the counter wraps.
  uint32_t UpdateGpuFence() override { return ++gpu_fence_id_; }
  void SetUpdateVSyncParametersCallback(UpdateVSyncParametersCallback callback) override {}
  // The hint is ignored; GetDisplayTransform answers with what set_display_transform stored.
  void SetDisplayTransformHint(gfx::OverlayTransform transform) override {}
  gfx::OverlayTransform GetDisplayTransform() override { return display_transform_; }

 private:
  void Log(std::string call);

  std::vector<std::string>* const call_log_;
  gfx::Rect framebuffer_damage_;
  bool displayed_as_overlay_plane_ = false;
  bool has_external_stencil_test_ = false;
  gfx::OverlayTransform display_transform_ = gfx::OVERLAY_TRANSFORM_NONE;
  int reshape_count_ = 0;
  gfx::Size last_reshape_size_;
  bool last_reshape_use_stencil_ = false;
  uint32_t gpu_fence_id_ = 0;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_FAKE_OUTPUT_SURFACE_H_
