/*
 * Stands in for an output surface by writing its calls as text into a log and remembering the
 * latest reshape. The log belongs to the caller and must outlive the surface; sharing one log
 * between several fakes shows the order of calls across them.
 */
#include "testing/display/fake_output_surface.h"

#include <utility>

namespace loom {

FakeOutputSurface::FakeOutputSurface(std::vector<std::string>* call_log)
    : OutputSurface(kSoftware), call_log_(call_log) {}

FakeOutputSurface::FakeOutputSurface(base::scoped_refptr<ContextProvider> context_provider,
                                     std::vector<std::string>* call_log)
    : OutputSurface(std::move(context_provider)), call_log_(call_log) {}

FakeOutputSurface::~FakeOutputSurface() = default;

void FakeOutputSurface::SetDrawRectangle(const gfx::Rect& draw_rectangle) {
  Log("SetDrawRectangle(" + draw_rectangle.ToString() + ")");
}

void FakeOutputSurface::SetEnableDCLayers(bool enabled) {
  Log(std::string("SetEnableDCLayers(") + (enabled ? "true" : "false") + ")");
}

void FakeOutputSurface::Reshape(const gfx::Size& size, float device_scale_factor,
                                const gfx::ColorSpace& color_space, gfx::BufferFormat format,
                                bool use_stencil) {
  // Counted and stored even without a log.
  ++reshape_count_;
  last_reshape_size_ = size;
  last_reshape_use_stencil_ = use_stencil;
  // Only the size goes into the text; the stencil flag is read from its own field.
  Log("Reshape(" + size.ToString() + ")");
}

void FakeOutputSurface::Log(std::string call) {
  // A null log drops the text.
  if (call_log_) call_log_->push_back(std::move(call));
}

}  // namespace loom
