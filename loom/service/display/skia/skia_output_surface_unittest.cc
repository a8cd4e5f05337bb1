/*
 * Checks the conversions between the surface and its two base classes, using a fake output.
 */
#include "loom/service/display/skia/skia_output_surface.h"

#include "gtest/gtest.h"
#include "testing/display/fake_skia_output_surface.h"

namespace loom {
namespace {

TEST(SkiaOutputSurfaceTest, RecognisedThroughTheOutputSurfaceAndKeepsItsType) {
  FakeSkiaOutputSurface skia_output;
  OutputSurface* output = &skia_output;
  EXPECT_EQ(output->AsSkiaOutputSurface(), &skia_output);
  EXPECT_EQ(output->type(), OutputSurface::kVulkan);
}

TEST(SkiaOutputSurfaceTest, ConvertsToItsExternalUseClientPart) {
  FakeSkiaOutputSurface skia_output;
  SkiaOutputSurface* none = nullptr;
  // With two bases the client part may lie at an offset; a null pointer must still convert to
  // null, not to that offset.
  EXPECT_EQ(static_cast<ExternalUseClient*>(none), nullptr);
  ExternalUseClient* client = &skia_output;
  EXPECT_EQ(static_cast<SkiaOutputSurface*>(client), &skia_output);
}

}  // namespace
}  // namespace loom
